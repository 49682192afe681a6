// Damaged CDs. Each row of the table below makes a copy of the sample product (sample/ with the built setup.exe
// and stand-in modules, as `make demo` lays it out) and damages one thing in it: a value that looks like a
// printf format, files of many lines or megabytes, pages without end, loops, missing, locked, truncated, binary
// or UTF-16 files, modules that are not modules, paths longer than a path. setup.exe then runs on it twice,
// silently (/S) and interactively on the virtual display, each run under a time bound, and the row holds when
//   - the run does not crash (no exception exit code, no exception caught at the top of the program),
//   - a silent run ends by itself and shows nothing; an interactive run shows a page or a message within the
//     bound (the test then closes it as a person would) and ends,
//   - the run's log holds the row's lines.
// A row may name a line the product does not write yet ("pending"): the row then checks everything else and
// prints the line. A row may carry a known fault: it then fails, saying whether the fault still shows.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gui_driver.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// ---- Bounds ------------------------------------------------------------------------------------------------

struct Bounds {
  DWORD silentMs = 45000;  // a silent run ends within this
  DWORD showMs = 45000;    // an interactive run shows a page or a message within this
  DWORD endMs = 20000;     // ... and ends within this once it was shown
};
constexpr DWORD kKilled = 0xDEAD;            // exit code of a run the test ended
constexpr const char* kMaker = "CvHostile";  // manufacturer of every damaged CD (its registry keys)

// ---- Files -------------------------------------------------------------------------------------------------

// File helpers that take paths longer than MAX_PATH (the CD in a deep folder): wide calls with "\\?\".
std::wstring Long(const std::string& path) { return L"\\\\?\\" + std::wstring(path.begin(), path.end()); }

void MakeDirs(const std::string& path) {
  for (size_t i = 3; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '\\') CreateDirectoryW(Long(path.substr(0, i)).c_str(), nullptr);
}

bool CopyTree(const std::string& from, const std::string& to) {
  MakeDirs(to);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
    std::string a = from + "\\" + fd.cFileName, b = to + "\\" + fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopyTree(a, b) && ok;
    else
      ok = CopyFileW(Long(a).c_str(), Long(b).c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ok;
}

void RemoveLongTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
      std::wstring child = path + L"\\" + fd.cFileName;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveLongTree(child);
      } else {
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

// Deterministic bytes for the "random bytes" rows.
std::string RandomBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return s;
}

// count lines made by line(i), each ended by CR LF.
template <class F>
std::string Lines(int count, F line) {
  std::string s;
  char buf[512];
  for (int i = 0; i < count; ++i) {
    line(buf, sizeof buf, i);
    s += buf;
    s += "\r\n";
  }
  return s;
}

// ---- A damaged CD --------------------------------------------------------------------------------------------

// A copy of the sample product in its own folder. The damage helpers note the first thing that could not be
// done (a row whose damage did not happen proves nothing).
class Cd {
 public:
  Cd(const std::string& dir, const std::string& tag) : dir_(dir), tag_(tag) {}

  const std::string& Dir() const { return dir_; }
  const std::string& Tag() const { return tag_; }
  std::string PathOf(const std::string& rel) const { return dir_ + "\\" + rel; }
  // The program name of this CD's product ("CvHostile CV-2400 <tag>") and its installing key.
  std::string ProgramName() const { return std::string(kMaker) + " CV-2400 " + tag_; }
  std::string InstallingKey() const {
    return std::string("Software\\") + kMaker + "\\" + ProgramName() + "\\Installing";
  }

