/*
 * Builds a throwaway CD folder for one host program and runs the host there. ScratchCd keeps the
 * CD's text files, the build files to copy and the child's environment in maps. On every RunLine
 * (Run only joins its arguments into one line), WriteFiles writes and copies them all again. Start
 * then launches the host with TMP and TEMP set by ScopedEnv for just the CreateProcessA call,
 * waits for it and keeps its exit code. RunLine parses the dump into key=value pairs, reads the
 * log, and deletes the log, the dump and the previous probe log so the next run starts without
 * them.
 */
#include "scratch_cd.h"

#include <gtest/gtest.h>

#include "test_registry.h"

namespace testing_support {
namespace {

// Limit for one host run in Start, counted from when the driver returns; 90000 ms is reported as
// 90 s.
constexpr DWORD kHostTimeoutMs = 90000;

// Sets environment variables of this process (inherited by a program started meanwhile) and puts the old
// values back, or removes the variables that were not set, when it goes.
class ScopedEnv {
 public:
  // A value of 32768 or more characters does not fit the buffer and is recorded as not present.
  void Set(const std::string& name, const std::string& value) {
    char old[32768];
    DWORD n = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
    // Entries accumulate per call, so setting the same name twice saves both the original and the
    // first new value.
    saved_.push_back({name, n > 0 && n < sizeof old, n > 0 && n < sizeof old ? old : ""});
    SetEnvironmentVariableA(name.c_str(), value.c_str());
  }
  ~ScopedEnv() {
    // Restoring newest first leaves the oldest saved value last. When childEnv_ also sets TMP, TMP
    // first goes back to <cd>\tmp and then to what it was before Start.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      SetEnvironmentVariableA(it->name.c_str(), it->present ? it->value.c_str() : nullptr);
  }

