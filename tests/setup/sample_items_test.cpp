// setup.exe on the sample product with its items: the silent run records the items, their copy folders,
// the copy sections and the shortcuts and dumps every item to the log; the wizard opens (after the warning
// about a driver that is already installed); a start after an install chooses its start section by the
// chain. The CD is a copy of sample/ with setup.exe, the stand-in modules and the sample tool.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gui_driver.h"
#include "scratch_cd.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

const char* const kTree = "Software\\Corvane";
const char* const kInstalling = "Software\\Corvane\\Corvane CV-2400 Printer Software\\Installing";
const char* const kInstalled = "Software\\Corvane\\Corvane CV-2400 Printer Software\\Installed";
const char* const kUninstallInfo = "Software\\Corvane\\Corvane CV-2400 Printer Software\\UninstallInfo";
const char* const kProgram = "Corvane CV-2400 Printer Software";
const char* const kDriver = "Corvane CV-2400 Series PCL 6";

std::string Bin(const std::string& name) { return WinPath(Env("TEST_BIN_DIR")) + "\\" + name; }

// The sample as make demo lays it out; the log goes to tmp\ inside the CD.
class SampleCd {
 public:
  SampleCd() : dir_("sample_items") {
    CopyTree(WinPath(Env("TEST_SOURCE_DIR")) + "\\sample", dir_.path());
    for (const char* m : {"Cvrun", "Cvutil", "Cvrmtint", "Cvdiag", "CvNetMan", "CVpre", "Setip"})
      CopyFileA(Bin(std::string(m) + ".dll").c_str(), dir_.File(std::string("data\\") + m + ".dll").c_str(), FALSE);
    CopyFileA(Bin("resource\\CVres.dll").c_str(), dir_.File("CVres.dll").c_str(), FALSE);
    CopyFileA(Bin("CvInst.exe").c_str(), dir_.File("data\\CvInst.exe").c_str(), FALSE);
    CopyFileA(Bin("CvInst.exe").c_str(), dir_.File("Apps\\Utility\\setup.exe").c_str(), FALSE);
    CreateDirectoryA(dir_.File("tmp").c_str(), nullptr);
  }
  // Copies program as <CD>\<exe> and runs it with the arguments; its exit code (or -1).
  int Run(const std::string& program, const std::string& exe, const std::string& args) {
    CopyFileA(Bin(program).c_str(), dir_.File(exe).c_str(), FALSE);
    TempFolder temp(dir_.File("tmp"));
    return RunProgram("\"" + dir_.File(exe) + "\"" + args, 90000);
  }
  std::string Log(const std::string& exe) const { return ReadFileBytes(dir_.File("tmp\\" + exe + ".log")); }
  std::string Path(const std::string& rel = "") const { return rel.empty() ? dir_.path() : dir_.File(rel); }

 private:
  ScratchDir dir_;
};

