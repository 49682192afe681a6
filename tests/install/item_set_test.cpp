// The item set from a scratch CD: loading in list order with progress messages, indices as positions, the
// empty record, the TALO rule, the default printer, the records of WriteAll (items, copy sections with OS
// variants, shortcuts) read back value by value, failed items, the printer records, delete-all and the
// registry commands, and an item list far too long for its buffer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "env/environment.h"
#include "install/item.h"
#include "install/printer_table.h"
#include "item_cd.h"
#include "scratch_cd.h"
#include "test_registry.h"
#include "test_support.h"

using item_test::Inf;
using item_test::ItemCd;
using item_test::kInstalled;
using item_test::kInstalling;
using item_test::Reg;

namespace {

// Three printer models: PostScript, PCL 6 and plain, and a models line per item of the tests.
std::string ThreeModels() {
  // A models section of three printers without hardware ids. Only the second driver name contains
  // " PCL", which drives the TALO rule and the default printer choice below.
  return Inf("Printer", "Corvane",
             "[Corvane]\r\n\"Corvane CVS-1 PS\" = S1\r\n\"Corvane CVS-2 PCL 6\" = S2\r\n\"Corvane CVS-3\" = S3\r\n");
}

// A printer item of the three-model INF with the given driver.
std::string PrinterSection(const std::string& name, const std::string& driver, const std::string& type = "CHK",
                           const std::string& more = "") {
  // INF_FILE names the INF directly, so no folder search takes place. DRIVER_NAME picks one of the
  // three models, and more is appended as extra lines.
  return "[" + name + "]\r\nDISPLAY_NAME = " + name + " display\r\nINF_FILE = $SRC_DIR$\\Drivers\\three.inf\r\n" +
         "COMP_CLASS = Printer\r\nDRIVER_NAME = " + driver + "\r\nDEFAULT_INST_TYPE = " + type + "\r\n" + more;
}

std::string ToolSection(const std::string& name, const std::string& more = "") {
  // A non-printer item with only an install command; extra keys come in more.
  return "[" + name + "]\r\nDISPLAY_NAME = " + name + " display\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n" + more;
}

// Refuses records past 10 and never has a port, so entries holds exactly what SetPrinterInfo hands
// over.
class FakeTable : public IPrinterTable {
 public:
  void ResetPrinterRecords() override { entries.clear(); }
  bool AddPrinterRecord(const PRINTER_ENTRY& e) override {
    if (entries.size() >= 10) return false;
    entries.push_back(e);
    return true;
  }
  bool GetPortByItem(int, std::string*) override { return false; }
  bool MarkInstalled(const char*) override { return false; }
  std::vector<PRINTER_ENTRY> entries;
};

class FakeCommands : public IItemCommands {
 public:
  // Records each command type and parameter in call order and reports success, so the set carries
  // on as if the command ran.
  bool RunItemCommand(const char* type, const char* parameter) override {
    runs.emplace_back(type, parameter);
    return true;
  }
  std::vector<std::pair<std::string, std::string>> runs;
};

// A window that records the init progress messages it gets.
class ProgressWindow {
 public:
  // A message-only window (HWND_MESSAGE) that is never shown. The object pointer goes into
  // GWLP_USERDATA after creation, so messages sent during CreateWindowA find no object and only
  // reach DefWindowProcA.
  ProgressWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ItemSetProgress";
    RegisterClassA(&wc);
    hwnd = CreateWindowA("ItemSetProgress", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ProgressWindow() { DestroyWindow(hwnd); }
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    // Only the init progress message is recorded, as its wParam and lParam pair.
    if (self && msg == CItem::kInitProgressMessage) self->got.emplace_back(wp, lp);
    return DefWindowProcA(h, msg, wp, lp);
  }
  HWND hwnd = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> got;
};

TEST(ItemSet, LoadsInListOrderWithPositionsAsIndices) {
  ItemCd cd("set_order");
  cd.File("Drivers\\three.inf", ThreeModels());
  // The list names four entries: two loadable tools, one with no section and one whose command
  // file does not exist. Only the two loadable ones are kept.
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nFIRST\r\nNOSECTION\r\nUNAVAILABLE\r\nSECOND\r\n" + ToolSection("FIRST") +
                       ToolSection("SECOND") + "[UNAVAILABLE]\r\nINST_CMD = $SRC_DIR$\\nothere.exe\r\n"));
  CItem set(cd.Env());
  ProgressWindow progress;
  ASSERT_TRUE(set.Init("", progress.hwnd));
  EXPECT_STREQ(set.SectionName(), "ITEM_INFO");
  ASSERT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.GetItem(0).Key(), "FIRST");
  EXPECT_EQ(set.GetItem(1).Key(), "SECOND");
  EXPECT_EQ(set.GetItem(1).ItemIndex(), 1) << "a position in the set, not in the list";
  EXPECT_EQ(set.GetItem(2).Key(), "") << "out of range: the empty record";
  // The empty record has index -1.
  EXPECT_EQ(set.GetItem(-1).ItemIndex(), -1);
  // Share 10 (PRECREATE_DLG is on by default) for four entries, then one step per entry.
  ASSERT_EQ(progress.got.size(), 5u);
  // The first message carries the share 10 and the entry count 4, failed entries included. The
  // next four carry 0 and 0, one per entry, so there are 1 + 4 = 5 messages.
  EXPECT_EQ(progress.got[0], std::make_pair(WPARAM(10), LPARAM(4)));
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(progress.got[i], std::make_pair(WPARAM(0), LPARAM(0)));
  EXPECT_TRUE(cd.Logged("[NOSECTION] Item is being destoried!!")) << "a failed item goes at once";
  // With no OS_UNINST_REG_KEY in [PROGRAM_INFO], the uninstall registry section is
  // ADD_REG.UNINSTKEY.
  EXPECT_STREQ(set.UninstallRegistrySection(), "ADD_REG.UNINSTKEY");

  // Refresh: every item goes (each logs) and the list is read again.
  ASSERT_TRUE(set.Refresh());
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_TRUE(cd.Logged("[FIRST] Item is being destoried!!"));
}

