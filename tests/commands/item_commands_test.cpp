// CT_WRITE_ITEM_INFO and CT_CHECK_ITEM over an item set, and the end of the program asking the item set
// whether anything is installed: the command engine runs in this process with a host that records pages
// and messages, for an environment started for a scratch CD.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/cmd_operator.h"
#include "env/environment.h"
#include "install/item.h"
#include "item_cd.h"
#include "scratch_cd.h"
#include "test_registry.h"

using item_test::ItemCd;
using item_test::kInstalled;
using item_test::kInstalling;
using item_test::Reg;

namespace {

// The wizard as the engine sees it: a window that records the pages it is asked to open, the messages the
// engine shows, and the end of the message loop.
class RecordingHost : public ICommandHost {
 public:
  // Creates a message-only window (parent HWND_MESSAGE) for each host. A second RegisterClassA
  // with the same class name in this process fails, but the class already has this same Proc, so
  // the window is still created.
  RecordingHost() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ItemCommandsWizard";
    RegisterClassA(&wc);
    wnd_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Proc finds the host through GWLP_USERDATA. Until this line runs, the pointer is null, so
    // messages sent while CreateWindowA runs are only passed to DefWindowProcA.
    SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingHost() override { DestroyWindow(wnd_); }
  HWND WizardWindow() override { return wnd_; }
  // Nothing is shown: the text and caption are stored as "text|caption" and the answer is always
  // 1. This lets the tests compare the exact wording, and the type flags are ignored.
  int ShowMessage(const char* text, const char* caption, UINT type) override {
    messages.push_back(std::string(text) + "|" + caption);
    return 1;
  }
  // Only counts the calls; TerminateAsksTheItemSet expects exactly one.
  void EndMessageLoop() override { ++ended; }

  std::vector<std::string> pages, messages;
  int ended = 0;

 private:
  // Records only message 0x07FA with wParam 0, taking lParam as the page text (empty when null),
  // in order of arrival. Every message, recorded or not, still goes to DefWindowProcA.
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<RecordingHost*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && msg == 0x07FA && wp == 0) self->pages.push_back(lp ? reinterpret_cast<const char*>(lp) : "");
    return DefWindowProcA(h, msg, wp, lp);
  }
  HWND wnd_;
};

// Appends `more` verbatim after the fixed keys, so it must end in "\r\n" if more sections follow.
// For example, Tool("A") gives "[A]\r\nDISPLAY_NAME = A display\r\nINST_CMD =
// $SRC_DIR$\\data\\CvInst.exe\r\n".
std::string Tool(const std::string& name, const std::string& more = "") {
  return "[" + name + "]\r\nDISPLAY_NAME = " + name + " display\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\n" + more;
}

