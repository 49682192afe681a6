#include "scratch_cd.h"

#include <windows.h>

#include <cstdio>

#include "test_registry.h"

namespace testing_support {

ScratchCd::ScratchCd(const char* tag, const char* host, const char* dump, const std::string& data)
    : dir_(tag), host_(host), dump_(dump), data_(data) {
  files_["data\\cvinst.cvi"] = "[DIALOGS]\r\nDIALOGS = NORMAL.A\r\n";
  files_["data\\cvinst.cmd"] = "[INSTALL_START_INFO]\r\nCT_OPEN_DLG = NORMAL.A\r\n";
  files_["data\\String\\Lang_EN.str"] = "[MESSAGES]\r\nHELLO = Hello\r\n";
}

bool ScratchCd::CopyFromBin(const std::string& binName, const std::string& cdName) {
  std::string bin = WinPath(Env("TEST_BIN_DIR")) + "\\" + binName;
  std::string target = dir_.File(cdName);
  for (size_t i = dir_.path().size() + 1; i < target.size(); ++i)
    if (target[i] == '\\') CreateDirectoryA(target.substr(0, i).c_str(), nullptr);
  return CopyFileA(bin.c_str(), target.c_str(), FALSE) != FALSE;
}

std::map<std::string, std::string> ScratchCd::Run(const std::vector<std::string>& args, const std::string& version,
                                                  const std::string& exe) {
  std::string line;
  for (const auto& a : args) line += a.find(' ') == std::string::npos ? " " + a : " \"" + a + "\"";
  return RunLine(line, version, exe);
}

void ScratchCd::WriteFiles(const std::string& exe) {
  for (const auto& f : files_) {
    std::string path = dir_.File(f.first);
    for (size_t i = dir_.path().size() + 1; i < path.size(); ++i)
      if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    WriteFileBytes(path, f.second);
  }
  if (!noData_) WriteFileBytes(dir_.File(exe + ".dat"), data_);
  CopyFromBin(host_, exe + ".exe");
}

std::map<std::string, std::string> ScratchCd::RunLine(const std::string& line, const std::string& version,
                                                      const std::string& exe) {
  WriteFiles(exe);
  std::string appKey = "Software\\Wine\\AppDefaults\\" + exe + ".exe";
  if (!version.empty()) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, appKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>(version.size() + 1));
    RegCloseKey(key);
  }
  // The host's log goes to the CD's own temporary folder (inherited through TMP/TEMP).
  std::string tmp = dir_.File("tmp");
  CreateDirectoryA(tmp.c_str(), nullptr);
  {
    TempFolder temp(tmp);
    exitCode_ = RunProgram("\"" + dir_.File(exe + ".exe") + "\"" + line);
  }
  if (!version.empty()) DeleteRegTree(HKEY_CURRENT_USER, appKey);

  std::map<std::string, std::string> out;
  std::string dump = ReadFileBytes(dir_.File(dump_));
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    std::string l = dump.substr(start, end - start);
    size_t eq = l.find('=');
    if (eq != std::string::npos && !out.count(l.substr(0, eq))) out[l.substr(0, eq)] = l.substr(eq + 1);
    start = end + 1;
  }
  // Without a dump (setup itself), the newest log of the CD's temporary folder.
  std::string logPath = out["log"];
  if (logPath.empty()) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((tmp + "\\*.log").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      FILETIME newest{};
      do {
        if (CompareFileTime(&fd.ftLastWriteTime, &newest) >= 0) {
          newest = fd.ftLastWriteTime;
          logPath = tmp + "\\" + fd.cFileName;
        }
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
  }
  log_ = ReadFileBytes(logPath);
  if (!logPath.empty()) DeleteFileA(logPath.c_str());
  DeleteFileA(dir_.File(dump_).c_str());
  return out;
}

}  // namespace testing_support
