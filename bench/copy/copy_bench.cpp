// The copy engine against a plain CopyFileA loop and the raw read/write floor over the same tree in the
// same run: 2,000 files, 300 MiB in 20 folders. The engine does what CopyAll does: reads its copy record from
// the registry, expands it into its list (LoadCopyInfo) and copies every entry (CopyItem), recording every
// file and created folder in an install history; the loop walks the tree, creates each folder and copies
// each file with CopyFileA. So that both meet the same machine (the disk's write-back, other programs), they
// take turns folder by folder, each going first in every other folder; the engine's list building counts
// for the engine. The floor reads and writes each file through 64 KiB buffers, in a pass of its own. The
// ratio engine / loop (throughput) is printed per round and as min / median / max, with the bytes the list
// holds per entry.
//
//   copy_bench.exe [work folder] [rounds]     (default: a folder in the temporary folder, 5 rounds)
// For stable figures run it with the program and the prefix's wineserver on one CPU (bench/copy/run-pinned.sh).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/bench_clock.h"
#include "install/copy_file.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "registry/registry.h"
#include "system/sysutil.h"

namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr unsigned long long kTotalBytes = 300ull << 20;
const char* const kKey = "Software\\CvCopyBench";
const std::string kHistory = std::string(kKey) + "\\Installing\\InstHistory";
const std::string kCopyKey = std::string(kKey) + "\\Installing\\CopyFiles";

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      std::string p = dir + "\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(p);
      } else {
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(p.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// File sizes from 16 KiB up, varying, adding up to kTotalBytes.
std::vector<DWORD> Sizes() {
  const int n = kFolders * kFilesPerFolder;
  std::vector<DWORD> sizes(n);
  unsigned long long sum = 0;
  unsigned seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    sizes[i] = 16384 + (seed >> 8) % 280000;
    sum += sizes[i];
  }
  for (int i = 0; i < n; ++i) sizes[i] = static_cast<DWORD>(static_cast<unsigned long long>(sizes[i]) * kTotalBytes / sum);
  return sizes;
}

bool MakeSource(const std::string& src) {
  std::vector<DWORD> sizes = Sizes();
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  CreateDirectoryA(src.c_str(), nullptr);
  for (int f = 0; f < kFolders; ++f) {
    std::string dir = src + "\\folder" + std::to_string(f);
    CreateDirectoryA(dir.c_str(), nullptr);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::string path = dir + "\\file" + std::to_string(i) + ".bin";
      HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return false;
      DWORD left = sizes[f * kFilesPerFolder + i], done = 0;
      while (left) {
        DWORD n = std::min<DWORD>(left, static_cast<DWORD>(block.size()));
        WriteFile(h, block.data(), n, &done, nullptr);
        left -= n;
      }
      CloseHandle(h);
    }
  }
  return true;
}