TEST(ItemSet, EmptyAndMissingLists) {
  ItemCd cd("set_empty");
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\n[OTHER_LIST]\r\nX\r\n[PROGRAM_INFO.MORE]\r\n"));
  CItem set(cd.Env());
  // An empty [ITEM_INFO] still counts as a list, so Init succeeds with no items.
  EXPECT_TRUE(set.Init(""));
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_EQ(set.GetItem(0).Key(), "") << "the empty record";
  EXPECT_FALSE(set.GetItem(0).Selected());
  CItem missing(cd.Env());
  // A list name that is not a section fails and leaves the section name empty.
  EXPECT_FALSE(missing.Init("NO_SUCH_LIST"));
  EXPECT_STREQ(missing.SectionName(), "");
  EXPECT_EQ(missing.GetCount(), 0);
}

TEST(ItemSet, TaloDefaultPrinterAndPrinterRecords) {
  ItemCd cd("set_printers");
  cd.File("Drivers\\three.inf", ThreeModels());
  ASSERT_TRUE(cd.Start(
      "[ITEM_INFO]\r\nPS\r\nPCL6\r\nPLAIN\r\nTOOL\r\n[PROGRAM_INFO]\r\nOS_UNINST_REG_KEY = ADD_REG.MINE\r\n" +
      PrinterSection("PS", "Corvane CVS-1 PS") + PrinterSection("PCL6", "Corvane CVS-2 PCL 6", "CHK", "SHARE_PRINTER = 1\r\n") +
      PrinterSection("PLAIN", "Corvane CVS-3", "UNCHK") + ToolSection("TOOL")));
  // TALO starts off and is turned on by Init.
  EXPECT_FALSE(cd.Env().Options().talo);
  CItem set(cd.Env());
  ASSERT_TRUE(set.Init(""));
  ASSERT_EQ(set.GetCount(), 4);
  EXPECT_TRUE(cd.Env().Options().talo) << "a driver with \" PCL\" and no TALO key";
  EXPECT_TRUE(cd.Logged("TALO Option is ON"));
  // The walk passes over the PS item and marks the PCL 6 one; the plain item after it stays
  // unmarked.
  EXPECT_FALSE(set.GetItem(0).DefaultPrinter());
  EXPECT_TRUE(set.GetItem(1).DefaultPrinter());
  EXPECT_FALSE(set.GetItem(2).DefaultPrinter());
  EXPECT_TRUE(cd.Logged("Corvane CVS-2 PCL 6 driver was set as default printer"));
  EXPECT_STREQ(set.UninstallRegistrySection(), "ADD_REG.MINE");

  cd.Env().SetPrinterPort("LPT2:");
  FakeTable table;
  // true offers only the items whose install type offers them. PLAIN is UNCHK and TOOL is no
  // printer, so two records remain.
  ASSERT_TRUE(set.SetPrinterInfo(&table, true));
  ASSERT_EQ(table.entries.size(), 2u) << "UNCHK is not offered";
  // The PCL 6 item's record: names from DRIVER_NAME, the share name 2PCL6 because of
  // SHARE_PRINTER, the INF under $DEST_INST_DIR$, the port set on the environment, and number and
  // item index both 1.
  const PRINTER_ENTRY& e = table.entries[1];
  EXPECT_EQ(e.driverName, "Corvane CVS-2 PCL 6");
  EXPECT_EQ(e.printerName, "Corvane CVS-2 PCL 6");
  EXPECT_EQ(e.shareName, "2PCL6");
  EXPECT_EQ(e.infPath, "$DEST_INST_DIR$\\Drivers\\three.inf");
  EXPECT_EQ(e.port, "LPT2:");
  EXPECT_TRUE(e.isDefault);
  EXPECT_TRUE(e.shared);
  EXPECT_FALSE(e.networkPort);
  EXPECT_EQ(e.number, 1);
  EXPECT_EQ(e.itemIndex, 1);
  ASSERT_TRUE(set.SetPrinterInfo(&table, false));
  // Three, not 2 + 3 = 5: the first call's records are gone before this call adds PS, PCL6 and
  // PLAIN.
  EXPECT_EQ(table.entries.size(), 3u) << "every printer item without the only-offered flag";
  EXPECT_EQ(table.entries[2].itemIndex, 2);
}

