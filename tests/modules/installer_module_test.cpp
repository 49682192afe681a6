// The reference installer module (Cvrun.dll), called the way setup calls it, against records that the tests
// write: printer items against Wine's spooler and SetupAPI with the sample's driver, command items with a
// probe program, shortcuts with the shell's link object; every creation is checked in the install history and
// every removal against the machine and the history.
#include <windows.h>
#include <objbase.h>
#include <setupapi.h>
#include <shlobj.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/module_api.h"
#include "module_fixture.h"
#include "spooler_fixture.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// The driver name that the item records carry and that the tests look up in the spooler.
const char kDriver[] = "Corvane CV-2400 Series PCL 6";
// These files are expected in DriverFolder() after an install; they are checked there and in the
// history, and deleted by RemoveSampleDriver.
const char* const kDriverFiles[] = {"CVUNIDRV.DLL", "CVUNIUI.DLL", "CVUNIDRV.HLP", "CV2400.GPD", "CV2400.INI"};
const HKEY kHklm = HKEY_LOCAL_MACHINE;

std::string Pid() { return std::to_string(GetCurrentProcessId()); }

// The spooler's driver directory with \3 appended, where the tests look for the installed driver
// files; if the call fails, dir stays empty and the result is just "\3".
std::string DriverFolder() {
  char dir[MAX_PATH] = "";
  DWORD need = 0;
  GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &need);
  return std::string(dir) + "\\3";
}

// The system's inf folder, where the installed copy of the OEM INF is checked for.
std::string InfFolder() {
  char dir[MAX_PATH] = "";
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\inf";
}

// Searches the installed drivers' names, ignoring case, using level-1 driver info.
bool DriverInstalled(const std::string& name) {
  DWORD need = 0, count = 0;
  // The first call, with no buffer, only reports the size needed. One extra byte keeps the vector
  // non-empty when need is 0, so data() is never null.
  EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &need, &count);
  std::vector<BYTE> buf(need + 1);
  // The second call fills the buffer; a failure counts as not installed.
  if (!EnumPrinterDriversA(nullptr, nullptr, 1, buf.data(), need, &need, &count)) return false;
  auto* info = reinterpret_cast<DRIVER_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (lstrcmpiA(info[i].pName, name.c_str()) == 0) return true;
  return false;
}

// What an earlier, interrupted run may have left of the sample's driver.
void RemoveSampleDriver(const std::vector<std::string>& queues) {
  // Each named queue is deleted before the driver, since the spooler keeps a driver that a queue
  // still uses.
  for (const std::string& q : queues) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char*>(q.c_str()), &h, &access)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }
  // The result of every step is ignored, so the function works the same whether or not anything of
  // the driver is present; each printer test calls it before installing.
  DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(kDriver));
  for (const char* f : kDriverFiles) DeleteFileA((DriverFolder() + "\\" + f).c_str());
  // Removes the installed copy of the INF by its file name, forcing the deletion.
  SetupUninstallOEMInfA("CV2400.INF", SUOI_FORCEDELETE, nullptr);
}

// The sample's English driver folder for this platform, as the item model picks it.
std::string SampleDriverFolder() {
  // Is64BitWindows chooses between the 64-bit and the 32-bit English driver folder.
  return SampleFile(Is64BitWindows() ? "Drivers\\Printer\\WinXP_VISTA_64\\English"
                                     : "Drivers\\Printer\\WinXP_2000_VISTA_32\\English");
}

