// Profile loading and queries on generated configure-like files of 100 KB, 1 MB and 10 MB. On the same
// file, CProfile (load, then a query of every key) is timed against:
//   - the floor: reading the file with ReadFile (open, size, buffer, read, close);
//   - a naive parse into maps (std::map of std::map, names upper-cased) and the same queries;
//   - the Windows profile API (GetPrivateProfileStringA of every key; one round, files up to 1 MB: it
//     takes seconds).
// Each figure is measured in a fresh process, as setup loads each file: once, in memory the process has
// not used before (so that a small file does not run in memory warmed by the rounds before it). The same
// processes give the peak memory each load adds: the heap's bytes in use, counted by this program's
// operator new, and the working set. Figures are printed as min / median / max over the rounds; ratios are
// taken round by round. Two shapes of hostile media follow (60,000 short sections; 100,000 lines in one
// section): their load against the floor, and their peak memory.
//
//   profile_bench [ROUNDS]                          (default 7)
//   profile_bench --child MODE FILE OUTFILE SIZE    (one measurement: MODE floor, naive, profile, reader
//                                                    or load; SIZE of the generated file whose keys are
//                                                    queried, 0 for none)
//
// A benchmark, not a test. For stable figures put the prefix's wineserver and the program on one CPU:
//   export WINE_ROOT=$PWD/build/win/wine
//   WINEPREFIX=$WINE_ROOT/pfx64 taskset -c 0 wineserver -p 60
//   taskset -c 0 tools/winerun build/win/bin/profile_bench.exe
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../common/bench_clock.h"
#include "profile/profile.h"

// The heap's bytes in use and their peak, counted for every C++ allocation of this program (the profile
// code is linked in statically).
namespace {
size_t g_inUse = 0;
size_t g_peak = 0;

void* Counted(size_t size) {
  void* p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
  if (p) {
    g_inUse += HeapSize(GetProcessHeap(), 0, p);
    if (g_inUse > g_peak) g_peak = g_inUse;
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  g_inUse -= HeapSize(GetProcessHeap(), 0, p);
  HeapFree(GetProcessHeap(), 0, p);
}
}  // namespace

void* operator new(size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }

namespace {

struct Key {
  std::string section, key;
};

double Now() { return BenchNowMs(); }

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc;
}

// A configure-file-like profile: object sections of 12-40 keys with short typed and text values, comments
// here and there. Grows until it reaches target bytes.
std::string Generate(size_t target, std::vector<Key>* keys) {
  std::string text = "// generated profile\r\n";
  char line[256];
  for (int s = 0; text.size() < target; ++s) {
    char section[64];
    snprintf(section, sizeof(section), "OBJECT_%05d", s);
    text += "[" + std::string(section) + "]\r\n";
    int count = 12 + (s * 7) % 29;
    for (int k = 0; k < count; ++k) {
      char key[64];
      snprintf(key, sizeof(key), "KEY_%02d", k);
      switch (k % 4) {
        case 0: snprintf(line, sizeof(line), "%s = %d, %d, %d, %d\r\n", key, k, s, k + 10, s + 20); break;
        case 1: snprintf(line, sizeof(line), "%s = 0x%06X // colour\r\n", key, (s * 2654435761u) & 0xFFFFFF); break;
        case 2: snprintf(line, sizeof(line), "%s = \"Text of object %d line %d\"\r\n", key, s, k); break;
        default: snprintf(line, sizeof(line), "%s = .\\bitmaps\\image_%d_%d.bmp\r\n", key, s, k); break;
      }
      text += line;
      keys->push_back({section, key});
    }
    text += "\r\n";
  }
  return text;
}

// The floor: what any loader of the file pays before it looks at a byte.
size_t ReadWhole(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD size = GetFileSize(h, nullptr);
  std::unique_ptr<char[]> data(new char[size + 2]);
  DWORD got = 0;
  ReadFile(h, data.get(), size, &got, nullptr);
  CloseHandle(h);
  volatile char sink = data[got / 2];
  (void)sink;
  return got;
}

// A naive parse: whole file, "//" cuts a line, trimmed lines, [NAME] headers, KEY=VALUE split at the first
// '='; names upper-cased into ordered maps, the first of duplicate keys kept.
using NaiveMap = std::map<std::string, std::map<std::string, std::string>>;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(const char* b, const char* e) {
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  return std::string(b, e);
}

void NaiveLoad(const std::string& path, NaiveMap* map) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD size = GetFileSize(h, nullptr);
  std::string data(size, '\0');
  DWORD got = 0;
  ReadFile(h, &data[0], size, &got, nullptr);
  CloseHandle(h);
  std::map<std::string, std::string>* current = nullptr;
  const char* p = data.data();
  const char* end = p + got;
  while (p < end) {
    const char* eol = p;
    while (eol < end && *eol != '\r' && *eol != '\n') ++eol;
    const char* cut = eol;
    for (const char* q = p; q + 1 < eol; ++q) {
      if (q[0] == '/' && q[1] == '/') {
        cut = q;
        break;
      }
    }
    std::string line = Trimmed(p, cut);
    p = eol;
    while (p < end && (*p == '\r' || *p == '\n')) ++p;
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      current = &(*map)[Upper(line.substr(1, line.size() - 2))];
    } else if (current) {
      size_t eq = line.find('=');
      std::string key = Upper(Trimmed(line.data(), line.data() + (eq == std::string::npos ? line.size() : eq)));
      std::string value =
          eq == std::string::npos ? std::string() : Trimmed(line.data() + eq + 1, line.data() + line.size());
      current->emplace(key, value);
    }
  }
}

