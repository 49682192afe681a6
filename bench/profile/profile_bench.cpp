// Loads generated profiles of about 100 KB and 1 MB with CProfile (and CProfileReader), queries every key,
// and does the same with GetPrivateProfileStringA over the same file and keys, in the same run. Prints the
// times, the ratio and the process's working set.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../common/bench_clock.h"
#include "profile/profile.h"

namespace {

struct Key {
  std::string section, key;
};

double Now() { return BenchNowMs(); }

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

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

void Run(const char* label, size_t target, const std::string& folder) {
  std::vector<Key> keys;
  std::string text = Generate(target, &keys);
  std::string path = folder + "\\bench_" + label + ".ini";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);

  std::unique_ptr<char[]> buffer(new char[32768]);
  SIZE_T before = Memory().WorkingSetSize;

  double t0 = Now();
  auto profile = std::make_unique<CProfile>(path.c_str(), nullptr);
  double t1 = Now();
  SIZE_T loaded = Memory().WorkingSetSize;
  size_t found = 0;
  for (const Key& k : keys)
    found += profile->GetString(k.section.c_str(), k.key.c_str(), buffer.get(), 32768, TRUE) == 0;
  double t2 = Now();
  size_t sections = profile->List().SectionCount();
  profile.reset();

  CProfileReader reader;
  double r0 = Now();
  reader.Open(path.c_str(), nullptr, nullptr, true);
  size_t readerFound = 0;
  for (const Key& k : keys) readerFound += reader.GetString(k.section.c_str(), k.key.c_str(), buffer.get());
  double r1 = Now();
  reader.Profile().Reload("", nullptr);  // frees the reader's lists before the API's turn

  double a0 = Now();
  size_t apiFound = 0;
  for (const Key& k : keys)
    apiFound += GetPrivateProfileStringA(k.section.c_str(), k.key.c_str(), "", buffer.get(), 32768, path.c_str()) > 0;
  double a1 = Now();

  double ours = t2 - t0;
  printf("%s profile: %zu bytes, %zu keys in %zu sections\n", label, text.size(), keys.size(),
         sections);
  printf("  CProfile        load %8.2f ms  query all %8.2f ms  total %8.2f ms  (%zu found)\n", t1 - t0, t2 - t1, ours,
         found);
  printf("  CProfileReader  open + query all                 total %8.2f ms  (%zu found)\n", r1 - r0, readerFound);
  printf("  GetPrivateProfileStringA  query all                total %8.2f ms  (%zu found)\n", a1 - a0, apiFound);
  printf("  ratio API / CProfile = %.1fx, API / CProfileReader = %.1fx\n", (a1 - a0) / ours, (a1 - a0) / (r1 - r0));
  printf("  working set: %.1f MiB before, %.1f MiB with the profile loaded (+%.1f MiB), peak so far %.1f MiB\n",
         MiB(before), MiB(loaded), MiB(loaded - before), MiB(Memory().PeakWorkingSetSize));
  DeleteFileA(path.c_str());
}

}  // namespace

int main() {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof(tmp), tmp);
  std::string folder = tmp;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  Run("100KB", 100 * 1024, folder);
  Run("1MB", 1024 * 1024, folder);
  printf("peak working set %.1f MiB\n", MiB(Memory().PeakWorkingSetSize));
  return 0;
}