 private:
  struct Saved {
    std::string name;
    bool present;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// Creates the folders of a file below base.
void MakeParents(const std::string& base, const std::string& path) {
  // Starts just past base and its backslash, so only folders inside the CD are created; for base
  // C:\t and path C:\t\a\b\f.txt it creates C:\t\a, then C:\t\a\b.
  for (size_t i = base.size() + 1; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

// Splits on LF only, so a CR before it stays at the line's end; a final newline adds no empty line
// ("a\nb\n" gives "a", "b").
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

ScratchCd::ScratchCd(const char* tag, const char* host, const char* dump, const std::string& data)
    : dir_(tag), host_(host), dump_(dump), data_(data) {
  // Default files; File can replace them and Remove can drop them before a run.
  files_["data\\cvinst.cvi"] = "[DIALOGS]\r\nDIALOGS = NORMAL.A\r\n";
  files_["data\\cvinst.cmd"] = "[INSTALL_START_INFO]\r\nCT_OPEN_DLG = NORMAL.A\r\n";
  files_["data\\String\\Lang_EN.str"] = "[MESSAGES]\r\nHELLO = Hello\r\n";
}

void ScratchCd::File(const std::string& name, const std::string& text) {
  // A name lives in only one of the two maps; otherwise the copy, which WriteFiles makes after the
  // text files, would overwrite the text.
  binFiles_.erase(name);
  files_[name] = text;
}

void ScratchCd::BinFile(const std::string& name, const std::string& binName) {
  files_.erase(name);
  binFiles_[name] = binName;
}

void ScratchCd::Remove(const std::string& name) {
  files_.erase(name);
  binFiles_.erase(name);
}

// Both variables name files inside the CD; RunLine deletes probe.log before each run so Probe()
// only shows that run.
void ScratchCd::Probes(const std::string& control) {
  probes_ = true;
  File("probe.ini", control);
  ChildEnv("PROBE_CONTROL", dir_.File("probe.ini"));
  ChildEnv("PROBE_LOG", dir_.File("probe.log"));
}

// Runs again before every run, so anything the host wrote into these files is overwritten each
// time.
void ScratchCd::WriteFiles(const std::string& exe) {
  for (const auto& f : files_) {
    std::string path = dir_.File(f.first);
    MakeParents(dir_.path(), path);
    EXPECT_TRUE(WriteFileBytes(path, f.second)) << "cannot write " << path;
  }
  if (!noData_) {
    // Written after the text files, so a text file named <exe>.dat is replaced by the data file
    // unless NoDataFile was called.
    EXPECT_TRUE(WriteFileBytes(dir_.File(exe + ".dat"), data_));
  }
  std::string bin = WinPath(Env("TEST_BIN_DIR")) + "\\";
  std::map<std::string, std::string> copies = binFiles_;
  // Assigned after taking binFiles_, so the host wins over any build file given the name
  // <exe>.exe.
  copies[exe + ".exe"] = host_;
  for (const auto& c : copies) {
    std::string target = dir_.File(c.first);
    MakeParents(dir_.path(), target);
    EXPECT_TRUE(CopyFileA((bin + c.second).c_str(), target.c_str(), FALSE))
        << "cannot copy " << bin << c.second << " to " << target;
  }
}

std::map<std::string, std::string> ScratchCd::Run(const std::vector<std::string>& args, const std::string& version,
                                                  const std::string& exe) {
  std::string line;
  // Each argument gets a leading space, and one containing a space is put in quotes: {"/S", "a b"}
  // gives ` /S "a b"`.
  for (const auto& a : args) line += a.find(' ') == std::string::npos ? " " + a : " \"" + a + "\"";
  return RunLine(line, version, exe);
}

void ScratchCd::Start(const std::string& commandLine, const std::string& exe) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write into the command line, so it gets a writable, terminated copy.
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  BOOL started;
  DWORD error = 0;
  {
    // The host's log goes to the CD's own temporary folder (inherited through TMP/TEMP).
    ScopedEnv env;
    // The child takes a copy of this process's environment when it is created, so the variables
    // are only needed until CreateProcessA returns; the block ends before the wait.
    env.Set("TMP", dir_.File("tmp"));
    env.Set("TEMP", dir_.File("tmp"));
    for (const auto& v : childEnv_) env.Set(v.first, v.second);
    started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             startInCd_ ? dir_.path().c_str() : nullptr, &si, &pi);
    // Read inside the block because the ScopedEnv destructor's SetEnvironmentVariableA calls come
    // after it and could change the last error.
    error = GetLastError();
  }
  // Stays -1 when the host does not start or is terminated after the time-out.
  exitCode_ = -1;
  if (!started) {
    ADD_FAILURE() << exe << ".exe did not start (" << error << "): " << commandLine;
    return;
  }
  // The driver runs on this thread, before the wait begins.
  if (driver_) driver_(pi.dwProcessId);
  if (WaitForSingleObject(pi.hProcess, kHostTimeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    exitCode_ = static_cast<int>(code);
  } else {
    TerminateProcess(pi.hProcess, 9);
    ADD_FAILURE() << exe << ".exe did not end within " << kHostTimeoutMs / 1000 << " s";
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

std::map<std::string, std::string> ScratchCd::RunLine(const std::string& line, const std::string& version,
                                                      const std::string& exe) {
  WriteFiles(exe);
  std::string tmp = dir_.File("tmp");
  CreateDirectoryA(tmp.c_str(), nullptr);
  if (probes_) DeleteFileA(dir_.File("probe.log").c_str());
  // Wine reads the version to report for a program from this key, named by its file name; it is
  // removed after the run so later runs see the prefix's default.
  std::string appKey = "Software\\Wine\\AppDefaults\\" + exe + ".exe";
  if (!version.empty()) {
    EXPECT_TRUE(SetRegString(HKEY_CURRENT_USER, appKey, "Version", version)) << appKey;
  }
  Start("\"" + dir_.File(exe + ".exe") + "\"" + line, exe);
  if (!version.empty()) DeleteRegTree(HKEY_CURRENT_USER, appKey);

  std::map<std::string, std::string> out;
  // Kept raw for OutputLines; a missing dump reads as empty, giving no lines and an empty map.
  lines_ = SplitLines(ReadFileBytes(dir_.File(dump_)));
  for (const std::string& l : lines_) {
    size_t eq = l.find('=');
    // Only the first '=' splits, and a repeated key keeps its first value: "a=1=2" then "a=3" give
    // a = "1=2".
    if (eq != std::string::npos && !out.count(l.substr(0, eq))) out[l.substr(0, eq)] = l.substr(eq + 1);
  }
  // Without a dump (setup itself), the newest log of the CD's temporary folder.
  std::string logPath = out["log"];
  // out["log"] on the line above adds an empty "log" entry to the returned map when the dump had
  // none; the folder is then searched.
  if (logPath.empty()) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((tmp + "\\*.log").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      FILETIME newest{};
      do {
        // The zero start time lets the first log always be taken; on equal times the one found
        // later wins.
        if (CompareFileTime(&fd.ftLastWriteTime, &newest) >= 0) {
          newest = fd.ftLastWriteTime;
          logPath = tmp + "\\" + fd.cFileName;
        }
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
  }
  log_ = ReadFileBytes(logPath);
  // Deleted so the next run's newest-log search does not find this one.
  if (!logPath.empty()) DeleteFileA(logPath.c_str());
  DeleteFileA(dir_.File(dump_).c_str());
  probe_ = probes_ ? ReadFileBytes(dir_.File("probe.log")) : std::string();
  return out;
}

}  // namespace testing_support
