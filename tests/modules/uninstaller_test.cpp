// The reference uninstaller program (CVDelAll.exe), started the way setup's delete-all starts it: a copy in the
// temporary folder with /P"<install folder>" /I0x<setup's process id>. It waits for that process, then removes
// what the product's installed history lists, the product's add/remove entry and the install folder, and
// nothing else.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "spooler_fixture.h"
#include "test_registry.h"
#include "test_support.h"
#include "uninstaller.h"

using namespace testing_support;

namespace {

const HKEY kHklm = HKEY_LOCAL_MACHINE;
const char kUninstallEntries[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string Pid() { return std::to_string(GetCurrentProcessId()); }

TEST(UninstallerArguments, SwitchesAsSetupWritesThemAndAsPeopleTypeThem) {
  const struct {
    const char* line;
    const char* folder;
    DWORD process;
    const char* history;
  } rows[] = {
      {"CVDelAll.exe /P\"C:\\Program Files\\Corvane\\CV-2400\\Install\" /I0x1a4",
       "C:\\Program Files\\Corvane\\CV-2400\\Install", 0x1a4, ""},
      {"\"C:\\a b\\CVDelAll.exe\" /P\"C:\\a b\\Install\" /I420", "C:\\a b\\Install", 420, ""},
      {"x.exe -P C:\\a b\\Install -I 0x10", "C:\\a b\\Install", 16, ""},
      {"x.exe /P\"C:\\dash-folder\\Install\\\"", "C:\\dash-folder\\Install", 0, ""},
      {"x.exe /Q /p\"C:\\x\" /H\"Software\\M\\P\\Installed\\InstHistory\"", "C:\\x", 0,
       "Software\\M\\P\\Installed\\InstHistory"},
      {"x.exe", "", 0, ""},
      {"x.exe /I", "", 0, ""},
      {"x.exe /Inonsense /P", "", 0, ""},
      {"", "", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    uninstaller::Arguments a = uninstaller::ParseArguments(row.line);
    EXPECT_EQ(a.folder, row.folder);
    EXPECT_EQ(a.process, row.process);
    EXPECT_EQ(a.history, row.history);
  }
  EXPECT_EQ(uninstaller::ParseArguments(nullptr).folder, "");
}

// A product installed in a scratch folder: its files, folders, keys, values, shortcut, printer queue and
// driver, an installed history that lists most of them, siblings that it does not list, and add/remove entries.
class Uninstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    dest = dir.File("Dest");
    install = dest + "\\Install";
    ASSERT_TRUE(PutFile(install + "\\setup.exe", "MZ"));
    ASSERT_TRUE(PutFile(install + "\\data\\Setup.dat", "[VERSION]\r\n"));
    ASSERT_TRUE(PutFile(dir.File("Other\\listed.txt"), "x"));
    ASSERT_TRUE(PutFile(dir.File("Other\\sibling.txt"), "x"));
    ASSERT_TRUE(MakeFolders(dir.File("Empty")));
    ASSERT_TRUE(PutFile(dir.File("Kept\\unlisted.txt"), "x"));
    ASSERT_TRUE(PutFile(dir.File("Tree\\a\\b.txt"), "x"));
    ASSERT_TRUE(PutFile(dir.File("Links\\Manual.lnk"), "x"));
    data = keys.product + "\\Data";
    ASSERT_TRUE(SetRegString(kHklm, data, "Setting", "1"));
    ASSERT_TRUE(SetRegString(kHklm, data, "Other", "1"));
    ASSERT_TRUE(SetRegString(kHklm, data + "\\Sub", "x", "1"));
    ASSERT_TRUE(spooler.AddDriver(driver));
    ASSERT_TRUE(spooler.AddQueue(queue, driver));
    SetRegString(kHklm, kUninstallEntries + ours, "InstallLocation", dest);
    SetRegString(kHklm, kUninstallEntries + other, "InstallLocation", dir.File("Other"));

    SetRegString(kHklm, keys.installed, "Dest_Dir", dest);
    const std::string h = keys.InstalledHistory();
    auto list = [&](const char* count, const char* entry, const std::vector<std::string>& items) {
      for (size_t i = 0; i < items.size(); ++i) SetRegString(kHklm, h, (entry + std::to_string(i)).c_str(), items[i]);
      SetRegDword(kHklm, h, count, static_cast<DWORD>(items.size()));
    };
    list("NumOfFiles", "File", {dir.File("Other\\listed.txt"), install + "\\data\\Setup.dat"});
    list("NumOfDirs", "Dir", {dir.File("Empty"), dir.File("Kept")});
    list("NumOfDestDirs", "DestDir", {dir.File("Tree")});
    list("NumOfShortcuts", "Shortcut", {dir.File("Links\\Manual.lnk")});
    list("NumOfKeys", "Key", {"HKEY_LOCAL_MACHINE\\" + data + "\\Sub"});
    list("NumOfValues", "Value", {"HKEY_LOCAL_MACHINE\\" + data + "\\Setting"});
    list("NumOfPrinters", "Printer", {queue});
    list("NumOfDrivers", "Driver", {driver});

    // As setup does: a copy of the program in the temporary folder.
    copy = dir.File("tmp\\CVDelAll.exe");
    ASSERT_TRUE(MakeFolders(dir.File("tmp")));
    ASSERT_TRUE(CopyFileA(ReferenceFile("CVDelAll.exe").c_str(), copy.c_str(), FALSE));
  }
  void TearDown() override {
    DeleteRegTree(kHklm, kUninstallEntries + ours);
    DeleteRegTree(kHklm, kUninstallEntries + other);
    if (installer.hProcess) {
      TerminateProcess(installer.hProcess, 0);
      CloseHandle(installer.hProcess);
      CloseHandle(installer.hThread);
    }
  }

  // A process that stands for setup: started suspended, it lives until the test ends it.
  DWORD StartInstaller() {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string line = "\"" + BinFile("cmdprobe.exe") + "\"";
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    EXPECT_TRUE(CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                               &installer));
    return installer.dwProcessId;
  }
  // Starts the uninstaller with a command line after its path; its handle, or null.
  HANDLE StartUninstaller(const std::string& arguments) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + copy + "\" " + arguments;
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }
  static DWORD EndOf(HANDLE process) {
    DWORD code = 259;
    if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }
  std::string Log() const { return FileText(dir.File("tmp"), "CVDelAll.log"); }
  // Waits (at most 30 s) until the uninstaller's log holds the text.
  bool LogSays(const char* text) const {
    for (int i = 0; i < 300; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      Sleep(100);
    }
    return false;
  }
  // True when Windows has the file among the deletions of the next restart.
  static bool DeletedAtRestart(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(kHklm, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) != 0)
      return false;
    DWORD size = 0;
    RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
    std::vector<char> buf(size + 2, 0);
    RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &size);
    RegCloseKey(key);
    for (const char* p = buf.data(); p < buf.data() + size && *p; p += strlen(p) + 1) {
      std::string entry = p;
      if (entry.size() >= path.size() && lstrcmpiA(entry.substr(entry.size() - path.size()).c_str(), path.c_str()) == 0)
        return true;
    }
    return false;
  }

  void ExpectEverythingListedGone() {
    EXPECT_FALSE(FileThere(dir.File("Other\\listed.txt")));
    EXPECT_FALSE(FolderThere(dir.File("Empty")));
    EXPECT_FALSE(FolderThere(dir.File("Tree")));
    EXPECT_FALSE(FileThere(dir.File("Links\\Manual.lnk")));
    EXPECT_FALSE(FolderThere(dir.File("Links")));  // the shortcut's folder became empty
    EXPECT_FALSE(FolderThere(install));
    EXPECT_FALSE(FolderThere(dest));  // emptied parent of the install folder
    EXPECT_EQ(RegText(kHklm, data, "Setting"), "<no value>");
    EXPECT_FALSE(RegKeyExists(kHklm, data + "\\Sub"));
    EXPECT_FALSE(ReadQueue(queue).exists);
    EXPECT_FALSE(RegKeyExists(kHklm, kUninstallEntries + ours));
  }
  void ExpectEverythingElseKept() {
    EXPECT_TRUE(FileThere(dir.File("Other\\sibling.txt")));
    EXPECT_TRUE(FileThere(dir.File("Kept\\unlisted.txt")));  // a folder entry goes only when empty
    EXPECT_EQ(RegText(kHklm, data, "Other"), "1");
    EXPECT_TRUE(RegKeyExists(kHklm, kUninstallEntries + other));
  }

  ScratchDir dir{"cvdelall"};
  TempFolder temp{dir.File("tmp")};
  ProductKeys keys{"DelAll"};
  SpoolerFixture spooler;
  PROCESS_INFORMATION installer = {};
  std::string dest, install, data, copy;
  const std::string queue = "CvModTest DelAll " + Pid(), driver = "CvModTest DelAll Driver " + Pid();
  const std::string ours = "CvModTest-" + Pid(), other = "CvModTestOther-" + Pid();
};