// Loads Cvrun.dll, resolves MyInstall and MyCreateShortCut, and gives each test a scratch folder
// as its temporary folder and a set of product keys. Tests write records under keys.installing and
// pass that key to the module.
class InstallerModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.ok()) << ReferenceFile("Cvrun.dll");
    install = module.Get<PFN_MyInstall>("MyInstall");
    shortcut = module.Get<PFN_MyCreateShortCut>("MyCreateShortCut");
    ASSERT_TRUE(install && shortcut);
  }

  // The module writes Cvrun.log and the probe writes cmdprobe.log into the temporary folder, which
  // is the scratch folder here.
  std::string Log() const { return FileText(dir.path(), "Cvrun.log"); }
  std::string ProbeLog() const { return FileText(dir.path(), "cmdprobe.log"); }
  // Item records live under the installing key's Items subkey.
  std::string Item(const char* name) const { return keys.installing + "\\Items\\" + name; }
  // In these tests 1 installs, 2 removes, and 3 and 4 repair; a repair run with an item not yet
  // installed installs it.
  void SetupType(DWORD type) { SetRegDword(kHklm, keys.installing, "Setup_Type", type); }
  // installed tells the module whether the item is already installed; the result is 1 on success
  // and 0 on failure.
  int Install(const std::string& item, int installed) {
    return install(0, keys.installing.c_str(), item.c_str(), installed);
  }

  // A printer item record as setup writes it for the sample's driver, copied to the install folder.
  std::string PrinterItem(const std::string& queue, const std::string& params) {
    // The sample driver files are copied into the scratch folder so that Inf_Path points at a
    // folder the test owns, which the removal must leave alone.
    std::string folder = dir.File("Install\\Driver");
    EXPECT_TRUE(CopyFolderFiles(SampleDriverFolder(), folder));
    std::string item = Item("PRINTER_DRIVER");
    SetRegString(kHklm, item, "Item_Name", "PRINTER_DRIVER");
    SetRegDword(kHklm, item, "Success_Return", 1);
    // InstallNow starts at 1; a successful install or repair turns it into 2.
    SetRegDword(kHklm, item, "InstallNow", 1);
    SetRegString(kHklm, item, "Driver_Name", kDriver);
    SetRegDword(kHklm, item, "Printer", 1);
    SetRegString(kHklm, item, "InstParam", params);
    SetRegString(kHklm, item, "Printer_Name", queue);
    SetRegString(kHklm, item, "Inf_Path", folder + "\\CV2400.INF");
    SetRegDword(kHklm, item, "UniDrv", 1);
    return item;
  }

  LoadedModule module{"Cvrun.dll"};
  ScratchDir dir{"cvrun"};
  TempFolder temp{dir.path()};  // the module's log and the probe program's log land in the scratch folder
  ProductKeys keys{"Run"};
  PFN_MyInstall install = nullptr;
  PFN_MyCreateShortCut shortcut = nullptr;
};

// ---- Printer items ----