std::map<std::string, std::string> ReadDump(const std::string& path) {
  std::map<std::string, std::string> r;
  std::string text = ReadFileBytes(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t eq = line.find('=');
    if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return r;
}

class SampleItems : public ::testing::Test {
 protected:
  void SetUp() override { DeleteRegTree(HKEY_LOCAL_MACHINE, kTree); }
  // A silent run with the probe modules copies the product's files and writes its add/remove entry for real
  // (nothing removes them: the probes do not uninstall): they go here.
  void TearDown() override {
    std::string dest = RegText(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir");
    if (dest.find(":\\") == 1) {
      RemoveTree(dest);
      RemoveDirectoryA(dest.substr(0, dest.rfind('\\')).c_str());
    }
    DeleteRegTree(HKEY_LOCAL_MACHINE,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane CV-2400 Printer Software");
    DeleteRegTree(HKEY_LOCAL_MACHINE, kTree);
    // Setup copies the printer item's INF into the INF folder itself (the default printer's settings).
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    for (const char* f : {"\\inf\\CV2400.INF", "\\inf\\CV2400.PNF"}) DeleteFileA((std::string(windows) + f).c_str());
  }
};

TEST_F(SampleItems, SilentRunRecordsTheItems) {
  SampleCd cd;
  // (The probe modules stand in for the companion modules here: each item "installs".)
  EXPECT_EQ(cd.Run("setup.exe", "Setup.exe", " /S"), 0);
  std::string log = cd.Log("Setup.exe");
  for (const char* item : {"PRINTER_DRIVER", "SCANNER_DRIVER", "UTILITY"}) {
    EXPECT_NE(log.find(std::string("[") + item + "] Component Loading ..."), std::string::npos) << item;
    EXPECT_NE(log.find(std::string("======= [") + item + "] Item Information ========="), std::string::npos) << item;
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, std::string(kInstalled) + "\\Items\\" + item, "InstallNow"), "#1") << item;
  }
  EXPECT_NE(log.find("Call Command : Type = CT_WRITE_ITEM_INFO"), std::string::npos);
  EXPECT_NE(log.find("Source media check ==> OK"), std::string::npos) << log;
  for (const char* name : {"Corvane CV-2400 Series PCL 6 driver", "Corvane CV-2400 Scanner", "Status Monitor"})
    EXPECT_NE(log.find(std::string(" ") + name + " Installation/ReInstallation/Uninstallation ==> Success"),
              std::string::npos) << name;
  // The records of the run are committed to the installed key; the installing key is gone.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Dest_Dir"), "<no key>");

  // The printer driver: found for this Windows version in the English folder, with its per-platform INFs.
  std::string printer = std::string(kInstalled) + "\\Items\\PRINTER_DRIVER";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, printer, "Driver_Name"), kDriver);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, printer, "Share_Name"), "2400PCL6");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, printer, "UniDrv"), "#1");
  std::string folder = Is64BitWindows() ? "WINXP_VISTA_64" : "WINXP_2000_VISTA_32";
  std::string inf = RegText(HKEY_LOCAL_MACHINE, printer, "Inf_Path");
  EXPECT_NE(inf.find("\\Install\\DRIVERS\\PRINTER\\" + folder + "\\ENGLISH\\CV2400.INF"), std::string::npos) << inf;
  EXPECT_NE(RegText(HKEY_LOCAL_MACHINE, printer, "Win_9x_Inf").find("\\WIN9X\\ENGLISH\\CV2400.INF"), std::string::npos);
  std::string params = RegText(HKEY_LOCAL_MACHINE, printer, "InstParam");
  EXPECT_NE(params.find(" /I 0"), std::string::npos) << params;
  EXPECT_NE(params.find("/DRVINF \"" + cd.Path() + "\\DRIVERS\\PRINTER\\"), std::string::npos) << params;
  // The scanner: an Image item, no printer values; the utility: its own setup.exe.
  std::string scanner = std::string(kInstalled) + "\\Items\\SCANNER_DRIVER";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, scanner, "UninstParam"), "/S /SCAN /REMOVE /U \"Corvane CV-2400 Scanner\"");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, scanner, "Printer"), "<no value>");
  std::string utility = std::string(kInstalled) + "\\Items\\UTILITY";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, utility, "InstCmd"), cd.Path() + "\\APPS\\UTILITY\\SETUP.EXE");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, utility, "Uninstall_Value_Name"), "CvStatusMonitor");
  // Copy records: the items' folders and the command file's sections; shortcut records.
  std::string copies = std::string(kInstalled) + "\\CopyFiles\\";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, copies + "PRINTER_DRIVER", "Src"),
            cd.Path() + "\\Drivers\\Printer\\" + (Is64BitWindows() ? "WinXP_VISTA_64" : "WinXP_2000_VISTA_32") +
                "\\English");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, copies + "PRINTER_DRIVER_0", "Src"), cd.Path() + "\\DRIVERS\\PRINTER\\WIN9X\\ENGLISH");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, copies + "UTILITY", "Src"), cd.Path() + "\\Apps\\Utility");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, copies + "COPY.MANUAL", "Src"), cd.Path() + "\\data\\Manual\\EN");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, copies + "COPY.README", "Description"), "Read-me file");
  std::string shortcuts = std::string(kInstalled) + "\\Shortcut\\";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, shortcuts + "SHORTCUT.MANUAL", "Name"), "CV-2400 User's Guide");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, shortcuts + "SHORTCUT.MONITOR", "Group"), "#1");
}

