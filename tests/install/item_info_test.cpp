// One install item from a scratch CD: loading (key lookup, the target search through real INF files,
// commands, parameters, printer values, language), validity, the installed state against the real spooler
// and the registry, the device check through the probe modules, and the records it writes, read back value
// by value.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>

#include "env/environment.h"
#include "install/item_info.h"
#include "install/printer_table.h"
#include "item_cd.h"
#include "scratch_cd.h"
#include "test_registry.h"
#include "test_support.h"

using item_test::Inf;
using item_test::ItemCd;
using item_test::kInstalled;
using item_test::kInstalling;
using item_test::kUninstallInfo;
using item_test::Reg;

namespace {

// The first model in the models section and the one the target search settles on: the item's
// driver, printer and model names all equal it, at driver index 0.
const char* const kPcl6 = "Corvane CVT-2400 Series PCL 6";

std::string PrinterInf() {
  // A Printer-class INF with three models. Only the first model line carries a hardware id after
  // its section name. The PS model's section needs a different OEM file than the two GPD sections.
  return Inf("Printer", "\"Corvane\"=Corvane,NTx86",
             "[Corvane.NTx86]\r\n"
             "\"Corvane CVT-2400 Series PCL 6\" = CVT.GPD, USBPRINT\\CorvaneCVT-2400\r\n"
             "\"Corvane CVT-2400 Series PS\" = CVTPS.PPD\r\n"
             "\"Corvane CVT-2400 Series\" = CVT.GPD\r\n"
             "[CVT.GPD]\r\nInclude=NTPRINT.INF\r\nNeeds=UNIDRV.OEM\r\n"
             "[CVTPS.PPD]\r\nInclude=NTPRINT.INF\r\nNeeds=PSCRIPT.OEM\r\n");
}

// The driver tree of the test product: the printer INF per Windows version and language, a scanner INF and
// an application with its own setup.exe.
void WriteTree(ItemCd& cd) {
  // The same INF text goes under every platform folder, so the folder path alone decides what each
  // platform's search finds. Current is the folder that [TESTOS_DIR] names for this system, and
  // the French copy sits beside English so that the language choice shows.
  std::string inf = PrinterInf();
  cd.File("Drivers\\Printer\\Current\\English\\CVT.INF", inf);
  cd.File("Drivers\\Printer\\Current\\French\\CVT.INF", inf);
  cd.File("Drivers\\Printer\\WIN9X\\English\\CVT9X.INF", inf);
  cd.File("Drivers\\Printer\\VISTA\\English\\CVTV.INF", inf);
  cd.File("Drivers\\Printer\\WinXP_VISTA_64\\English\\CVTV64.INF", inf);
  cd.File("Drivers\\Scanner\\CVSCAN.INF",
          Inf("Image", "Corvane=CorvaneScan", "[CorvaneScan]\r\n\"Corvane CVT Scanner\" = SCAN.Install\r\n"));
  // Only the file's presence matters: the utility item, whose INF_FILE is empty, resolves all
  // three of its commands to this path.
  cd.File("Apps\\Utility\\setup.exe", "MZ");
}

// [TESTOS_DIR] maps the test system to the Current folder. %MODEL% in the texts becomes the
// target's model name, and REMOVE_DESC's %s gets the same name. TOOLTIP is read but keeps its
// token. DEFAULT_INST_TYPE is given in lower case and still yields install type 2.
const char* const kPrinterItem =
    "[TESTOS_DIR]\r\nCurrent\r\n"
    "[PRINTER]\r\n"
    "DISPLAY_NAME = %MODEL% driver\r\n"
    "DESCRIPTION = Generic text\r\n"
    "INST_DESC.TESTOS = Installs the %MODEL% on this system\r\n"
    "REMOVE_DESC = Removes %s\r\n"
    "TOOLTIP = Tip %MODEL%\r\n"
    "COMP_DIR = $SRC_DIR$\\Drivers\\Printer\r\n"
    "COMP_CLASS = Printer\r\n"
    "DEFAULT_INST_TYPE = chk\r\n"
    "COMP_COPY_FILE = 1\r\n"
    "SHARE_PRINTER = 1\r\n";

// A printer table with one port per item index.
class FakeTable : public IPrinterTable {
 public:
  // Clears the records and counts the resets, so a caller can see that a fresh list was started.
  void ResetPrinterRecords() override { entries.clear(); ++resets; }
  bool AddPrinterRecord(const PRINTER_ENTRY& e) override {
    // Holds at most 10 records and refuses the eleventh and any later ones with false.
    if (entries.size() >= 10) return false;
    entries.push_back(e);
    return true;
  }
  bool GetPortByItem(int index, std::string* port) override {
    // Only the one item index held in portItem has a port. With the default of -1, no item gets
    // one.
    if (index != portItem) return false;
    *port = portName;
    return true;
  }
  // No item can be marked installed through this table.
  bool MarkInstalled(const char*) override { return false; }
  std::vector<PRINTER_ENTRY> entries;
  int resets = 0;
  int portItem = -1;
  std::string portName;
};

// Loads the printer item against the real INF files, then checks every derived value and the log
// text.
TEST(ItemInfo, PrinterItemFoundThroughItsInf) {
  ItemCd cd("item_printer");
  WriteTree(cd);
  ASSERT_TRUE(cd.Start(kPrinterItem));
  ASSERT_STREQ(cd.Env().OsString(), "TESTOS");
  CItemInfo item(cd.Env());
  ASSERT_TRUE(item.LoadItem("PRINTER")) << cd.LogText();
  std::string src = cd.Path("");
  EXPECT_EQ(item.Class(), "Printer");
  // SearchDir is COMP_DIR with $SRC_DIR$ expanded. The search then goes down into Current, taken
  // from [TESTOS_DIR], and then into the English language folder.
  EXPECT_EQ(item.SearchDir(), src + "\\Drivers\\Printer");
  EXPECT_EQ(item.ComponentDir(), src + "\\Drivers\\Printer\\Current\\English") << "the language folder";
  // The INF path keeps the $SRC_DIR$ token and is upper-cased after it. TargetInf is the same path
  // under $DEST_INST_DIR$.
  EXPECT_EQ(item.InfFile(), "$SRC_DIR$\\DRIVERS\\PRINTER\\CURRENT\\ENGLISH\\CVT.INF");
  EXPECT_EQ(item.TargetInf(), "$DEST_INST_DIR$\\DRIVERS\\PRINTER\\CURRENT\\ENGLISH\\CVT.INF");
  EXPECT_EQ(item.DriverName(), kPcl6);
  EXPECT_EQ(item.PrinterName(), kPcl6);
  EXPECT_EQ(item.ModelName(), kPcl6);
  EXPECT_EQ(item.DriverIndex(), 0);
  EXPECT_TRUE(item.UniversalDriver());
  EXPECT_TRUE(item.TypeCommandResolved());
  // Commands of the type section; its parameters with the driver index in place of "/I 3".
  EXPECT_EQ(item.InstallCommand(), "$SRC_DIR$\\data\\CvInst.exe");
  // The item has no UNINST_CMD or REINST_CMD, so both take the install command of the Printer type
  // section.
  EXPECT_EQ(item.UninstallCommand(), item.InstallCommand());
  EXPECT_EQ(item.ReinstallCommand(), item.InstallCommand());
  EXPECT_EQ(item.InstallParameters(), "/S  /X /I 0");
  EXPECT_EQ(item.UninstallParameters(), "/R /I 0");
  EXPECT_EQ(item.ReinstallParameters(), " /I 0");
  EXPECT_EQ(item.SuccessReturn(), 1) << "SUCCESS_RET_VAL of the type section";
  // Per-platform INF files through the search with each platform's Windows version.
  EXPECT_EQ(item.Inf9x(), "$SRC_DIR$\\DRIVERS\\PRINTER\\WIN9X\\ENGLISH\\CVT9X.INF");
  EXPECT_EQ(item.InfNt(), "") << "no NT 4 folder";
  EXPECT_EQ(item.Inf32(), "$SRC_DIR$\\DRIVERS\\PRINTER\\VISTA\\ENGLISH\\CVTV.INF");
  EXPECT_EQ(item.Inf64(), "$SRC_DIR$\\DRIVERS\\PRINTER\\WINXP_VISTA_64\\ENGLISH\\CVTV64.INF");
  // SHARE_PRINTER = 1 asks for a share, and for this model the expected share name is 2400PCL6.
  EXPECT_EQ(item.ShareName(), "2400PCL6");
  // Texts: the OS-suffixed description, model tokens, the tooltip unchanged.
  EXPECT_EQ(item.DisplayName(), std::string(kPcl6) + " driver");
  EXPECT_EQ(item.InstallDescription(), std::string("Installs the ") + kPcl6 + " on this system");
  EXPECT_EQ(item.RemoveDescription(), std::string("Removes ") + kPcl6);
  // With no REPAIR_DESC, the repair text falls back to DESCRIPTION, which has no token to replace.
  EXPECT_EQ(item.RepairDescription(), "Generic text");
  EXPECT_EQ(item.Tooltip(), "Tip %MODEL%");
  // "chk" gives 2, the same value the device check returns for a matching device.
  EXPECT_EQ(item.InstallType(), 2);
  EXPECT_TRUE(item.InstallValid());
  // None of the driver is in the spooler yet, so the item does not count as installed.
  EXPECT_FALSE(item.Installed());
  EXPECT_EQ(item.LanguageAbbr(), "EN");
  EXPECT_EQ(item.LanguageDir(), "English");
  // The log: the search and the dump.
  std::string log = cd.LogText();
  // Each line must appear somewhere in the log; their order is not checked.
  for (const char* line : {"[PRINTER] Component Loading ...", "Find Target (Dir[", "<==Target Found!!!!==>",
                           "Target Name : [Corvane CVT-2400 Series PCL 6]", "Target Dir  : [",
                           "======= [PRINTER] Item Information =========", " Installation Valid : [1] ",
                           "Class = [Printer]", "Install Type = [2]", "Driver name = [Corvane CVT-2400 Series PCL 6]",
                           "Share name = [2400PCL6]", "Uni Drv = [1]", "LangID = [0X0009]"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // The dump also writes a rule of 84 dashes ending in CRLF.
  EXPECT_NE(log.find(std::string(84, '-') + "\r\n"), std::string::npos);
}

// Writes the item record through a printer table that has a port for item 3. It then rewrites the
// record for another index, writes the copy records and removes the installed key.
TEST(ItemInfo, RecordsReadBack) {
  ItemCd cd("item_records");
  WriteTree(cd);
  ASSERT_TRUE(cd.Start(kPrinterItem));
  FakeTable table;
  // Only item index 3 gets a port, so SetItemIndex below must match it for the /P argument to
  // appear.
  table.portItem = 3;
  table.portName = "IP_10.0.0.9";
  CItemInfo item(cd.Env());
  item.SetPrinterTable(&table);
  ASSERT_TRUE(item.LoadItem("PRINTER"));
  item.SetItemIndex(3);
  item.SetSelected(true);
  ASSERT_TRUE(item.WriteItemInfo());
  // src is where $SRC_DIR$ points and inst is where $DEST_INST_DIR$ points. So Inf_Path and the
  // per-platform INF values land under inst, while the commands stay under src.
  std::string src = cd.Path(""), inst = cd.Env().InstallDir();
  std::string key = std::string(kInstalling) + "\\Items\\PRINTER";
  // Reg gives "<no value>" for a missing value and "<no key>" for a missing key. ReinstCmd has no
  // value here, although ReinstallCommand() equals the install command. InstParam is the item's
  // parameters with /P and the quoted port appended.
  const struct {
    const char* name;
    std::string value;
  } values[] = {
      {"Item_Name", "PRINTER"},
      {"InstCmd", src + "\\data\\CvInst.exe"},
      {"UninstCmd", src + "\\data\\CvInst.exe"},
      {"InstParam", "/S  /X /I 0 /P\"IP_10.0.0.9\""},
      {"UninstParam", "/R /I 0"},
      {"ReinstParam", " /I 0"},
      {"Uninstall_Value_Name", "<no value>"},
      {"Reinstall_Value_Name", "<no value>"},
      {"ReinstCmd", "<no value>"},
      {"Success_Return", "1"},
      {"InstallNow", "1"},
      {"Driver_Name", kPcl6},
      {"Printer", "1"},
      {"Printer_Name", kPcl6},
      {"Inf_Path", inst + "\\DRIVERS\\PRINTER\\CURRENT\\ENGLISH\\CVT.INF"},
      {"Win_9x_Inf", inst + "\\DRIVERS\\PRINTER\\WIN9X\\ENGLISH\\CVT9X.INF"},
      {"Win_NT_Inf", "<no value>"},
      {"Win_32_Inf", inst + "\\DRIVERS\\PRINTER\\VISTA\\ENGLISH\\CVTV.INF"},
      {"Win_64_Inf", inst + "\\DRIVERS\\PRINTER\\WINXP_VISTA_64\\ENGLISH\\CVTV64.INF"},
      {"Share_Name", "2400PCL6"},
      {"Share", "1"},
      {"UniDrv", "1"},
  };
  for (const auto& v : values) EXPECT_EQ(Reg(key, v.name), v.value) << v.name;
  EXPECT_TRUE(cd.Logged(std::string(kPcl6) + " driver item is checked!!"));
  EXPECT_TRUE(cd.Logged("Modify install param of printer[" + std::string(kPcl6) +
                        " driver] from [/S  /X /I 0] to [/S  /X /I 0 /P\"IP_10.0.0.9\"]"))
      << cd.LogText();
  EXPECT_EQ(item.InstallParameters(), "/S  /X /I 0") << "the record's copy is rewritten, not the item";

  // Written again after the selection was taken back: no "install now" left behind.
  item.SetSelected(false);
  item.SetItemIndex(4);
  ASSERT_TRUE(item.WriteItemInfo());
  EXPECT_EQ(Reg(key, "InstallNow"), "<no value>");
  EXPECT_EQ(Reg(key, "InstParam"), "/S  /X /I 0") << "no port for this index";

  // Copy records: the component folder, then each per-platform INF folder, numbered from 0.
  ASSERT_TRUE(item.WriteCopyFileInfo());
  std::string copy = std::string(kInstalling) + "\\CopyFiles\\PRINTER";
  EXPECT_EQ(Reg(copy, "Description"), std::string(kPcl6) + " driver");
  EXPECT_EQ(Reg(copy, "Src"), src + "\\Drivers\\Printer\\Current\\English");
  EXPECT_EQ(Reg(copy, "Dest"), inst + "\\Drivers\\Printer\\Current\\English");
  EXPECT_EQ(Reg(copy, "CopySubDir"), "1");
  EXPECT_EQ(Reg(copy, "Delete"), "1");
  EXPECT_EQ(Reg(copy + "_0", "Src"), src + "\\DRIVERS\\PRINTER\\WIN9X\\ENGLISH");
  EXPECT_EQ(Reg(copy + "_0", "Dest"), inst + "\\DRIVERS\\PRINTER\\WIN9X\\ENGLISH");
  EXPECT_EQ(Reg(copy + "_1", "Src"), src + "\\DRIVERS\\PRINTER\\VISTA\\ENGLISH");
  EXPECT_EQ(Reg(copy + "_2", "Dest"), inst + "\\DRIVERS\\PRINTER\\WINXP_VISTA_64\\ENGLISH");
  EXPECT_EQ(Reg(copy + "_3", "Src"), "<no key>");

  // The installed record goes with its subkeys.
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, (std::string(kInstalled) + "\\Items\\PRINTER\\Sub").c_str(), "X", 1);
  EXPECT_TRUE(item.DeleteInstallKey());
  EXPECT_EQ(Reg(std::string(kInstalled) + "\\Items\\PRINTER", "X"), "<no key>");
}

// Puts three items in one data file: a scanner found by its Image class, an application with its
// own setup.exe, and a bare command item with repeated keys.
TEST(ItemInfo, ScannerApplicationAndCommandItems) {
  ItemCd cd("item_kinds");
  WriteTree(cd);
  ASSERT_TRUE(cd.Start(
      "[SCANNER]\r\nDISPLAY_NAME = Scanner\r\nCOMP_DIR = $SRC_DIR$\\Drivers\\Scanner\r\nCOMP_CLASS = Image\r\n"
      "[UTILITY]\r\nDISPLAY_NAME = Utility\r\nCOMP_DIR = $SRC_DIR$\\Apps\\Utility\r\nINF_FILE = \r\n"
      "[TOOL]\r\nDISPLAY_NAME = Tool\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\nSUCCESS_RET_VAL = 0x10\r\n"
      "INST_PARAM=/a\r\nINST_PARAM = /b\r\nINST_PARAM =\r\nDISPLAY_NAME = Tool\r\nUNINST_PARAM = /u\r\n"
      "REINST_PARAM = /r\r\nUNINST_KEY = CvToolUninstall\r\nUNINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n"));
  CItemInfo scanner(cd.Env());
  ASSERT_TRUE(scanner.LoadItem("SCANNER")) << cd.LogText();
  EXPECT_EQ(scanner.Class(), "Image");
  EXPECT_EQ(scanner.InfFile(), "$SRC_DIR$\\DRIVERS\\SCANNER\\CVSCAN.INF");
  EXPECT_EQ(scanner.ModelName(), "Corvane CVT Scanner");
  // The Image type section's uninstall parameters carry the model name in quotes. That section
  // gives no install parameters.
  EXPECT_EQ(scanner.UninstallParameters(), "/R  /U \"Corvane CVT Scanner\"");
  EXPECT_EQ(scanner.InstallParameters(), "");
  EXPECT_FALSE(scanner.IsPrinterItem());
  EXPECT_EQ(scanner.SuccessReturn(), -1) << "neither the item nor its type gives one";
  // Its record: the commands, no printer values although the INF gave a driver name.
  EXPECT_EQ(scanner.DriverName(), "Corvane CVT Scanner");
  ASSERT_TRUE(scanner.WriteItemInfo());
  std::string scanKey = std::string(kInstalling) + "\\Items\\SCANNER";
  EXPECT_EQ(Reg(scanKey, "UninstParam"), "/R  /U \"Corvane CVT Scanner\"");
  // The -1 success value is stored as an unsigned 32-bit number: 2^32 - 1 = 4294967295.
  EXPECT_EQ(Reg(scanKey, "Success_Return"), "4294967295");
  // Only printer-class items get printer values, even though this item has a driver name from its
  // INF.
  for (const char* v : {"Driver_Name", "Printer", "Printer_Name", "Inf_Path", "Share", "UniDrv"})
    EXPECT_EQ(Reg(scanKey, v), "<no value>") << v;

  CItemInfo utility(cd.Env());
  ASSERT_TRUE(utility.LoadItem("UTILITY"));
  // With INF_FILE empty, the command is the setup.exe found in COMP_DIR, upper-cased after
  // $SRC_DIR$.
  EXPECT_EQ(utility.InstallCommand(), "$SRC_DIR$\\APPS\\UTILITY\\SETUP.EXE");
  EXPECT_EQ(utility.UninstallCommand(), utility.InstallCommand());
  EXPECT_EQ(utility.ReinstallCommand(), utility.InstallCommand());
  EXPECT_EQ(utility.SuccessReturn(), 0) << "a setup.exe target without a value: 0";
  // Unlike for the printer item, no OS or language folder is added to COMP_DIR here.
  EXPECT_EQ(utility.ComponentDir(), cd.Path("Apps\\Utility"));

  CItemInfo tool(cd.Env());
  ASSERT_TRUE(tool.LoadItem("TOOL"));
  // The INST_PARAM lines are joined with single spaces, and the empty third line adds nothing:
  // "/a" + " " + "/b". The repeated DISPLAY_NAME line does not stop the load.
  EXPECT_EQ(tool.InstallParameters(), "/a /b");
  EXPECT_EQ(tool.UninstallParameters(), "/u");
  EXPECT_EQ(tool.ReinstallParameters(), "/r");
  // SUCCESS_RET_VAL is read as hex, so 0x10 is 16.
  EXPECT_EQ(tool.SuccessReturn(), 16);
  EXPECT_EQ(tool.UninstallKey(), "CvToolUninstall");
  EXPECT_FALSE(tool.Installed());
  EXPECT_FALSE(tool.UninstallValid()) << "only an installed item is valid to remove";
  // Without an INF, $INF$ expands to nothing, so only the separator follows the language folder.
  EXPECT_EQ(tool.GetRealData("$LANG_DIR$|$INF$", true), "English|");
}

// Item A checks the OS-suffixed lookup and a language map, item B an OS exclusion, and item C an
// OS-suffixed command.
TEST(ItemInfo, KeyLookupUnsupportedOsAndLanguage) {
  ItemCd cd("item_lookup");
  ASSERT_TRUE(cd.Start(
      "[A]\r\nDISPLAY_NAME = plain\r\nDISPLAY_NAME.TESTOS = for this OS\r\nDESCRIPTION.TESTOS = os text\r\n"
      "DESCRIPTION = generic\r\nREPAIR_DESC = own repair\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n"
      "ITEM_LANG = LANGMAP\r\n"
      "[B]\r\nUNSUPPORTED_OS = WIN98, testos ,WINME\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n"
      "[LANGMAP]\r\n0X0009 = 0x000C\r\n"
      "[C]\r\nINST_CMD.TESTOS = $SRC_DIR$\\data\\CvInst.exe\r\nINST_CMD = $SRC_DIR$\\missing.exe\r\n"
      "UNSUPPORTED_OS = WIN98\r\n"));
  CItemInfo a(cd.Env());
  ASSERT_TRUE(a.LoadItem("A"));
  // DISPLAY_NAME.TESTOS wins over the plain key.
  EXPECT_EQ(a.DisplayName(), "for this OS");
  EXPECT_EQ(a.InstallDescription(), "os text") << "the fallback key, OS-suffixed form first";
  EXPECT_EQ(a.RemoveDescription(), "os text");
  EXPECT_EQ(a.RepairDescription(), "own repair");
  // ITEM_LANG names a section that maps the language id 0X0009 to 0x000C. The abbreviation, the
  // folder and $LCID$ then follow the mapped id, with $LCID$ written as four upper-case hex
  // digits.
  EXPECT_EQ(a.LanguageSection(), "LANGMAP");
  EXPECT_EQ(a.LanguageId(), 0x000C);
  EXPECT_EQ(a.LanguageAbbr(), "FN");
  EXPECT_EQ(a.LanguageDir(), "French");
  EXPECT_EQ(a.GetRealData("$LANG_ABBR$\\$LANG_DIR$\\$LCID$", false), "FN\\French\\000C");

  CItemInfo b(cd.Env());
  // The exclusion list is matched after trimming spaces and without regard to case, so " testos "
  // still excludes TESTOS.
  EXPECT_FALSE(b.LoadItem("B"));
  EXPECT_TRUE(cd.Logged(" B is not available in this OS(TESTOS)")) << cd.LogText();
  EXPECT_TRUE(cd.Logged("[B] Loading Default Item information ==> Fail!!"));

  CItemInfo c(cd.Env());
  // UNSUPPORTED_OS names only WIN98, so C loads, and the missing.exe of the plain key is never
  // used.
  ASSERT_TRUE(c.LoadItem("C"));
  EXPECT_EQ(c.InstallCommand(), "$SRC_DIR$\\data\\CvInst.exe") << "the OS-suffixed key first";
  EXPECT_EQ(c.SuccessReturn(), 0) << "an existing command without a value: 0";
}

// The probe DLLs, copied beside the command, read their answers from the file named in
// PROBE_CONTROL and append each call to PROBE_LOG. Both variables are set before the checks run
// and cleared at the end.
TEST(ItemInfo, DeviceCheckThroughTheUtilityModule) {
  ItemCd cd("item_device");
  ASSERT_TRUE(cd.CopyBin("Cvutil.dll", "data\\Cvutil.dll"));
  ASSERT_TRUE(cd.CopyBin("CvNetMan.dll", "data\\CvNetMan.dll"));
  std::string control = cd.Path("probe.ini"), calls = cd.Path("probe.log");
  SetEnvironmentVariableA("PROBE_CONTROL", control.c_str());
  SetEnvironmentVariableA("PROBE_LOG", calls.c_str());
  ASSERT_TRUE(cd.Start("[NODEV]\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\nDEFAULT_INST_TYPE = DEVCHK\r\n"
                       "[DEV]\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\nDEVICE_STRING = PCL6\r\n"));
  // The device id the probes return. Its CMD field lists PCL6, the DEVICE_STRING of item DEV.
  const char* id = "MFG:CvItemTest;MDL:CV-2400 Series;CMD:PCL6,PJL;";
  CItemInfo noDevice(cd.Env());
  ASSERT_TRUE(noDevice.LoadItem("NODEV"));
  EXPECT_EQ(noDevice.InstallType(), 3) << "DEVCHK without a device string";
  EXPECT_EQ(testing_support::ReadFileBytes(calls).find("GetDevicePort"), std::string::npos) << "no device asked";

  CItemInfo item(cd.Env());
  // One loaded item serves every case; only the control file and the printer IP change between
  // calls.
  ASSERT_TRUE(item.LoadItem("DEV"));
  // type is the expected install type: 2 when the returned id lists the device string, 0 for an id
  // of another device, and 3 when no port or no id is found.
  struct Case {
    const char* name;
    std::string control;
    const char* ip;
    int type;
  } cases[] = {
      {"device on a USB port matches",
       std::string("[Cvutil.dll]\r\nGetDevicePort.out = USB001\r\nMyGetDeviceIDFromPort.out = ") + id + "\r\n", "", 2},
      {"another device", "[Cvutil.dll]\r\nGetDevicePort.out = USB001\r\nMyGetDeviceIDFromPort.out = MFG:X;MDL:Y;\r\n",
       "", 0},
      {"no device attached", "[Cvutil.dll]\r\nGetDevicePort.count = 0\r\n", "", 3},
      {"no USB at all", "[Cvutil.dll]\r\nGetDevicePort.count = -1\r\n", "", 3},
      {"port without device id", "[Cvutil.dll]\r\nGetDevicePort.out = USB001\r\nMyGetDeviceIDFromPort = 0\r\n", "", 3},
      {"network printer at $IP$", std::string("[CvNetMan.dll]\r\nMyGetPrinterDesc.out = ") + id + "\r\n", "10.0.0.5",
       2},
  };
  for (const Case& c : cases) {
    // The control file is rewritten before each question, so each case sees only its own answers.
    testing_support::WriteFileBytes(control, c.control);
    // An empty IP keeps the check on the USB path through Cvutil.dll. A non-empty one sends it to
    // CvNetMan.dll with that address.
    cd.Env().SetPrinterIp(c.ip);
    EXPECT_EQ(item.GetInstallType("devchk"), c.type) << c.name;
  }
  std::string log = testing_support::ReadFileBytes(calls);
  // The USB probe is called with the manufacturer, the model and a VID/PID string, and is then
  // asked for the id of the port it returned.
  EXPECT_NE(log.find("Cvutil.dll|GetDevicePort|CvItemTest|CV-2400 Series|VID_1A2B&PID_2400|"), std::string::npos) << log;
  EXPECT_NE(log.find("Cvutil.dll|MyGetDeviceIDFromPort|USB001|"), std::string::npos) << log;
  EXPECT_NE(log.find("CvNetMan.dll|MyGetPrinterDesc|10.0.0.5|"), std::string::npos) << log;
  // Cleared so that no later code reaches the probes or the network path.
  SetEnvironmentVariableA("PROBE_CONTROL", nullptr);
  SetEnvironmentVariableA("PROBE_LOG", nullptr);
  cd.Env().SetPrinterIp("");
}

// A printer driver (and queue) in Wine's spooler, made of Wine's PostScript driver file.
class SpoolerDriver {
 public:
  // Registers a version-3 driver for "Windows NT x86" under the given name, built from the
  // spooler's PostScript driver file and a one-line PPD in the temp folder. The outcome is kept
  // for Added().
  explicit SpoolerDriver(const char* name) : name_(name) {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    ppd_ = std::string(tmp) + "item_test.ppd";
    testing_support::WriteFileBytes(ppd_, "*PPD-Adobe: \"4.3\"\n");
    char dir[MAX_PATH];
    DWORD n = 0;
    // The local spooler's driver directory; version-3 files live in its "3" subfolder.
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n);
    file_ = std::string(dir) + "\\3\\wineps.drv";
    DRIVER_INFO_3A di{};
    di.cVersion = 3;
    di.pName = const_cast<char*>(name_.c_str());
    di.pEnvironment = const_cast<char*>("Windows NT x86");
    di.pDriverPath = const_cast<char*>(file_.c_str());
    di.pDataFile = const_cast<char*>(ppd_.c_str());
    // The same file serves as both the driver and the configuration module.
    di.pConfigFile = di.pDriverPath;
    added_ = AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES) != FALSE;
  }
  bool Added() const { return added_; }
  // Adds a local printer on LPT1: that uses this driver. The handle is closed at once, and the
  // name is kept so the destructor can remove the queue.
  bool AddQueue(const char* printer) {
    PRINTER_INFO_2A pi{};
    pi.pPrinterName = const_cast<char*>(printer);
    pi.pPortName = const_cast<char*>("LPT1:");
    pi.pDriverName = const_cast<char*>(name_.c_str());
    pi.pPrintProcessor = const_cast<char*>("WinPrint");
    pi.pDatatype = const_cast<char*>("RAW");
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
    if (!h) return false;
    ClosePrinter(h);
    queue_ = printer;
    return true;
  }
  ~SpoolerDriver() {
    HANDLE h;
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The queue is deleted before the driver, because the spooler does not delete a driver that a
    // printer still uses.
    if (!queue_.empty() && OpenPrinterA(const_cast<char*>(queue_.c_str()), &h, &access)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
    DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(name_.c_str()));
  }