TEST_F(InstallerModule, PrinterItemInstallsDriverAndQueueAndItsRemovalTakesEverythingAway) {
  const std::string queue = "CvModTest Printer " + Pid();
  RemoveSampleDriver({queue});
  // /P"LPT2:" sets the queue's port; the other switches must not change that.
  std::string item = PrinterItem(queue, "/S /DRVINF \"x.inf\" /I 1 /P\"LPT2:\"");
  SetRegString(kHklm, item, "Share_Name", "CVMODTEST");
  SetRegDword(kHklm, item, "Share", 1);
  SetRegDword(kHklm, item, "Default", 1);
  SetupType(1);
  // installed = 0 makes this a first install.
  ASSERT_EQ(Install(item, 0), 1) << Log();

  // The driver with its files in the spooler's folder, the OEM INF, the queue as recorded.
  EXPECT_TRUE(DriverInstalled(kDriver));
  for (const char* f : kDriverFiles) EXPECT_TRUE(FileThere(DriverFolder() + "\\" + f)) << f;
  const std::string oemInf = InfFolder() + "\\CV2400.INF";
  EXPECT_TRUE(FileThere(oemInf));
  QueueFacts q = ReadQueue(queue);
  ASSERT_TRUE(q.exists);
  EXPECT_EQ(q.driver, kDriver);
  EXPECT_EQ(q.port, "LPT2:");
  EXPECT_EQ(q.share, "CVMODTEST");
  EXPECT_TRUE(q.attributes & PRINTER_ATTRIBUTE_SHARED);
  EXPECT_EQ(DefaultPrinter(), queue);
  // The item is marked for setup as installed.
  EXPECT_EQ(RegText(kHklm, item, "InstallNow"), "#2");

  // Everything it created is in the run's history.
  const std::string history = keys.History();
  EXPECT_EQ(HistoryList(history, "NumOfPrinters", "Printer"), std::vector<std::string>{queue});
  EXPECT_EQ(HistoryList(history, "NumOfDrivers", "Driver"), std::vector<std::string>{kDriver});
  std::vector<std::string> files = HistoryList(history, "NumOfFiles", "File");
  // The five driver files plus the OEM INF.
  EXPECT_EQ(files.size(), 6u);
  EXPECT_TRUE(HistoryHas(history, "NumOfFiles", "File", oemInf));
  for (const char* f : kDriverFiles) EXPECT_TRUE(HistoryHas(history, "NumOfFiles", "File", DriverFolder() + "\\" + f)) << f;

  // A repair installs again and records nothing twice.
  SetupType(3);
  // A repair (type 3, installed = 1) installs the driver and queue again but leaves the file list
  // and the single printer entry as they were.
  ASSERT_EQ(Install(item, 1), 1) << Log();
  EXPECT_TRUE(ReadQueue(queue).exists);
  EXPECT_EQ(HistoryList(history, "NumOfFiles", "File"), files);
  EXPECT_EQ(HistoryList(history, "NumOfPrinters", "Printer").size(), 1u);

  // Setup commits the run (the history moves to the installed key); the removal run finds it there.
  MoveValues(history, keys.InstalledHistory());
  SetupType(2);
  ASSERT_EQ(Install(item, 1), 1) << Log();
  // The removal takes away the queue, the driver, its files and the OEM INF, and empties each list
  // of the installed history.
  EXPECT_FALSE(ReadQueue(queue).exists);
  EXPECT_FALSE(DriverInstalled(kDriver));
  for (const char* f : kDriverFiles) EXPECT_FALSE(FileThere(DriverFolder() + "\\" + f)) << f;
  EXPECT_FALSE(FileThere(oemInf));
  EXPECT_TRUE(FileThere(dir.File("Install\\Driver\\CV2400.INF")));  // the install folder is not its business
  const std::string installed = keys.InstalledHistory();
  EXPECT_EQ(HistoryList(installed, "NumOfPrinters", "Printer"), std::vector<std::string>{});
  EXPECT_EQ(HistoryList(installed, "NumOfDrivers", "Driver"), std::vector<std::string>{});
  EXPECT_EQ(HistoryList(installed, "NumOfFiles", "File"), std::vector<std::string>{});
  EXPECT_NE(Log().find(" PRINTER_DRIVER Uninstallation ==> Success"), std::string::npos) << Log();
}

TEST_F(InstallerModule, PrinterQueueTakesThePortOfTheParametersElseOfTheInstallingKeyElseLpt1) {
  // The rows trace the order of precedence. A /P in the parameters beats Printer_Port (LPT3: over
  // LPT2:), and of several /P the last wins (COM2:). Without /P the installing key's Printer_Port
  // is used. With neither, the port is LPT1:, and /PRINTER is not read as /P.
  const struct {
    const char* params;
    const char* installingPort;  // Printer_Port under the installing key; null: none
    const char* port;
  } rows[] = {
      {"/S /I 1 /P\"LPT3:\"", "LPT2:", "LPT3:"},
      {"/S /P\"LPT2:\" /X /P \"COM2:\"", nullptr, "COM2:"},  // the last /P counts
      {"/S /I 1", "LPT2:", "LPT2:"},
      {"/PRINTER /S", nullptr, "LPT1:"},  // a longer switch is no port
  };
  const std::string queue = "CvModTest Port " + Pid();
  RemoveSampleDriver({queue});
  // Each row installs and then removes, so the next row starts without the queue; Printer_Port is
  // set or deleted per row so that no earlier value carries over.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.params);
    std::string item = PrinterItem(queue, row.params);
    if (row.installingPort) {
      SetRegString(kHklm, keys.installing, "Printer_Port", row.installingPort);
    } else {
      DeleteRegValue(kHklm, keys.installing, "Printer_Port");
    }
    SetupType(1);
    ASSERT_EQ(Install(item, 0), 1) << Log();
    EXPECT_EQ(ReadQueue(queue).port, row.port);
    SetupType(2);
    EXPECT_EQ(Install(item, 1), 1) << Log();
    EXPECT_FALSE(ReadQueue(queue).exists);
  }
}