TEST(ItemSet, TaloKeyGivenAndDefaultFromTheData) {
  ItemCd cd("set_talo");
  cd.File("Drivers\\three.inf", ThreeModels());
  // [OPTION] gives TALO = 0, so Init leaves TALO off. MARKED carries DEFAULT_PRINTER = 1.
  ASSERT_TRUE(cd.Start("[OPTION]\r\nTALO = 0\r\n[ITEM_INFO]\r\nPS\r\nMARKED\r\nPCL6\r\n" +
                       PrinterSection("PS", "Corvane CVS-1 PS") +
                       PrinterSection("MARKED", "Corvane CVS-3", "CHK", "DEFAULT_PRINTER = 1\r\n") +
                       PrinterSection("PCL6", "Corvane CVS-2 PCL 6")));
  CItem set(cd.Env());
  ASSERT_TRUE(set.Init(""));
  EXPECT_FALSE(cd.Env().Options().talo) << "the data file gives TALO";
  EXPECT_FALSE(cd.Logged("TALO Option is ON"));
  EXPECT_FALSE(set.GetItem(0).DefaultPrinter());
  EXPECT_TRUE(set.GetItem(1).DefaultPrinter()) << "marked in the data file";
  EXPECT_FALSE(set.GetItem(2).DefaultPrinter()) << "the walk ended at the printer already marked default";
  EXPECT_FALSE(cd.Logged("driver was set as default printer"));
}

