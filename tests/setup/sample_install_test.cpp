// The sample installed and removed for real. setup.exe /S with the reference companion modules puts the
// printer driver (through its INF), its queue on LPT1: as the default printer, the scanner and utility items,
// the shortcuts, the add/remove entry and the product's records on the machine; setup.exe /S /U, and the
// uninstaller program it starts, take all of it away again: the machine-state diff between before the install
// and after the uninstall is empty.
#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "machine_state.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

const char* const kTree = "Software\\Corvane";
const char* const kInstalled = "Software\\Corvane\\Corvane CV-2400 Printer Software\\Installed";
const char* const kAddRemove =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane CV-2400 Printer Software";
const char* const kDriver = "Corvane CV-2400 Series PCL 6";

std::string Bin(const std::string& name) { return WinPath(Env("TEST_BIN_DIR")) + "\\" + name; }

// The sample as `make demo` lays it out, with the reference modules; the run's temporary folder is tmp\ in it.
class SampleCd {
 public:
  SampleCd() : dir_("sample_install") {
    CopyTree(WinPath(Env("TEST_SOURCE_DIR")) + "\\sample", dir_.path());
    for (const char* m : {"Cvrmtint.dll", "Cvdiag.dll", "CvNetMan.dll", "Setip.dll"})
      CopyFileA(Bin(m).c_str(), dir_.File(std::string("data\\") + m).c_str(), FALSE);
    for (const char* m : {"Cvrun.dll", "Cvutil.dll", "CVpre.dll", "CVDelAll.exe", "Cvopen.exe"})
      CopyFileA(Bin(std::string("reference\\") + m).c_str(), dir_.File(std::string("data\\") + m).c_str(), FALSE);
    CopyFileA(Bin("resource\\CVres.dll").c_str(), dir_.File("CVres.dll").c_str(), FALSE);
    CopyFileA(Bin("CvInst.exe").c_str(), dir_.File("data\\CvInst.exe").c_str(), FALSE);
    CopyFileA(Bin("CvInst.exe").c_str(), dir_.File("Apps\\Utility\\setup.exe").c_str(), FALSE);
    CopyFileA(Bin("setup.exe").c_str(), dir_.File("Setup.exe").c_str(), FALSE);
    CreateDirectoryA(dir_.File("tmp").c_str(), nullptr);
  }
  // Starts Setup.exe without waiting; the run's temporary folder is tmp\ in the CD.
  bool Start(const std::string& args, PROCESS_INFORMATION* pi) {
    TempFolder temp(dir_.File("tmp"));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string cmd = "\"" + dir_.File("Setup.exe") + "\"" + args;
    return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != FALSE;
  }
  int Run(const std::string& args) {
    TempFolder temp(dir_.File("tmp"));
    return RunProgram("\"" + dir_.File("Setup.exe") + "\"" + args, 180000);
  }
  std::string Log(const std::string& name) const { return ReadFileBytes(dir_.File("tmp\\" + name)); }
  const std::string& Path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
};

// Other tests run the sample with stand-in modules that cannot remove what they install: what they may have
// left of the product goes before a test takes its first snapshot.
void RemoveProductResidue() {
  // The sample's queues and driver (left by a run that failed half-way).
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 1);
  if (EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (!info[i].pDriverName || lstrcmpiA(info[i].pDriverName, kDriver) != 0) continue;
      HANDLE printer = nullptr;
      PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (OpenPrinterA(info[i].pPrinterName, &printer, &all)) {
        DeletePrinter(printer);
        ClosePrinter(printer);
      }
    }
  }
  DeletePrinterDriverExA(nullptr, nullptr, const_cast<char*>(kDriver), DPD_DELETE_UNUSED_FILES, 0);
  DeleteRegTree(HKEY_LOCAL_MACHINE, kTree);
  DeleteRegTree(HKEY_LOCAL_MACHINE, kAddRemove);
  char folder[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, folder) == S_OK)
    testing_support::RemoveTree(std::string(folder) + "\\Corvane");
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  for (const char* f : {"\\inf\\CV2400.INF", "\\inf\\CV2400.PNF"}) DeleteFileA((std::string(windows) + f).c_str());
  // Windows always has the shell's folders; a new Wine prefix makes some of them on first use only (the
  // all-users desktop, when the first shortcut goes there). They are the system's, and stay after a removal:
  // they are made before the first snapshot, as Windows would have them.
  for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS})
    SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, folder);
}

std::vector<std::string> DriverNames() {
  std::vector<std::string> names;
  DWORD needed = 0, count = 0;
  EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 1);
  if (!EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count)) return names;
  auto* info = reinterpret_cast<DRIVER_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) names.push_back(info[i].pName);
  return names;
}