// Sections A and B always exist, but [ITEM_INFO] lists one, two or no items. CT_CHECK_ITEM opens
// its first page for one listed item and its second for two. With none, it opens the second page
// after showing the message.
TEST(ItemCommands, CheckItemChoosesByTheNumberOfItems) {
  struct Case {
    const char* name;
    const char* list;
    const char* page;
    bool message;
  } cases[] = {
      {"one item: p1", "A\r\n", "PAGE.ONE", false},
      {"two items: p2", "A\r\nB\r\n", "PAGE.MANY", false},
      {"no item: the message, then p2", "", "PAGE.MANY", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemCd cd("cmd_check");
    ASSERT_TRUE(cd.Start(std::string("[ITEM_INFO]\r\n") + c.list + Tool("A") + Tool("B")));
    CItem items(cd.Env());
    ASSERT_TRUE(items.Init(""));
    RecordingHost host;
    CCmdOperator engine(cd.Env(), &host);
    engine.SetItems(&items);
    EXPECT_TRUE(engine.Execute("CT_CHECK_ITEM", "PAGE.ONE", "PAGE.MANY"));
    // Exactly one navigation per case: the no-item case opens PAGE.MANY once, after the message,
    // and no other page.
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_EQ(host.pages[0], c.page);
    EXPECT_EQ(host.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(host.messages[0], "There is no item to be installed!!!!|Item Test");
    }
  }
}

// The parameters are command assignments rather than page names. With one item, the first one
// runs, setting Install_Type under the installing key to SINGLE, and no page is opened.
TEST(ItemCommands, CheckItemRunsACommandAction) {
  ItemCd cd("cmd_check_action");
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nA\r\n" + Tool("A")));
  CItem items(cd.Env());
  ASSERT_TRUE(items.Init(""));
  RecordingHost host;
  CCmdOperator engine(cd.Env(), &host);
  engine.SetItems(&items);
  EXPECT_TRUE(engine.Execute("CT_CHECK_ITEM", "CT_SET_INST_TYPE = SINGLE", "CT_SET_INST_TYPE = MANY"));
  EXPECT_EQ(Reg(kInstalling, "Install_Type"), "SINGLE");
  EXPECT_TRUE(host.pages.empty());
}

TEST(ItemCommands, WriteItemInfoSelectsByStateAndWritesTheRecords) {
  ItemCd cd("cmd_write");
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nA\r\nB\r\n[SHORTCUT_INFO]\r\nSC.A\r\n" +
                           Tool("A", "DEFAULT_INST_TYPE = CHK\r\nCOMP_DIR = $SRC_DIR$\\data\r\nCOMP_COPY_FILE = 1\r\n") +
                           Tool("B", "DEFAULT_INST_TYPE = UNCHK\r\nCUSTOM = ALL\r\n"),
                       "[SC.A]\r\nNAME = A\r\nTARGET = $DEST_DIR$\\a.exe\r\n"));
  CItem items(cd.Env());
  ASSERT_TRUE(items.Init(""));
  RecordingHost host;
  CCmdOperator engine(cd.Env(), &host);
  // Must come before SetItems: without an item set the command fails and logs why, and nothing
  // here removes the set once it is given.
  EXPECT_FALSE(engine.Execute("CT_WRITE_ITEM_INFO")) << "no item set given";
  EXPECT_TRUE(cd.Logged("CT_WRITE_ITEM_INFO : no item set"));
  engine.SetItems(&items);
  EXPECT_TRUE(engine.Execute("CT_WRITE_ITEM_INFO"));
  // By default A's CHK gives InstallNow "1". B's UNCHK leaves the value absent, yet B's record is
  // still written with its Item_Name. A's copy source is COMP_DIR with $SRC_DIR$ expanded to the
  // CD folder.
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\A", "InstallNow"), "1");
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\B", "InstallNow"), "<no value>");
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\B", "Item_Name"), "B");
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\CopyFiles\\A", "Src"), cd.Path("data"));
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Shortcut\\SC.A", "Name"), "A");
  // The install type the setup-type page recorded: B's key of that name.
  EXPECT_TRUE(engine.Execute("CT_SET_INST_TYPE", "CUSTOM"));
  // The second write replaces the selection: B, unchecked by default, now has InstallNow "1"
  // through its CUSTOM = ALL key.
  EXPECT_TRUE(engine.Execute("CT_WRITE_ITEM_INFO"));
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\B", "InstallNow"), "1");
  EXPECT_EQ(Reg(std::string(kInstalling) + "\\Items\\A", "InstallNow"), "1") << "A has no CUSTOM key: its default";
}