 private:
  std::string name_, ppd_, file_, queue_;
  bool added_ = false;
};

// TOOL and KEYED cover the two registry rules for the installed state; PRINTER covers the spooler
// rule.
TEST(ItemInfo, InstalledStateFromTheSpoolerAndTheRegistry) {
  ItemCd cd("item_installed");
  WriteTree(cd);
  ASSERT_TRUE(cd.Start(std::string(kPrinterItem) +
                       "[TOOL]\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\nUNINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n"
                       "[KEYED]\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\nUNINST_KEY = CvKeyed\r\n"));
  // Without an uninstall key: InstallNow under the installed key must be 2; 1 is not enough.
  CItemInfo tool(cd.Env());
  ASSERT_TRUE(tool.LoadItem("TOOL"));
  std::string toolKey = std::string(kInstalled) + "\\Items\\TOOL";
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, toolKey.c_str(), "InstallNow", 1);
  EXPECT_FALSE(tool.CheckInstallation(false));
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, toolKey.c_str(), "InstallNow", 2);
  EXPECT_TRUE(tool.CheckInstallation(false));
  EXPECT_TRUE(tool.Installed());
  // Each UninstallValid here follows a fresh CheckItemCmd, including after the registry value
  // changes below.
  ASSERT_TRUE(tool.CheckItemCmd());
  EXPECT_TRUE(tool.UninstallValid()) << "installed and its uninstall command exists";
  EXPECT_FALSE(tool.ReinstallValid()) << "no reinstall command";

  // With an uninstall key: the value under the uninstall information decides.
  CItemInfo keyed(cd.Env());
  ASSERT_TRUE(keyed.LoadItem("KEYED"));
  EXPECT_FALSE(keyed.Installed());
  // An empty string value is enough for the installed check; its content matters only to uninstall
  // validity.
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, kUninstallInfo, "CvKeyed", "");
  EXPECT_TRUE(keyed.CheckInstallation(false)) << "the value exists";
  ASSERT_TRUE(keyed.CheckItemCmd());
  EXPECT_FALSE(keyed.UninstallValid()) << "an empty uninstall value and no uninstall command";
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, kUninstallInfo, "CvKeyed", "C:\\uninst.exe");
  ASSERT_TRUE(keyed.CheckItemCmd());
  EXPECT_TRUE(keyed.UninstallValid());

  // A printer item: its driver in the spooler; with the queue check, a local printer using it.
  CItemInfo printer(cd.Env());
  ASSERT_TRUE(printer.LoadItem("PRINTER"));
  EXPECT_FALSE(printer.CheckInstallation(false));
  SpoolerDriver driver(kPcl6);
  ASSERT_TRUE(driver.Added()) << GetLastError();
  EXPECT_TRUE(printer.CheckInstallation(false));
  EXPECT_FALSE(printer.CheckInstallation(true)) << "no queue uses it yet";
  ASSERT_TRUE(driver.AddQueue("CvItemTest Queue"));
  EXPECT_TRUE(printer.CheckInstallation(true));
}