TEST(ItemSet, WriteAllRecords) {
  ItemCd cd("set_write");
  cd.File("Drivers\\three.inf", ThreeModels());
  // The copy list, whose first name has spaces around it; a base copy section with an OS variant;
  // a plain copy section; and three shortcut sections, one of them without NAME.
  const std::string commands =
      "[COPY_FILE_INFO]\r\n COPY.MANUAL \r\nCOPY.PLAIN\r\nCOPY.MISSING\r\n"
      "[COPY.MANUAL]\r\nDESCRIPTION = Manual\r\nSOURCE = $SRC_DIR$\\Manual\r\nDESTINATION = $DEST_DIR$\\Manual\r\n"
      "COPY_SUBDIR = 1\r\n"
      "[COPY.MANUAL.TESTOS]\r\nDESCRIPTION = Manual for this system\r\nSOURCE = $SRC_DIR$\\Manual\\$LANG_ABBR$\r\n"
      "DESTINATION = $DEST_DIR$\\Manual\r\nDELETE = 0\r\n"
      "[COPY.PLAIN]\r\nSOURCE = $SRC_DIR$\\Plain\r\n"
      "[SC.MANUAL]\r\nNAME = Manual\r\nTARGET = \"$DEST_DIR$\\Manual\\manual.txt\" \r\nFOLDER_NAME = Corvane\r\n"
      "ICON_INDEX = 3\r\nGROUP = desktop\r\nDESCRIPTION = Read me\r\n"
      "[SC.TOOL]\r\nNAME = Tool\r\nTARGET = $DEST_DIR$\\tool.exe\r\nSTART_IN = C:\\Work\r\nARGUMENT = /x\r\n"
      "ICON_FILE = $DEST_DIR$\\tool.ico\r\nPERMISSION = 1\r\nDELETE = 0\r\nGROUP = Programs\r\n"
      "[SC.NONAME]\r\nTARGET = C:\\x.exe\r\n";
  // The second argument of Start is the command file, which holds the copy and shortcut sections.
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nPCL6\r\nTOOL\r\n[SHORTCUT_INFO]\r\nSC.MANUAL\r\nSC.NONAME\r\nSC.TOOL\r\n" +
                           PrinterSection("PCL6", "Corvane CVS-2 PCL 6", "CHK",
                                          "COMP_COPY_FILE_SELECTED = 1\r\nCOMP_DIR = $SRC_DIR$\\Drivers\r\n") +
                           ToolSection("TOOL", "COMP_DIR = $SRC_DIR$\\Tool\r\nCOMP_COPY_FILE_SELECTED = 1\r\n"),
                       commands));
  CItem set(cd.Env());
  ASSERT_TRUE(set.Init(""));
  // Only PCL6 is selected, so only its copy record is written, while both item records are.
  set.GetItem(0).SetSelected(true);
  EXPECT_TRUE(set.WriteAll());
  EXPECT_TRUE(cd.Logged("No printer table given: the printer items are not handed over"));
  std::string src = cd.Path(""), dest = cd.Env().Destination();
  // Item records of both items; the selected one with InstallNow.
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\PCL6", "InstallNow"), "1");
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\PCL6", "Driver_Name"), "Corvane CVS-2 PCL 6");
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\TOOL", "Item_Name"), "TOOL");
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\TOOL", "InstallNow"), "<no value>");
  // Copy records: the selected item's folder only.
  std::string copies = std::string(kInstalling) + "\\CopyFiles\\";
  EXPECT_EQ(Reg(copies + "PCL6", "Src"), src + "\\Drivers");
  EXPECT_EQ(Reg(copies + "TOOL", "Src"), "<no key>");
  // Command-file copy sections: the OS variant read, recorded under the plain name.
  EXPECT_EQ(Reg(copies + "COPY.MANUAL", "Description"), "Manual for this system");
  EXPECT_EQ(Reg(copies + "COPY.MANUAL", "Src"), src + "\\Manual\\EN");
  EXPECT_EQ(Reg(copies + "COPY.MANUAL", "Dest"), dest + "\\Manual");
  EXPECT_EQ(Reg(copies + "COPY.MANUAL", "CopySubDir"), "<no value>") << "only the variant's keys";
  EXPECT_EQ(Reg(copies + "COPY.MANUAL", "Delete"), "0");
  EXPECT_EQ(Reg(copies + "COPY.MANUAL.TESTOS", "Src"), "<no key>");
  EXPECT_EQ(Reg(copies + "COPY.PLAIN", "Src"), src + "\\Plain");
  EXPECT_EQ(Reg(copies + "COPY.PLAIN", "Description"), "<no value>");
  EXPECT_EQ(Reg(copies + "COPY.PLAIN", "Delete"), "1") << "DELETE missing: 1";
  EXPECT_EQ(Reg(copies + "COPY.MISSING", "Delete"), "<no key>");
  EXPECT_TRUE(cd.Logged("Copy section [COPY.MISSING] is not in the command file"));
  // Shortcut records.
  std::string sc = std::string(kInstalling) + "\\Shortcut\\";
  // Start_in defaults to the target's folder without the quotes, while Target keeps them. GROUP
  // desktop is stored as 1 and Programs as 0. A missing PERMISSION gives 0, a missing DELETE gives
  // 1, and a missing ARGUMENT or ICON_FILE is written as an empty string.
  const struct {
    const char* key;
    const char* name;
    std::string value;
  } values[] = {
      {"SC.MANUAL", "Name", "Manual"},
      {"SC.MANUAL", "Target", "\"" + dest + "\\Manual\\manual.txt\""},
      {"SC.MANUAL", "Start_in", dest + "\\Manual"},
      {"SC.MANUAL", "Argument", ""},
      {"SC.MANUAL", "Icon_File", ""},
      {"SC.MANUAL", "Folder_Name", "Corvane"},
      {"SC.MANUAL", "Icon_Index", "3"},
      {"SC.MANUAL", "Permission", "0"},
      {"SC.MANUAL", "Group", "1"},
      {"SC.MANUAL", "Icon_Description", "Read me"},
      {"SC.MANUAL", "Delete", "1"},
      {"SC.TOOL", "Start_in", "C:\\Work"},
      {"SC.TOOL", "Argument", "/x"},
      {"SC.TOOL", "Icon_File", dest + "\\tool.ico"},
      {"SC.TOOL", "Permission", "1"},
      {"SC.TOOL", "Group", "0"},
      {"SC.TOOL", "Delete", "0"},
      {"SC.NONAME", "Target", "<no key>"},
  };
  for (const auto& v : values) EXPECT_EQ(Reg(sc + v.key, v.name), v.value) << v.key << " " << v.name;
  // Only shortcuts with a NAME are listed, in list order.
  EXPECT_EQ(set.Shortcuts(), (std::vector<std::string>{"SC.MANUAL", "SC.TOOL"}));
  EXPECT_TRUE(cd.Logged("Shortcut [SC.NONAME] has no NAME: not recorded"));
  // Written again: every shortcut listed once.
  set.WriteAll();
  EXPECT_EQ(set.Shortcuts().size(), 2u);
}