// CT_FIND_LOCAL_PRINTER opens PAGE.FOUND and sets ItemsFound when the probe reports a port, and
// PAGE.NEW when it reports none. CT_OPEN_TEST_PAGE opens PAGE.TEST only when a printer counts as
// installed in this run.
TEST(ItemCommands, FindLocalPrinterAndTestPageChooseByWhatIsInstalled) {
  // The utility module (the probe) reports the device ports of the model's printers: none, or one.
  struct Case {
    const char* name;
    const char* ports;  // GetDevicePort's answer
    bool printerInstalled;
    const char* found;     // the page CT_FIND_LOCAL_PRINTER opens
    const char* testPage;  // the page CT_OPEN_TEST_PAGE opens
  } cases[] = {
      {"no printer of the model", "", false, "PAGE.NEW", "PAGE.NOPRINTER"},
      {"a printer of the model, none installed in this run", "USB001", false, "PAGE.FOUND", "PAGE.NOPRINTER"},
      {"a printer of the model installed in this run", "USB001", true, "PAGE.FOUND", "PAGE.TEST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemCd cd("cmd_find_printer");
    ASSERT_TRUE(cd.CopyBin("Cvutil.dll", "data\\Cvutil.dll"));
    std::string control = cd.Path("probe.ini");
    cd.File("probe.ini", std::string("[Cvutil.dll]\r\nGetDevicePort.out = ") + c.ports + "\r\n");
    SetEnvironmentVariableA("PROBE_CONTROL", control.c_str());
    ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nA\r\n" + Tool("A")));
    CItem items(cd.Env());
    ASSERT_TRUE(items.Init(""));
    RecordingHost host;
    CCmdOperator engine(cd.Env(), &host);
    engine.SetItems(&items);
    // A printer installed in this run is set up two ways: the Default_Printer value names a model
    // printer on the probe's port, and the environment's installed flag is set.
    if (c.printerInstalled) {
      testing_support::SetRegString(HKEY_LOCAL_MACHINE, kInstalling, "Default_Printer", "CV-1 on USB001");
      cd.Env().SetPrinterInstalled(true);
    }
    EXPECT_TRUE(engine.Execute("CT_FIND_LOCAL_PRINTER", "PAGE.FOUND", "PAGE.NEW"));
    EXPECT_EQ(cd.Env().ItemsFound(), std::string(c.found) == "PAGE.FOUND");
    EXPECT_TRUE(engine.Execute("CT_OPEN_TEST_PAGE", "PAGE.TEST", "PAGE.NOPRINTER"));
    ASSERT_EQ(host.pages.size(), 2u);
    EXPECT_EQ(host.pages[0], c.found);
    EXPECT_EQ(host.pages[1], c.testPage);
    // Cleared after each case, so later cases and tests do not read this case's probe file.
    SetEnvironmentVariableA("PROBE_CONTROL", nullptr);
  }
}

// Two runs. With nothing installed, terminating removes both the installing and the installed keys
// and ends the loop once. With A marked installed, the installed key's Dest_Dir survives.
TEST(ItemCommands, TerminateAsksTheItemSet) {
  ItemCd cd("cmd_end");
  ASSERT_TRUE(cd.Start("[ITEM_INFO]\r\nA\r\n" + Tool("A")));
  CItem items(cd.Env());
  ASSERT_TRUE(items.Init(""));
  RecordingHost host;
  CCmdOperator engine(cd.Env(), &host);
  engine.SetItems(&items);
  // Gives the installing key a value, so its removal can be observed as "<no key>".
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, kInstalling, "Dest_Dir", "C:\\x");
  EXPECT_TRUE(engine.Execute("CT_APP_TERMINATE"));
  EXPECT_TRUE(cd.Logged("Nothing is installed: removing what the installed history lists")) << cd.LogText();
  EXPECT_EQ(Reg(kInstalling, "Dest_Dir"), "<no key>") << "the installing key goes";
  EXPECT_EQ(Reg(kInstalled, "Dest_Dir"), "<no key>") << "nothing installed: the installed key goes too";
  EXPECT_EQ(host.ended, 1);

  ItemCd installed("cmd_end_installed");
  ASSERT_TRUE(installed.Start("[ITEM_INFO]\r\nA\r\n" + Tool("A")));
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir", "C:\\x");
  // InstallNow 2 under the installed key's Items\A makes the item set report something installed,
  // which the next ASSERT confirms before the engine is asked.
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, (std::string(kInstalled) + "\\Items\\A").c_str(), "InstallNow", 2);
  CItem set(installed.Env());
  ASSERT_TRUE(set.Init(""));
  ASSERT_TRUE(set.IsthereInstalledItem());
  // Reuses the first host, so its ended count already includes the first run and is not checked
  // again.
  CCmdOperator engine2(installed.Env(), &host);
  engine2.SetItems(&set);
  EXPECT_TRUE(engine2.Execute("CT_APP_TERMINATE"));
  EXPECT_FALSE(installed.Logged("Nothing is installed"));
  EXPECT_EQ(Reg(kInstalled, "Dest_Dir"), "C:\\x");
}

}  // namespace