  std::string Text(const std::string& rel) const { return ReadFileBytes(PathOf(rel)); }
  void Put(const std::string& rel, const std::string& bytes) {
    std::string path = PathOf(rel);
    size_t slash = path.rfind('\\');
    MakeDirs(path.substr(0, slash));
    if (!WriteFileBytes(path, bytes)) Fail("cannot write " + rel);
  }
  // Replaces the first occurrence of from in file rel.
  void Edit(const std::string& rel, const std::string& from, const std::string& to) {
    std::string text = Text(rel);
    size_t at = text.find(from);
    if (at == std::string::npos) return Fail(rel + " has no \"" + from + "\"");
    text.replace(at, from.size(), to);
    Put(rel, text);
  }
  // Inserts text on the line after the first line that holds anchor.
  void After(const std::string& rel, const std::string& anchor, const std::string& text) {
    std::string all = Text(rel);
    size_t at = all.find(anchor);
    if (at == std::string::npos) return Fail(rel + " has no \"" + anchor + "\"");
    size_t eol = all.find('\n', at);
    at = eol == std::string::npos ? all.size() : eol + 1;
    all.insert(at, text);
    Put(rel, all);
  }
  void Append(const std::string& rel, const std::string& text) { Put(rel, Text(rel) + "\r\n" + text); }
  void Remove(const std::string& rel) {
    if (!DeleteFileA(PathOf(rel).c_str())) Fail("cannot remove " + rel);
  }
  void CopyBin(const std::string& binName, const std::string& rel) {
    std::string from = WinPath(Env("TEST_BIN_DIR")) + "\\" + binName;
    if (!CopyFileW(Long(from).c_str(), Long(PathOf(rel)).c_str(), FALSE)) Fail("cannot copy " + binName + " to " + rel);
  }
  // A file of size bytes that starts with head; the rest is a hole (sparse where the file system allows it).
  void Sparse(const std::string& rel, const std::string& head, LONGLONG size) {
    HANDLE h = CreateFileA(PathOf(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("cannot create " + rel);
    DWORD w = 0;
    LARGE_INTEGER end;
    end.QuadPart = size;
    bool ok = WriteFile(h, head.data(), static_cast<DWORD>(head.size()), &w, nullptr) &&
              SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    if (!ok) Fail("cannot size " + rel);
  }
  // A file of size bytes of text lines, written in blocks.
  void Big(const std::string& rel, LONGLONG size) {
    HANDLE h = CreateFileA(PathOf(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("cannot create " + rel);
    std::string block;
    while (block.size() < (1 << 20)) block += "A readme line that goes on and on, as some readme files do.  \r\n";
    block.resize(1 << 20);
    bool ok = true;
    for (LONGLONG left = size; left > 0 && ok;) {
      DWORD n = static_cast<DWORD>(std::min<LONGLONG>(left, block.size())), w = 0;
      ok = WriteFile(h, block.data(), n, &w, nullptr) && w == n;
      left -= n;
    }
    CloseHandle(h);
    if (!ok) Fail("cannot write " + rel);
  }
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
  }
  const std::string& Error() const { return error_; }

 private:
  std::string dir_, tag_, error_;
};

// ---- The table -------------------------------------------------------------------------------------------------

// What an interactive run shows first.
enum Shown { kNothing, kPage, kSetupBox, kSystemBox };
const char* ShownName(Shown s) {
  switch (s) {
    case kPage:
      return "page";
    case kSetupBox:
      return "setup's message box";
    case kSystemBox:
      return "system message box";
    default:
      return "nothing";
  }
}

using Damage = void (*)(Cd&);

struct Case {
  std::string id;
  std::string damage;  // kind of damage
  std::string file;    // the damaged file
  Damage make = nullptr;
  Shown shows = kPage;      // what the interactive run shows first
  std::string both;         // log lines ('\n'-separated) of both runs
  std::string interactive;  // log lines of the interactive run only
  std::string pending;      // a line the product does not write yet: printed, not checked
  std::string fault;        // a known fault: the row fails
  std::string locked;       // a file the test holds open without sharing while setup runs
  int maxPrivateMb = 0;     // the run's peak private bytes stay within this (0: not checked)
  std::string says;         // text of a message box the interactive run shows
  std::string probe;        // probe-module control text (PROBE_CONTROL)
  bool setupType = false;   // Setup_Type = 1 under the installing key before the run (a run that ends with a command)
  bool deep = false;        // the CD lies in a folder about 240 characters long

  Case(std::string i, std::string d, std::string f, Damage m)
      : id(std::move(i)), damage(std::move(d)), file(std::move(f)), make(m) {}
  Case& Shows(Shown s) {
    shows = s;
    return *this;
  }
  // Expected log lines (one per '\n'); called again, the lines add up.
  Case& Logs(const std::string& l) {
    both += (both.empty() ? "" : "\n") + l;
    return *this;
  }
  Case& LogsInteractive(const std::string& l) {
    interactive += (interactive.empty() ? "" : "\n") + l;
    return *this;
  }
  Case& Pending(std::string l) {
    pending = std::move(l);
    return *this;
  }
  Case& KnownFault(std::string f) {
    fault = std::move(f);
    return *this;
  }
  Case& Locked(std::string f) {
    locked = std::move(f);
    return *this;
  }
  Case& MaxPrivateMb(int mb) {
    maxPrivateMb = mb;
    return *this;
  }
  Case& Says(std::string text) {
    says = std::move(text);
    return *this;
  }
  Case& Probe(std::string p) {
    probe = std::move(p);
    return *this;
  }
  Case& WithSetupType() {
    setupType = true;
    return *this;
  }
  Case& Deep() {
    deep = true;
    return *this;
  }
};

const char* kData = "Setup.dat";
const char* kConfig = "data\\cvinst.cvi";
const char* kCommand = "data\\cvinst.cmd";
const char* kString = "data\\String\\Lang_EN.str";
const char* kReadme = "data\\Readme\\EN\\readme.txt";

// Log lines of a start that could not read its files.
const char* kStartFailed = "Initialize Profiles fail!!\nInitilize global variable fail";
// ... and what the person is told.
const char* kCannotStart = "Setup cannot start: it cannot read the files it needs.";
std::vector<Case> Table() {
  std::vector<Case> t;
  // The undamaged sample: proves that the harness sees a page and the log.
  t.push_back(Case("sample", "none (the sample as it is)", "-", [](Cd&) {
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]\nStart installation"));

  // ---- Configuration values that look like printf formats ----
  t.push_back(
      Case("format_two_s", "STRING_FILE_FORMAT with two %s", kData,
           [](Cd& cd) {
             cd.Edit(kData, "Lang_%s.str", "Lang_%s%s.str");
             cd.Put("data\\String\\Lang_EN%s.str", cd.Text(kString));
           })
          .Logs("STRING_FILE_FORMAT (.\\data\\String\\Lang_%s%s.str) of \nonly the first %s takes the language\n"
                "Lang_EN%s.str] "));
  t.push_back(Case("format_percent_n", "STRING_FILE_FORMAT with %n", kData, [](Cd& cd) {
                cd.Edit(kData, "Lang_%s.str", "Lang_%s%n.str");
                cd.Put("data\\String\\Lang_EN%n.str", cd.Text(kString));
              }).Logs("String file Name is [\nLang_EN%n.str] "));
  t.push_back(Case("format_program_name", "PROGRAM_NAME holding %n %x %s", kData, [](Cd& cd) {
                cd.Edit(kData, "PROGRAM_NAME = ", "PROGRAM_NAME = %n %x %s ");
              }).Logs("registry root key = Software\\CvHostile\\%n %x %s CvHostile CV-2400 "));

  // ---- Many lines and megabytes ----
  t.push_back(Case("data_60k_sections", "60,000 short sections (2.2 MB)", kData,
                   [](Cd& cd) {
                     cd.Append(kData, Lines(60000, [](char* b, size_t n, int i) {
                                 snprintf(b, n, "[FILLER_SECT_%05d]\r\nVALUE = %05d", i, i);
                               }));
                   })
                  .LogsInteractive("Start Section is [INSTALL_START_INFO]")
                  .MaxPrivateMb(50));
  t.push_back(Case("section_100k_lines", "100,000 definitions in [STRINGS]", kData,
                   [](Cd& cd) {
                     cd.After(kData, "[STRINGS]", Lines(100000, [](char* b, size_t n, int i) {
                                snprintf(b, n, "%%FILL_%06d%% = \"filler text %06d\"", i, i);
                              }));
                   })
                  .LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("string_file_3_8mb", "3.8 MB string file (40,000 messages)", kString, [](Cd& cd) {
                cd.After(kString, "[MESSAGES]", Lines(40000, [](char* b, size_t n, int i) {
                           snprintf(b, n,
                                    "FILLER_%05d = A message that nobody shows, long enough to make the "
                                    "file big, %05d",
                                    i, i);
                         }));
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("configure_16mb", "16 MB configure file (200,000 object sections)", kConfig,
                   [](Cd& cd) {
                     cd.Append(kConfig, Lines(200000, [](char* b, size_t n, int i) {
                                 snprintf(b, n,
                                          "[STATIC.FILLER_%06d]\r\nNAME = Filler %06d\r\nPOSITION = 1,1\r\n"
                                          "SIZE = 10,10\r\nCOLOR = 1,2,3",
                                          i, i);
                               }));
                   })
                  .LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("dialogs_1450", "1,450 pages in the start section's DIALOGS list (20 KB)", kConfig,
                   [](Cd& cd) {
                     cd.After(kConfig, "NORMAL.INFO",
                              Lines(1448, [](char* b, size_t n, int i) { snprintf(b, n, "NORMAL.PAGE_%04d", i); }));
                     cd.Append(kConfig, Lines(1448, [](char* b, size_t n, int i) {
                                 snprintf(b, n,
                                          "[NORMAL.PAGE_%04d]\r\nDLG_RECT = 0,0,540,380\r\nNUM_OF_OBJ = 1\r\n"
                                          "OBJ_0 = BUTTON.CANCEL",
                                          i);
                               }));
                   })
                  .LogsInteractive("Start Section is [INSTALL_START_INFO]")
                  .LogsInteractive("] is longer than 16383 bytes as a list; the entries after the cut are ignored")
                  .LogsInteractive("not created: a wizard has at most 256 pages"));
  t.push_back(
      Case("dialogs_300", "300 pages in the start section's DIALOGS list (4 KB)", kConfig, [](Cd& cd) {
        cd.After(kConfig, "NORMAL.INFO", Lines(298, [](char* b, size_t n, int i) { snprintf(b, n, "NORMAL.P%d", i); }));
        cd.Append(kConfig, Lines(298, [](char* b, size_t n, int i) {
                    snprintf(b, n, "[NORMAL.P%d]\r\nDLG_RECT = 0,0,540,380\r\nNUM_OF_OBJ = 1\r\nOBJ_0 = BUTTON.CANCEL",
                             i);
                  }));
      }).LogsInteractive("Dialog [NORMAL.P254] not created: a wizard has at most 256 pages"));
  t.push_back(Case("readme_600mb", "600 MB readme in an EDIT object (sparse)", kReadme, [](Cd& cd) {
                std::string head;
                while (head.size() < 300 * 1024) head += "The readme of a CD that is far too large.\r\n";
                cd.Sparse(kReadme, head, 600LL << 20);
              }).LogsInteractive("readme.txt is 629145600 bytes; the first 262144 are shown"));
  t.push_back(Case("readme_50mb", "50 MB readme in an EDIT object", kReadme, [](Cd& cd) {
                cd.Big(kReadme, 50LL << 20);
              }).LogsInteractive("readme.txt is 52428800 bytes; the first 262144 are shown"));
  t.push_back(Case("many_objects", "NUM_OF_OBJ = 4294967295 on a page with 5,000 objects", kConfig, [](Cd& cd) {
                cd.Edit(kConfig, "NUM_OF_OBJ = 17",
                        "NUM_OF_OBJ = 4294967295\r\n" + Lines(5000, [](char* b, size_t n, int i) {
                          snprintf(b, n, "OBJ_%d = STATIC.MANY_%04d", i + 17, i);
                        }));
                cd.Append(kConfig, Lines(5000, [](char* b, size_t n, int i) {
                            snprintf(b, n, "[STATIC.MANY_%04d]\r\nNAME = %d\r\nPOSITION = %d,%d\r\nSIZE = 8,8", i, i,
                                     (i % 60) * 9, (i / 60) * 4);
                          }));
              }).LogsInteractive("[NORMAL.WELCOME] NUM_OF_OBJ = \nis too large; the first 4096 entries are read"));

  // ---- Loops ----
  t.push_back(Case("command_self_calls", "a command section that calls itself four times a level", kCommand,
                   [](Cd& cd) {
                     cd.Append(kCommand,
                               "[LOOP]\r\nCT_COMMAND = LOOP\r\nCT_COMMAND = LOOP\r\nCT_COMMAND = LOOP\r\n"
                               "CT_COMMAND = LOOP\r\n[INST_END_CMD]\r\nCT_COMMAND = LOOP\r\n");
                     cd.After(kConfig, "DIALOGS = DIALOG_LIST", "START_CMD = LOOP\r\n");
                   })
                  .Logs("Command section [LOOP]: more than 10000 commands in one run; the rest is not run")
                  .WithSetupType());
  t.push_back(Case("mfg_self_reference", "%MFG_NAME% defined by itself (used in MFG)", kData,
                   [](Cd& cd) { cd.Edit(kData, "%MFG_NAME% = \"CvHostile\"", "%MFG_NAME% = \"%MFG_NAME%x\""); })
                  .Shows(kSystemBox)
                  .Logs("MFG: its %NAME% definitions do not expand (defined by themselves or too long)\n"
                        "which does not expand (undefined or defined by itself): no registry key is made of it\n"
                        "Initialize Registry Variable fail!!"));
  t.push_back(Case("mfg_mutual_reference", "%PING% and %PONG% defined by each other (used in MFG)", kData,
                   [](Cd& cd) {
                     cd.Edit(kData, "MFG = %MFG_NAME%", "MFG = %PING%");
                     cd.After(kData, "[STRINGS]", "%PING% = \"%PONG%\"\r\n%PONG% = \"%PING%\"\r\n");
                   })
                  .Shows(kSystemBox)
                  .Logs("MFG: its %NAME% definitions do not expand (defined by themselves or too long)\n"
                        "which does not expand (undefined or defined by itself): no registry key is made of it\n"
                        "Initialize Registry Variable fail!!"));
  t.push_back(Case("destination_self_reference", "%LOOP_DIR% defined by itself (used in DESTINATION_DIR)", kData,
                   [](Cd& cd) {
                     cd.After(kData, "DEFAULT_PORT", "DESTINATION_DIR = C:\\%LOOP_DIR%\\Hostile\r\n");
                     cd.After(kData, "[STRINGS]", "%LOOP_DIR% = \"%LOOP_DIR%\\x\"\r\n");
                   })
                  .Logs("which does not expand (undefined or defined by itself): the default folder is used\n"
                        "Destination Directroy = C:\\Program Files (x86)\\CvHostile\\CvHostile CV-2400 ")
                  .Logs("DESTINATION_DIR: its %NAME% definitions do not expand (defined by themselves or too long)"));
  t.push_back(Case("definition_chain", "1,000 definitions each naming the next (used in MDL)", kData, [](Cd& cd) {
                cd.Edit(kData, "MDL = CV-2400 Series", "MDL = %CHAIN_0000%");
                cd.After(kData, "[STRINGS]", Lines(1000, [](char* b, size_t n, int i) {
                           if (i < 999)
                             snprintf(b, n, "%%CHAIN_%04d%% = \"%%CHAIN_%04d%%\"", i, i + 1);
                           else
                             snprintf(b, n, "%%CHAIN_%04d%% = \"end of the chain\"", i);
                         }));
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("message_self_reference", "@TITLE@ defined by itself (the page caption)", kString, [](Cd& cd) {
                cd.Edit(kString, "TITLE = %MFG_NAME% CV-2400 Printer Software Setup", "TITLE = @TITLE@ @TITLE@");
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("base_on_loop", "two object sections BASE_ON each other", kConfig, [](Cd& cd) {
                cd.After(kConfig, "[BUTTON.BASE]", "BASE_ON = BUTTON.CANCEL\r\n");
              }).LogsInteractive("BASE_ON chain too deep"));

  // ---- Pages that cannot be shown as configured ----
  t.push_back(Case("start_page_missing", "the start command names a page that does not exist", kConfig,
                   [](Cd& cd) { cd.Edit(kConfig, "CMD_PARAM1 = NORMAL.WELCOME", "CMD_PARAM1 = NORMAL.NO_SUCH_PAGE"); })
                  .Shows(kSetupBox)
                  .LogsInteractive("Dialog section [NORMAL.NO_SUCH_PAGE] does not exist\n"
                                   "Start page [NORMAL.NO_SUCH_PAGE] could not be shown; the installer ends"));
  t.push_back(Case("dlg_rect_huge", "DLG_RECT = 0,0,2147483647,2147483647", kConfig,
                   [](Cd& cd) { cd.Edit(kConfig, "DLG_RECT = 0,0,540,380", "DLG_RECT = 0,0,2147483647,2147483647"); })
                  .LogsInteractive("[NORMAL.WELCOME] DLG_RECT is outside the window coordinates; it is clamped\n"
                                   "[NORMAL.WELCOME] DLG_RECT gives a \nthe window is made to fit"));
  t.push_back(
      Case("dlg_rect_reversed", "DLG_RECT = 2147483647,2147483647,-2147483648,-2147483648", kConfig, [](Cd& cd) {
        cd.Edit(kConfig, "DLG_RECT = 0,0,540,380", "DLG_RECT = 2147483647,2147483647,-2147483648,-2147483648");
      }).LogsInteractive("[NORMAL.WELCOME] DLG_RECT is outside the window coordinates; it is clamped"));

  // ---- Files missing or unreadable at the start ----
  // Each file the start needs: missing; held open by another program without sharing (it cannot be opened);
  // larger than the 256 MB a profile file may have (it opens, but is not read).
  struct Needed {
    const char* id;
    const char* file;
    Damage oversize;
  };
  static const Needed needed[] = {
      {"data", kData, [](Cd& cd) { cd.Sparse(kData, cd.Text(kData), 300LL << 20); }},
      {"configure", kConfig, [](Cd& cd) { cd.Sparse(kConfig, cd.Text(kConfig), 300LL << 20); }},
      {"command", kCommand, [](Cd& cd) { cd.Sparse(kCommand, cd.Text(kCommand), 300LL << 20); }},
      {"string", kString, [](Cd& cd) { cd.Sparse(kString, cd.Text(kString), 300LL << 20); }}};
  for (const Needed& n : needed) {
    std::string base = strrchr(n.file, '\\') ? strrchr(n.file, '\\') + 1 : n.file;
    std::string says = kCannotStart + std::string("\n\\") + base;
    Case missing(std::string("missing_") + n.id, std::string(n.id) + " file missing", n.file, nullptr);
    t.push_back(missing.Shows(kSystemBox).Logs("\\" + base + ") file does not exist.\n" + kStartFailed).Says(says));
    Case shared(std::string("unshared_") + n.id, std::string(n.id) + " file held open without sharing", n.file,
                [](Cd&) {});
    t.push_back(shared.Shows(kSystemBox)
                    .Logs("\\" + base + ") file could not be opened.\n" + kStartFailed)
                    .Says(says + "\nSharing violation")
                    .Locked(n.file));
    Case big(std::string("oversize_") + n.id, std::string(n.id) + " file of 300 MB (sparse)", n.file, n.oversize);
    t.push_back(big.Shows(kSystemBox).Logs("\\" + base + ") file could not be read.\n" + kStartFailed).Says(says));
  }
  t.push_back(Case("configure_is_folder", "a folder where the configure file should be", kConfig,
                   [](Cd& cd) {
                     cd.Remove(kConfig);
                     CreateDirectoryA(cd.PathOf(kConfig).c_str(), nullptr);
                   })
                  .Shows(kSystemBox)
                  .Logs("cvinst.cvi) file \nInitilize global variable fail"));
  t.push_back(Case("empty_data", "an empty data file", kData, [](Cd& cd) { cd.Put(kData, ""); })
                  .Shows(kSystemBox)
                  .Logs("Initilize global variable fail"));
  t.push_back(Case("empty_configure", "an empty configure file", kConfig, [](Cd& cd) { cd.Put(kConfig, ""); })
                  .Shows(kSystemBox)
                  .LogsInteractive("Start Section is []\nInvalid Parameter"));

  // ---- Truncation, NUL bytes, binary and UTF-16 text ----
  t.push_back(Case("data_truncated", "data file cut in its last line (an open quote)", kData,
                   [](Cd& cd) {
                     std::string text = cd.Text(kData);
                     size_t at = text.find("\"CvHostile\"");
                     if (at == std::string::npos) return cd.Fail("no manufacturer definition");
                     cd.Put(kData, text.substr(0, at + 5));
                   })
                  .Logs("Current Installing registry root key = Software\\CvHo\\")
                  .Logs("the file ends inside a line (no line end after its last line): it may be cut short"));
  t.push_back(Case("configure_truncated", "configure file cut in a section name", kConfig,
                   [](Cd& cd) {
                     std::string text = cd.Text(kConfig);
                     size_t at = text.find("[NORMAL.INFO]");
                     if (at == std::string::npos) return cd.Fail("no [NORMAL.INFO]");
                     cd.Put(kConfig, text.substr(0, at + 8));
                   })
                  .LogsInteractive("Start Section is [INSTALL_START_INFO]")
                  .Logs("the file ends inside a line (no line end after its last line): it may be cut short"));
  t.push_back(Case("data_nul_byte", "a NUL byte in the data file's [OPTION] section", kData,
                   [](Cd& cd) { cd.Edit(kData, "NETWORK = 1", std::string("NETWORK = 1\r\n\0WIRELESS = 0", 25)); })
                  .Shows(kSystemBox)
                  .Logs("(%MFG_NAME%) holds %MFG_NAME%, which does not expand (undefined or defined by itself): no registry key is made of it")
                  .Logs("ends the text, the rest of the file is ignored"));
  t.push_back(Case("configure_nul_byte", "a NUL byte in the start page's section", kConfig, [](Cd& cd) {
                cd.Edit(kConfig, "FIXED_NEXT = CMD.WELCOME_NEXT",
                        std::string("FIXED_NEXT = CMD.WELCOME_NEXT\r\n\0", 32));
              }).Logs("ends the text, the rest of the file is ignored"));
  t.push_back(Case("data_random_bytes", "64 KB of random bytes as the data file", kData,
                   [](Cd& cd) { cd.Put(kData, RandomBytes(64 * 1024, 1)); })
                  .Shows(kSystemBox)
                  .Logs("Initilize global variable fail"));
  t.push_back(Case("configure_random_bytes", "64 KB of random bytes as the configure file", kConfig,
                   [](Cd& cd) { cd.Put(kConfig, RandomBytes(64 * 1024, 2)); })
                  .Shows(kSystemBox)
                  .LogsInteractive("Invalid Parameter"));
  t.push_back(Case("command_random_bytes", "64 KB of random bytes as the command file", kCommand, [](Cd& cd) {
                cd.Put(kCommand, RandomBytes(64 * 1024, 3));
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("string_random_bytes", "64 KB of random bytes as the string file", kString, [](Cd& cd) {
                cd.Put(kString, RandomBytes(64 * 1024, 4));
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("data_utf16", "the data file in UTF-16 with a byte-order mark", kData,
                   [](Cd& cd) {
                     std::string text = cd.Text(kData), wide = "\xFF\xFE";
                     for (char c : text) wide += std::string(1, c) + '\0';
                     cd.Put(kData, wide);
                   })
                  .Shows(kSystemBox)
                  .Logs("Initilize global variable fail"));
  t.push_back(Case("configure_utf16", "the configure file in UTF-16 with a byte-order mark", kConfig,
                   [](Cd& cd) {
                     std::string text = cd.Text(kConfig), wide = "\xFF\xFE";
                     for (char c : text) wide += std::string(1, c) + '\0';
                     cd.Put(kConfig, wide);
                   })
                  .Shows(kSystemBox)
                  .LogsInteractive("Invalid Parameter"));
  t.push_back(Case("data_cr_only", "the data file with CR-only line ends", kData, [](Cd& cd) {
                std::string text = cd.Text(kData), cr;
                for (char c : text)
                  if (c != '\r') cr += c == '\n' ? '\r' : c;
                cd.Put(kData, cr);
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("data_utf8_bom", "the data file starting with a UTF-8 byte-order mark", kData, [](Cd& cd) {
                cd.Put(kData, "\xEF\xBB\xBF" + cd.Text(kData));
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(
      Case("configure_is_data_file", "CONFIGURE_FILE naming the data file", kData,
           [](Cd& cd) { cd.Edit(kData, "CONFIGURE_FILE = .\\data\\cvinst.cvi", "CONFIGURE_FILE = .\\Setup.dat"); })
          .Shows(kSystemBox)
          .LogsInteractive("Start Section is []\nInvalid Parameter"));
  t.push_back(Case("string_file_is_program", "STRING_FILE_FORMAT naming Setup.exe", kData,
                   [](Cd& cd) {
                     cd.Edit(kData, "STRING_FILE_FORMAT = .\\data\\String\\Lang_%s.str",
                             "STRING_FILE_FORMAT = .\\Setup.exe");
                   })
                  .Logs("String file Name is [")
                  .LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(
      Case("huge_value", "a 1 MB MDL value (a line longer than 4095 characters)", kData,
           [](Cd& cd) { cd.Edit(kData, "MDL = CV-2400 Series", "MDL = " + std::string(1 << 20, 'M')); })
          .Shows(kSystemBox)
          .Logs("is longer than 4095 characters, the rest of the file is ignored\nInitialize Model Variable fail!!"));
  t.push_back(
      Case("huge_line_at_end", "a 4 MB last line without a line end in the configure file", kConfig, [](Cd& cd) {
        cd.Put(kConfig, cd.Text(kConfig) + "\r\n[HUGE]\r\nKEY = " + std::string(4 << 20, 'x'));
      }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(Case("huge_section_name", "a section name of 100,000 characters", kConfig, [](Cd& cd) {
                cd.Append(kConfig, "[" + std::string(100000, 'S') + "]\r\nKEY = value\r\n");
              }).LogsInteractive("Start Section is [INSTALL_START_INFO]"));

  // ---- Modules ----
  t.push_back(Case("module_missing", "the utility module is missing", "data\\Cvutil.dll", [](Cd& cd) {
                cd.Remove("data\\Cvutil.dll");
              }).Logs("Load Utility DLL fail (\n\\data\\Cvutil.dll)"));
  t.push_back(Case("module_not_dll", "a text file named Cvutil.dll", "data\\Cvutil.dll", [](Cd& cd) {
                cd.Put("data\\Cvutil.dll", "This is not a module.\r\n");
              }).Logs("Load Utility DLL fail (\n\\data\\Cvutil.dll)"));
  t.push_back(Case("module_empty", "an empty Cvrun.dll", "data\\Cvrun.dll", [](Cd& cd) {
                cd.Put("data\\Cvrun.dll", "");
              }).Logs("Load installer DLL fail (\n\\data\\Cvrun.dll)"));
  t.push_back(Case("resource_not_dll", "random bytes as the resource module", "CVres.dll", [](Cd& cd) {
                cd.Put("CVres.dll", "MZ" + RandomBytes(4096, 5));
              }).Logs("Load Resource DLL fail (\n\\CVres.dll)"));
  t.push_back(Case("module_is_program", "UTILITY_DLL and INSTALLER_DLL naming Setup.exe", kData,
                   [](Cd& cd) {
                     cd.Edit(kData, "UTILITY_DLL = .\\data\\Cvutil.dll", "UTILITY_DLL = .\\Setup.exe");
                     cd.Edit(kData, "INSTALLER_DLL = .\\data\\Cvrun.dll", "INSTALLER_DLL = .\\Setup.exe");
                   })
                  .Logs("Call Preinstall(")
                  .LogsInteractive("Start Section is [INSTALL_START_INFO]"));
  t.push_back(
      Case("module_no_entry_points", "modules that export nothing", "data\\CVpre.dll, data\\Cvutil.dll", [](Cd& cd) {
        cd.CopyBin("ProbeBare.dll", "data\\CVpre.dll");
        cd.CopyBin("ProbeBare.dll", "data\\Cvutil.dll");
      }).Logs("Call Preinstall ==> NULL"));
  t.push_back(Case("module_faults", "modules that fault in every call", "data\\CVpre.dll, data\\Cvutil.dll", [](Cd&) {})
                  .Probe("[*]\r\nPreinstall.fault = 1\r\nRemoveHardwareWizardDialog.fault = 1\r\n")
                  .Logs("Call Preinstall() ==> GPF!!!!"));

  // ---- Names and paths longer than a path ----
  t.push_back(Case("configure_path_long", "CONFIGURE_FILE of 400 characters", kData,
                   [](Cd& cd) {
                     cd.Edit(kData, "CONFIGURE_FILE = .\\data\\cvinst.cvi",
                             "CONFIGURE_FILE = .\\data\\" + std::string(400, 'c') + ".cvi");
                   })
                  .Shows(kSystemBox)
                  .Logs("ccc) file does not exist.\n" + std::string(kStartFailed)));
  t.push_back(Case("text_file_path_long", "TEXT_FILE of 4,000 characters", kConfig, [](Cd& cd) {
                cd.Edit(kConfig, "TEXT_FILE = .\\data\\Readme\\$LANG_ABBR$\\readme.txt",
                        "TEXT_FILE = .\\data\\" + std::string(4000, 't') + ".txt");
              }).LogsInteractive("CFile::Open"));
  // The name is cut at a path's length; the window class "<name> Installer Program" is then too long.
  t.push_back(Case("program_name_long", "PROGRAM_NAME of 4,000 characters", kData,
                   [](Cd& cd) { cd.Edit(kData, "PROGRAM_NAME = ", "PROGRAM_NAME = " + std::string(4000, 'P') + " "); })
                  .Shows(kSystemBox)
                  .LogsInteractive("Register class fail\nThe installer initializing fail")
                  .Says("Setup cannot start: its window could not be created."));
  t.push_back(Case("cd_in_deep_folder", "the CD in a folder of about 240 characters", "-", [](Cd&) {})
                  .Deep()
                  .Shows(kSystemBox)
                  .Logs("\\data\\String\\Lang_EN\n) file does not exist.\n" + std::string(kStartFailed)));
  return t;
}

// ---- One run -------------------------------------------------------------------------------------------------

struct Outcome {
  bool started = false;
  bool ended = false;  // by itself, within the bound
  DWORD exitCode = 0;
  DWORD ms = 0;  // start to end
  DWORD shownMs = 0;
  Shown shown = kNothing;
  std::string windows;                         // every window the test saw, in order
  SIZE_T peakWorkingSet = 0, peakPrivate = 0;  // peak working set; peak private (page-file) bytes
  std::string log;
  std::string problem;  // the harness could not do its part
};

// The visible top-level windows of a process.
struct Visible {
  DWORD pid;
  std::vector<HWND> windows;
};
BOOL CALLBACK CollectVisible(HWND hwnd, LPARAM lp) {
  auto* v = reinterpret_cast<Visible*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == v->pid && IsWindowVisible(hwnd) && gui_driver::ClassName(hwnd) != "tooltips_class32")
    v->windows.push_back(hwnd);
  return TRUE;
}

// The rightmost visible push button of a message box (OK when alone; Exit, Cancel or No beside another).
HWND RightmostButton(HWND box) {
  HWND best = nullptr;
  LONG bestLeft = LONG_MIN;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c) || gui_driver::ClassName(c) != "Button") continue;
    LONG style = GetWindowLongA(c, GWL_STYLE) & 0x0F;
    if (style != BS_PUSHBUTTON && style != BS_DEFPUSHBUTTON) continue;
    RECT rc;
    GetWindowRect(c, &rc);
    if (rc.left > bestLeft) bestLeft = rc.left, best = c;
  }
  return best;
}

// Line ends as spaces; cut at width characters (0: not cut).
std::string OneLine(std::string s, size_t width = 0) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  if (width && s.size() > width) s = s.substr(0, width - 3) + "...";
  return s;
}

// What a visible window is: the wizard (a page), setup's own message box (it has the OK button 1079), or a
// system message box (its text is control 0xFFFF).
Shown Classify(HWND hwnd, std::string* what) {
  if (gui_driver::ClassName(hwnd) != "#32770") {
    *what = "page \"" + gui_driver::GetText(hwnd) + "\"";
    return kPage;
  }
  if (GetDlgItem(hwnd, 1079)) {
    *what = "setup box \"" + gui_driver::GetText(hwnd) + "\"";
    return kSetupBox;
  }
  HWND text = GetDlgItem(hwnd, 0xFFFF);
  *what = "system box \"" + OneLine(text ? gui_driver::GetText(text) : gui_driver::GetText(hwnd)) + "\"";
  return kSystemBox;
}

std::string NewestLog(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*.log").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return {};
  FILETIME newest{};
  std::string path;
  do {
    if (CompareFileTime(&fd.ftLastWriteTime, &newest) >= 0) {
      newest = fd.ftLastWriteTime;
      path = dir + "\\" + fd.cFileName;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ReadFileBytes(path);
}

// This process's environment with TMP and TEMP pointing at temp (and extra variables), as a block. Wine's
// debugger is off for the child: an unhandled exception then ends it at once with the exception code, where
// winedbg would keep it for a backtrace or a crash dialog.
std::vector<char> ChildEnvironment(const std::string& temp, const std::vector<std::string>& extra) {
  std::vector<char> block;
  std::string overrides;
  auto add = [&](const std::string& s) { block.insert(block.end(), s.c_str(), s.c_str() + s.size() + 1); };
  char* env = GetEnvironmentStringsA();
  for (const char* p = env; *p; p += strlen(p) + 1) {
    if (!_strnicmp(p, "TMP=", 4) || !_strnicmp(p, "TEMP=", 5) || !_strnicmp(p, "PROBE_", 6)) continue;
    if (!_strnicmp(p, "WINEDLLOVERRIDES=", 17)) {
      overrides = p + 17;
      continue;
    }
    add(p);
  }
  FreeEnvironmentStringsA(env);
  add("TMP=" + temp);
  add("TEMP=" + temp);
  add("WINEDLLOVERRIDES=" + overrides + (overrides.empty() ? "" : ";") + "winedbg.exe=d");
  for (const std::string& e : extra) add(e);
  block.push_back(0);
  return block;
}

Outcome RunSetup(const Cd& cd, const Case& c, bool interactive, const std::string& temp, const Bounds& bounds) {
  Outcome o;
  MakeDirs(temp);
  std::vector<std::string> extra;
  if (!c.probe.empty()) {
    std::string control = temp + "\\probe.ini";
    WriteFileBytes(control, c.probe);
    extra.push_back("PROBE_CONTROL=" + control);
  }
  std::vector<char> env = ChildEnvironment(temp, extra);
  HANDLE lock = INVALID_HANDLE_VALUE;
  if (!c.locked.empty()) {
    lock = CreateFileA(cd.PathOf(c.locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (lock == INVALID_HANDLE_VALUE) o.problem = "cannot hold " + c.locked;
  }
  if (c.setupType) SetRegDword(HKEY_LOCAL_MACHINE, cd.InstallingKey(), "Setup_Type", 1);

  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + cd.PathOf("Setup.exe") + "\"" + (interactive ? "" : " /S");
  DWORD t0 = GetTickCount();
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, env.data(), cd.Dir().c_str(), &si, &pi)) {
    o.problem = "setup.exe did not start (" + std::to_string(GetLastError()) + ")";
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    return o;
  }
  o.started = true;
  DWORD lastClose = 0;
  std::vector<HWND> seen;
  std::vector<std::pair<HWND, DWORD>> pressed;  // boxes answered, and when
  for (;;) {
    DWORD now = GetTickCount() - t0;
    if (WaitForSingleObject(pi.hProcess, 40) == WAIT_OBJECT_0) {
      o.ended = true;
      o.ms = GetTickCount() - t0;
      break;
    }
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    if (GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc)) {
      o.peakWorkingSet = std::max(o.peakWorkingSet, pmc.PeakWorkingSetSize);
      o.peakPrivate = std::max(o.peakPrivate, pmc.PeakPagefileUsage);
    }
    Visible v{pi.dwProcessId, {}};
    EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&v));
    HWND box = nullptr, frame = nullptr;
    for (HWND w : v.windows) {
      std::string what;
      Shown kind = Classify(w, &what);
      if (std::find(seen.begin(), seen.end(), w) == seen.end()) {
        seen.push_back(w);
        o.windows += (o.windows.empty() ? "" : "; ") + what;
        if (o.shown == kNothing) {
          o.shown = kind;
          o.shownMs = now;
        }
      }
      if (kind == kPage)
        frame = w;
      else
        box = w;
    }
    // Answer a box (its rightmost button: OK alone, Exit beside Resume), else ask the wizard to close.
    if (box) {
      auto it =
          std::find_if(pressed.begin(), pressed.end(), [&](const std::pair<HWND, DWORD>& p) { return p.first == box; });
      if (it == pressed.end() || now - it->second > 1000) {
        if (HWND button = RightmostButton(box))
          PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
        else
          PostMessageA(box, WM_CLOSE, 0, 0);
        if (it == pressed.end())
          pressed.push_back({box, now});
        else
          it->second = now;
      }
    } else if (frame && now - lastClose > 1500) {
      PostMessageA(frame, WM_CLOSE, 0, 0);
      lastClose = now;
    }
    bool overdue = interactive ? (o.shown == kNothing ? now > bounds.showMs : now > o.shownMs + bounds.endMs)
                               : now > bounds.silentMs;
    if (overdue) {
      TerminateProcess(pi.hProcess, kKilled);
      WaitForSingleObject(pi.hProcess, 10000);
      o.ms = GetTickCount() - t0;
      break;
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  o.exitCode = code;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  o.log = NewestLog(temp);
  return o;
}

// ---- The verdict of a run ------------------------------------------------------------------------------------

std::vector<std::string> Split(const std::string& lines) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    if (end > start) out.push_back(lines.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The last non-empty lines of a log.
std::string LogTail(const std::string& log, size_t lines) {
  std::vector<std::string> all;
  for (std::string l : Split(log)) {
    l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
    if (!l.empty()) all.push_back(l);
  }
  std::string out;
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += "    " + all[i] + "\n";
  return out;
}

// Everything wrong with a run ("" when it holds).
std::string Problems(const Case& c, bool interactive, const Outcome& o, const std::string& buildError) {
  std::string p;
  auto add = [&](const std::string& s) { p += (p.empty() ? "" : "; ") + s; };
  if (!buildError.empty()) add("damage not made: " + buildError);
  if (!o.problem.empty()) add(o.problem);
  if (!o.started) return p;
  if (o.exitCode >= 0x80000000u) {
    char code[16];
    snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(o.exitCode));
    add(std::string("CRASH: exit code ") + code);
  }
  for (const char* top : {": unexpected error", ": out of memory"})
    if (o.log.find(top) != std::string::npos) add(std::string("ABORTED: the log says \"") + top + "\"");
  if (!o.ended)
    add(std::string("HANG: ") + (interactive && o.shown == kNothing ? "nothing shown" : "did not end") +
        " within the bound; ended by the test");
  if (interactive && o.ended && o.shown == kNothing) add("SILENT END: the interactive run ended without a word");
  if (interactive && o.shown != kNothing && o.shown != c.shows)
    add(std::string("showed a ") + ShownName(o.shown) + " first, expected a " + ShownName(c.shows));
  if (!interactive && !o.windows.empty()) add("the silent run showed " + o.windows);
  if (interactive)
    for (const std::string& t : Split(c.says))
      if (o.windows.find(t) == std::string::npos) add("no message \"" + t + "\"");
  if (o.ended && o.log.empty()) add("no log");
  if (c.maxPrivateMb && o.peakPrivate > static_cast<SIZE_T>(c.maxPrivateMb) << 20) {
    char mb[64];
    snprintf(mb, sizeof mb, "%.1f MB, over %d MB", o.peakPrivate / 1048576.0, c.maxPrivateMb);
    add(std::string("MEMORY: peak private bytes ") + mb);
  }
  std::vector<std::string> lines = Split(c.both);
  if (interactive) {
    std::vector<std::string> more = Split(c.interactive);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  if (o.ended) lines.push_back("End of installation");
  for (const std::string& l : lines)
    if (o.log.find(l) == std::string::npos) add("no log line \"" + l + "\"");
  return p;
}

struct RunRecord {
  size_t row;
  bool interactive;
  Outcome outcome;
  std::string buildError;
  std::string problems;
};

// Wine's debugger for a crashing 32-bit program is named by AeDebug (the 32-bit view): while the suite runs
// there is none, so that a crash ends the child at once with its exception code (with one, winedbg would
// keep it for a backtrace, and a crash would look like a hang).
const char* kAeDebug = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
std::string g_debugger;  // the prefix's own, put back at the end
bool g_debuggerSaved = false;

class HostileCd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DeleteRegTree(HKEY_LOCAL_MACHINE, std::string("Software\\") + kMaker);
    std::string current = RegText(HKEY_LOCAL_MACHINE, kAeDebug, "Debugger");
    g_debuggerSaved = current != "<no key>" && current != "<no value>";
    g_debugger = current;
    SetRegString(HKEY_LOCAL_MACHINE, kAeDebug, "Debugger", "");
  }
  static void TearDownTestSuite() {
    DeleteRegTree(HKEY_LOCAL_MACHINE, std::string("Software\\") + kMaker);
    if (g_debuggerSaved) SetRegString(HKEY_LOCAL_MACHINE, kAeDebug, "Debugger", g_debugger);
    else DeleteRegValue(HKEY_LOCAL_MACHINE, kAeDebug, "Debugger");
  }
};

// The sample laid out as a CD (as `make demo` does), with its own program name.
void MakeSampleCd(Cd& cd) {
  std::string bin = WinPath(Env("TEST_BIN_DIR")) + "\\";
  if (!CopyTree(WinPath(Env("TEST_SOURCE_DIR")) + "\\sample", cd.Dir())) cd.Fail("cannot copy the sample");
  cd.CopyBin("setup.exe", "Setup.exe");
  for (const char* m : {"Cvrun", "Cvutil", "Cvrmtint", "Cvdiag", "CvNetMan", "CVpre", "Setip"})
    cd.CopyBin(std::string(m) + ".dll", std::string("data\\") + m + ".dll");
  MakeDirs(cd.PathOf("data\\Setup\\Bin"));
  cd.CopyBin("cvwsp.dll", "data\\Setup\\Bin\\cvwsp.dll");
  cd.CopyBin("resource\\CVres.dll", "CVres.dll");
  // The programs the items run: the driver installer of the item types and the utility's own setup.exe.
  cd.CopyBin("CvInst.exe", "data\\CvInst.exe");
  cd.CopyBin("CvInst.exe", "Apps\\Utility\\setup.exe");
  // Each CD is its own product: parallel runs neither meet as "another instance" nor share registry keys.
  cd.Edit(kData, "%MFG_NAME% = \"Corvane\"", std::string("%MFG_NAME% = \"") + kMaker + "\"");
  cd.Edit(kData, "PROGRAM_NAME = %MFG_NAME% CV-2400 Printer Software", "PROGRAM_NAME = %MFG_NAME% CV-2400 " + cd.Tag());
}

// Makes the row's CD (in scratch, named after the row and mode), runs setup.exe on it and judges the run; the
// CD and the product's registry keys are removed afterwards, the log kept under test-out/hostile.
void RunRow(const Case& c, const std::string& scratch, const Bounds& bounds, RunRecord* r) {
  std::string tag = c.id + (r->interactive ? "-i" : "-s");
  std::string dir = scratch + "\\" + tag;
  if (c.deep) {
    dir += "\\";
    while (dir.size() < 226) dir += "deep_folder\\";
    dir += std::string(238 - dir.size(), 'd');
  }
  Cd cd(dir, tag);
  MakeSampleCd(cd);
  if (c.make)
    c.make(cd);
  else
    cd.Remove(c.file);
  r->buildError = cd.Error();
  r->outcome = RunSetup(cd, c, r->interactive, scratch + "\\tmp\\" + tag, bounds);
  r->problems = Problems(c, r->interactive, r->outcome, r->buildError);
  WriteFileBytes(OutDir("hostile") + "\\" + tag + ".log", r->outcome.log);
  RemoveLongTree(Long(scratch + "\\" + tag));
  DeleteRegTree(HKEY_LOCAL_MACHINE, std::string("Software\\") + kMaker + "\\" + cd.ProgramName());
}

// The harness itself: a program that crashes is seen as a crash that ended without a word, one that never
// ends as a hang.
TEST_F(HostileCd, TheHarnessSeesACrashAndAHang) {
  Case stand("stand_in", "setup.exe replaced by a program that crashes (hangs with /S)", "Setup.exe",
             [](Cd& cd) { cd.CopyBin("hostile_stand_in.exe", "Setup.exe"); });
  ScratchDir scratch("hostile_self");
  // The silent run (the stand-in hangs with /S) is ended at a short bound; the crash gets time to happen even
  // on a loaded machine (Wine first looks for a debugger), and ends the run long before that bound.
  Bounds quick;
  quick.silentMs = 3000;
  quick.showMs = 20000;
  RunRecord silent{0, false, {}, {}, {}}, interactive{0, true, {}, {}, {}};
  RunRow(stand, scratch.path(), quick, &silent);
  RunRow(stand, scratch.path(), quick, &interactive);
  EXPECT_NE(silent.problems.find("HANG: did not end within the bound"), std::string::npos) << silent.problems;
  EXPECT_EQ(interactive.outcome.exitCode, 0xC0000005u) << interactive.problems;
  EXPECT_NE(interactive.problems.find("CRASH: exit code 0xC0000005"), std::string::npos) << interactive.problems;
  EXPECT_NE(interactive.problems.find("SILENT END"), std::string::npos) << interactive.problems;
  EXPECT_LT(interactive.outcome.ms, 15000u) << "a crash ends the run at once, not at the bound";
}

TEST_F(HostileCd, EveryDamagedCdEndsOrSpeaksWithoutACrash) {
  const std::vector<Case> table = Table();
  std::vector<RunRecord> runs;
  for (size_t i = 0; i < table.size(); ++i) {
    const char* only = getenv("HOSTILE_ONLY");  // a comma-separated list of rows to run (by hand)
    if (only && *only && ("," + std::string(only) + ",").find("," + table[i].id + ",") == std::string::npos) continue;
    runs.push_back({i, false, {}, {}, {}});
    runs.push_back({i, true, {}, {}, {}});
  }
  ScratchDir scratch("hostile");
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t k; (k = next++) < runs.size();) RunRow(table[runs[k].row], scratch.path(), Bounds(), &runs[k]);
  };
  int jobs = atoi(Env("HOSTILE_JOBS", "3").c_str());
  DWORD t0 = GetTickCount();
  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(1, jobs); ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  DWORD total = GetTickCount() - t0;

  // The report: one line per run, then what is pending and the memory figure.
  int crashes = 0, aborted = 0, hangs = 0, mute = 0;
  printf("\n%-28s %-11s %-5s %7s  %s\n", "damage (row)", "mode", "verdict", "time", "what happened");
  for (const RunRecord& r : runs) {
    const Case& c = table[r.row];
    const Outcome& o = r.outcome;
    if (r.problems.find("CRASH") != std::string::npos) ++crashes;
    if (r.problems.find("ABORTED") != std::string::npos) ++aborted;
    if (r.problems.find("HANG") != std::string::npos) ++hangs;
    if (r.problems.find("SILENT END") != std::string::npos) ++mute;
    bool fails = !r.problems.empty() || !c.fault.empty();
    std::string happened = r.interactive ? (o.windows.empty() ? "nothing shown" : o.windows) : "ended";
    if (!o.ended) happened = "ended by the test";
    printf("%-28s %-11s %-5s %6.1fs  %s (exit %lu, peak working set %.1f MB)\n", c.id.c_str(),
           r.interactive ? "interactive" : "silent", fails ? "FAIL" : "ok", o.ms / 1000.0,
           OneLine(happened, 150).c_str(), static_cast<unsigned long>(o.exitCode), o.peakWorkingSet / 1048576.0);
    std::string row = c.id + (r.interactive ? " (interactive)" : " (silent)") + ", " + c.damage + " in " + c.file;
    EXPECT_TRUE(r.problems.empty()) << row << ": " << r.problems << "\n  shown: " << o.windows << "\n  log tail:\n"
                                    << LogTail(o.log, 12);
    if (!c.fault.empty())
      ADD_FAILURE() << row << ": known fault: " << c.fault << (r.problems.empty() ? " (this run did not show it)" : "");
  }
  for (const Case& c : table)
    if (!c.pending.empty()) printf("pending: %s (%s)\n", c.pending.c_str(), c.id.c_str());
  printf(
      "%zu runs: %d crashes, %d ended by an exception caught at the top, %d hangs, %d interactive runs that "
      "ended without a word; %.1f s with %d jobs\n",
      runs.size(), crashes, aborted, hangs, mute, total / 1000.0, jobs);
  for (const RunRecord& r : runs) {
    if (!r.interactive) continue;
    const std::string& id = table[r.row].id;
    if (id == "sample" || id == "data_60k_sections")
      printf("memory: %s, interactive, whole run: peak working set %.1f MB, private bytes %.1f MB\n", id.c_str(),
             r.outcome.peakWorkingSet / 1048576.0, r.outcome.peakPrivate / 1048576.0);
  }
}

}  // namespace
