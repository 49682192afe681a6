// wizard_tour SETUP_EXE OUT_DIR PREFIX [setup arguments...]: runs setup.exe as a user would and keeps a
// picture of every page: it waits for the wizard, saves the page, does what the page asks of a user (accepts
// the licence, answers a message box with its first button), moves on with the page's Next, Install, Remove or
// Finish button, waits while the copy and install pages work by themselves, and ends when setup ends. Each
// picture is OUT_DIR/PREFIX_NN.bmp; OUT_DIR/PREFIX.txt gets one line per picture: "file|section|caption",
// the section being the page's configure section as setup's log names it. Used by `make demo GUI=1`.
// Exit code 0 when setup ended by itself.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "test_support.h"

using namespace gui_driver;

namespace {

struct Found {
  DWORD pid;
  HWND hwnd;
  bool dialogOnly;
};

BOOL CALLBACK FindVisibleTop(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != f->pid || !IsWindowVisible(hwnd) || GetWindowTextLengthA(hwnd) == 0) return TRUE;
  if (f->dialogOnly && ClassName(hwnd) != "#32770") return TRUE;
  f->hwnd = hwnd;
  return FALSE;
}

// The page shown: the visible child dialog of the wizard.
HWND CurrentPage(HWND wizard) {
  for (HWND child = GetWindow(wizard, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && ClassName(child) == "#32770") return child;
  return nullptr;
}

HWND Usable(HWND h) { return h && IsWindowVisible(h) && IsWindowEnabled(h) ? h : nullptr; }

struct Search {
  HWND found = nullptr;
};

// A visible, enabled configured button whose text reads as going on ("&" and ">" left out): Next, Install,
// in English, French or Hebrew (Windows-1255).
BOOL CALLBACK FindGoOn(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (!Usable(hwnd)) return TRUE;
  std::string text = GetText(hwnd), plain;
  for (char c : text)
    if (c != '&' && c != '>' && c != ' ') plain += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  static const char* const kWords[] = {"next", "suivant", "install", "installer", "\xe4\xe1\xe0", "\xe4\xfa\xf7\xef"};
  for (const char* w : kWords)
    if (plain == w) {
      s->found = hwnd;
      return FALSE;
    }
  return TRUE;
}

// The newest setup log of this user's temporary folder.
std::string NewestLog() {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((std::string(temp) + "Setup.exe*.log").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string best;
  FILETIME bestTime = {};
  do {
    if (CompareFileTime(&fd.ftLastWriteTime, &bestTime) > 0) {
      bestTime = fd.ftLastWriteTime;
      best = std::string(temp) + fd.cFileName;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return best;
}

// The section of the page shown last, as the log says ("Show dialog [SECTION]").
std::string ShownSection(const std::string& log) {
  std::string text = testing_support::ReadFileBytes(log);
  size_t at = text.rfind("Show dialog [");
  if (at == std::string::npos) return "";
  at += 13;
  size_t end = text.find(']', at);
  return end == std::string::npos ? "" : text.substr(at, end - at);
}

// The screen as it is now into a 24-bit BMP file (pages that work by themselves may be gone a moment later;
// the demo converts the pictures afterwards).
bool Shot(const std::string& file) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  BITMAPINFOHEADER bi = {};
  bi.biSize = sizeof bi;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  bi.biCompression = BI_RGB;
  const DWORD stride = ((w * 3 + 3) / 4) * 4;
  std::vector<char> pixels(static_cast<size_t>(stride) * h);
  GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* f = fopen(file.c_str(), "wb");
  if (!f) return false;
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&bi, sizeof bi, 1, f);
  fwrite(pixels.data(), 1, pixels.size(), f);
  fclose(f);
  printf("picture: %s\n", file.c_str());
  return true;
}

// Answers a message box of setup with its first button (OK, Yes).
bool AnswerBox(DWORD pid, HWND wizard, const std::string& outDir, const std::string& prefix, int* n, FILE* list) {
  Found f{pid, nullptr, true};
  EnumWindows(FindVisibleTop, reinterpret_cast<LPARAM>(&f));
  if (!f.hwnd || f.hwnd == wizard) return false;
  char name[64];
  snprintf(name, sizeof name, "%s_%02d.bmp", prefix.c_str(), ++*n);
  Sleep(300);
  Shot(outDir + "/" + name);
  fprintf(list, "%s|message box|%s\n", name, GetText(f.hwnd).c_str());
  HWND first = ButtonFromLeft(f.hwnd, 0);
  if (first) PostClick(first);
  WaitForClose(f.hwnd, 5000);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: wizard_tour SETUP_EXE OUT_DIR PREFIX [setup arguments...]\n");
    return 2;
  }
  const std::string outDir = argv[2], prefix = argv[3];
  std::string cmd = std::string("\"") + argv[1] + "\"";
  for (int i = 4; i < argc; ++i) cmd += std::string(" ") + argv[i];
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    fprintf(stderr, "cannot start %s\n", cmd.c_str());
    return 1;
  }
  FILE* list = fopen((outDir + "/" + prefix + ".txt").c_str(), "w");
  if (!list) return 1;
  Found f{pi.dwProcessId, nullptr, false};
  HWND wizard = nullptr;
  WaitUntil([&] {
    f.hwnd = nullptr;
    EnumWindows(FindVisibleTop, reinterpret_cast<LPARAM>(&f));
    if (f.hwnd && CurrentPage(f.hwnd)) wizard = f.hwnd;
    return wizard != nullptr;
  }, 60000);
  if (!wizard) {
    fprintf(stderr, "no wizard window\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  const std::string log = NewestLog();
  int n = 0;
  HWND lastPage = nullptr;
  for (int step = 0; step < 60 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; ++step) {
    // Pages that work by themselves (the copy) may show only briefly: look soon, and again once drawn.
    Sleep(50);
    if (AnswerBox(pi.dwProcessId, wizard, outDir, prefix, &n, list)) continue;
    HWND page = CurrentPage(wizard);
    if (!page) continue;
    std::string section = ShownSection(log);
    if (page != lastPage) {
      // A page that the user moves on from is given time to draw; one that works by itself (the copy) may be
      // gone by then.
      const bool waitsForUser = Usable(FindChild(page, 1004)) || Usable(FindChild(page, 1019)) ||
                                Usable(FindChild(page, 1084)) || Usable(FindChild(page, 1085));
      Sleep(waitsForUser ? 300 : 20);
      char name[64];
      snprintf(name, sizeof name, "%s_%02d.bmp", prefix.c_str(), ++n);
      Shot(outDir + "/" + name);
      fprintf(list, "%s|%s|%s\n", name, section.c_str(), GetText(wizard).c_str());
      fflush(list);
      printf("page %d: %s (%s)\n", n, section.c_str(), GetText(wizard).c_str());
      lastPage = page;
    }
    // What a user does on the page before going on.
    if (HWND accept = Usable(FindChild(page, 1084))) {
      InputClick(accept);
      Sleep(300);
    }
    HWND go = Usable(FindChild(page, 1004));
    if (!go) go = Usable(FindChild(page, 1019));
    if (!go) {
      Search s;
      EnumChildWindows(page, FindGoOn, reinterpret_cast<LPARAM>(&s));
      go = s.found;
    }
    if (!go) {
      // The copy and install pages move on by themselves.
      WaitUntil([&] {
        Found box{pi.dwProcessId, nullptr, true};
        EnumWindows(FindVisibleTop, reinterpret_cast<LPARAM>(&box));
        return CurrentPage(wizard) != page || WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT ||
               (box.hwnd && box.hwnd != wizard);
      }, 120000);
      continue;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      Hover(go);
      Sleep(400);
      InputClick(go);
      if (WaitUntil([&] {
            Found box{pi.dwProcessId, nullptr, true};
            EnumWindows(FindVisibleTop, reinterpret_cast<LPARAM>(&box));
            return CurrentPage(wizard) != page || WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT ||
                   (box.hwnd && box.hwnd != wizard);
          }, 5000))
        break;
    }
  }
  fclose(list);
  DWORD wait = WaitForSingleObject(pi.hProcess, 60000);
  if (wait != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  printf("setup ended with exit code %lu\n", static_cast<unsigned long>(code));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return wait == WAIT_OBJECT_0 ? 0 : 1;
}