TEST(ItemSet, FailedItemsStateAndDeleteAll) {
  ItemCd cd("set_fail");
  // A has ALL under SILENT_INST and B has UNCHK. C has no SILENT_INST key, but has GRAYCHK as its
  // default and an uninstall command.
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nA\r\nB\r\nC\r\n" +
                       ToolSection("A", "SILENT_INST = ALL\r\nDEFAULT_INST_TYPE = UNCHK\r\n") +
                       ToolSection("B", "SILENT_INST = UNCHK\r\nDEFAULT_INST_TYPE = CHK\r\n") +
                       ToolSection("C", "DEFAULT_INST_TYPE = GRAYCHK\r\nUNINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n")));
  CItem set(cd.Env());
  FakeCommands commands;
  // The setup-type and registry commands below go to this recorder.
  set.SetCommands(&commands);
  ASSERT_TRUE(set.Init(""));
  ASSERT_EQ(set.GetCount(), 3);

  // Failed items.
  EXPECT_EQ(set.GetFailCount(), 0u);
  // Each failed item's key is stored under a value named by its running number from 0, and Count
  // holds how many are stored.
  ASSERT_TRUE(set.WriteFailItem(1));
  std::string fail = std::string(kInstalling) + "\\InstallFail";
  EXPECT_EQ(Reg(fail, "0"), "B");
  EXPECT_EQ(Reg(fail, "Count"), "1");
  ASSERT_TRUE(set.WriteFailItem(2));
  EXPECT_EQ(Reg(fail, "1"), "C");
  EXPECT_EQ(set.GetFailCount(), 2u);
  // Names come back as display names. Index 2 is past the two stored, so it gives an empty string.
  EXPECT_EQ(set.GetFailItemName(1), "C display");
  EXPECT_EQ(set.GetFailItemName(2), "");

  // The state for the recorded install type: each item's key of that name, else its default.
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, kInstalling, "Install_Type", "SILENT_INST");
  set.SelectByState();
  EXPECT_TRUE(set.GetItem(0).Selected()) << "ALL for an install";
  EXPECT_FALSE(set.GetItem(1).Selected()) << "UNCHK";
  EXPECT_TRUE(set.GetItem(2).Selected()) << "GRAYCHK of DEFAULT_INST_TYPE";
  EXPECT_EQ(set.SelectedDisplayNames(), (std::vector<std::string>{"A display", "C display"}));
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, kInstalling, "Setup_Type", 3);
  set.SelectByState();
  EXPECT_FALSE(set.GetItem(0).Selected()) << "ALL is not chosen for a reinstall";
  EXPECT_FALSE(set.GetItem(2).Selected()) << "not installed: not valid to reinstall";
  // Once a page has chosen, SelectByState leaves the selections alone, even for setup type 1.
  set.SetSelectionChosen(true);
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, kInstalling, "Setup_Type", 1);
  set.SelectByState();
  EXPECT_FALSE(set.GetItem(0).Selected()) << "a page chose: left as it is";
  EXPECT_TRUE(set.CheckSourceMedia());
  set.GetItem(0).SetSelected(true);
  EXPECT_TRUE(set.CheckSourceMedia());
  EXPECT_TRUE(cd.Logged("Source media check ==> OK"));

  // Installed items: C by its InstallNow under the installed key.
  EXPECT_FALSE(set.IsthereInstalledItem());
  // C counts as installed only after CheckInstallation reads InstallNow 2. IsthereInstalledItem
  // also needs Dest_Dir under the installed key.
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, (std::string(kInstalled) + "\\Items\\C").c_str(), "InstallNow", 2);
  set.GetItem(2).CheckInstallation(false);
  EXPECT_FALSE(set.IsthereInstalledItem()) << "no Dest_Dir under the installed key";
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir", "C:\\Corvane");
  EXPECT_TRUE(set.IsthereInstalledItem());
  EXPECT_TRUE(set.IsAnyInstalled());
  set.ClearSelection();
  // Selects just the installed items, writes InstallNow 1 into their records and sends
  // CT_SET_SETUP_TYPE with UNINST.
  ASSERT_TRUE(set.SetDeleteAll());
  EXPECT_FALSE(set.GetItem(0).Selected());
  EXPECT_TRUE(set.GetItem(2).Selected());
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\C", "InstallNow"), "1");
  ASSERT_EQ(commands.runs.size(), 1u);
  EXPECT_EQ(commands.runs[0], std::make_pair(std::string("CT_SET_SETUP_TYPE"), std::string("UNINST")));
  // Both calls pass the uninstall registry section, which is the default ADD_REG.UNINSTKEY here.
  set.AddUninstallRegistry();
  set.DeleteUninstallRegistry();
  ASSERT_EQ(commands.runs.size(), 3u);
  EXPECT_EQ(commands.runs[1], std::make_pair(std::string("CT_ADDREG"), std::string("ADD_REG.UNINSTKEY")));
  EXPECT_EQ(commands.runs[2], std::make_pair(std::string("CT_DELREG"), std::string("ADD_REG.UNINSTKEY")));
  ASSERT_TRUE(set.DeleteInstallKey(2));
  EXPECT_EQ(Reg(std::string(kInstalled) + "\\Items\\C", "InstallNow"), "<no key>");
  // 7 is past the three items.
  EXPECT_FALSE(set.DeleteInstallKey(7));
}

