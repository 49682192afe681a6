// Runs a test program inside a scratch CD folder: the environment takes its source folder (and its data
// file name) from the running program's path, so the test copies itself into a folder it fills with the
// product files and runs the copy there. The copy runs the tests against the environment it starts.
#pragma once
#include <functional>
#include <map>
#include <string>

namespace wiz_test {

// Files of a CD: path relative to the CD folder -> contents.
using Files = std::map<std::string, std::string>;

// In the parent: writes the files (and the files copied from copies: CD path -> source Windows path),
// copies this program into the folder under exeName and runs it with the same arguments; returns its exit
// code. In the copy (the CD child): returns -1 without doing anything.
int RunInCd(int argc, char** argv, const std::string& exeName, const Files& files,
            const std::map<std::string, std::string>& copies);

// Copies a folder tree (Windows paths) into files (for CDs made from the sample product).
void ReadTree(const std::string& root, const std::string& prefix, Files* files);

// In the CD child: starts the log and the environment the way setup does, chooses language langId, runs
// every test and returns their result (1 when the environment does not start).
int RunTestsInEnvironment(int argc, char** argv, unsigned short langId);

// The CD folder of the running child (its program's folder).
std::string CdDir();

}  // namespace wiz_test