TEST_F(InstallerModule, BadPrinterRecordsFailAndLeaveNothingBehind) {
  const std::string queue = "CvModTest Bad " + Pid();
  RemoveSampleDriver({queue});
  ASSERT_TRUE(WriteFileBytes(dir.File("notinf.inf"), "This is a text file, not an INF.\r\n"));
  // Each row breaks the record at a different stage, from the record itself through the INF and
  // the model to the port and the queue.
  const struct {
    const char* name;
    const char* driver;  // null: no Driver_Name value
    const char* inf;     // null: the sample's INF; otherwise a file of the scratch folder
    const char* port;
    const char* logLine;
  } rows[] = {
      {"no driver name", nullptr, nullptr, "LPT1:", "has no Driver_Name"},
      {"INF missing", kDriver, "missing.inf", "LPT1:", "is not available"},
      {"not an INF", kDriver, "notinf.inf", "LPT1:", "cannot be read as an INF"},
      {"model not listed", "Corvane CV-9999 Series", nullptr, "LPT1:", "lists no model of that name"},
      {"unknown port", kDriver, nullptr, "CVNOPORT:", "The port CVNOPORT: does not exist"},
      // Fails at the queue, after the OEM INF, the files and the driver: all of them are taken back.
      {"a queue of that name with another driver", kDriver, nullptr, "LPT1:", "exists already with the driver"},
  };
  // The queue that is in the way of the last row.
  SpoolerFixture other;
  // A second fixture adds a queue of another driver under the taken name. The last row's item
  // names that queue, so the module must not replace it and must take back what it had already
  // installed.
  const std::string taken = "CvModTest Taken " + Pid();
  ASSERT_TRUE(other.AddDriver("CvModTest Other Driver"));
  ASSERT_TRUE(other.AddQueue(taken, "CvModTest Other Driver"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Only the last row's log line starts with 'e' ("exists already"), so only that row names the
    // taken queue.
    const std::string name = row.logLine[0] == 'e' ? taken : queue;
    // Each row gets a fresh record, with the row's port given as /P.
    std::string item = PrinterItem(name, std::string("/S /P\"") + row.port + "\"");
    if (row.driver) {
      SetRegString(kHklm, item, "Driver_Name", row.driver);
    } else {
      DeleteRegValue(kHklm, item, "Driver_Name");
    }
    // Without a row INF, the record keeps the sample INF that PrinterItem wrote.
    if (row.inf) SetRegString(kHklm, item, "Inf_Path", dir.File(row.inf));
    SetupType(1);
    // 0 is the failure result.
    EXPECT_EQ(Install(item, 0), 0);
    EXPECT_NE(Log().find(row.logLine), std::string::npos) << Log();
    EXPECT_NE(Log().find(" PRINTER_DRIVER Installation ==> Fail"), std::string::npos);
    EXPECT_FALSE(ReadQueue(queue).exists);
    // The other queue keeps its own driver.
    EXPECT_EQ(ReadQueue(taken).driver, "CvModTest Other Driver");
    EXPECT_FALSE(DriverInstalled(kDriver));
    EXPECT_FALSE(FileThere(InfFolder() + "\\CV2400.INF"));
    for (const char* f : kDriverFiles) EXPECT_FALSE(FileThere(DriverFolder() + "\\" + f)) << f;
    // The history has no file list: nothing was recorded.
    EXPECT_EQ(RegText(kHklm, keys.History(), "NumOfFiles"), "<no key>");
    // InstallNow is still the 1 that PrinterItem wrote.
    EXPECT_EQ(RegText(kHklm, item, "InstallNow"), "#1");
    // The log is deleted so that the next row's checks see only its own lines.
    DeleteFileA((dir.path() + "\\Cvrun.log").c_str());
  }
}

// ---- Command items ----

class CommandItems : public InstallerModule {
 protected:
  // The probe is copied into a folder whose name holds a blank, so the command line must quote the
  // program's path; LastRun's callers expect it quoted.
  void SetUp() override {
    InstallerModule::SetUp();
    program = dir.File("My App\\cmdprobe.exe");
    ASSERT_TRUE(MakeFolders(dir.File("My App")));
    ASSERT_TRUE(CopyFileA(BinFile("cmdprobe.exe").c_str(), program.c_str(), FALSE));
  }
  // A record whose install and removal commands are both the probe, with different parameters for
  // install, removal and repair, so the probe's log shows which one ran. Success_Return 0 matches
  // the probe's exit code when /EXIT= is absent.
  std::string CommandItem(const char* name) {
    std::string item = Item(name);
    SetRegString(kHklm, item, "Item_Name", name);
    SetRegString(kHklm, item, "InstCmd", program);
    SetRegString(kHklm, item, "UninstCmd", program);
    SetRegString(kHklm, item, "InstParam", "/INSTALL");
    SetRegString(kHklm, item, "UninstParam", "/REMOVE");
    SetRegString(kHklm, item, "ReinstParam", "/REPAIR");
    SetRegDword(kHklm, item, "Success_Return", 0);
    SetRegDword(kHklm, item, "InstallNow", 1);
    return item;
  }
  // The command line of the probe's last run.
  std::string LastRun() const {
    std::string log = ProbeLog();
    if (log.size() < 2) return "";
    // The search starts before the trailing CRLF and finds the one in front of the last line. For
    // "a\r\nbc\r\n" (size 7) it starts at 4, finds index 1, and takes 2 characters from 3, "bc";
    // with a single line there is no earlier CRLF, and the line is taken from 0.
    size_t start = log.rfind("\r\n", log.size() - 3);
    return log.substr(start == std::string::npos ? 0 : start + 2, log.size() - 2 - (start == std::string::npos ? 0 : start + 2));
  }
  std::string program;
};

TEST_F(CommandItems, TheSetupTypeAndInstalledFlagChooseTheCommandAndTheExitCodeDecides) {
  // /EXIT=3 makes the probe end with 3: with Success_Return 0 that is a failure (0), with 3 a
  // success (1). Success_Return 0xFFFFFFFF is expected to act as 0, and setupType 0xFFFF is no run
  // type but tells the loop to delete Setup_Type.
  const struct {
    const char* name;
    DWORD setupType;
    int installed;
    const char* instParam;
    DWORD successReturn;
    int result;
    const char* ran;  // parameters the program got
  } rows[] = {
      {"install", 1, 0, "/INSTALL", 0, 1, "/INSTALL"},
      {"no setup type is an install", 0xFFFF, 0, "/INSTALL", 0, 1, "/INSTALL"},
      {"exit code is not the success value", 1, 0, "/INSTALL /EXIT=3", 0, 0, "/INSTALL /EXIT=3"},
      {"a success value other than 0", 1, 0, "/INSTALL /EXIT=3", 3, 1, "/INSTALL /EXIT=3"},
      {"success value -1 means 0", 1, 0, "/INSTALL", 0xFFFFFFFF, 1, "/INSTALL"},
      {"installed item in an install run is repaired", 1, 1, "/INSTALL", 0, 1, "/REPAIR"},
      {"repair run", 3, 1, "/INSTALL", 0, 1, "/REPAIR"},
      {"repair run of an item not installed installs it", 4, 0, "/INSTALL", 0, 1, "/INSTALL"},
      {"removal run", 2, 1, "/INSTALL", 0, 1, "/REMOVE"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string item = CommandItem("APP");
    SetRegString(kHklm, item, "InstParam", row.instParam);
    SetRegDword(kHklm, item, "Success_Return", row.successReturn);
    // 0xFFFF marks the row that runs without a Setup_Type value.
    if (row.setupType == 0xFFFF) {
      DeleteRegValue(kHklm, keys.installing, "Setup_Type");
    } else {
      SetupType(row.setupType);
    }
    EXPECT_EQ(Install(item, row.installed), row.result) << Log();
    // The probe logs its whole command line: the quoted program followed by the parameters the
    // module chose.
    EXPECT_EQ(LastRun(), "\"" + program + "\" " + row.ran);
    // Installed (or repaired) items are marked for setup; failures and removals are not.
    EXPECT_EQ(RegText(kHklm, item, "InstallNow"), row.result && row.setupType != 2 ? "#2" : "#1");
  }
}

TEST_F(CommandItems, AnUninstallKeyKeepsTheRemovalCommandForSetupAndTheRemovalRunsAndForgetsIt) {
  std::string item = CommandItem("MONITOR");
  // With Uninstall_Value_Name, the module writes the removal command line under the product's
  // uninstall key and records both that value and the key it made in the history.
  SetRegString(kHklm, item, "Uninstall_Value_Name", "CvModTestMonitor");
  SetupType(1);
  ASSERT_EQ(Install(item, 0), 1) << Log();
  // History entries name a value by its full key path followed by the value name.
  const std::string entry = "HKEY_LOCAL_MACHINE\\" + keys.uninstallInfo + "\\CvModTestMonitor";
  EXPECT_EQ(RegText(kHklm, keys.uninstallInfo, "CvModTestMonitor"), "\"" + program + "\" /REMOVE");
  EXPECT_EQ(HistoryList(keys.History(), "NumOfValues", "Value"), std::vector<std::string>{entry});
  EXPECT_EQ(HistoryList(keys.History(), "NumOfKeys", "Key"),
            std::vector<std::string>{"HKEY_LOCAL_MACHINE\\" + keys.uninstallInfo})
      << "the key this run made is the product's too";

  // The removal runs the recorded command line (as the item's own installer may have changed it).
  MoveValues(keys.History(), keys.InstalledHistory());
  // The stored command line is changed after the install; the removal must run this one, which
  // /BYKEY shows, rather than the record's UninstCmd and UninstParam.
  SetRegString(kHklm, keys.uninstallInfo, "CvModTestMonitor", "\"" + program + "\" /REMOVE /BYKEY");
  SetupType(2);
  ASSERT_EQ(Install(item, 1), 1) << Log();
  EXPECT_EQ(LastRun(), "\"" + program + "\" /REMOVE /BYKEY");
  // Both the value and the key it left empty are gone.
  EXPECT_EQ(RegText(kHklm, keys.uninstallInfo, "CvModTestMonitor"), "<no key>") << "the emptied key goes too";
  for (const std::string& e : HistoryList(keys.History(), "NumOfKeys", "Key"))
    EXPECT_NE(e, "HKEY_LOCAL_MACHINE\\" + keys.uninstallInfo) << "the removed key is forgotten";
  EXPECT_EQ(HistoryList(keys.InstalledHistory(), "NumOfValues", "Value"), std::vector<std::string>{});
}

TEST_F(CommandItems, TheSampleToolEndsWithTheSuccessValuesOfTheSamplesItems) {
  // As the sample's driver installer (item types: SUCCESS_RET_VAL = 1) and as its utility's setup.exe (0).
  const struct {
    const char* file;
    DWORD successReturn;
  } rows[] = {{"data\\CvInst.exe", 1}, {"Apps\\Utility\\setup.exe", 0}};
  // The same tool is copied to both paths. Each run expects 1, so at each path the tool must end
  // with that row's Success_Return, 1 or 0.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    std::string tool = dir.File(row.file);
    // Creates the folders above the tool's file.
    ASSERT_TRUE(MakeFolders(tool.substr(0, tool.rfind('\\'))));
    ASSERT_TRUE(CopyFileA(BinFile("CvInst.exe").c_str(), tool.c_str(), FALSE));
    std::string item = CommandItem("SAMPLE");
    SetRegString(kHklm, item, "InstCmd", tool);
    SetRegDword(kHklm, item, "Success_Return", row.successReturn);
    SetupType(1);
    EXPECT_EQ(Install(item, 0), 1) << Log();
    // CvInst.log is expected to hold the tool's path, a bar, and the command line it was started
    // with.
    EXPECT_NE(FileText(dir.path(), "CvInst.log").find(tool + " | \"" + tool + "\" /INSTALL"), std::string::npos);
  }
}

TEST_F(CommandItems, BadInputFailsWithALogLine) {
  const std::string item = CommandItem("APP");
  SetupType(1);
  // A null or empty installing key or item key fails before anything runs.
  EXPECT_EQ(install(0, nullptr, item.c_str(), 0), 0);
  EXPECT_EQ(install(0, keys.installing.c_str(), nullptr, 0), 0);
  EXPECT_EQ(install(0, "", "", 0), 0);
  EXPECT_NE(Log().find("the installing key and the item key must be given"), std::string::npos) << Log();

  // An item key with no record under it.
  EXPECT_EQ(Install(Item("NOSUCHITEM"), 0), 0);
  EXPECT_NE(Log().find("The item record does not exist"), std::string::npos) << Log();

  // A command path that does not exist.
  SetRegString(kHklm, item, "InstCmd", dir.File("My App\\missing.exe"));
  EXPECT_EQ(Install(item, 0), 0);
  EXPECT_NE(Log().find("missing.exe] Command is not available"), std::string::npos) << Log();

  // A record with no InstCmd at all.
  DeleteRegValue(kHklm, item, "InstCmd");
  EXPECT_EQ(Install(item, 0), 0);
  EXPECT_NE(Log().find("The item has no command for its Installation"), std::string::npos) << Log();
  // The probe ran in none of these cases, and InstallNow is unchanged.
  EXPECT_EQ(ProbeLog(), "");
  EXPECT_EQ(RegText(kHklm, item, "InstallNow"), "#1");
}

// ---- Shortcuts ----

std::string ShellFolder(int csidl) {
  // FALSE means the folder is not created; on failure the empty string is returned.
  char path[MAX_PATH] = "";
  SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
  return path;
}

// What ReadLink got from a link file; loaded is false when the file could not be loaded, and the
// strings then stay empty.
struct LinkFacts {
  bool loaded = false;
  std::string target, arguments, folder, description;
};

LinkFacts ReadLink(const std::string& path) {
  LinkFacts f;
  // COM is initialised and uninitialised within each call, around the whole use of the link
  // object.
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      std::wstring wide(path.begin(), path.end());
      // The ANSI path is widened one char at a time for IPersistFile::Load.
      if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
        // One buffer is reused: each Get call overwrites it, and its text is copied out before the
        // next call.
        char text[MAX_PATH] = "";
        f.loaded = true;
        link->GetPath(text, sizeof text, nullptr, 0);
        f.target = text;
        link->GetArguments(text, sizeof text);
        f.arguments = text;
        link->GetWorkingDirectory(text, sizeof text);
        f.folder = text;
        link->GetDescription(text, sizeof text);
        f.description = text;
      }
      // The interfaces are released in reverse order before COM is uninitialised.
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return f;
}

