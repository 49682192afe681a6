// The sample product's pages as a user sees them: the test starts the environment for a scratch CD made of
// the sample folder and the sample resource module, and the wizard with its command engine,
// walks the pages in English and French and saves a screenshot of every page it shows (under
// <build>/test-out/screens/sample_*.png).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "log/log.h"
#include "test_support.h"
#include "ui/gdi.h"
#include "wizard/wizard.h"

namespace {

using wiz_test::Env;

bool Pump(const std::function<bool()>& pred, DWORD ms = 8000) { return gui_driver::WaitUntil(pred, ms, true); }

ui::Window* Control(CMyDialog* page, ObjKind kind, const char* section) {
  CObjList& list = page->GetSkin().List(kind);
  for (size_t i = 0; i < list.size(); ++i)
    if (list.at(i).section == section) return list.at(i).control.get();
  return nullptr;
}

std::string Text(CMyDialog* page, const char* section) {
  ui::Window* w = Control(page, ObjKind::Static, section);
  return w ? gui_driver::GetText(w->hwnd()) : "<none>";
}

void Shot(const std::string& name) {
  testing_support::PumpMessages(300);
  EXPECT_FALSE(testing_support::SaveScreenshot(name).empty()) << name;
}

// Hovers a control until it reports hot.
// (As a user does: when the pointer came from another control that still tracks it, a second move over the
// control starts its own hover tracking.)
template <class T>
bool HoverUntilHot(T* control) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    gui_driver::Hover(control->hwnd(), 4 + attempt * 3, 4 + attempt);
    if (Pump([&] { return control->Hot(); }, 2000)) return true;
  }
  return false;
}

// Presses a page button: hover and click like a user; where Wine's hover tracking does not report the
// hover (seen after the wizard window was hidden and shown again for a language change), the Enter key on
// the focused button, which posts the same command.
void ClickButton(CMyDialog* page, const char* section) {
  CMyButton* b = dynamic_cast<CMyButton*>(Control(page, ObjKind::Button, section));
  ASSERT_TRUE(b) << section;
  if (HoverUntilHot(b)) {
    gui_driver::MouseClick(b->hwnd());
  } else {
    SetFocus(b->hwnd());
    gui_driver::PressKey(b->hwnd(), VK_RETURN);
  }
}

TEST(SamplePages, WelcomeAndInformationInTwoLanguages) {
  CWizard wizard(Env());
  HINSTANCE resources = wizard.Context().ResourceModule();
  ASSERT_TRUE(resources) << "the sample resource module did not load";
  ASSERT_TRUE(ui::HasBitmapResource(resources, "SAMPLE_BACK"));
  gui_driver::Hover(GetDesktopWindow(), 1, 1);

  ASSERT_EQ(wizard.Create(Env().ProgramName()), 2);
  ASSERT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", nullptr));
  // The pages of an install, in their order (this wizard has no page classes: every page is a generic one).
  ASSERT_EQ(wizard.PageCount(), 13);
  wizard.Post(WM_START, 1);
  ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == 0 && IsWindowVisible(wizard.Page(0)->hwnd()); }));

  struct Lang {
    WORD id;
    const char* abbr;
    const char* title;
    const char* info;
    const char* caption;
  } langs[] = {
      {0x0009, "EN", "Welcome to the Corvane CV-2400 Series Setup", "Before you install",
       "Corvane CV-2400 Printer Software Setup"},
      {0x000C, "FN", "Bienvenue dans l'installation du logiciel Corvane CV-2400", "Avant l'installation",
       "Installation du logiciel d'imprimante Corvane CV-2400"},
  };
  for (const Lang& l : langs) {
    SCOPED_TRACE(l.abbr);
    CMyDialog* welcome = wizard.Page(0);
    if (Env().LanguageId() != l.id) {
      // The language list posts CT_CHANGE_LANG; the engine switches and every page refreshes.
      HWND combo = Control(welcome, ObjKind::Lang, "LANG.LANGUAGE")->hwnd();
      int index = l.id == 0x000C ? 1 : 0;
      SendMessageA(combo, CB_SETCURSEL, index, 0);
      SendMessageA(welcome->hwnd(), WM_COMMAND, MAKEWPARAM(0xFFFF, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
      ASSERT_TRUE(Pump([&] { return Env().LanguageId() == l.id && Text(welcome, "STATIC.WELCOME_TITLE") == l.title; }));
      ASSERT_TRUE(Pump([&] { return IsWindowVisible(welcome->hwnd()) != FALSE && wizard.CurrentIndex() == 0; }));
    }
    EXPECT_EQ(Text(welcome, "STATIC.WELCOME_TITLE"), l.title);
    EXPECT_EQ(gui_driver::GetText(wizard.hwnd()), l.caption);
    RECT c;
    GetClientRect(wizard.hwnd(), &c);
    EXPECT_EQ(c.right, 540);
    EXPECT_EQ(c.bottom, 380);
    // Every object of the page has its control (the manual exists in both languages).
    EXPECT_EQ(welcome->GetSkin().List(ObjKind::Link).size(), 3u);
    EXPECT_EQ(welcome->GetSkin().List(ObjKind::Bitmap).size(), 2u);
    Shot(std::string("sample_welcome_") + l.abbr);

    CMyLink* link = dynamic_cast<CMyLink*>(Control(welcome, ObjKind::Link, "LINK.INSTALL"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->CurrentColor(), RGB(32, 96, 176));
    ASSERT_TRUE(HoverUntilHot(link));
    EXPECT_EQ(link->CurrentColor(), RGB(230, 110, 0));
    EXPECT_NE(welcome->Description()->LabelText(), "");
    Shot(std::string("sample_welcome_") + l.abbr + "_hover");

    // Next leads to the licence; the information page comes before the copy.
    ClickButton(welcome, "BUTTON.WELCOME_NEXT");
    ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == 1 && IsWindowVisible(wizard.Page(1)->hwnd()); }))
        << "current " << wizard.CurrentIndex() << " enabled " << IsWindowEnabled(wizard.hwnd()) << "\n"
        << testing_support::ReadFileBytes(wiz_test::Log().FileName()).substr(0) << gui_driver::Describe(wizard.hwnd());
    EXPECT_STREQ(wizard.Page(1)->SectionName(), "LICENSE.AGREEMENT");
    const int infoIndex = wizard.FindDialog("NORMAL.INFO");
    ASSERT_EQ(infoIndex, 6);
    wizard.ShowDialog(infoIndex, "");
    CMyDialog* info = wizard.Page(infoIndex);
    EXPECT_EQ(Text(info, "STATIC.INFO_TITLE"), l.info);
    ASSERT_TRUE(Control(info, ObjKind::Edit, "EDIT.README"));
    Shot(std::string("sample_info_") + l.abbr);

    ClickButton(info, "BUTTON.BACK");
    ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == infoIndex - 1; })) << "Back follows the list order";
    wizard.ShowDialog(0, "");
    ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == 0 && IsWindowVisible(welcome->hwnd()); }));
  }
  Env().SetLanguage(0x0009, true);
  testing_support::PumpMessages(200);
}

}  // namespace

int main(int argc, char** argv) {
  std::string src = testing_support::WinPath(testing_support::Env("TEST_SOURCE_DIR"));
  std::string bin = testing_support::WinPath(testing_support::Env("TEST_BIN_DIR"));
  wiz_test::Files files;
  wiz_test::ReadTree(src + "\\sample", "", &files);
  return wiz_test::RunTestsInCd(argc, argv, "Setup.exe", files, {{"CVres.dll", bin + "\\resource\\CVres.dll"}},
                                0x0009);
}
