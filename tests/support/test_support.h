// Helpers shared by the tests that run under Wine.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// Unix path (as CTest passes them) to a Windows path on Wine's Z: drive; Windows paths pass through.
std::string WinPath(const std::string& unixPath);
// Environment variable or fallback.
std::string Env(const char* name, const char* fallback = "");
// Folder for files that a person may look at after the run (screenshots, logs): <build>/test-out/<sub>.
std::string OutDir(const std::string& sub);
// Fresh empty scratch folder under the Windows temporary folder, removed by the destructor.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};
// Points the temporary folder (TMP and TEMP, inherited by started programs) at dir while it lives.
class TempFolder {
 public:
  explicit TempFolder(const std::string& dir);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

 private:
  char oldTmp_[MAX_PATH] = {};
  char oldTemp_[MAX_PATH] = {};
};
// Removes a folder tree.
void RemoveTree(const std::string& path);
// Copies the folder tree from into to (made as needed); true when every file was copied.
bool CopyTree(const std::string& from, const std::string& to);
// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Writes bytes to a file (binary); true on success.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string ReadFileBytes(const std::string& path);
// Runs a program (Windows or Unix path) and waits; returns its exit code or -1.
// timeoutMs 0: starts it without waiting and returns 0 (or -1 when it could not start).
int RunProgram(const std::string& commandLine, DWORD timeoutMs = 60000);
// Waits until no process of that file name runs (a program that ends after another); false on time-out.
bool WaitForProcessGone(const char* exe, DWORD timeoutMs);
// Saves a screenshot of the whole virtual display to <build>/test-out/screens/<name>.png.
// Returns the Unix path of the picture, or empty when it could not be taken.
std::string SaveScreenshot(const std::string& name);
// True for a 32-bit process on 64-bit Windows (the 64-bit prefix).
bool Is64BitWindows();
// Pumps the message queue of this thread for about ms milliseconds.
void PumpMessages(DWORD ms);

}  // namespace testing_support