// Links made by these tests go under the common Programs menu or the common desktop; made collects
// their paths for TearDown.
class Shortcuts : public InstallerModule {
 protected:
  // Deletes each link made and tries to remove its folder; RemoveDirectoryA fails on a folder that
  // is not empty, so a shared folder such as the desktop stays.
  void TearDown() override {
    for (const std::string& f : made) {
      DeleteFileA(f.c_str());
      RemoveDirectoryA(f.substr(0, f.rfind('\\')).c_str());
    }
  }
  // Writes a shortcut record under the installing key's Shortcut subkey, using the section and the
  // process id to make the link's name unique. Group 0 puts the link under the Programs menu in
  // Folder_Name, and Delete 1 records it in the history.
  std::string Record(const char* section) {
    std::string key = keys.installing + "\\Shortcut\\" + section;
    SetRegString(kHklm, key, "Name", "CvModTest " + std::string(section) + " " + Pid());
    // Target is stored inside quotes; the link read back must point at the bare path.
    SetRegString(kHklm, key, "Target", "\"" + target + "\"");
    SetRegString(kHklm, key, "Start_in", dir.path());
    SetRegString(kHklm, key, "Argument", "/tray");
    SetRegString(kHklm, key, "Folder_Name", "CvModTest " + Pid());
    SetRegDword(kHklm, key, "Icon_Index", 0);
    SetRegDword(kHklm, key, "Permission", 0);
    SetRegDword(kHklm, key, "Group", 0);
    SetRegString(kHklm, key, "Icon_Description", "The manual");
    SetRegDword(kHklm, key, "Delete", 1);
    return key;
  }
  // Returns 1 when the link is made and 0 otherwise.
  int Create(const std::string& key) { return shortcut(0, keys.installing.c_str(), key.c_str()); }
  std::string target = dir.File("manual.txt");
  std::vector<std::string> made;
};

