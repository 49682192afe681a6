// The printer table and its spooler work against Wine's spooler: a driver and queues made by the test, the
// table's records, port, share, rename and default printer, the batch order, the spooler queries and the
// OEM INF.
#include "printer/my_printer.h"

#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "env/environment.h"
#include "log/log.h"
#include "spooler_fixture.h"
#include "test_support.h"

using testing_support::DefaultPrinter;
using testing_support::LocalQueues;
using testing_support::ReadQueue;
using testing_support::ScratchDir;
using testing_support::SpoolerFixture;
using testing_support::WriteFileBytes;

namespace {

// An environment started in this process for a small scratch CD (the table reads folders and the log).
class PrinterTest : public ::testing::Test {
 protected:
  // Builds a scratch CD with the minimum files the environment reads, then starts the environment
  // on it as if Setup.exe had run from there.
  void SetUp() override {
    cd_ = std::make_unique<ScratchDir>("prn");
    for (const char* sub : {"\\data", "\\data\\String"}) CreateDirectoryA((cd_->path() + sub).c_str(), nullptr);
    WriteFileBytes(cd_->File("Setup.dat"),
                   "[PROGRAM_INFO]\r\nMFG = CvPrnTest\r\nMDL = CV-P\r\nVIDPID = V\r\nPROGRAM_NAME = Prn Test\r\n"
                   "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n");
    WriteFileBytes(cd_->File("data\\cvinst.cvi"), "[DLG_COMMON]\r\n");
    WriteFileBytes(cd_->File("data\\cvinst.cmd"), "[X]\r\n");
    WriteFileBytes(cd_->File("data\\String\\Lang_EN.str"), "[MESSAGES]\r\n");
    {
      testing_support::TempFolder tmp(cd_->path());
      // The log is created inside the TempFolder scope on the scratch path, and that scope ends
      // before the environment starts.
      log_.CreateLogFile(-1);
    }
    env_ = std::make_unique<CEnvironment>(log_);
    ASSERT_TRUE(env_->InitEnvironment(StartInfo::ForProgram(cd_->File("Setup.exe").c_str())));
    // Tests change the machine's default printer, and TearDown restores this saved one.
    previousDefault_ = DefaultPrinter();
  }
  void TearDown() override {
    // Nothing is restored when the machine had no default.
    if (!previousDefault_.empty()) SetDefaultPrinterA(previousDefault_.c_str());
    env_.reset();
  }
  std::string LogText() { return testing_support::ReadFileBytes(log_.FileName()); }
  bool Logged(const std::string& line) { return LogText().find(line) != std::string::npos; }