TEST_F(Uninstaller, WaitsForTheInstallerThenRemovesWhatTheHistoryListsAndNothingElse) {
  DWORD setup = StartInstaller();
  char args[512];
  snprintf(args, sizeof args, "/P\"%s\" /I0x%lx", install.c_str(), static_cast<unsigned long>(setup));
  HANDLE uninstaller = StartUninstaller(args);
  ASSERT_TRUE(uninstaller);
  ASSERT_TRUE(LogSays("Wait for the installer")) << Log();
  Sleep(300);
  EXPECT_TRUE(FileThere(dir.File("Other\\listed.txt")));  // nothing goes while the installer runs
  EXPECT_TRUE(FileThere(install + "\\setup.exe"));

  TerminateProcess(installer.hProcess, 0);
  EXPECT_EQ(EndOf(uninstaller), 0u) << Log();
  ExpectEverythingListedGone();
  ExpectEverythingElseKept();
  EXPECT_TRUE(DeletedAtRestart(copy)) << copy;
  EXPECT_NE(Log().find("is deleted at the next restart"), std::string::npos) << Log();
}

TEST_F(Uninstaller, TheHistoryIsReadBeforeTheInstallerDeletesItsKeys) {
  DWORD setup = StartInstaller();
  HANDLE uninstaller = StartUninstaller("/P\"" + install + "\" /I0x" + [&] {
    char hex[16];
    snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(setup));
    return std::string(hex);
  }());
  ASSERT_TRUE(uninstaller);
  ASSERT_TRUE(LogSays("Wait for the installer")) << Log();
  DeleteRegTree(kHklm, keys.installed);  // as delete-all does while the uninstaller waits
  TerminateProcess(installer.hProcess, 0);
  EXPECT_EQ(EndOf(uninstaller), 0u) << Log();
  ExpectEverythingListedGone();
  ExpectEverythingElseKept();
}