TEST_F(Shortcuts, TheLinkIsMadeFromItsRecordAndRecorded) {
  ASSERT_TRUE(WriteFileBytes(target, "manual\r\n"));
  std::string key = Record("MANUAL");
  ASSERT_EQ(Create(key), 1) << Log();
  // The path is the Programs menu, then Folder_Name, then Name with .lnk.
  std::string path = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\CvModTest " + Pid() + "\\CvModTest MANUAL " + Pid() + ".lnk";
  // The path is pushed before the checks, so TearDown removes the link even if one of them fails.
  made.push_back(path);
  LinkFacts link = ReadLink(path);
  ASSERT_TRUE(link.loaded) << path;
  // The target is compared ignoring case.
  EXPECT_EQ(lstrcmpiA(link.target.c_str(), target.c_str()), 0) << link.target;
  EXPECT_EQ(link.arguments, "/tray");
  EXPECT_EQ(link.description, "The manual");
  // The module writes the link's full path back into the record.
  EXPECT_EQ(RegText(kHklm, key, "Shortcut_Path"), path);
  EXPECT_EQ(HistoryList(keys.History(), "NumOfShortcuts", "Shortcut"), std::vector<std::string>{path});

  // On the desktop; Delete = 0 keeps it out of the history (it stays after a removal).
  std::string desk = Record("DESK");
  SetRegDword(kHklm, desk, "Group", 1);
  SetRegDword(kHklm, desk, "Delete", 0);
  ASSERT_EQ(Create(desk), 1) << Log();
  std::string deskPath = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\CvModTest DESK " + Pid() + ".lnk";
  made.push_back(deskPath);
  EXPECT_TRUE(FileThere(deskPath));
  // The history still lists only the first link: the desktop link is not in it.
  EXPECT_EQ(HistoryList(keys.History(), "NumOfShortcuts", "Shortcut"), std::vector<std::string>{path});

  // Made again (a repair): the same file, recorded once.
  ASSERT_EQ(Create(key), 1) << Log();
  EXPECT_EQ(HistoryList(keys.History(), "NumOfShortcuts", "Shortcut"), std::vector<std::string>{path});
}