// Bad inputs: a missing section, a non-INF file, an INF of a class with no type section, a models
// line without fields, a driver name absent from the INF, over-long parameter lines, and an item
// with neither command nor INF.
TEST(ItemInfo, BadInput) {
  ItemCd cd("item_bad");
  // Bytes that are not INF text, in a file with the .inf extension.
  cd.File("Drivers\\Broken\\x.inf", std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0", 10));
  cd.File("Drivers\\NoType\\net.inf", Inf("Net", "Corvane", "[Corvane]\r\n\"N\" = N\r\n"));
  // The model line has no "=" and no fields after the name.
  cd.File("Drivers\\Bare\\bare.inf", Inf("Printer", "Corvane", "[Corvane]\r\n\"Bare Model\"\r\n"));
  // Parameter lines of 4000 characters (a profile line holds at most 4095).
  std::string big(4000, 'x'), longLines;
  for (int i = 0; i < 5; ++i) longLines += "INST_PARAM = " + big + "\r\n";
  ASSERT_TRUE(cd.Start(
      "[BROKEN]\r\nCOMP_DIR = $SRC_DIR$\\Drivers\\Broken\r\nCOMP_CLASS = Printer\r\n"
      "[NOTYPE]\r\nCOMP_DIR = $SRC_DIR$\\Drivers\\NoType\r\nCOMP_CLASS = Net\r\n"
      "[BARE]\r\nCOMP_DIR = $SRC_DIR$\\Drivers\\Bare\r\nCOMP_CLASS = Printer\r\n"
      "[WRONGNAME]\r\nCOMP_DIR = $SRC_DIR$\\Drivers\\Bare\r\nCOMP_CLASS = Printer\r\nDRIVER_NAME = Not In It\r\n"
      "[LONG]\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n" + longLines +
      "INST_PARAM = /tail\r\nUNINST_PARAM = /u\r\n"
      "[NOCMD]\r\nDISPLAY_NAME = Nothing\r\n"));
  CItemInfo missing(cd.Env());
  EXPECT_FALSE(missing.LoadItem("NOSUCHSECTION"));
  EXPECT_TRUE(cd.Logged("[NOSUCHSECTION] Item section is not in the data file")) << cd.LogText();
  EXPECT_TRUE(cd.Logged("[NOSUCHSECTION] Loading Default Item information ==> Fail!!"));

  CItemInfo broken(cd.Env());
  EXPECT_FALSE(broken.LoadItem("BROKEN")) << "a file named .inf that is no INF";
  EXPECT_TRUE(cd.Logged(" <== No target was found!!! ==> "));
  EXPECT_TRUE(cd.Logged("[BROKEN] Item is not available!!!!"));
  // The failed open is logged with the full path of the file.
  EXPECT_TRUE(cd.Logged("SetupOpenInfFile(" + cd.Path("Drivers\\Broken\\x.inf") + ")"));

  // An INF of a class that no item type installs is found but gives no commands: not valid.
  CItemInfo noType(cd.Env());
  EXPECT_FALSE(noType.LoadItem("NOTYPE"));
  EXPECT_TRUE(cd.Logged("there is no matched inf installer section [Net]")) << cd.LogText();

  // A models line without fields still names a driver.
  CItemInfo bare(cd.Env());
  ASSERT_TRUE(bare.LoadItem("BARE"));
  EXPECT_EQ(bare.DriverName(), "Bare Model");
  EXPECT_FALSE(bare.UniversalDriver());

  CItemInfo wrong(cd.Env());
  // The return value is not checked; only the driver name afterwards matters.
  wrong.LoadItem("WRONGNAME");
  EXPECT_EQ(wrong.DriverName(), "Bare Model") << "the target's driver name replaces the item's";

  // Parameter lines whose join passes 16383 characters: cut with a log line.
  CItemInfo longItem(cd.Env());
  ASSERT_TRUE(longItem.LoadItem("LONG"));
  // Four 4000-character lines joined with spaces take 4 × 4000 + 3 = 16003 characters, and a fifth
  // would make 20004, past 16383. The short "/tail" after it is also dropped even though 16003 + 1
  // + 5 would fit, so the join stops at the first line that does not fit.
  EXPECT_EQ(longItem.InstallParameters(), big + " " + big + " " + big + " " + big);
  EXPECT_EQ(longItem.UninstallParameters(), "/u");
  EXPECT_TRUE(cd.Logged("[LONG] INST_PARAM lines pass 16383 characters: 2 line(s) left out")) << cd.LogText();

  CItemInfo noCommand(cd.Env());
  EXPECT_FALSE(noCommand.LoadItem("NOCMD"));
  // Both messages carry an empty name, and loading with an empty key fails as well.
  EXPECT_TRUE(cd.Logged("[](0)  Command is not available"));
  EXPECT_TRUE(cd.Logged("[] Inf is not available"));
  EXPECT_FALSE(noCommand.LoadItem(""));
}

TEST(ItemInfo, ItemTypes) {
  ItemCd cd("item_types");
  cd.File("Drivers\\Scanner\\s.inf", Inf("Image", "Corvane", "[Corvane]\r\n\"S\" = S\r\n"));
  // Removes the item type information. An item whose INF is found still cannot load, and a type
  // command for an empty class fails.
  cd.NoItemTypes();
  ASSERT_TRUE(cd.Start("[SCAN]\r\nCOMP_DIR = $SRC_DIR$\\Drivers\\Scanner\r\n"));
  CItemInfo item(cd.Env());
  EXPECT_FALSE(item.LoadItem("SCAN"));
  EXPECT_TRUE(cd.Logged("Invalid ITEM_TYPE_INFO !!!")) << cd.LogText();
  EXPECT_FALSE(item.GetCommandFromItemType("")) << "no class";
}

}  // namespace
