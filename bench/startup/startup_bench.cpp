// Start-up benchmark: time to the first wizard page, a silent install and a silent uninstall of the sample
// product, against the start of a program that does nothing and against a program that shows one window,
// all started and timed the same way in the same run. Not a test. The install and the uninstall are real
// (with the modules the CD holds): each round installs the sample and removes it again; the uninstaller
// program that finishes the removal after setup has ended is waited for between rounds, untimed.
//
//   startup_bench SAMPLE_CD [RUNS]
//
// SAMPLE_CD is a folder with Setup.exe beside the sample's files (make demo prepares one). A window counts
// as shown when a visible top-level window of the process has a visible dialog child; the one-window
// program (startup_window.exe) is found by that same test. Prints min / median / max of each figure over
// the runs, and the ratios taken run by run. For stable figures put the prefix's wineserver and the
// benchmark on one CPU (see bench/profile/profile_bench.cpp).
#include <windows.h>
#include <tlhelp32.h>

#include "../common/bench_clock.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Now() { return BenchNowMs(); }

bool Start(const std::string& commandLine, PROCESS_INFORMATION* pi) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  std::string cmd = commandLine;
  return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != FALSE;
}

// Milliseconds from the start of the program to its end, or -1.
double RunToEnd(const std::string& commandLine) {
  PROCESS_INFORMATION pi{};
  double t0 = Now();
  if (!Start(commandLine, &pi)) return -1;
  DWORD wait = WaitForSingleObject(pi.hProcess, 60000);
  double ms = Now() - t0;
  if (wait != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return wait == WAIT_OBJECT_0 ? ms : -1;
}

// Waits (untimed) until no process of that file name runs.
void WaitForProcessGone(const char* exe) {
  for (int i = 0; i < 300; ++i) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    bool running = false;
    PROCESSENTRY32 pe = {};
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe))
      if (!lstrcmpiA(pe.szExeFile, exe)) running = true;
    CloseHandle(snap);
    if (!running) return;
    Sleep(100);
  }
}

struct PageSearch {
  DWORD pid;
  bool shown;
};

BOOL CALLBACK FindShownPage(HWND top, LPARAM lp) {
  auto* s = reinterpret_cast<PageSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(top, &pid);
  if (pid != s->pid || !IsWindowVisible(top)) return TRUE;
  for (HWND child = GetWindow(top, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (IsWindowVisible(child) && lstrcmpA(cls, "#32770") == 0) {
      s->shown = true;
      return FALSE;
    }
  }
  return TRUE;
}

// Milliseconds from the start of setup.exe to its first page on the screen, or -1. The run is then ended.
double RunToFirstPage(const std::string& commandLine) {
  PROCESS_INFORMATION pi{};
  double t0 = Now();
  if (!Start(commandLine, &pi)) return -1;
  double ms = -1;
  while (Now() - t0 < 60000) {
    PageSearch s{pi.dwProcessId, false};
    EnumWindows(FindShownPage, reinterpret_cast<LPARAM>(&s));
    if (s.shown) {
      ms = Now() - t0;
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 2) == WAIT_OBJECT_0) break;
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ms;
}

struct Spread {
  double min, median, max;
  size_t count;
};

// Over the runs that produced a figure (-1 marks a failed run).
Spread Of(std::vector<double> v) {
  v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
  if (v.empty()) return {-1, -1, -1, 0};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back(), v.size()};
}

void Print(const char* what, const std::vector<double>& v, const char* unit) {
  Spread s = Of(v);
  printf("%-36s %8.1f / %8.1f / %8.1f %s", what, s.min, s.median, s.max, unit);
  if (s.count != v.size()) printf("  (%zu of %zu runs failed)", v.size() - s.count, v.size());
  printf("\n");
}

// a / b run by run, where both produced a figure.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] > 0 && b[i] > 0 ? a[i] / b[i] : -1.0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: startup_bench SAMPLE_CD [RUNS]\n");
    return 2;
  }
  std::string cd = argv[1];
  int runs = argc > 2 ? atoi(argv[2]) : 7;
  if (runs < 1) runs = 1;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string folder = self;
  folder = folder.substr(0, folder.rfind('\\'));
  std::string noop = "\"" + folder + "\\startup_noop.exe\"";
  std::string window = "\"" + folder + "\\startup_window.exe\"";
  std::string setup = "\"" + cd + "\\Setup.exe\"";

  // One unmeasured round first: the file cache and the prefix's first start of each program.
  RunToEnd(noop);
  RunToFirstPage(window);
  RunToFirstPage(setup);
  std::vector<double> bare, install, uninstall, oneWindow, page;
  for (int i = 0; i < runs; ++i) {
    bare.push_back(RunToEnd(noop));
    install.push_back(RunToEnd(setup + " /S"));
    uninstall.push_back(RunToEnd(setup + " /S /U"));
    WaitForProcessGone("CVDelAll.exe");
    oneWindow.push_back(RunToFirstPage(window));
    page.push_back(RunToFirstPage(setup));
  }
  printf("runs: %d, min / median / max\n", runs);
  Print("bare process start", bare, "ms");
  Print("silent install of the sample", install, "ms");
  Print("silent uninstall of the sample", uninstall, "ms");
  Print("one-window program: window shown", oneWindow, "ms");
  Print("setup: start to first page", page, "ms");
  Print("silent install / bare start", Ratios(install, bare), "x");
  Print("silent uninstall / bare start", Ratios(uninstall, bare), "x");
  Print("first page / bare start", Ratios(page, bare), "x");
  Print("first page / one-window program", Ratios(page, oneWindow), "x");
  return Of(bare).count && Of(install).count && Of(uninstall).count && Of(oneWindow).count && Of(page).count ? 0 : 1;
}