TEST_F(Uninstaller, AHistoryHandedOverWithHIsRemovedAndThenDeleted) {
  const std::string handedOver = keys.product + "\\DeleteAll\\InstHistory";
  MoveValues(keys.InstalledHistory(), handedOver);
  DeleteRegTree(kHklm, keys.installed);  // no product to find by its folder
  HANDLE run = StartUninstaller("/P\"" + install + "\" /H\"" + handedOver + "\"");
  ASSERT_TRUE(run);
  EXPECT_EQ(EndOf(run), 0u) << Log();
  ExpectEverythingListedGone();
  ExpectEverythingElseKept();
  EXPECT_FALSE(RegKeyExists(kHklm, handedOver));
}

TEST_F(Uninstaller, WithoutAnInstallFolderOrWithAnotherFolderItRemovesNothing) {
  HANDLE run = StartUninstaller("");
  ASSERT_TRUE(run);
  EXPECT_EQ(EndOf(run), 1u);
  EXPECT_NE(Log().find("Nothing to remove"), std::string::npos) << Log();

  // A folder that is not named Install is no install folder: only what a history lists would go, and no
  // product has this folder.
  run = StartUninstaller("/P\"" + dir.File("Other") + "\"");
  ASSERT_TRUE(run);
  EXPECT_EQ(EndOf(run), 0u);
  EXPECT_NE(Log().find("is no install folder: left in place"), std::string::npos) << Log();
  EXPECT_TRUE(FileThere(dir.File("Other\\listed.txt")));
  EXPECT_TRUE(FileThere(dir.File("Other\\sibling.txt")));
  EXPECT_TRUE(FileThere(install + "\\setup.exe"));
  EXPECT_TRUE(ReadQueue(queue).exists);
  EXPECT_TRUE(RegKeyExists(kHklm, kUninstallEntries + other));
}

}  // namespace

// Shell and system folders stay: a shortcut right in a profile folder (as on the desktop) goes, its folder
// not, and a history that lists the temporary folder as a destination folder removes nothing of it.
TEST_F(Uninstaller, SystemAndShellFoldersStayWhenAHistoryListsThemOrTheyBecomeEmpty) {
  const std::string profile = dir.File("Public");  // the all-users profile as the uninstaller's environment names it
  ASSERT_TRUE(PutFile(profile + "\\Monitor.lnk", "x"));
  const std::string h = keys.InstalledHistory();
  SetRegString(kHklm, h, "Shortcut1", profile + "\\Monitor.lnk");
  SetRegDword(kHklm, h, "NumOfShortcuts", 2);
  SetRegString(kHklm, h, "DestDir1", dir.File("tmp"));
  SetRegDword(kHklm, h, "NumOfDestDirs", 2);
  char old[MAX_PATH] = "";
  const bool hadPublic = GetEnvironmentVariableA("PUBLIC", old, sizeof old) > 0;
  SetEnvironmentVariableA("PUBLIC", profile.c_str());
  HANDLE run = StartUninstaller("/P\"" + install + "\"");
  SetEnvironmentVariableA("PUBLIC", hadPublic ? old : nullptr);
  ASSERT_TRUE(run);
  EXPECT_EQ(EndOf(run), 0u) << Log();
  ExpectEverythingListedGone();
  EXPECT_FALSE(FileThere(profile + "\\Monitor.lnk"));
  EXPECT_TRUE(FolderThere(profile)) << "an empty profile folder stays";
  EXPECT_TRUE(FolderThere(dir.File("tmp")));
  EXPECT_TRUE(FileThere(copy));
  EXPECT_NE(Log().find("Destination folder " + dir.File("tmp") + " not removed: a drive root or a system folder"),
            std::string::npos)
      << Log();
}