  std::unique_ptr<ScratchDir> cd_;
  CLog log_;
  std::unique_ptr<CEnvironment> env_;
  std::string previousDefault_;
};

// Every record uses port LPT1:. item is the index that GetPortByItem looks up.
PRINTER_RECORD Record(const char* installed, const char* printer, bool isDefault = false, int item = 0) {
  PRINTER_RECORD r;
  r.installedName = installed;
  r.printerName = printer;
  r.isDefault = isDefault;
  r.itemIndex = item;
  r.port = "LPT1:";
  return r;
}

std::vector<std::string> Names(const char* list) {
  std::vector<std::string> names;
  // Splits a list of names, each ending in '\0', with an empty name ending the list. For example
  // "A\0B\0\0" gives {"A", "B"}.
  for (const char* p = list; *p; p += strlen(p) + 1) names.push_back(p);
  return names;
}

TEST_F(PrinterTest, TableRecordsFlagsAndLookups) {
  CMyPrinter table(*env_);
  for (int i = 0; i < 10; ++i) {
    std::string n = "Driver " + std::to_string(i);
    // Records 3 and 5 are marked as defaults.
    ASSERT_TRUE(table.AddPrinterRecord(Record(n.c_str(), ("Printer " + std::to_string(i)).c_str(), i == 3 || i == 5, i)));
  }
  // The table holds at most ten records.
  EXPECT_FALSE(table.AddPrinterRecord(Record("Driver 10", "Printer 10"))) << "an 11th record is refused";
  EXPECT_EQ(table.RecordCount(), 10);
  PRINTER_RECORD r;
  ASSERT_TRUE(table.GetPrinterRecord(9, &r));
  EXPECT_EQ(r.installedName, "Driver 9");
  EXPECT_EQ(r.recordIndex, 9);
  EXPECT_FALSE(table.GetPrinterRecord(10, &r));
  // A failed read sets recordIndex to -1 and clears the names.
  EXPECT_EQ(r.recordIndex, -1);
  EXPECT_EQ(r.installedName, "");

  EXPECT_TRUE(table.MarkInstalled("driver 3")) << "compared without regard to case";
  EXPECT_FALSE(table.MarkInstalled("Driver 99"));
  EXPECT_TRUE(table.ReplacePrinterName("printer 5", "Office"));
  EXPECT_FALSE(table.ReplacePrinterName("Nobody", "x"));
  // Record 3 comes before record 5, so its printer name is the one returned.
  EXPECT_EQ(table.GetDefaultPrinterName(), "Printer 3") << "the first default record";
  EXPECT_EQ(table.GetDefaultName(), "Driver 3");
  std::string port;
  EXPECT_TRUE(table.GetPortByItem(7, &port));
  EXPECT_EQ(port, "LPT1:");
  EXPECT_FALSE(table.GetPortByItem(42, &port));

  // Sets the port and the network-port flag on every record.
  table.SetPortForAll("IP_127.0.0.1", true);
  EXPECT_TRUE(Logged("Set all printer port as IP_127.0.0.1 , 1"));
  ASSERT_TRUE(table.GetPrinterRecord(0, &r));
  EXPECT_EQ(r.port, "IP_127.0.0.1");
  EXPECT_TRUE(r.networkPort);
  table.ClearNetworkFlags();
  ASSERT_TRUE(table.GetPrinterRecord(0, &r));
  EXPECT_FALSE(r.networkPort);

  std::unique_ptr<char[]> list(new char[CMyPrinter::kListSize]);
  // Only record 3 was marked installed, so the list holds its printer name alone. Record 5 was
  // renamed but never marked installed.
  EXPECT_EQ(table.MyGetInstalledPrinter(list.get()), 1);
  EXPECT_EQ(Names(list.get()), std::vector<std::string>{"Printer 3"});

  // r is record 0 from the last read, and PutPrinterRecord writes to the slot named by
  // r.recordIndex.
  r.printerName = "Changed";
  EXPECT_TRUE(table.PutPrinterRecord(r));
  ASSERT_TRUE(table.GetPrinterRecord(0, &r));
  EXPECT_EQ(r.printerName, "Changed");

  table.ResetPrinterRecords();
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_EQ(table.GetDefaultName(), "") << "no record: no name";
  // After the reset slot 0 is gone, so the write is refused.
  r.recordIndex = 0;
  EXPECT_FALSE(table.PutPrinterRecord(r)) << "no record 0 any more";
}

TEST_F(PrinterTest, PortShareRenameAndDefaultOnRealQueues) {
  SpoolerFixture spooler;
  ASSERT_TRUE(spooler.AddDriver("CvTest Driver A"));
  ASSERT_TRUE(spooler.AddQueue("CvTest Queue", "CvTest Driver A"));
  CMyPrinter table(*env_);

  // The port is written to the spooler queue itself, as ReadQueue shows.
  EXPECT_TRUE(table.SetPrinterPort("CvTest Queue", "LPT2:"));
  EXPECT_EQ(ReadQueue("CvTest Queue").port, "LPT2:");
  EXPECT_TRUE(Logged("Set CvTest Queue Printer port as LPT2: successfully!"));

  EXPECT_TRUE(table.SharePrinter("CvTest Queue", "CVSHARE"));
  testing_support::QueueFacts q = ReadQueue("CvTest Queue");
  EXPECT_EQ(q.share, "CVSHARE");
  EXPECT_TRUE(q.attributes & PRINTER_ATTRIBUTE_SHARED);
  EXPECT_TRUE(Logged("Share CvTest Queue Printer with CVSHARE share name successfully!"));

  EXPECT_TRUE(table.MakeDefaultPrinter("CvTest Queue"));
  EXPECT_EQ(DefaultPrinter(), "CvTest Queue");
  EXPECT_TRUE(Logged("Set Default Printer (CvTest Queue) Success"));
  char name[MAX_PATH];
  EXPECT_TRUE(table.MyGetDefaultPrinter(name, sizeof name));
  EXPECT_STREQ(name, "CvTest Queue");

  // A change of letter case only is no rename: nothing is asked of the spooler.
  EXPECT_TRUE(table.RenamePrinter("CvTest Queue", "CVTEST QUEUE"));
  EXPECT_FALSE(Logged("Printer name as CVTEST QUEUE"));
  EXPECT_TRUE(table.RenamePrinter("CvTest Queue", "CvTest Renamed"));
  spooler.RememberRename("CvTest Queue", "CvTest Renamed");
  std::vector<std::string> queues = LocalQueues();
  EXPECT_NE(std::find(queues.begin(), queues.end(), "CvTest Renamed"), queues.end());
  EXPECT_EQ(std::find(queues.begin(), queues.end(), "CvTest Queue"), queues.end());
  // When Wine lists the queue under its new name but opens it only under the old one, the
  // open-by-name checks are skipped.
  if (!testing_support::RenamedOnlyInTheEnumeration("CvTest Queue", "CvTest Renamed")) {
    EXPECT_TRUE(ReadQueue("CvTest Renamed").exists);
    EXPECT_FALSE(ReadQueue("CvTest Queue").exists);
  }
  EXPECT_TRUE(Logged("Set CvTest Queue Printer name as CvTest Renamed successfully!"));

  // Failures report false and log with the error code.
  EXPECT_FALSE(table.SetPrinterPort("CvTest No Such Queue", "LPT2:"));
  EXPECT_FALSE(table.MakeDefaultPrinter("CvTest No Such Queue"));
  EXPECT_TRUE(Logged("OpenPrinter (CvTest No Such Queue)"));
  EXPECT_TRUE(Logged("Set Default Printer (CvTest No Such Queue) fail"));
}

TEST_F(PrinterTest, QueriesOfTheSpooler) {
  SpoolerFixture spooler;
  ASSERT_TRUE(spooler.AddDriver("CvTest Driver Q"));
  ASSERT_TRUE(spooler.AddQueue("CvTest Q1", "CvTest Driver Q"));
  ASSERT_TRUE(spooler.AddQueue("CvTest Q2", "CvTest Driver Q", "FILE:"));
  CMyPrinter table(*env_);
  std::unique_ptr<char[]> list(new char[CMyPrinter::kListSize]);
  // Fills the buffer as a '\0'-separated list, in the spooler's enumeration order, and returns how
  // many names it wrote.
  int count = table.MyGetPrinterInPC(list.get());
  std::vector<std::string> names = Names(list.get());
  EXPECT_EQ(count, static_cast<int>(names.size()));
  EXPECT_EQ(names, LocalQueues()) << "enumeration order";
  EXPECT_NE(std::find(names.begin(), names.end(), "CvTest Q2"), names.end());

  int ports = 0;
  // The port list includes LPT1: and FILE: and no COM ports.
  ASSERT_TRUE(table.GetPortList(list.get(), &ports));
  std::vector<std::string> portNames = Names(list.get());
  EXPECT_EQ(ports, static_cast<int>(portNames.size()));
  EXPECT_NE(std::find(portNames.begin(), portNames.end(), "LPT1:"), portNames.end());
  EXPECT_NE(std::find(portNames.begin(), portNames.end(), "FILE:"), portNames.end());
  for (const std::string& p : portNames) EXPECT_EQ(p.find("COM"), std::string::npos) << p;

  PRINTER_RECORD r = Record("CvTest Driver Installed", "Mine");
  r.installed = true;
  ASSERT_TRUE(table.AddPrinterRecord(r));
  // A name counts as used when a local queue or an installed record's installed name matches it,
  // ignoring case.
  EXPECT_TRUE(table.IsPrinterNameUsed("cvtest q1", "Mine")) << "a local queue";
  EXPECT_TRUE(table.IsPrinterNameUsed("CVTEST DRIVER INSTALLED", "Mine")) << "an installed record";
  // A name equal to the second argument, ignoring case, is the printer's own name and does not
  // count.
  EXPECT_FALSE(table.IsPrinterNameUsed("CvTest Q1", "cvtest q1")) << "its own name";
  EXPECT_FALSE(table.IsPrinterNameUsed("CvTest Free Name", "Mine"));
}

TEST_F(PrinterTest, BatchOrderFindsTheQueueAfterTheRename) {
  // The queues carry the installed (driver) names until RenameAll; default and share address them by those.
  SpoolerFixture spooler;
  ASSERT_TRUE(spooler.AddDriver("CvTest Driver B"));
  ASSERT_TRUE(spooler.AddDriver("CvTest Driver C"));
  ASSERT_TRUE(spooler.AddQueue("CvTest Driver B", "CvTest Driver B"));
  ASSERT_TRUE(spooler.AddQueue("CvTest Driver C", "CvTest Driver C"));
  CMyPrinter table(*env_);
  PRINTER_RECORD b = Record("CvTest Driver B", "CvTest Office B", true, 0);
  PRINTER_RECORD c = Record("CvTest Driver C", "CvTest Office C", true, 1);
  b.shared = c.shared = true;
  b.shareName = "CVB";
  c.shareName = "CVC";
  c.networkPort = true;
  c.port = "FILE:";
  b.installed = c.installed = true;
  ASSERT_TRUE(table.AddPrinterRecord(b));
  ASSERT_TRUE(table.AddPrinterRecord(c));

  // false makes it address the queue by its installed name. With both B and C default and
  // installed, the last such record, C, wins.
  EXPECT_TRUE(table.SetDefaultFromTable(false));
  EXPECT_EQ(DefaultPrinter(), "CvTest Driver C") << "the last record with both flags";
  table.ShareAll();
  EXPECT_EQ(ReadQueue("CvTest Driver B").share, "CVB");
  // Only C has networkPort set, so only its queue gets its port. B keeps LPT1:.
  table.ApplyPorts();
  EXPECT_EQ(ReadQueue("CvTest Driver C").port, "FILE:") << "only the network-port record";
  EXPECT_EQ(ReadQueue("CvTest Driver B").port, "LPT1:");
  table.RenameAll();
  spooler.RememberRename("CvTest Driver B", "CvTest Office B");
  spooler.RememberRename("CvTest Driver C", "CvTest Office C");
  std::vector<std::string> queues = LocalQueues();
  for (const char* n : {"CvTest Office B", "CvTest Office C"})
    EXPECT_NE(std::find(queues.begin(), queues.end(), n), queues.end()) << n;
  // True when the rename shows only in the enumeration, and then the queue still opens under its
  // old name.
  bool wineRename = testing_support::RenamedOnlyInTheEnumeration("CvTest Driver C", "CvTest Office C");
  const char* c2 = wineRename ? "CvTest Driver C" : "CvTest Office C";  // where the queue opens now
  EXPECT_EQ(ReadQueue(c2).share, "CVC") << "the share survives the rename";
  EXPECT_EQ(ReadQueue(c2).port, "FILE:");
  // The default after the rename goes by the printer name. Wine cannot open a queue by its new name, so
  // there it fails (and says so); on Windows the renamed queue becomes the default.
  bool madeDefault = table.SetDefaultFromTable(true);
  EXPECT_EQ(madeDefault, !wineRename);
  EXPECT_TRUE(Logged(wineRename ? "Set Default Printer (CvTest Office C) fail" : "Set Default Printer (CvTest Office C) Success"));
  if (!wineRename) {
    EXPECT_EQ(DefaultPrinter(), "CvTest Office C");
  }

  table.ResetPrinterRecords();
  ASSERT_TRUE(table.AddPrinterRecord(Record("CvTest Driver B", "x", true)));
  // The only record left is a default but not installed, so there is nothing to make the default.
  EXPECT_FALSE(table.SetDefaultFromTable(true)) << "no record is both default and installed";
}

TEST_F(PrinterTest, OemInfFromTheInstallFolder) {
  // The INF is taken from the destination's Install folder in place of the setup folder.
  std::string install = env_->InstallDir();
  ASSERT_TRUE(testing_support::MakeFolders(install));
  const std::string inf =
      "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\nClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\n"
      "Provider=%CV%\r\nCatalogFile=cvoemtst.cat\r\n[Manufacturer]\r\n%CV%=CV\r\n[CV]\r\n\"CvTest OEM\"=X\r\n"
      "[X]\r\n[Strings]\r\nCV=\"CvTest\"\r\n";
  ASSERT_TRUE(WriteFileBytes(install + "\\cvoemtst.inf", inf));
  ASSERT_TRUE(WriteFileBytes(install + "\\cvoemtst.cat", "cat"));
  CMyPrinter table(*env_);
  // The path points into the program folder, yet the INF exists only in the install folder.
  // Success therefore shows that the table looked there.
  std::string source = std::string(env_->ProgramDir()) + "\\cvoemtst.inf";  // as the item names it
  char windir[MAX_PATH];
  GetWindowsDirectoryA(windir, sizeof windir);
  std::string copied = std::string(windir) + "\\inf\\cvoemtst.inf";
  // Removes any copy left by an earlier run, so the check below sees a new copy.
  DeleteFileA(copied.c_str());
  EXPECT_TRUE(table.InstallOemInf(source.c_str())) << LogText();
  EXPECT_EQ(GetFileAttributesA(copied.c_str()) != INVALID_FILE_ATTRIBUTES, true) << copied;
  EXPECT_TRUE(table.InstallOemInf(source.c_str())) << "an INF already there counts as success";
  // Uninstalls the INF and removes the destination, so later runs start without them.
  EXPECT_TRUE(SetupUninstallOEMInfA("cvoemtst.inf", 0, nullptr));
  testing_support::RemoveTree(env_->Destination());
}

// Run with Wine reporting Windows NT 4.0 (test my_printer_test_nt40): the default printer goes through the
// Devices key and the Device line of the system profile.
TEST_F(PrinterTest, Nt4DefaultThroughTheDevicesKey) {
  OSVERSIONINFOA v = {sizeof v};
  GetVersionExA(&v);
  // Only a Windows NT 4.0 run can check this path.
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion != 4) GTEST_SKIP() << "not Windows NT 4.0";
  SpoolerFixture spooler;
  ASSERT_TRUE(spooler.AddDriver("CvTest Driver N"));
  ASSERT_TRUE(spooler.AddQueue("CvTest NT4", "CvTest Driver N"));
  const char* devices = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, devices, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  const char entry[] = "winspool,LPT1:";
  // The value's data follows the queue name on the profile's Device line: "CvTest NT4" and
  // "winspool,LPT1:" give "CvTest NT4,winspool,LPT1:".
  RegSetValueExA(key, "CvTest NT4", 0, REG_SZ, reinterpret_cast<const BYTE*>(entry), sizeof entry);
  // Makes sure no entry exists for this name, so the refusal checked below is certain.
  RegDeleteValueA(key, "CvTest Missing");
  RegCloseKey(key);
  CMyPrinter table(*env_);
  EXPECT_TRUE(table.MakeDefaultPrinter("CvTest NT4"));
  char device[MAX_PATH] = {};
  GetProfileStringA("Windows", "Device", "", device, sizeof device);
  EXPECT_STREQ(device, "CvTest NT4,winspool,LPT1:");
  // With no Devices entry there is nothing to write, so the call fails and logs.
  EXPECT_FALSE(table.MakeDefaultPrinter("CvTest Missing")) << "no entry under the Devices key";
  EXPECT_TRUE(Logged("Set Default Printer (CvTest Missing) fail"));
  RegOpenKeyExA(HKEY_CURRENT_USER, devices, 0, KEY_ALL_ACCESS, &key);
  // Removes the test's entry from the user's Devices key.
  RegDeleteValueA(key, "CvTest NT4");
  RegCloseKey(key);
}

}  // namespace
