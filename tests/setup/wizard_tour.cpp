// wizard_tour SETUP_EXE OUT_DIR: runs setup.exe as a user would and keeps a picture of every page: it waits
// for the wizard, saves the page, moves on with the page's Next button until a page has none, then closes
// the window and confirms the cancel. Used by `make demo GUI=1`. Exit code 0 when the run ended by itself.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "gui_driver.h"
#include "test_support.h"

using namespace gui_driver;

namespace {

struct Found {
  DWORD pid;
  HWND hwnd;
};

BOOL CALLBACK FindVisibleTop(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == f->pid && IsWindowVisible(hwnd) && GetWindowTextLengthA(hwnd) > 0) {
    f->hwnd = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct Search {
  HWND found = nullptr;
};

// A visible, enabled button-like child whose text reads "Next" (any language file may add "&" or ">").
BOOL CALLBACK FindNext(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
  std::string text = GetText(hwnd), plain;
  for (char c : text)
    if (c != '&' && c != '>' && c != ' ') plain += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (plain == "next" || plain == "suivant") {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The page shown: the visible child dialog of the wizard.
HWND CurrentPage(HWND wizard) {
  for (HWND child = GetWindow(wizard, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) && ClassName(child) == "#32770") return child;
  }
  return nullptr;
}

std::string Slug(const std::string& text) {
  std::string s;
  for (char c : text) s += isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s.substr(0, 40);
}

void Shot(const std::string& outDir, const std::string& name) {
  std::string file = outDir + "/" + name + ".png";
  testing_support::RunProgram("/usr/bin/import -window root " + file, 0);
  Sleep(1500);  // the Unix program is not waited for: give it time to write
  printf("picture: %s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: wizard_tour SETUP_EXE OUT_DIR\n");
    return 2;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string cmd = std::string("\"") + argv[1] + "\"";
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    fprintf(stderr, "cannot start %s\n", argv[1]);
    return 1;
  }
  Found f{pi.dwProcessId, nullptr};
  WaitUntil([&] {
    f.hwnd = nullptr;
    EnumWindows(FindVisibleTop, reinterpret_cast<LPARAM>(&f));
    return f.hwnd != nullptr;
  }, 30000);
  if (!f.hwnd) {
    fprintf(stderr, "no wizard window\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  HWND wizard = f.hwnd;
  Sleep(500);
  for (int page = 1; page <= 12; ++page) {
    std::string title = GetText(wizard);
    HWND shown = CurrentPage(wizard);
    printf("page %d: %s\n", page, title.c_str());
    Shot(argv[2], "page" + std::to_string(page) + "_" + Slug(title));
    Search s;
    EnumChildWindows(shown ? shown : wizard, FindNext, reinterpret_cast<LPARAM>(&s));
    if (!s.found) break;
    bool moved = false;
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
      Hover(s.found);
      Sleep(600);
      InputClick(s.found);
      moved = WaitUntil([&] { return CurrentPage(wizard) != shown; }, 4000);
    }
    if (!moved) break;
  }
  // Leave as a user would: close the window and confirm.
  PostMessageA(wizard, WM_CLOSE, 0, 0);
  HWND confirm = WaitForWindow("#32770", nullptr, 10000, pi.dwProcessId, true);
  if (confirm) {
    Shot(argv[2], "cancel_confirmation");
    // Resume and Exit (or Yes and No): the second button ends the run.
    HWND exitButton = ButtonFromLeft(confirm, 1);
    if (exitButton) PostClick(exitButton);
  }
  DWORD wait = WaitForSingleObject(pi.hProcess, 20000);
  if (wait != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return wait == WAIT_OBJECT_0 ? 0 : 1;
}