size_t NaiveQueryAll(const NaiveMap& map, const std::vector<Key>& keys, char* buffer, size_t size) {
  size_t found = 0;
  for (const Key& k : keys) {
    auto s = map.find(Upper(k.section));
    if (s == map.end()) continue;
    auto v = s->second.find(Upper(k.key));
    if (v == s->second.end()) continue;
    lstrcpynA(buffer, v->second.c_str(), static_cast<int>(size));
    ++found;
  }
  return found;
}

size_t ProfileQueryAll(CProfile& profile, const std::vector<Key>& keys, char* buffer, DWORD size) {
  size_t found = 0;
  for (const Key& k : keys) found += profile.GetString(k.section.c_str(), k.key.c_str(), buffer, size, TRUE) == 0;
  return found;
}

struct Spread {
  double min, median, max;
};

Spread Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {0, 0, 0};
  return {v.front(), v[v.size() / 2], v.back()};
}

void PrintRow(const char* what, const std::vector<double>& v, const char* unit) {
  Spread s = Of(v);
  printf("  %-36s %9.2f / %9.2f / %9.2f %s\n", what, s.min, s.median, s.max, unit);
}

// What one child process measured: milliseconds of the whole measurement and of the load alone, peak heap
// bytes and peak working set added, keys found. -1 where not measured.
struct ChildResult {
  double ms = -1, loadMs = -1, heap = -1, workingSet = -1, found = -1;
};