TEST(ItemSet, SourceMediaCheckNamesWhatIsMissing) {
  ItemCd cd("set_media");
  cd.Folder("Tool");
  // T's command lives at data\CvInst.exe and its folder at Tool. Each check below removes one of
  // them and expects its own log line.
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nT\r\n" + ToolSection("T", "COMP_DIR = $SRC_DIR$\\Tool\r\n")));
  CItem set(cd.Env());
  ASSERT_TRUE(set.Init(""));
  set.GetItem(0).SetSelected(true);
  EXPECT_TRUE(set.CheckSourceMedia());
  DeleteFileA(cd.Path("data\\CvInst.exe").c_str());
  EXPECT_FALSE(set.CheckSourceMedia());
  EXPECT_TRUE(cd.Logged("[T] Neither command nor INF is on the source media")) << cd.LogText();
  RemoveDirectoryA(cd.Path("Tool").c_str());
  EXPECT_FALSE(set.CheckSourceMedia());
  // After the folder is removed, the check fails for that reason and the summary counts 1 item.
  EXPECT_TRUE(cd.Logged("[T] Component directory is not on the source media (" + cd.Path("Tool") + ")"));
  EXPECT_TRUE(cd.Logged("Source media check ==> 1 item(s) not found"));
}

TEST(ItemSet, FiveThousandItems) {
  ItemCd cd("set_many");
  std::string list = "[ITEM_INFO]\r\n", sections;
  char name[32];
  for (int i = 0; i < 5000; ++i) {
    // Names ITEM_0000 to ITEM_4999, nine characters each.
    snprintf(name, sizeof name, "ITEM_%04d", i);
    list += std::string(name) + "\r\n";
    sections += "[" + std::string(name) + "]\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n";
  }
  ASSERT_TRUE(cd.Start(list + sections));
  CItem set(cd.Env());
  ASSERT_TRUE(set.Init(""));
  // Each name takes 10 bytes of the 16384-byte list, which also keeps its closing terminator.
  EXPECT_EQ(set.GetCount(), 1638);
  EXPECT_EQ(set.GetItem(1637).Key(), "ITEM_1637");
  // The kept items' indices still match their list positions.
  EXPECT_EQ(set.GetItem(1637).ItemIndex(), 1637);
  EXPECT_TRUE(cd.Logged("[ITEM_INFO] The item list does not fit in 16384 bytes: the last 3362 item(s) are left out"));
}

}  // namespace