TEST_F(SampleItems, StartAfterAnInstallChoosesByTheChain) {
  SampleCd cd;
  // What an install leaves: language, destination, the status monitor in the uninstall information.
  SetRegDword(HKEY_LOCAL_MACHINE, kInstalled, "LangCode", 9);
  SetRegString(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir", "C:\\Program Files\\Corvane\\CV-2400");
  SetRegString(HKEY_LOCAL_MACHINE, kUninstallInfo, "CvStatusMonitor", "C:\\Program Files\\Corvane\\CV-2400\\Utility\\uninst.exe");
  struct Case {
    const char* line;
    const char* section;
    int final;
  } cases[] = {
      {"", "INSTALL_START_INFO", 1},  // the sample has network pages: no maintenance start by itself
      {"/R", "REINST_START_INFO", 3},
      {"/U", "UNINST_START_INFO", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    cd.Run("apphost.exe", "Setup.exe", std::string(" items ") + c.line);
    auto r = ReadDump(cd.Path("appdump.txt"));
    ASSERT_EQ(r["init"], "1") << cd.Log("Setup.exe");
    EXPECT_EQ(r["count"], "3");
    EXPECT_EQ(r["anyInstalled"], "1") << "the status monitor is installed";
    EXPECT_EQ(r["section"], c.section);
    EXPECT_EQ(r["final"], std::to_string(c.final));
  }
}

// A printer driver of the sample's model in Wine's spooler (Wine's PostScript driver file).
class InstalledDriver {
 public:
  InstalledDriver() {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    ppd_ = std::string(tmp) + "sample_items.ppd";
    WriteFileBytes(ppd_, "*PPD-Adobe: \"4.3\"\n");
    char dir[MAX_PATH];
    DWORD n = 0;
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n);
    file_ = std::string(dir) + "\\3\\wineps.drv";
    DRIVER_INFO_3A di{};
    di.cVersion = 3;
    di.pName = const_cast<char*>(kDriver);
    di.pEnvironment = const_cast<char*>("Windows NT x86");
    di.pDriverPath = const_cast<char*>(file_.c_str());
    di.pDataFile = const_cast<char*>(ppd_.c_str());
    di.pConfigFile = di.pDriverPath;
    added = AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES) != FALSE;
  }
  ~InstalledDriver() { DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(kDriver)); }
  bool added = false;

 private:
  std::string ppd_, file_;
};

TEST_F(SampleItems, WizardOpensAfterTheInstalledDriverWarning) {
  SampleCd cd;
  InstalledDriver driver;
  ASSERT_TRUE(driver.added) << GetLastError();
  CopyFileA(Bin("setup.exe").c_str(), cd.Path("Setup.exe").c_str(), FALSE);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + cd.Path("Setup.exe") + "\"";
  BOOL started;
  {
    TempFolder temp(cd.Path("tmp"));
    started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  }
  ASSERT_TRUE(started);
  // The first idle moment warns that the driver is there already; the wizard goes on after OK.
  HWND box = gui_driver::WaitForWindow("#32770", kProgram, 30000, pi.dwProcessId);
  EXPECT_NE(box, nullptr) << cd.Log("Setup.exe");
  if (box) {
    EXPECT_NE(gui_driver::Describe(box).find("already installed"), std::string::npos) << gui_driver::Describe(box);
    SaveScreenshot("sample_installed_driver_warning");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  std::string wizardClass = std::string(kProgram) + " Installer Program";
  HWND wizard = gui_driver::WaitForWindow(wizardClass.c_str(), nullptr, 20000, pi.dwProcessId);
  EXPECT_NE(wizard, nullptr);
  EXPECT_TRUE(gui_driver::WaitUntil([&] { return wizard && IsWindowVisible(wizard); }, 20000));
  SaveScreenshot("sample_items_welcome");
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string log = cd.Log("Setup.exe");
  EXPECT_NE(log.find("======= [PRINTER_DRIVER] Item Information ========="), std::string::npos) << log;
  EXPECT_NE(log.find(" Item Installed : [1] "), std::string::npos) << "the driver is installed";
  EXPECT_NE(log.find("Start Section is [INSTALL_START_INFO]"), std::string::npos);
  size_t start = log.find("Start installation"), posted = log.find("PostMessage.... ");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(posted, std::string::npos);
  EXPECT_LT(start, posted);
}

}  // namespace