// Runs this program as the child that makes one measurement (MODE floor, naive, profile, reader or load)
// in a fresh process, as setup loads each file: once, in memory the process has not used before.
ChildResult RunChild(const char* mode, const std::string& path, size_t target, const std::string& folder) {
  ChildResult r;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string out = folder + "\\profile_bench_child.txt";
  DeleteFileA(out.c_str());
  std::string cmd = "\"" + std::string(self) + "\" --child " + mode + " \"" + path + "\" \"" + out + "\" " +
                    std::to_string(target);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return r;
  WaitForSingleObject(pi.hProcess, 300000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (FILE* f = fopen(out.c_str(), "r")) {
    if (fscanf(f, "%lf %lf %lf %lf %lf", &r.ms, &r.loadMs, &r.heap, &r.workingSet, &r.found) != 5) r = ChildResult();
    fclose(f);
  }
  DeleteFileA(out.c_str());
  return r;
}

int Child(const char* mode, const char* path, const char* out, size_t target) {
  std::vector<Key> keys;
  if (target) Generate(target, &keys);
  std::unique_ptr<char[]> buffer(new char[32768]);
  SIZE_T wsBefore = Memory().WorkingSetSize;
  size_t heapBefore = g_inUse;
  g_peak = g_inUse;
  double found = 0, t0 = Now(), t1 = -1;
  if (strcmp(mode, "floor") == 0) {
    ReadWhole(path);
  } else if (strcmp(mode, "naive") == 0) {
    NaiveMap map;
    NaiveLoad(path, &map);
    found = static_cast<double>(NaiveQueryAll(map, keys, buffer.get(), 32768));
  } else if (strcmp(mode, "profile") == 0) {
    CProfile profile(path, nullptr);
    t1 = Now();
    found = static_cast<double>(ProfileQueryAll(profile, keys, buffer.get(), 32768));
  } else if (strcmp(mode, "reader") == 0) {
    CProfileReader reader;
    reader.Open(path, nullptr, nullptr, true);
    for (const Key& k : keys) found += reader.GetString(k.section.c_str(), k.key.c_str(), buffer.get());
  } else {  // load
    CProfile profile(path, nullptr);
    found = profile.List().SectionCount();
  }
  double t2 = Now();
  SIZE_T wsPeak = Memory().PeakWorkingSetSize;
  FILE* f = fopen(out, "w");
  if (!f) return 1;
  fprintf(f, "%.4f %.4f %.0f %.0f %.0f\n", t2 - t0, t1 < 0 ? -1.0 : t1 - t0, static_cast<double>(g_peak - heapBefore),
          wsPeak > wsBefore ? static_cast<double>(wsPeak - wsBefore) : 0.0, found);
  fclose(f);
  return 0;
}

void WriteWhole(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

void PrintMemory(const char* who, const std::vector<ChildResult>& runs, double size) {
  std::vector<double> heap, ws;
  for (const ChildResult& r : runs) {
    heap.push_back(r.heap);
    ws.push_back(r.workingSet);
  }
  double h = Of(heap).median, w = Of(ws).median;
  printf("    %-9s %8.2f MiB = %.2fx the file   /  %8.2f MiB = %.2fx\n", who, MiB(h), h / size, MiB(w), w / size);
}

// One generated file and what the rounds measured on it.
struct SizeRun {
  const char* label;
  size_t target;
  std::string path;
  std::vector<Key> keys;
  size_t bytes = 0, sections = 0;
  std::vector<ChildResult> floor, naive, profile, reader;
};

std::vector<double> Millis(const std::vector<ChildResult>& runs) {
  std::vector<double> v;
  for (const ChildResult& r : runs) v.push_back(r.ms);
  return v;
}

void Prepare(SizeRun* run, const std::string& folder) {
  std::string text = Generate(run->target, &run->keys);
  run->path = folder + "\\bench_" + run->label + ".ini";
  WriteWhole(run->path, text);
  run->bytes = text.size();
  for (size_t i = 0; i < run->keys.size(); ++i)
    run->sections += i == 0 || run->keys[i].section != run->keys[i - 1].section;
}

// One round on one file: floor, naive parse, CProfile and CProfileReader, each in a process of its own.
void Measure(SizeRun* run, const std::string& folder, bool keep) {
  ChildResult f = RunChild("floor", run->path, 0, folder);
  ChildResult n = RunChild("naive", run->path, run->target, folder);
  ChildResult p = RunChild("profile", run->path, run->target, folder);
  ChildResult r = RunChild("reader", run->path, run->target, folder);
  if (!keep) return;
  run->floor.push_back(f);
  run->naive.push_back(n);
  run->profile.push_back(p);
  run->reader.push_back(r);
}

void Report(const SizeRun& run, int rounds, bool api) {
  std::vector<double> floor = Millis(run.floor), naive = Millis(run.naive), total = Millis(run.profile),
                      reader = Millis(run.reader);
  std::vector<double> load, query;
  for (const ChildResult& r : run.profile) {
    load.push_back(r.loadMs);
    query.push_back(r.ms - r.loadMs);
  }
  printf("%s file: %zu bytes, %zu keys in %zu sections; %d rounds, each figure from a fresh process;"
         " min / median / max\n", run.label, run.bytes, run.keys.size(), run.sections, rounds);
  PrintRow("ReadFile of the file (floor)", floor, "ms");
  PrintRow("naive parse into maps + query all", naive, "ms");
  PrintRow("CProfile load + query all", total, "ms");
  PrintRow("  of which load", load, "ms");
  PrintRow("  of which query all", query, "ms");
  PrintRow("CProfileReader open + query all", reader, "ms");
  PrintRow("CProfile / floor", Ratios(total, floor), "x");
  PrintRow("CProfile / naive", Ratios(total, naive), "x");
  printf("  keys found: CProfile %.0f, naive %.0f, reader %.0f of %zu\n", run.profile.back().found,
         run.naive.back().found, run.reader.back().found, run.keys.size());
  double size = static_cast<double>(run.bytes);
  printf("  peak memory added by load + query all (heap in use / working set), median:\n");
  PrintMemory("CProfile", run.profile, size);
  PrintMemory("naive", run.naive, size);
  if (api) {
    std::unique_ptr<char[]> buffer(new char[32768]);
    double a0 = Now();
    size_t apiFound = 0;
    for (const Key& k : run.keys)
      apiFound +=
          GetPrivateProfileStringA(k.section.c_str(), k.key.c_str(), "", buffer.get(), 32768, run.path.c_str()) > 0;
    double a1 = Now();
    printf("  GetPrivateProfileStringA query all: %.1f ms (one round, %zu found), %.0fx the CProfile median\n",
           a1 - a0, apiFound, (a1 - a0) / Of(total).median);
  }
}

// A hostile shape: its load against the floor, and the load's peak memory.
void RunShape(const char* label, const std::string& text, const std::string& folder, int rounds) {
  std::string path = folder + "\\bench_shape.ini";
  WriteWhole(path, text);
  std::vector<ChildResult> floorRuns, loadRuns;
  for (int round = -1; round < rounds; ++round) {
    ChildResult f = RunChild("floor", path, 0, folder);
    ChildResult l = RunChild("load", path, 0, folder);
    if (round < 0) continue;
    floorRuns.push_back(f);
    loadRuns.push_back(l);
  }
  std::vector<double> floor, load;
  for (const ChildResult& r : floorRuns) floor.push_back(r.ms);
  for (const ChildResult& r : loadRuns) load.push_back(r.ms);
  printf("%s: %zu bytes, %.0f sections loaded; %d rounds, min / median / max\n", label, text.size(),
         loadRuns.back().found, rounds);
  PrintRow("ReadFile of the file (floor)", floor, "ms");
  PrintRow("CProfile load", load, "ms");
  PrintRow("CProfile / floor", Ratios(load, floor), "x");
  printf("  peak memory added by the load (heap in use / working set), median:\n");
  PrintMemory("CProfile", loadRuns, static_cast<double>(text.size()));
  DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "--child") == 0)
    return Child(argv[2], argv[3], argv[4], strtoul(argv[5], nullptr, 10));
  int rounds = argc > 1 ? atoi(argv[1]) : 7;
  if (rounds < 1) rounds = 1;
  char tmp[MAX_PATH];
  GetTempPathA(sizeof(tmp), tmp);
  std::string folder = tmp;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // The sizes take turns within each round, so that a change in the machine's speed during the run moves
  // them alike; the scaling is then taken round by round.
  SizeRun runs[] = {{"100KB", 100 * 1024, {}, {}}, {"1MB", 1024 * 1024, {}, {}}, {"10MB", 10 * 1024 * 1024, {}, {}}};
  const size_t count = sizeof(runs) / sizeof(runs[0]);
  for (SizeRun& run : runs) Prepare(&run, folder);
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the file cache
    for (SizeRun& run : runs) Measure(&run, folder, round >= 0);
  }
  for (const SizeRun& run : runs) Report(run, rounds, run.target <= 1024 * 1024);
  printf("scaling of CProfile load + query all with the file size, round by round; min / median / max:\n");
  for (size_t i = 1; i < count; ++i) {
    const SizeRun& a = runs[i - 1];
    const SizeRun& b = runs[i];
    double bytes = static_cast<double>(b.bytes) / a.bytes;
    std::vector<double> time = Ratios(Millis(b.profile), Millis(a.profile));
    std::vector<double> perByte, floorTime = Ratios(Millis(b.floor), Millis(a.floor));
    for (double t : time) perByte.push_back(t / bytes);
    char what[64];
    snprintf(what, sizeof what, "%s -> %s (%.2fx the bytes): time", a.label, b.label, bytes);
    PrintRow(what, time, "x");
    PrintRow("  the same per byte", perByte, "x");
    PrintRow("  ReadFile's time", floorTime, "x");
  }
  for (SizeRun& run : runs) DeleteFileA(run.path.c_str());

  std::string sections, lines = "[BIG]\r\n";
  char record[64];
  for (int i = 0; i < 60000; ++i) {
    snprintf(record, sizeof record, "[SECTION_%05d]\r\nKEY = value %05d\r\n", i, i);
    sections += record;
  }
  for (int i = 0; i < 100000; ++i) {
    snprintf(record, sizeof record, "KEY_%06d = value %06d\r\n", i, i);
    lines += record;
  }
  RunShape("60,000 short sections", sections, folder, rounds);
  RunShape("100,000 lines in one section", lines, folder, rounds);
  return 0;
}
