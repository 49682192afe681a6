// Loads an item set of 100 printer items from a generated CD laid out like the sample product (each item a
// component folder with one INF per Windows version folder and language folder; the target search finds
// the INF for the running system and the per-platform INFs), and, in the same run, opens and closes every
// INF file of that CD once with SetupOpenInfFileA (the floor: the INF reading the load cannot do without).
// Repeats both and prints min / median / max and the ratio of the medians.
#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../common/bench_clock.h"
#include "env/environment.h"
#include "install/item.h"
#include "log/log.h"
#include "system/sysutil.h"

namespace {

constexpr int kItems = 100;
constexpr int kRuns = 7;

void MakeParents(const std::string& path) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

void Write(const std::string& path, const std::string& text) {
  MakeParents(path);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

std::string Inf(int item, const char* decoration) {
  char model[64];
  snprintf(model, sizeof model, "Corvane CVB-%03d Series PCL 6", item);
  return std::string("[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\nProvider=Corvane\r\n"
                     "ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\n\r\n[Manufacturer]\r\n\"Corvane\"=Corvane,") +
         decoration + "\r\n\r\n[Corvane." + decoration + "]\r\n\"" + model +
         "\" = CVB.GPD, USBPRINT\\CorvaneCVB\r\n\"Corvane CVB Series PS\" = CVBPS.PPD\r\n\r\n"
         "[CVB.GPD]\r\nCopyFiles=@CVB.GPD\r\nInclude=NTPRINT.INF\r\nNeeds=UNIDRV.OEM\r\n\r\n"
         "[CVBPS.PPD]\r\nInclude=NTPRINT.INF\r\nNeeds=PSCRIPT.OEM\r\n\r\n[Strings]\r\nDisk=\"Corvane\"\r\n";
}

// The CD: data file (identity, OS defines and folder lists as the sample's, item types, 100 items), the other
// configuration files, the installer program and the driver tree. Returns every INF path.
std::vector<std::string> MakeCd(const std::string& cd) {
  std::vector<std::string> infs;
  std::string data =
      "[PROGRAM_INFO]\r\nMFG = CvBench\r\nMDL = CVB Series\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Items Bench\r\n"
      "[OPTION]\r\nDEVICE_INSTALL = 0\r\n"
      "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n[LANGUAGE_DIR]\r\n0X0009 = English\r\n"
      "[OS_DEFINE]\r\n0X0001040A = WIN98\r\n0X00020500 = WIN2K\r\n0X00020501 = WINXP\r\n0X00020600 = VISTA\r\n"
      "0X00020600.64 = VISTA64\r\n0X00020601 = WIN7\r\n0X00020601.64 = WIN764\r\n"
      "[WIN764_DIR]\r\nWinXP_VISTA_64\r\n"
      "[ITEM_TYPE_INFO]\r\nTYPE.PRINTER\r\n"
      "[TYPE.PRINTER]\r\nCLASS = Printer\r\nINSTALLER = $SRC_DIR$\\data\\CvInst.exe\r\nINST_PARAM = /S /I 0\r\n"
      "[ITEM_INFO]\r\n";
  std::string sections;
  for (int i = 0; i < kItems; ++i) {
    char key[32];
    snprintf(key, sizeof key, "PRINTER_%03d", i);
    data += std::string(key) + "\r\n";
    sections += "[" + std::string(key) + "]\r\nDISPLAY_NAME = %MODEL%\r\nCOMP_DIR = $SRC_DIR$\\Drivers\\" + key +
                "\r\nCOMP_CLASS = Printer\r\nDEFAULT_INST_TYPE = CHK\r\nCOMP_COPY_FILE = 1\r\n";
    const struct {
      const char* folder;
      const char* decoration;
    } trees[] = {{"WinXP_VISTA_64", "NTamd64"}, {"WinXP_2000_VISTA_32", "NTx86"}, {"WIN9X", "NTx86"}};
    for (const auto& t : trees) {
      std::string inf = cd + "\\Drivers\\" + key + "\\" + t.folder + "\\English\\CVB.INF";
      Write(inf, Inf(i, t.decoration));
      infs.push_back(inf);
    }
  }
  Write(cd + "\\Setup.dat", data + sections);
  Write(cd + "\\data\\cvinst.cvi", "[INSTALL_START_INFO]\r\nCMD_TYPE = CT_OPEN_DLG\r\n");
  Write(cd + "\\data\\cvinst.cmd", "[NOTHING]\r\n");
  Write(cd + "\\data\\String\\Lang_EN.str", "[MESSAGES]\r\nHELLO = Hello\r\n");
  Write(cd + "\\data\\CvInst.exe", "MZ");
  return infs;
}

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(child);
      else DeleteFileA(child.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

struct Stats {
  double min, median, max;
};
Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main() {
  BindOptionalFunctions();
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  std::string cd = std::string(tmp) + "items_bench_cd";
  RemoveTree(cd);
  std::vector<std::string> infs = MakeCd(cd);

  CLog log;
  log.CreateLogFile(-1);
  CEnvironment env(log);
  if (!env.InitEnvironment(StartInfo::ForProgram((cd + "\\Setup.exe").c_str()))) {
    printf("environment did not start; log %s\n", log.FileName());
    return 1;
  }
  printf("OS define %s, %d items, %zu INF files on the CD\n", env.OsString(), kItems, infs.size());

  std::vector<double> load, floor, ratio;
  int loaded = 0;
  for (int run = 0; run < kRuns; ++run) {
    double t0 = BenchNowMs();
    for (const std::string& inf : infs) {
      UINT line = 0;
      HINF h = SetupOpenInfFileA(inf.c_str(), nullptr, INF_STYLE_WIN4, &line);
      if (h != INVALID_HANDLE_VALUE) SetupCloseInfFile(h);
    }
    double t1 = BenchNowMs();
    {
      CItem items(env);
      items.Init("ITEM_INFO", nullptr);
      loaded = items.GetCount();
    }
    double t2 = BenchNowMs();
    floor.push_back(t1 - t0);
    load.push_back(t2 - t1);
    ratio.push_back((t2 - t1) / (t1 - t0));
  }
  Stats l = Of(load), f = Of(floor), r = Of(ratio);
  printf("items loaded: %d of %d\n", loaded, kItems);
  printf("item set load (ms)        min %8.1f  median %8.1f  max %8.1f\n", l.min, l.median, l.max);
  printf("open each INF once (ms)   min %8.1f  median %8.1f  max %8.1f\n", f.min, f.median, f.max);
  printf("ratio load / floor        min %8.2f  median %8.2f  max %8.2f   (medians: %.2f)\n", r.min, r.median, r.max,
         l.median / f.median);
  RemoveTree(cd);
  return 0;
}
