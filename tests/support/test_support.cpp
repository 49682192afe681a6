/*
 * File, folder, process and display helpers for tests running under Wine. Paths are Windows paths;
 * WinPath maps Unix paths from the build onto the Z: drive, and environment variables such as
 * TEST_OUT_DIR choose where output goes. Scratch folders are named by process id and tick count
 * and removed by their destructors. RunProgram, WaitForProcessGone and PumpMessages wait on or
 * beside other programs with time limits, and SaveScreenshot starts a Unix program and watches its
 * output file, since Wine gives no useful handle for it.
 */
#include "test_support.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

namespace testing_support {

std::string WinPath(const std::string& p) {
  // Only a path starting with '/' changes: "/build/bin" becomes "Z:\build\bin".
  if (p.empty() || p[0] != '/') return p;
  std::string w = "Z:" + p;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

std::string Env(const char* name, const char* fallback) {
  char buf[4096];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  // 0 means unset or empty; a value of 4096 or more characters also gives the fallback.
  if (n == 0 || n >= sizeof buf) return fallback;
  return buf;
}

static void MakeDirs(const std::string& winPath) {
  // Starts at 3 to skip a drive root such as "C:\"; i == size creates the full path itself.
  for (size_t i = 3; i <= winPath.size(); ++i) {
    if (i == winPath.size() || winPath[i] == '\\') CreateDirectoryA(winPath.substr(0, i).c_str(), nullptr);
  }
}

std::string OutDir(const std::string& sub) {
  std::string base = Env("TEST_OUT_DIR");
  if (base.empty()) {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    // GetTempPathA ends with a backslash, so this gives ...\Temp\test-out.
    base = std::string(tmp) + "test-out";
  }
  std::string dir = WinPath(base) + "\\" + sub;
  MakeDirs(dir);
  return dir;
}

ScratchDir::ScratchDir(const std::string& tag) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  char name[MAX_PATH];
  // Process id and tick count keep parallel test processes and repeated tags apart.
  snprintf(name, sizeof name, "%sst_%s_%lu_%lu", tmp, tag.c_str(), GetCurrentProcessId(), GetTickCount());
  path_ = name;
  // Clears a folder left over under the same name before creating it.
  RemoveTree(path_);
  MakeDirs(path_);
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

TempFolder::TempFolder(const std::string& dir) {
  // MAX_PATH buffers; the destructor puts the saved texts back.
  GetEnvironmentVariableA("TMP", oldTmp_, sizeof oldTmp_);
  GetEnvironmentVariableA("TEMP", oldTemp_, sizeof oldTemp_);
  SetEnvironmentVariableA("TMP", dir.c_str());
  SetEnvironmentVariableA("TEMP", dir.c_str());
}

TempFolder::~TempFolder() {
  SetEnvironmentVariableA("TMP", oldTmp_);
  SetEnvironmentVariableA("TEMP", oldTemp_);
}

bool CopyTree(const std::string& from, const std::string& to) {
  MakeFolders(to);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    // Copies first and combines after, so one failure does not stop the remaining entries from
    // being copied.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopyTree(from + "\\" + name, to + "\\" + name) && ok;
    else
      ok = CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ok;
}

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
      std::string child = path + "\\" + fd.cFileName;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // Clears read-only and similar attributes that would make DeleteFileA fail.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // Removes the folder itself last, after its contents; for a missing path the calls simply fail.
  RemoveDirectoryA(path.c_str());
}

bool MakeFolders(const std::string& path) {
  // Creates each parent from index 3 on, skipping the drive root; failures for existing folders
  // are ignored, and only the final check decides.
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file; nothing else may open it while it is written.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD w = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &w, nullptr);
  CloseHandle(h);
  return ok && w == bytes.size();
}

std::string ReadFileBytes(const std::string& path) {
  // Shared read and write, so a file that another process still holds open for writing, such as a
  // running host's log, can be read.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[65536];
  DWORD r = 0;
  while (ReadFile(h, buf, sizeof buf, &r, nullptr) && r > 0) out.append(buf, r);
  CloseHandle(h);
  return out;
}

bool WaitForProcessGone(const char* exe, DWORD timeoutMs) {
  // Polls every 200 ms: timeoutMs 1000 takes up to five snapshots.
  for (DWORD waited = 0; waited < timeoutMs; waited += 200) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    bool running = false;
    PROCESSENTRY32 pe = {};
    pe.dwSize = sizeof pe;
    // Case-insensitive match on the file name only, so "Setup.exe" matches a process of that name
    // started from any folder.
    for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe))
      if (!lstrcmpiA(pe.szExeFile, exe)) running = true;
    if (snap != INVALID_HANDLE_VALUE) CloseHandle(snap);
    if (!running) return true;
    Sleep(200);
  }
  return false;
}

int RunProgram(const std::string& commandLine, DWORD timeoutMs) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  DWORD code = 0;
  // With 0 the process runs on, and the function returns 0 after closing its handles.
  if (timeoutMs != 0) {
    // Stays -1 when the wait times out and the process is terminated.
    code = static_cast<DWORD>(-1);
    DWORD wait = WaitForSingleObject(pi.hProcess, timeoutMs);
    if (wait == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

std::string SaveScreenshot(const std::string& name) {
  // Wine starts Unix programs by their Unix path: ImageMagick reads the X display Wine draws on.
  std::string base = Env("TEST_OUT_DIR");
  if (base.empty()) return {};
  // The Unix path goes to import, a Unix program, while OutDir creates the same folder through its
  // Windows path.
  std::string dir = base + "/screens";
  OutDir("screens");
  std::string file = dir + "/" + name + ".png";
  std::string winFile = WinPath(file);
  DeleteFileA(winFile.c_str());
  // Sends any GDI drawing still batched in this thread to the display before the picture is taken.
  GdiFlush();
  // Wine does not track a Unix child: its handle neither waits nor gives an exit code, so wait for the
  // picture to appear and stop growing.
  if (RunProgram("/usr/bin/import -window root " + file, 0) == -1) return {};
  LONGLONG last = -1;
  // Up to 200 checks of 100 ms (20 s); the file counts as done when its size is nonzero and equal
  // on two checks in a row.
  for (int i = 0; i < 200; ++i) {
    Sleep(100);
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExA(winFile.c_str(), GetFileExInfoStandard, &fa)) continue;
    LONGLONG size = (static_cast<LONGLONG>(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
    if (size > 0 && size == last) return file;
    last = size;
  }
  return {};
}

bool Is64BitWindows() {
  BOOL wow = FALSE;
  using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up at run time, so a kernel32 without IsWow64Process gives false rather than failing to
  // load.
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  return fn && fn(GetCurrentProcess(), &wow) && wow;
}

void PumpMessages(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  // The do-while pumps at least once even for ms 0, and the signed difference keeps the end test
  // right when GetTickCount wraps.
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

}  // namespace testing_support