struct Queue {
  std::string name, driver, port;
};
std::vector<Queue> Queues() {
  std::vector<Queue> queues;
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 1);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return queues;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    queues.push_back({info[i].pPrinterName, info[i].pDriverName ? info[i].pDriverName : "",
                      info[i].pPortName ? info[i].pPortName : ""});
  return queues;
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& x : list)
    if (!lstrcmpiA(x.c_str(), name.c_str())) return true;
  return false;
}

const std::vector<StateIgnore>& Ignores() {
  static const std::vector<StateIgnore> ignores = [] {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    return std::vector<StateIgnore>{
        {"FILE:" + std::string(temp), "the test's own scratch folders: the CD and the runs' temporary folder"},
        {"REG*:HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\:PendingFileRenameOperations",
         "the uninstaller program copied into the temporary folder deletes itself at the next restart"},
        {"REG*:HKU\\*\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows\\:Device",
         "the user's default printer: the install makes the new queue the default, and Windows keeps the "
         "setting when the queue goes"},
        {"REG*:HKU\\*\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices\\",
         "the user's printer list, which Wine's spooler updates itself"},
        {"REG*:HKU\\*\\Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts\\",
         "the user's printer list, which Wine's spooler updates itself"},
        {"REG*:HKU\\*\\Software\\Wine\\Temporary System Parameters\\",
         "Wine's own record of the mouse settings, made when the test moves the pointer"},
    };
  }();
  return ignores;
}

struct TopSearch {
  DWORD pid;
  HWND found;
};
BOOL CALLBACK FindVisibleTop(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<TopSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == f->pid && IsWindowVisible(hwnd) && GetWindowTextLengthA(hwnd) > 0) {
    f->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  const char* text;       // the control's text, or null
  const char* className;  // the control's class, or null
  HWND found;
};
BOOL CALLBACK FindChildControl(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  if (!gui_driver::IsVisible(h) || !IsWindowEnabled(h)) return TRUE;
  if (s->text && gui_driver::GetText(h) != s->text) return TRUE;
  if (s->className && gui_driver::ClassName(h) != s->className) return TRUE;
  s->found = h;
  return FALSE;
}

// A visible, enabled control of the wizard (any depth) with that text (or of that class).
HWND Control(HWND wizard, const char* text, const char* className = nullptr) {
  ChildSearch s{text, className, nullptr};
  EnumChildWindows(wizard, FindChildControl, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Clicks as a person would (the pointer over the button first) until pred holds; a few attempts.
bool ClickUntil(HWND button, const std::function<bool()>& pred) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    gui_driver::Hover(button);
    Sleep(600);
    gui_driver::InputClick(button);
    if (gui_driver::WaitUntil(pred, 5000)) return true;
  }
  return false;
}

// The started setup.exe, ended if the test leaves it running.
struct Process {
  PROCESS_INFORMATION pi{};
  ~Process() {
    if (!pi.hProcess) return;
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
};

std::string Shot(const std::string& name) {
  return testing_support::SaveScreenshot(name + (Is64BitWindows() ? "" : "_32"));
}

TEST(SampleInstall, TheWizardInstallsThroughTheInstallPage) {
  RemoveProductResidue();
  SampleCd cd;
  MachineState before = MachineState::Take();
  Process setup;
  PROCESS_INFORMATION& pi = setup.pi;
  ASSERT_TRUE(cd.Start("", &pi));
  TopSearch top{pi.dwProcessId, nullptr};
  ASSERT_TRUE(gui_driver::WaitUntil([&] {
    EnumWindows(FindVisibleTop, reinterpret_cast<LPARAM>(&top));
    return top.found != nullptr;
  }, 30000));
  HWND wizard = top.found;
  // Welcome, licence (accepted), setup type, components, printer connection, device connection, information
  // page: Next on each until the Install button.
  HWND install = nullptr;
  for (int page = 0; page < 12; ++page) {
    HWND next = nullptr;
    ASSERT_TRUE(gui_driver::WaitUntil([&] {
      if ((install = Control(wizard, "&Install")) != nullptr) return true;
      if (HWND agree = Control(wizard, "Yes, I agree")) {
        if (gui_driver::GetCheck(agree) != BST_CHECKED) ClickUntil(agree, [&] { return gui_driver::GetCheck(agree) == BST_CHECKED; });
      }
      return (next = Control(wizard, "&Next >")) != nullptr;
    }, 15000)) << gui_driver::Describe(wizard);
    if (install) break;
    ASSERT_TRUE(ClickUntil(next, [&] { return !gui_driver::IsVisible(next) || Control(wizard, "&Install") != nullptr; }))
        << gui_driver::Describe(wizard);
  }
  ASSERT_NE(install, nullptr) << gui_driver::Describe(wizard);
  HWND list = nullptr;
  ASSERT_TRUE(ClickUntil(install, [&] {
    return Control(wizard, "Copying files", "Static") || Control(wizard, nullptr, "SysListView32") ||
           Control(wizard, "&Finish");
  })) << gui_driver::Describe(wizard);
  // The copy page, then the install page with its result list, then the finish page.
  ASSERT_TRUE(gui_driver::WaitUntil([&] {
    list = Control(wizard, nullptr, "SysListView32");
    return list != nullptr || Control(wizard, "&Finish") != nullptr;
  }, 60000)) << gui_driver::Describe(wizard);
  if (list) Shot("sample_install1_page");
  // The printer settings, the printer's name and the test page: Next on each until the finish page.
  HWND finish = nullptr;
  for (int page = 0; page < 8 && !finish; ++page) {
    HWND next = nullptr;
    ASSERT_TRUE(gui_driver::WaitUntil([&] {
      return (finish = Control(wizard, "&Finish")) != nullptr || (next = Control(wizard, "&Next >")) != nullptr;
    }, 90000)) << gui_driver::Describe(wizard);
    if (finish) break;
    ASSERT_TRUE(ClickUntil(next, [&] { return !gui_driver::IsVisible(next) || Control(wizard, "&Finish") != nullptr; }))
        << gui_driver::Describe(wizard);
  }
  ASSERT_NE(finish, nullptr) << gui_driver::Describe(wizard);
  Shot("sample_finish_page");
  ASSERT_TRUE(ClickUntil(finish, [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }));
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u) << cd.Log("Setup.exe.log");
  EXPECT_TRUE(Contains(DriverNames(), kDriver)) << cd.Log("Setup.exe.log");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kAddRemove, "DisplayName"), "Corvane CV-2400 Printer Software");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, std::string(kInstalled) + "\\InstHistory", "NumOfPrinters"), "#1");
  // The silent uninstall leaves nothing of the interactive install.
  ASSERT_EQ(cd.Run(" /S /U"), 0);
  ASSERT_TRUE(WaitForProcessGone("CVDelAll.exe", 60000));
  StateDiff diff = DiffStates(before, MachineState::Take(), Ignores());
  EXPECT_TRUE(diff.empty()) << diff.ToString();
  DeleteRegTree(HKEY_LOCAL_MACHINE, kTree);
}

