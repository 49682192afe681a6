// Start-up benchmark: time to the first wizard page and a silent run of the sample product, against the
// start of a program that does nothing, all started the same way in the same run. Not a test.
//
//   startup_bench SAMPLE_CD [RUNS]
//
// SAMPLE_CD is a folder with Setup.exe beside the sample's files (make demo prepares one). Prints the median
// of each figure and its ratio to the bare process start.
#include <windows.h>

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

double Median(std::vector<double> v) {
  v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: startup_bench SAMPLE_CD [RUNS]\n");
    return 2;
  }
  std::string cd = argv[1];
  int runs = argc > 2 ? atoi(argv[2]) : 5;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string noop = self;
  noop = noop.substr(0, noop.rfind('\\')) + "\\startup_noop.exe";
  std::string setup = "\"" + cd + "\\Setup.exe\"";

  std::vector<double> bare, silent, page;
  for (int i = 0; i < runs; ++i) {
    bare.push_back(RunToEnd("\"" + noop + "\""));
    silent.push_back(RunToEnd(setup + " /S"));
    page.push_back(RunToFirstPage(setup));
  }
  double b = Median(bare), s = Median(silent), p = Median(page);
  printf("runs: %d (medians)\n", runs);
  printf("bare process start:      %8.1f ms\n", b);
  printf("silent run of the sample: %8.1f ms  (%.1fx the bare start)\n", s, b > 0 ? s / b : 0.0);
  printf("start to first page:      %8.1f ms  (%.1fx the bare start)\n", p, b > 0 ? p / b : 0.0);
  return b > 0 && s > 0 && p > 0 ? 0 : 1;
}
