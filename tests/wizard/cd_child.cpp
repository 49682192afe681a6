#include "cd_child.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <vector>

#include "env/environment.h"
#include "log/log.h"
#include "test_support.h"

namespace wiz_test {

namespace {
const char* kChildVar = "WIZ_TEST_CD_CHILD";

void MakeParents(const std::string& path) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}
}  // namespace

std::string CdDir() {
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string p(module);
  return p.substr(0, p.find_last_of('\\'));
}

void ReadTree(const std::string& root, const std::string& prefix, Files* files) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((root + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    std::string rel = prefix.empty() ? name : prefix + "\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ReadTree(root + "\\" + name, rel, files);
    else
      (*files)[rel] = testing_support::ReadFileBytes(root + "\\" + name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

int RunInCd(int argc, char** argv, const std::string& exeName, const Files& files,
            const std::map<std::string, std::string>& copies) {
  char flag[8] = {};
  if (GetEnvironmentVariableA(kChildVar, flag, sizeof flag) && flag[0] == '1') return -1;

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
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string exe = cd.File(exeName);
  if (!CopyFileA(self, exe.c_str(), FALSE)) return 3;

  std::string cmd = "\"" + exe + "\"";
  for (int i = 1; i < argc; ++i) cmd += std::string(" \"") + argv[i] + "\"";
  SetEnvironmentVariableA(kChildVar, "1");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, cd.path().c_str(), &si, &pi))
    return 4;
  SetEnvironmentVariableA(kChildVar, nullptr);
  DWORD code = 5;
  if (WaitForSingleObject(pi.hProcess, 240000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 6);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

int RunTestsInEnvironment(int argc, char** argv, unsigned short langId) {
  ::testing::InitGoogleTest(&argc, argv);
  CLog log;
  log.CreateLogFile(-1);
  SetAppLog(&log);
  int rc = 1;
  {
    CEnvironment env;
    SetEnv(&env);
    if (env.InitEnvironment()) {
      env.SetLanguage(langId, true);
      rc = RUN_ALL_TESTS();
    } else {
      fprintf(stderr, "environment did not start; log: %s\n", log.FileName());
    }
    SetEnv(nullptr);
  }
  SetAppLog(nullptr);
  return rc;
}

}  // namespace wiz_test