TEST(SampleInstall, SilentInstallPutsEverythingOnTheMachineAndTheUninstallLeavesNothing) {
  RemoveProductResidue();
  SampleCd cd;
  const std::vector<StateIgnore>& ignores = Ignores();
  MachineState before = MachineState::Take();

  // Install.
  ASSERT_EQ(cd.Run(" /S"), 0) << cd.Log("Setup.exe.log");
  EXPECT_TRUE(Contains(DriverNames(), kDriver));
  bool queueFound = false;
  for (const Queue& q : Queues()) {
    if (q.driver != kDriver) continue;
    queueFound = true;
    EXPECT_EQ(q.port, "LPT1:");
    char name[MAX_PATH] = {};
    DWORD size = sizeof name;
    ASSERT_TRUE(GetDefaultPrinterA(name, &size));
    EXPECT_EQ(std::string(name), q.name) << "the sample's printer item is the default printer";
  }
  EXPECT_TRUE(queueFound) << "a queue of the driver";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kAddRemove, "DisplayName"), "Corvane CV-2400 Printer Software");
  std::string installFolder = RegText(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir") + "\\Install";
  EXPECT_NE(GetFileAttributesA((installFolder + "\\Setup.exe").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the installer is in the install folder, where the add/remove entry starts it";
  for (const char* shortcut : {"SHORTCUT.MANUAL", "SHORTCUT.MONITOR"}) {
    std::string path = RegText(HKEY_LOCAL_MACHINE, std::string(kInstalled) + "\\Shortcut\\" + shortcut, "Shortcut_Path");
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << shortcut << " " << path;
  }
  std::string history = std::string(kInstalled) + "\\InstHistory";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, history, "NumOfPrinters"), "#1");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, history, "NumOfDrivers"), "#1");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, history, "NumOfShortcuts"), "#2");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, history, "NumOfDestDirs"), "#1");
  EXPECT_NE(RegText(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Corvane CV-2400 Printer Software\\UninstallInfo", "CvStatusMonitor"), "")
      << "the utility's removal command";

  // Uninstall: setup removes the items and starts the uninstaller, which removes the rest after setup ends.
  ASSERT_EQ(cd.Run(" /S /U"), 0) << cd.Log("Setup.exe0.log");
  ASSERT_TRUE(WaitForProcessGone("CVDelAll.exe", 60000));
  EXPECT_FALSE(Contains(DriverNames(), kDriver));
  MachineState after = MachineState::Take();
  StateDiff diff = DiffStates(before, after, ignores);
  EXPECT_TRUE(diff.empty()) << diff.ToString() << cd.Log("CVDelAll.log");
  DeleteRegTree(HKEY_LOCAL_MACHINE, kTree);
}

}  // namespace