TEST_F(Shortcuts, BadRecordsMakeNoShortcut) {
  // Each row breaks one value of an otherwise valid record. Names with .. or a drive are refused
  // as file names, and a folder climbing out of the Programs menu is refused.
  const struct {
    const char* name;
    const char* value;  // the value changed
    const char* text;   // null: deleted
    const char* logLine;
  } rows[] = {
      {"no name", "Name", nullptr, "the record has no Name"},
      {"name leaves its folder", "Name", "..\\..\\evil", "is no file name"},
      {"name with a drive", "Name", "C:evil", "is no file name"},
      {"folder leaves the menu", "Folder_Name", "x\\..\\..\\..\\evil", "is no folder below the Programs menu"},
      {"no target", "Target", nullptr, "the record has no Target"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string key = Record("BAD");
    if (row.text) {
      SetRegString(kHklm, key, row.value, row.text);
    } else {
      DeleteRegValue(kHklm, key, row.value);
    }
    EXPECT_EQ(Create(key), 0);
    EXPECT_NE(Log().find(row.logLine), std::string::npos) << Log();
    // The record key exists, but Shortcut_Path was never written.
    EXPECT_EQ(RegText(kHklm, key, "Shortcut_Path"), "<no value>");
    // The link's folder was not made either.
    EXPECT_FALSE(FolderThere(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\CvModTest " + Pid()));
  }
  // A link that cannot be saved (a file name longer than the file system takes) leaves no folder behind, not
  // even the nested folders made for it.
  std::string key = Record("LONG");
  SetRegString(kHklm, key, "Name", std::string(300, 'n'));
  // Three folder levels are asked for, and all of them must be gone after the save fails.
  SetRegString(kHklm, key, "Folder_Name", "CvModTest " + Pid() + "\\Nested\\Deeper");
  EXPECT_EQ(Create(key), 0);
  EXPECT_NE(Log().find("Save shortcut"), std::string::npos) << Log();
  EXPECT_FALSE(FolderThere(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\CvModTest " + Pid()));
  EXPECT_TRUE(FolderThere(ShellFolder(CSIDL_COMMON_PROGRAMS))) << "the menu itself stays";

  // A section that was never written fails, and so do null keys.
  EXPECT_EQ(shortcut(0, keys.installing.c_str(), (keys.installing + "\\Shortcut\\NONE").c_str()), 0);
  EXPECT_EQ(shortcut(0, nullptr, nullptr), 0);
  // No link was recorded in any of these cases.
  EXPECT_EQ(RegText(kHklm, keys.History(), "NumOfShortcuts"), "<no key>");
}

}  // namespace
