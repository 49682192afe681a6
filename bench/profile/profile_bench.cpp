// Profile loading and queries on generated configure-like files of 100 KB, 1 MB and 10 MB. In the same run
// and on the same file, CProfile (load, then a query of every key) is timed against:
//   - the floor: reading the file with ReadFile (open, size, buffer, read, close);
//   - a naive parse into maps (std::map of std::map, names upper-cased) and the same queries;
//   - the Windows profile API (GetPrivateProfileStringA of every key; one round, files up to 1 MB: it
//     takes seconds).
// Every figure is printed as min / median / max over the rounds; ratios are taken round by round. The peak
// memory each load adds is measured in a child process per file (the heap's bytes in use, counted by this
// program's operator new, and the working set), so that one measurement does not inherit another's heap.
//
// Two shapes of hostile media follow (60,000 short sections; 100,000 lines in one section): their load
// time against the floor and their peak memory.
//
//   profile_bench [ROUNDS]                          (default 7)
//   profile_bench --memory FILE MODE OUTFILE SIZE   (the child: MODE profile, naive or load; SIZE of the
//                                                    generated file whose keys profile and naive query)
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

struct MemoryFigures {
  double heap = -1;        // peak heap bytes added
  double workingSet = -1;  // peak working set added
};

// Runs this program as the child that measures one load's peak memory.
MemoryFigures MeasureInChild(const std::string& path, const char* mode, size_t target, const std::string& folder) {
  MemoryFigures figures;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string out = folder + "\\profile_bench_memory.txt";
  DeleteFileA(out.c_str());
  std::string cmd = "\"" + std::string(self) + "\" --memory \"" + path + "\" " + mode + " \"" + out + "\" " +
                    std::to_string(target);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return figures;
  WaitForSingleObject(pi.hProcess, 120000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (FILE* f = fopen(out.c_str(), "r")) {
    if (fscanf(f, "%lf %lf", &figures.heap, &figures.workingSet) != 2) figures = MemoryFigures();
    fclose(f);
  }
  DeleteFileA(out.c_str());
  return figures;
}

int MemoryChild(const char* path, const char* mode, const char* out, size_t target) {
  std::vector<Key> keys;
  if (strcmp(mode, "load") != 0) Generate(target, &keys);
  std::unique_ptr<char[]> buffer(new char[32768]);
  SIZE_T wsBefore = Memory().WorkingSetSize;
  size_t heapBefore = g_inUse;
  g_peak = g_inUse;
  if (strcmp(mode, "naive") == 0) {
    NaiveMap map;
    NaiveLoad(path, &map);
    NaiveQueryAll(map, keys, buffer.get(), 32768);
  } else if (strcmp(mode, "load") == 0) {
    CProfile profile(path, nullptr);
  } else {
    CProfile profile(path, nullptr);
    ProfileQueryAll(profile, keys, buffer.get(), 32768);
  }
  SIZE_T wsPeak = Memory().PeakWorkingSetSize;
  FILE* f = fopen(out, "w");
  if (!f) return 1;
  fprintf(f, "%.0f %.0f\n", static_cast<double>(g_peak - heapBefore),
          wsPeak > wsBefore ? static_cast<double>(wsPeak - wsBefore) : 0.0);
  fclose(f);
  return 0;
}

struct SizeResult {
  const char* label;
  size_t bytes;
  double profileMedian;
  double floorMedian;
};

SizeResult Run(const char* label, size_t target, const std::string& folder, int rounds, bool api) {
  std::vector<Key> keys;
  std::string text = Generate(target, &keys);
  std::string path = folder + "\\bench_" + label + ".ini";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);

  std::unique_ptr<char[]> buffer(new char[32768]);
  std::vector<double> floor, naive, load, query, total, reader, perFloor, perNaive;
  size_t sections = 0, found = 0, naiveFound = 0, readerFound = 0;
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the file cache and the heap
    double f0 = Now();
    ReadWhole(path);
    double f1 = Now();

    double n0 = Now();
    {
      NaiveMap map;
      NaiveLoad(path, &map);
      naiveFound = NaiveQueryAll(map, keys, buffer.get(), 32768);
    }
    double n1 = Now();

    double t0 = Now();
    double t1, t2;
    {
      CProfile profile(path.c_str(), nullptr);
      t1 = Now();
      found = ProfileQueryAll(profile, keys, buffer.get(), 32768);
      t2 = Now();
      sections = profile.List().SectionCount();
    }

    double r0 = Now();
    {
      CProfileReader r;
      r.Open(path.c_str(), nullptr, nullptr, true);
      readerFound = 0;
      for (const Key& k : keys) readerFound += r.GetString(k.section.c_str(), k.key.c_str(), buffer.get());
    }
    double r1 = Now();
    if (round < 0) continue;
    floor.push_back(f1 - f0);
    naive.push_back(n1 - n0);
    load.push_back(t1 - t0);
    query.push_back(t2 - t1);
    total.push_back(t2 - t0);
    reader.push_back(r1 - r0);
    perFloor.push_back((t2 - t0) / (f1 - f0));
    perNaive.push_back((t2 - t0) / (n1 - n0));
  }

  printf("%s file: %zu bytes, %zu keys in %zu sections; %d rounds, min / median / max\n", label, text.size(),
         keys.size(), sections, rounds);
  PrintRow("ReadFile of the file (floor)", floor, "ms");
  PrintRow("naive parse into maps + query all", naive, "ms");
  PrintRow("CProfile load + query all", total, "ms");
  PrintRow("  of which load", load, "ms");
  PrintRow("  of which query all", query, "ms");
  PrintRow("CProfileReader open + query all", reader, "ms");
  PrintRow("CProfile / floor", perFloor, "x");
  PrintRow("CProfile / naive", perNaive, "x");
  printf("  found: CProfile %zu, naive %zu, reader %zu of %zu\n", found, naiveFound, readerFound, keys.size());

  if (api) {
    double a0 = Now();
    size_t apiFound = 0;
    for (const Key& k : keys)
      apiFound +=
          GetPrivateProfileStringA(k.section.c_str(), k.key.c_str(), "", buffer.get(), 32768, path.c_str()) > 0;
    double a1 = Now();
    printf("  GetPrivateProfileStringA query all: %.1f ms (one round, %zu found), %.0fx the CProfile median\n",
           a1 - a0, apiFound, (a1 - a0) / Of(total).median);
  }

  MemoryFigures ours = MeasureInChild(path, "profile", target, folder);
  MemoryFigures theirs = MeasureInChild(path, "naive", target, folder);
  double size = static_cast<double>(text.size());
  printf("  peak memory added by load + query all (heap in use / working set):\n");
  printf("    CProfile  %8.2f MiB = %.2fx the file   /  %8.2f MiB = %.2fx\n", MiB(ours.heap), ours.heap / size,
         MiB(ours.workingSet), ours.workingSet / size);
  printf("    naive     %8.2f MiB = %.2fx the file   /  %8.2f MiB = %.2fx\n", MiB(theirs.heap), theirs.heap / size,
         MiB(theirs.workingSet), theirs.workingSet / size);
  DeleteFileA(path.c_str());
  return {label, text.size(), Of(total).median, Of(floor).median};
}