// The plain loop a user would otherwise have: walk, create folders, CopyFileA.
void CopyLoop(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string n = fd.cFileName;
    if (n == "." || n == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyLoop(from + "\\" + n, to + "\\" + n);
    else
      CopyFileA((from + "\\" + n).c_str(), (to + "\\" + n).c_str(), FALSE);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

// The floor: read and write each file through a 64 KiB buffer.
void RawLoop(const std::string& from, const std::string& to, std::vector<char>& buffer) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string n = fd.cFileName;
    if (n == "." || n == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RawLoop(from + "\\" + n, to + "\\" + n, buffer);
      continue;
    }
    HANDLE in = CreateFileA((from + "\\" + n).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    HANDLE out = CreateFileA((to + "\\" + n).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD got = 0, put = 0;
    while (ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got)
      WriteFile(out, buffer.data(), got, &put, nullptr);
    CloseHandle(in);
    CloseHandle(out);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  BindOptionalFunctions();
  std::string work;
  if (argc > 1) {
    work = argv[1];
  } else {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    work = std::string(temp) + "cv_copy_bench";
  }
  int rounds = argc > 2 ? atoi(argv[2]) : 5;
  if (rounds < 1) rounds = 1;
  const std::string src = work + "\\src", dstEngine = work + "\\engine", dstLoop = work + "\\loop",
                    dstRaw = work + "\\raw";
  RemoveTree(work);
  CreateDirectoryA(work.c_str(), nullptr);
  printf("Preparing %d files, %llu MiB in %d folders under %s ...\n", kFolders * kFilesPerFolder, kTotalBytes >> 20,
         kFolders, work.c_str());
  if (!MakeSource(src)) {
    fprintf(stderr, "cannot write the source tree\n");
    return 1;
  }
  CRegistry::DeleteKey(kKey, FALSE, HKEY_LOCAL_MACHINE);
  CRegistry::SetValue((kCopyKey + "\\TREE").c_str(), "Src", src.c_str(), HKEY_LOCAL_MACHINE);
  CRegistry::SetValue((kCopyKey + "\\TREE").c_str(), "Dest", dstEngine.c_str(), HKEY_LOCAL_MACHINE);
  CRegistry::SetValue((kCopyKey + "\\TREE").c_str(), "Description", "Benchmark tree", HKEY_LOCAL_MACHINE);
  CRegistry::SetValue((kCopyKey + "\\TREE").c_str(), "CopySubDir", 1, HKEY_LOCAL_MACHINE);
  CRegistry::SetValue((kCopyKey + "\\TREE").c_str(), "Delete", 1, HKEY_LOCAL_MACHINE);

  CLog log;
  std::vector<char> buffer(64 * 1024);
  const double mib = static_cast<double>(kTotalBytes) / (1 << 20);
  std::vector<double> engineRatios, rawRatios;
  size_t entries = 0, listBytes = 0;
  for (int r = 0; r < rounds; ++r) {
    RemoveTree(dstEngine);
    RemoveTree(dstLoop);
    CRegistry::DeleteKey(kHistory.c_str(), TRUE, HKEY_LOCAL_MACHINE);
    double engineMs = 0, loopMs = 0, listMs = 0;
    {
      CUtl history(log, kHistory.c_str(), IsWow64());
      double t0 = BenchNowMs();
      CCopyFile engine(log, &history);
      engine.LoadCopyInfo(kCopyKey.c_str());
      listMs = BenchNowMs() - t0;
      engineMs += listMs;
      entries = engine.GetCount();
      listBytes = engine.ListBytes();
      double t1 = BenchNowMs();
      CreateDirectoryA(dstLoop.c_str(), nullptr);
      loopMs += BenchNowMs() - t1;
      // The list holds the folders one after another (in the order the folder listing gave them): each run
      // of entries with the same folder is one turn.
      size_t first = 0;
      int turnIndex = 0;
      while (first < entries) {
        std::string from = engine.Entry(first).source;
        std::string folder = from.substr(src.size() + 1, from.rfind('\\') - src.size() - 1);
        std::string prefix = src + "\\" + folder + "\\";
        size_t last = first;
        while (last < entries && strncmp(engine.Entry(last).source, prefix.c_str(), prefix.size()) == 0) ++last;
        for (int turn = 0; turn < 2; ++turn) {
          bool engineTurn = (turn == 0) == (turnIndex % 2 == 0);
          double t = BenchNowMs();
          if (engineTurn) {
            for (size_t i = first; i < last; ++i) engine.CopyItem(i);
            engineMs += BenchNowMs() - t;
          } else {
            CopyLoop(src + "\\" + folder, dstLoop + "\\" + folder);
            loopMs += BenchNowMs() - t;
          }
        }
        first = last;
        ++turnIndex;
      }
      if (turnIndex != kFolders) fprintf(stderr, "the list held %d folders, not %d\n", turnIndex, kFolders);
    }
    RemoveTree(dstRaw);
    double t2 = BenchNowMs();
    RawLoop(src, dstRaw, buffer);
    double rawMs = BenchNowMs() - t2;
    engineRatios.push_back(loopMs / engineMs);
    rawRatios.push_back(loopMs / rawMs);
    printf("round %d: engine %.0f ms (%.0f MiB/s; list built in %.1f ms), CopyFileA loop %.0f ms (%.0f MiB/s), "
           "raw %.0f ms (%.0f MiB/s); engine/loop %.3f\n",
           r + 1, engineMs, mib * 1000 / engineMs, listMs, loopMs, mib * 1000 / loopMs, rawMs, mib * 1000 / rawMs,
           loopMs / engineMs);
    fflush(stdout);
  }
  DWORD recorded = 0;
  CRegistry::GetValue(kHistory.c_str(), "NumOfFiles", &recorded, HKEY_LOCAL_MACHINE);
  printf("\nengine throughput / CopyFileA loop throughput: min %.3f  median %.3f  max %.3f  (%d rounds)\n",
         *std::min_element(engineRatios.begin(), engineRatios.end()), Median(engineRatios),
         *std::max_element(engineRatios.begin(), engineRatios.end()), rounds);
  printf("raw read/write floor / CopyFileA loop throughput: median %.3f\n", Median(rawRatios));
  printf("list: %zu entries, %zu bytes held with its reserve (%.1f bytes per entry; an entry is %zu bytes and "
         "the source's attributes %zu); history records %lu\n",
         entries, listBytes, entries ? static_cast<double>(listBytes) / entries : 0.0, sizeof(FILE_ENTRY),
         sizeof(DWORD), static_cast<unsigned long>(recorded));
  RemoveTree(work);
  CRegistry::DeleteKey(kKey, FALSE, HKEY_LOCAL_MACHINE);
  return 0;
}
