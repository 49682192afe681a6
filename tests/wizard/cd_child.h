// Runs the wizard tests in this process against an environment started for a scratch CD: the test writes
// the product files into a scratch folder and starts the log and the environment with a start
// description that names a program inside that folder, so the environment reads the CD as setup would.
#pragma once
#include <map>
#include <string>

class CEnvironment;
class CLog;

namespace wiz_test {

// Files of a CD: path relative to the CD folder -> contents.
using Files = std::map<std::string, std::string>;

// Copies a folder tree (Windows paths) into files (for CDs made from the sample product).
void ReadTree(const std::string& root, const std::string& prefix, Files* files);

// Writes the files (and the files copied from copies: CD path -> source Windows path) into a scratch CD,
// starts the log and the environment for <CD>\exeName, chooses language langId and runs every test.
// Returns their result (1 when the environment does not start).
int RunTestsInCd(int argc, char** argv, const std::string& exeName, const Files& files,
                 const std::map<std::string, std::string>& copies, unsigned short langId);

// While the tests run: the CD folder, the environment and the log.
std::string CdDir();
CEnvironment& Env();
CLog& Log();

}  // namespace wiz_test