// A hostile shape: load (and one query of the last key) against the floor, and the load's peak memory.
void RunShape(const char* label, const std::string& text, const char* lastSection, const char* lastKey,
              const std::string& folder, int rounds) {
  std::string path = folder + "\\bench_shape.ini";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
  std::unique_ptr<char[]> buffer(new char[32768]);
  std::vector<double> floor, load, perFloor;
  bool found = false;
  for (int round = -1; round < rounds; ++round) {
    double f0 = Now();
    ReadWhole(path);
    double f1 = Now();
    {
      CProfile profile(path.c_str(), nullptr);
      found = profile.GetString(lastSection, lastKey, buffer.get(), 32768, TRUE) == 0;
    }
    double t1 = Now();
    if (round < 0) continue;
    floor.push_back(f1 - f0);
    load.push_back(t1 - f1);
    perFloor.push_back((t1 - f1) / (f1 - f0));
  }
  printf("%s: %zu bytes; %d rounds, min / median / max\n", label, text.size(), rounds);
  PrintRow("ReadFile of the file (floor)", floor, "ms");
  PrintRow("CProfile load + one query", load, "ms");
  PrintRow("CProfile / floor", perFloor, "x");
  MemoryFigures ours = MeasureInChild(path, "load", 0, folder);
  double size = static_cast<double>(text.size());
  printf("  peak memory added by the load: heap %.2f MiB = %.2fx the file, working set %.2f MiB = %.2fx%s\n",
         MiB(ours.heap), ours.heap / size, MiB(ours.workingSet), ours.workingSet / size, found ? "" : " (key NOT found)");
  DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "--memory") == 0)
    return MemoryChild(argv[2], argv[3], argv[4], strtoul(argv[5], nullptr, 10));
  int rounds = argc > 1 ? atoi(argv[1]) : 7;
  if (rounds < 1) rounds = 1;
  char tmp[MAX_PATH];
  GetTempPathA(sizeof(tmp), tmp);
  std::string folder = tmp;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  SizeResult results[] = {
      Run("100KB", 100 * 1024, folder, rounds, true),
      Run("1MB", 1024 * 1024, folder, rounds, true),
      Run("10MB", 10 * 1024 * 1024, folder, rounds, false),
  };
  printf("scaling of the CProfile median (load + query all) with the file size:\n");
  for (size_t i = 1; i < sizeof(results) / sizeof(results[0]); ++i) {
    const SizeResult& a = results[i - 1];
    const SizeResult& b = results[i];
    printf("  %s -> %s: %.1fx the bytes, %.1fx the time (ReadFile: %.1fx)\n", a.label, b.label,
           static_cast<double>(b.bytes) / a.bytes, b.profileMedian / a.profileMedian, b.floorMedian / a.floorMedian);
  }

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
  RunShape("60,000 short sections", sections, "SECTION_59999", "KEY", folder, rounds);
  RunShape("100,000 lines in one section", lines, "BIG", "KEY_099999", folder, rounds);
  return 0;
}
