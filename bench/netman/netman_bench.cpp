// The discovery sweep of the reference network manager over 254 loopback targets (127.0.0.1-254) with one
// snmpd agent answering, against one SNMP timeout measured in the same run (a GET to a silent address): a
// sweep with every request in flight at once costs about one timeout, where asking the targets one after
// another would cost one per silent target. A benchmark, not a test:
//   TEST_OUT_DIR=$PWD/build/win/test-out tools/winerun build/win/bin/netman_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/bench_clock.h"
#include "base/module_api.h"
#include "printer_network.h"
#include "test_support.h"

namespace {

int g_found = 0;
int MODULE_CALL Count(const char*, const char*, const char*, const char*, const char*) {
  ++g_found;
  return 1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const int kTimeoutMs = 1000, kRounds = 5;
  if (testing_support::Env("TEST_OUT_DIR").empty()) {
    fprintf(stderr, "set TEST_OUT_DIR (a Unix folder for the agent's files)\n");
    return 1;
  }
  testing_support::PrinterNetwork network({testing_support::kModelPrinter});
  if (!network.ok()) {
    fprintf(stderr, "snmpd did not start: %s\n", network.logs().c_str());
    return 1;
  }
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string bin(exe);
  bin = bin.substr(0, bin.rfind('\\'));
  testing_support::ScratchDir dir("netman_bench");
  std::string dll = dir.File("CvNetMan.dll");
  if (!CopyFileA((bin + "\\reference\\CvNetMan.dll").c_str(), dll.c_str(), FALSE)) {
    fprintf(stderr, "no %s\\reference\\CvNetMan.dll\n", bin.c_str());
    return 1;
  }
  testing_support::WriteFileBytes(dir.File("CvNetMan.ini"),
                                  testing_support::NetManSettings("127.0.0.1-127.0.0.254", network.port(), kTimeoutMs));
  testing_support::TempFolder temp(dir.path());
  HMODULE module = LoadLibraryA(dll.c_str());
  auto discover = reinterpret_cast<PFN_SnmpDiscoveryAdv>(reinterpret_cast<void*>(GetProcAddress(module, "SnmpDiscoveryAdv")));
  auto describe =
      reinterpret_cast<PFN_MyGetPrinterDescAdv>(reinterpret_cast<void*>(GetProcAddress(module, "MyGetPrinterDescAdv")));
  if (!discover || !describe) return 1;
  std::vector<double> sweep, single;
  static char id[module_api::kDeviceIdSize];
  for (int r = 0; r < kRounds; ++r) {
    double t0 = BenchNowMs();
    describe("127.0.0.200", id, 0, "public");  // nobody there: one timeout
    single.push_back(BenchNowMs() - t0);
    g_found = 0;
    t0 = BenchNowMs();
    discover(Count, "public");
    sweep.push_back(BenchNowMs() - t0);
    if (g_found != 1) fprintf(stderr, "round %d: %d printers answered (expected 1)\n", r, g_found);
  }
  double s = Median(sweep), t = Median(single);
  printf("SNMP discovery sweep of 254 loopback targets, 1 agent answering, timeout %d ms (median of %d)\n", kTimeoutMs,
         kRounds);
  printf("  one timeout (GET to a silent address): %8.1f ms\n", t);
  printf("  sweep of 254 targets:                  %8.1f ms   (%.2f x one timeout, %+.1f ms over it)\n", s, s / t,
         s - t);
  printf("  targets asked one after another would take about %.0f ms (253 timeouts)\n", 253 * t);
  FreeLibrary(module);
  return 0;
}
