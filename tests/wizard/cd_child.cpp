/*
 * Builds a scratch directory from a given file set, starts the environment on a program in it and
 * runs every registered test against that state. RunTestsInCd writes the given file contents and
 * copies other existing files under the scratch root, creating parent folders first. It then fills
 * g_running, so CdDir, Env and Log return its directory, environment and log while the tests run.
 * Env and Log dereference pointers that are set only during that run, so tests may call them only
 * from inside it. ReadTree lets a test read a directory back as relative paths and their bytes.
 */
#include "cd_child.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "env/environment.h"
#include "log/log.h"
#include "test_support.h"

namespace wiz_test {

namespace {

// What the running tests use; set by RunTestsInCd for its duration.
struct Running {
  std::string cd;
  CLog* log = nullptr;
  CEnvironment* env = nullptr;
};
Running g_running;

// Starts at index 3 to skip a drive root: for C:\a\b\f.txt it creates C:\a and then C:\a\b, never
// the file's own name.
void MakeParents(const std::string& path) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

}  // namespace

std::string CdDir() { return g_running.cd; }
CEnvironment& Env() { return *g_running.env; }
CLog& Log() { return *g_running.log; }

void ReadTree(const std::string& root, const std::string& prefix, Files* files) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((root + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    // Keys are paths relative to the root joined with backslashes, e.g. sub\f.txt, the same form
    // as the files given to RunTestsInCd.
    std::string rel = prefix.empty() ? name : prefix + "\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ReadTree(root + "\\" + name, rel, files);
    else
      (*files)[rel] = testing_support::ReadFileBytes(root + "\\" + name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

int RunTestsInCd(int argc, char** argv, const std::string& exeName, const Files& files,
                 const std::map<std::string, std::string>& copies, unsigned short langId) {
  ::testing::InitGoogleTest(&argc, argv);
  testing_support::ScratchDir cd("wizcd");
  for (const auto& f : files) {
    std::string path = cd.File(f.first);
    MakeParents(path);
    testing_support::WriteFileBytes(path, f.second);
  }
  for (const auto& c : copies) {
    std::string path = cd.File(c.first);
    MakeParents(path);
    CopyFileA(c.second.c_str(), path.c_str(), FALSE);
  }
  CLog log;
  log.CreateLogFile(-1);
  // Stays 1 when the environment does not start, so the process still reports failure.
  int rc = 1;
  {
    CEnvironment env(log);
    g_running = Running{cd.path(), &log, &env};
    if (env.InitEnvironment(StartInfo::ForProgram(cd.File(exeName).c_str()))) {
      env.SetLanguage(langId, true);
      rc = RUN_ALL_TESTS();
    } else {
      fprintf(stderr, "environment did not start; log: %s\n", log.FileName());
    }
    // Cleared so that nothing can reach the environment after it ends.
    g_running = Running{};
  }
  return rc;
}

}  // namespace wiz_test
