// CModuleTable under Wine with the probe module: loading from the data file's sections and defaults, load
// failures, every call wrapper (call line, arguments as the module got them, result, fallback when the
// entry point is missing, fault value and GPF line), the "Adv" fallbacks and faults on a worker thread.
#include "modhost/module_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/fault_guard.h"
#include "core/bounded.h"
#include "log/log.h"
#include "profile/profile.h"
#include "test_support.h"

using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

// Splits text at each CRLF pair. Because the scan jumps two bytes past each break, a trailing CRLF
// adds no empty last element: "a\r\nb\r\n" gives {"a","b"}, while "a\r\n\r\nb" gives {"a","","b"}.
// Empty text gives an empty vector, and text with no CRLF gives a single element.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Log entries without their time stamps.
std::vector<std::string> LogEntries(const CLog& log) {
  std::vector<std::string> out;
  for (const std::string& line : SplitLines(ReadFileBytes(log.FileName())))
    if (line.size() > 12 && line[0] == '[' && line[9] == ']') out.push_back(line.substr(12));
  return out;
}

// Compares the suffix without regard to case, so a loaded path ending in "\\CVRUN.DLL" still
// matches "\\Cvrun.dll". A tail longer than the string is a plain mismatch, not an out-of-range
// read.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && _stricmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

// The buffer starts zeroed and a null handle skips the query, so a module that failed to load
// yields "". Suffix checks on it then fail instead of crashing.
std::string ModulePath(HMODULE h) {
  char path[MAX_PATH] = {};
  if (h) GetModuleFileNameA(h, path, sizeof path);
  return path;
}

// The profile side of the environment: OS string and language choose the section variant; $SRC_DIR$ and
// $PROBE_DIR$ are the variables (to see that module keys are read with variables expanded).
struct TestProfileEnv : IProfileEnvironment {
  std::string os, lang, probeDir, srcDir;
  // Replaces every occurrence of the two tokens; 11 and 9 are their lengths. The result is copied
  // back within `size`, and the remaining parameters are ignored. The reader relies on this to
  // expand values such as "$SRC_DIR$\\plain\\Cvrun.dll".
  void ExpandVariables(char* text, size_t size, unsigned short, const char*, const char*) override {
    std::string s = text;
    for (size_t p; (p = s.find("$PROBE_DIR$")) != std::string::npos;) s.replace(p, 11, probeDir);
    for (size_t p; (p = s.find("$SRC_DIR$")) != std::string::npos;) s.replace(p, 9, srcDir);
    bounded::Copy(text, size, s.c_str());
  }
  // Every option answer is fixed, so between the key-selection cases only the OS string and
  // language change.
  bool IsRemoteInstall() override { return false; }
  const char* OsString() override { return os.c_str(); }
  const char* LanguageAbbr() override { return lang.c_str(); }
  bool OptionNetwork() override { return false; }
  bool OptionWireless() override { return false; }
  bool OptionUsbOnly() override { return false; }
};

// The environment's side for the table: data reader, setup folder and path resolution as the environment
// does it (drive and UNC paths as they are, ".." and "." relative to the setup folder's parent and the
// folder itself, anything else below it, $SRC_DIR$ replaced, existence check by opening the file).
struct TestHost : IModuleHost {
  CProfileReader reader;
  std::string source;
  CLog* log = nullptr;
  CProfileReader& DataReader() override { return reader; }
  CLog& Log() override { return *log; }
  const char* SourceDir() const override { return source.c_str(); }
  // Resolution example, with source "C:\\t\\setup": "C:\\x" and "\\\\srv\\x" stay as they are;
  // "..\\setup\\other\\Del.exe" becomes "C:\\t\\setup\\other\\Del.exe"; ".\\variant\\a.dll"
  // becomes "C:\\t\\setup\\variant\\a.dll"; "data\\a.dll" becomes "C:\\t\\setup\\data\\a.dll". The
  // ".." test must come before the "." test, because ".." also starts with '.'.
  void ResolvePath(const char* path, bool mustExist, char* out, size_t size) override {
    std::string p = path, r;
    // Treats a bare "X:" or "X:\\..." as absolute. Any other second-character colon, such as
    // "X:rel", falls through to the relative branches.
    if ((p.size() == 2 && p[1] == ':') || (p.size() >= 3 && p[1] == ':' && p[2] == '\\')) r = p;
    else if (p.compare(0, 2, "\\\\") == 0) r = p;
    else if (p.compare(0, 2, "..") == 0) r = source.substr(0, source.rfind('\\')) + p.substr(2);
    else if (p.compare(0, 1, ".") == 0) r = source + p.substr(1);
    else r = source + "\\" + p;
    // Expands $SRC_DIR$ only after the prefix rules have run, so a value that starts with the
    // variable takes the "below the setup folder" branch first.
    for (size_t at; (at = r.find("$SRC_DIR$")) != std::string::npos;) r.replace(at, 9, source);
    // On a failed open the resolver writes the "(path) file does not exist." entry and returns an
    // empty string. The failure tests expect exactly this entry and this empty path.
    if (mustExist) {
      HANDLE h = CreateFileA(r.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        log->Write("(%s) file does not exist.", r.c_str());
        r.clear();
      } else {
        CloseHandle(h);
      }
    }
    bounded::Copy(out, size, r.c_str());
  }
};

using testing_support::TempFolder;

// Folder holding the built probe modules, taken from the TEST_BIN_DIR environment variable and
// turned into a Windows path.
std::string BinDir() { return testing_support::WinPath(testing_support::Env("TEST_BIN_DIR")); }

// Every module file of the table, where the defaults look for it.
const char* const kDefaultLayout[][2] = {
    {"Cvrun.dll", "data\\Cvrun.dll"},       {"Cvutil.dll", "data\\Cvutil.dll"},
    {"Cvrmtint.dll", "data\\Cvrmtint.dll"}, {"Cvdiag.dll", "data\\Cvdiag.dll"},
    {"CvNetMan.dll", "data\\CvNetMan.dll"}, {"CVres.dll", "CVres.dll"},
    {"CVpre.dll", "data\\CVpre.dll"},       {"Setip.dll", "data\\Setip.dll"},
    {"cvwsp.dll", "data\\Setup\\Bin\\cvwsp.dll"},
};

// A setup folder with its data file, the probe modules, a log and the probe's control and record files.
class ModuleTableTest : public ::testing::Test {
 protected:
  // Builds a fresh setup tree per test: the setup folder plus its data\\Setup\\Bin nesting for the
  // WSP module, and variant, plain and other folders for alternative module copies. `source` must
  // be set before the folders and paths derived from it.
  void SetUp() override {
    dir_ = std::make_unique<ScratchDir>("modtab");
    host_.source = dir_->path() + "\\setup";
    for (const char* sub : {"\\setup", "\\setup\\data", "\\setup\\data\\Setup", "\\setup\\data\\Setup\\Bin",
                            "\\setup\\variant", "\\setup\\plain", "\\setup\\other"})
      CreateDirectoryA((dir_->path() + sub).c_str(), nullptr);
    {
      // The log file is created while a TempFolder for the scratch path is alive. The test then
      // checks that it stayed open after that scope ended.
      TempFolder tmp(dir_->path());
      ASSERT_TRUE(log_.CreateLogFile(-1));
    }
    ASSERT_TRUE(log_.IsOpen());
    host_.log = &log_;
    // $PROBE_DIR$ expands to the "other" folder, where the network manager copy of the
    // variable-expansion case lives.
    env_.probeDir = host_.source + "\\other";
    env_.srcDir = host_.source;
    // Gives the reader the environment, so section variants and variable expansion follow env_
    // when the table reads its keys.
    host_.reader.SetEnvironment(&env_);
    calls_ = dir_->File("calls.txt");
    control_ = dir_->File("control.ini");
    // These two variables tell every probe module where to append its call records and where to
    // read the control file that sets its results, output text and faults.
    SetEnvironmentVariableA("PROBE_LOG", calls_.c_str());
    SetEnvironmentVariableA("PROBE_CONTROL", control_.c_str());
  }
  void TearDown() override {
    // Releases the table and its modules before the probe variables are cleared.
    table_.reset();
    SetEnvironmentVariableA("PROBE_LOG", nullptr);
    SetEnvironmentVariableA("PROBE_CONTROL", nullptr);
  }

  // Copies probe file `probe` of the build to <setup>\rel.
  void Place(const char* probe, const std::string& rel) {
    // FALSE lets the copy overwrite an existing file. Tests rely on this to replace a default
    // module with another probe, such as ProbeLegacy.dll over CvNetMan.dll.
    ASSERT_TRUE(CopyFileA((BinDir() + "\\" + probe).c_str(), (host_.source + "\\" + rel).c_str(), FALSE))
        << probe << " -> " << rel;
  }
  void PlaceDefaults() {
    for (auto& m : kDefaultLayout) Place(m[0], m[1]);
    // The two programs only need to exist, because the resolver checks existence by opening the
    // file. Two bytes are enough.
    WriteFileBytes(host_.source + "\\data\\CVDelAll.exe", "MZ");
    WriteFileBytes(host_.source + "\\data\\Cvopen.exe", "MZ");
  }
  // Writes the data file and builds a table from it with Load and Resolve.
  void LoadTable(const std::string& dataText) {
    std::string data = host_.source + "\\Setup.dat";
    ASSERT_TRUE(WriteFileBytes(data, "[PROGRAM_INFO]\r\nMFG = X\r\n" + dataText));
    ASSERT_TRUE(host_.reader.Open(data.c_str(), data.c_str(), nullptr, false));
    table_ = std::make_unique<CModuleTable>(host_);
    table_->Load("INSTALLER_FILE_INFO");
    table_->Resolve();
  }
  // Rewrites the whole control file, so settings from an earlier call no longer apply.
  void Control(const std::string& text) { ASSERT_TRUE(WriteFileBytes(control_, text)); }
  std::vector<std::string> Calls() { return SplitLines(ReadFileBytes(calls_)); }
  std::vector<std::string> Log() { return LogEntries(log_); }
  // Log entries written from now on.
  void MarkLog() { mark_ = Log().size(); }
  // The min() keeps the start inside the vector even if the log now holds fewer entries than at
  // the mark.
  std::vector<std::string> NewLog() {
    std::vector<std::string> all = Log();
    return std::vector<std::string>(all.begin() + std::min(mark_, all.size()), all.end());
  }
  void MarkCalls() { callMark_ = Calls().size(); }
  // Same windowing as NewLog, applied to the probe's call records.
  std::vector<std::string> NewCalls() {
    std::vector<std::string> all = Calls();
    return std::vector<std::string>(all.begin() + std::min(callMark_, all.size()), all.end());
  }
  // Absolute path below the setup folder, in the form the resolver produces for ".\\rel" keys.
  std::string Path(const char* rel) const { return host_.source + "\\" + rel; }

  // Owns the scratch folder that all files of the test live in.
  std::unique_ptr<ScratchDir> dir_;
  TestHost host_;
  TestProfileEnv env_;
  CLog log_;
  // Paths of the probe's record file and control file, also exported through PROBE_LOG and
  // PROBE_CONTROL.
  std::string calls_, control_;
  std::unique_ptr<CModuleTable> table_;
  // Entry counts at the last MarkLog and MarkCalls. Only entries past them are compared.
  size_t mark_ = 0, callMark_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Loading

TEST_F(ModuleTableTest, DefaultsLoadEveryModuleAndKeepThePaths) {
  PlaceDefaults();
  LoadTable("[PROGRAM_INFO]\r\nMFG = X\r\n");
  // Names in Module order. Cvdiag.dll appears twice because the test page module defaults to the
  // diagnosis file.
  const std::string names[CModuleTable::kModuleCount] = {"Cvrun.dll", "Cvutil.dll", "Cvrmtint.dll", "Cvdiag.dll",
                                                         "Cvdiag.dll", "CvNetMan.dll", "CVres.dll", "CVpre.dll",
                                                         "Setip.dll", "cvwsp.dll"};
  for (int m = 0; m < CModuleTable::kModuleCount; ++m) {
    HMODULE h = table_->Handle(static_cast<CModuleTable::Module>(m));
    ASSERT_NE(nullptr, h) << names[m];
    // The leading backslash stops a longer file name such as "xCvrun.dll" from matching.
    EXPECT_TRUE(EndsWithNoCase(ModulePath(h), "\\" + names[m])) << ModulePath(h);
  }
  EXPECT_EQ(Path("data\\CvNetMan.dll"), table_->NetworkManagerPath());
  EXPECT_EQ(Path("CVres.dll"), table_->ResourcePath());
  EXPECT_EQ(Path("data\\CVDelAll.exe"), table_->UninstallerPath());
  EXPECT_EQ(Path("data\\Cvopen.exe"), table_->OpenerPath());
  // Compared exactly, so the default WSP root is expected as "Data" with a capital D.
  EXPECT_EQ(host_.source + "\\Data", table_->WspRootDir());
  // Any load failure writes an entry containing "fail", so none may appear when every default file
  // is present.
  for (const std::string& line : Log()) EXPECT_EQ(std::string::npos, line.find("fail")) << line;
  // Resolved, including the names that no wrapper calls.
  for (const char* name : {"GetDevicePort", "SystemRefreshOnly", "DoRemoteInstall", "CheckLogonUser",
                           "MyVerifyPrinterAdv", "VerifyNetworkPrinter", "WSP_Start", "Preinstall", "PrintPrnFile"})
    EXPECT_NE(nullptr, table_->EntryPoint(name)) << name;
}

TEST_F(ModuleTableTest, KeysComeFromTheBestVariantThenThePlainSectionThenTheDefault) {
  PlaceDefaults();
  Place("Cvrun.dll", "variant\\Cvrun.dll");
  Place("Cvrun.dll", "plain\\Cvrun.dll");
  Place("Cvutil.dll", "plain\\Cvutil.dll");
  Place("Cvutil.dll", "variant\\Cvutil.dll");
  Place("CvNetMan.dll", "other\\CvNetMan.dll");
  struct Case {
    const char* name;
    const char* os;
    const char* lang;
    const char* data;
    const char* installer;  // expected folder\file of each module
    const char* utility;
    const char* netman;
  };
  // Case 1: the OS+language section exists, so INSTALLER_DLL comes from it, and UTILITY_DLL skips
  // the language-only section and comes from the plain section. Case 2: no OS section, so the FN
  // section supplies UTILITY_DLL and the plain section supplies INSTALLER_DLL. Case 3: no GR
  // section, so only plain keys apply, with both variables expanded, and UTILITY_DLL falls to its
  // default data\\Cvutil.dll.
  const Case cases[] = {
      {"OS and language variant first",
       "0X00020501", "FN",
       "[INSTALLER_FILE_INFO.0X00020501.FN]\r\nINSTALLER_DLL = .\\variant\\Cvrun.dll\r\n"
       "[INSTALLER_FILE_INFO.FN]\r\nUTILITY_DLL = .\\variant\\Cvutil.dll\r\n"
       "[INSTALLER_FILE_INFO]\r\nINSTALLER_DLL = .\\plain\\Cvrun.dll\r\nUTILITY_DLL = .\\plain\\Cvutil.dll\r\n",
       "variant\\Cvrun.dll", "plain\\Cvutil.dll", "data\\CvNetMan.dll"},
      {"language variant when there is none for the OS",
       "0X00020501", "FN",
       "[INSTALLER_FILE_INFO.FN]\r\nUTILITY_DLL = .\\variant\\Cvutil.dll\r\n"
       "[INSTALLER_FILE_INFO]\r\nINSTALLER_DLL = .\\plain\\Cvrun.dll\r\nUTILITY_DLL = .\\plain\\Cvutil.dll\r\n",
       "plain\\Cvrun.dll", "variant\\Cvutil.dll", "data\\CvNetMan.dll"},
      {"other language: plain section, variables expanded",
       "0X00020501", "GR",
       "[INSTALLER_FILE_INFO.FN]\r\nUTILITY_DLL = .\\variant\\Cvutil.dll\r\n"
       "[INSTALLER_FILE_INFO]\r\nINSTALLER_DLL = $SRC_DIR$\\plain\\Cvrun.dll\r\n"
       "NETWORKMAN_DLL = $PROBE_DIR$\\CvNetMan.dll\r\n",
       "plain\\Cvrun.dll", "data\\Cvutil.dll", "other\\CvNetMan.dll"},
  };
  for (const Case& c : cases) {
    env_.os = c.os;
    env_.lang = c.lang;
    LoadTable(c.data);
    EXPECT_TRUE(EndsWithNoCase(ModulePath(table_->Handle(CModuleTable::kInstaller)), c.installer)) << c.name;
    EXPECT_TRUE(EndsWithNoCase(ModulePath(table_->Handle(CModuleTable::kUtility)), c.utility)) << c.name;
    EXPECT_TRUE(EndsWithNoCase(table_->NetworkManagerPath(), c.netman)) << c.name;
    // Drops this case's table so the next case loads into a process without the previous modules.
    table_.reset();
  }
}

TEST_F(ModuleTableTest, TestPageModuleFallsBackToTheDiagnosisKeyOfThePlainSection) {
  PlaceDefaults();
  Place("Cvtestpg.dll", "data\\Cvtestpg.dll");
  env_.lang = "FN";
  // The diagnosis module comes from the variant, the test page from the plain section's DIAGNOSIS_DLL.
  LoadTable("[INSTALLER_FILE_INFO.FN]\r\nDIAGNOSIS_DLL = .\\data\\Cvdiag.dll\r\n"
            "[INSTALLER_FILE_INFO]\r\nDIAGNOSIS_DLL = .\\data\\Cvtestpg.dll\r\n");
  EXPECT_TRUE(EndsWithNoCase(ModulePath(table_->Handle(CModuleTable::kDiagnosis)), "\\Cvdiag.dll"));
  EXPECT_TRUE(EndsWithNoCase(ModulePath(table_->Handle(CModuleTable::kTestPage)), "\\Cvtestpg.dll"));
  table_->PrintTestPage("P", "T", "U", "R", "B");
  table_->MetaTestPage("P", "M");
  table_->Diagnosis("F", "P", "M", "V");
  // The record prefix names the file that got each call, which shows the two test page calls and
  // the diagnosis call reached different modules.
  std::vector<std::string> calls = Calls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("Cvtestpg.dll|PrintTestPage|P|T|U|R|B", calls[0]);
  EXPECT_EQ("Cvtestpg.dll|MetaTestPage|P|M", calls[1]);
  EXPECT_EQ("Cvdiag.dll|Diagnosis|F|P|M|V", calls[2]);
  table_.reset();

  // An explicit TESTPAGE_DLL wins over the diagnosis key.
  LoadTable("[INSTALLER_FILE_INFO]\r\nTESTPAGE_DLL = .\\data\\Cvdiag.dll\r\nDIAGNOSIS_DLL = .\\data\\Cvtestpg.dll\r\n");
  EXPECT_TRUE(EndsWithNoCase(ModulePath(table_->Handle(CModuleTable::kTestPage)), "\\Cvdiag.dll"));
}

// With no module files present, every default path fails the existence check. SETIP_DLL points at
// a nonexistent file to show that a configured value is what gets reported.
TEST_F(ModuleTableTest, MissingModulesLogTheirFailureAndEveryFunctionFallsBack) {
  // Nothing beside the data file: every default is missing.
  LoadTable("[INSTALLER_FILE_INFO]\r\nSETIP_DLL = .\\data\\NoSuch.dll\r\n");
  std::vector<std::string> lines;
  // Drops the resolver's existence entries and the system error entries, leaving exactly one
  // failure line per module in Module order. The network manager line is the only one without a
  // path.
  for (const std::string& l : Log())
    if (l.find("file does not exist") == std::string::npos && l.compare(0, 11, "Error Code ") != 0)
      lines.push_back(l);
  // Each failure names the file that was looked for (not an empty path).
  const std::vector<std::string> expected = {
      "Load installer DLL fail (" + Path("data\\Cvrun.dll") + ")",
      "Load Utility DLL fail (" + Path("data\\Cvutil.dll") + ")",
      "Load Remote DLL fail (" + Path("data\\Cvrmtint.dll") + ")",
      "Load Diagnosis DLL fail (" + Path("data\\Cvdiag.dll") + ")",
      "Load TestPage DLL fail (" + Path("data\\Cvdiag.dll") + ")",
      "Get network Netmanager DLL fail",
      "Load Resource DLL fail (" + Path("CVres.dll") + ")",
      "Load PreInstaller DLL fail (" + Path("data\\CVpre.dll") + ")",
      "Load SetIP DLL fail (" + Path("data\\NoSuch.dll") + ")",
      "Load WSP DLL fail (" + Path("data\\Setup\\Bin\\cvwsp.dll") + ")",
  };
  EXPECT_EQ(expected, lines);
  // The resolver named every missing file, the data file's own value included.
  std::string all;
  for (const std::string& l : Log()) all += l + "\n";
  EXPECT_NE(std::string::npos, all.find("(" + Path("data\\NoSuch.dll") + ") file does not exist."));
  EXPECT_NE(std::string::npos, all.find("(" + Path("data\\CVDelAll.exe") + ") file does not exist."));
  // Every handle stays null after a failed load.
  for (int m = 0; m < CModuleTable::kModuleCount; ++m)
    EXPECT_EQ(nullptr, table_->Handle(static_cast<CModuleTable::Module>(m)));
  EXPECT_STREQ("", table_->NetworkManagerPath());
  EXPECT_STREQ("", table_->ResourcePath());
  EXPECT_STREQ("", table_->UninstallerPath());
  EXPECT_STREQ("", table_->OpenerPath());
  // The WSP root is kept even though no folder exists, because that key is not checked for
  // existence.
  EXPECT_EQ(host_.source + "\\Data", table_->WspRootDir());  // not checked for existence
  EXPECT_EQ(nullptr, table_->EntryPoint("SystemRefreshOnly"));
  MarkLog();
  // Fallback values differ per function: 0 for MyInstall, 1 for Diagnosis, PrintPrnFile and SetIP,
  // and -1 for PrintTestPage and Preinstall. Each writes only a "==> NULL" entry, with no call
  // line.
  EXPECT_EQ(0, table_->MyInstall(0, "R", "K", 0));
  EXPECT_EQ(1, table_->Diagnosis("a", "b", "c", "d"));
  EXPECT_EQ(-1, table_->PrintTestPage("a", "b", "c", "d", "e"));
  EXPECT_EQ(1, table_->PrintPrnFile("a", "b"));
  EXPECT_EQ(1, table_->SetIP("a", "b", "c", "d"));
  EXPECT_EQ(-1, table_->Preinstall("x", nullptr));
  EXPECT_EQ((std::vector<std::string>{"Call MyInstall ==> NULL", "Call Diagnosis ==> NULL",
                                      "Call PrintTestPage ==> NULL", "Call PrintPrnFile ==> NULL",
                                      "Call SetIP ==> NULL", "Call Preinstall ==> NULL"}),
            NewLog());
}

TEST_F(ModuleTableTest, AFileThatIsNoModuleLogsItsPathAndTheSystemError) {
  PlaceDefaults();
  // The file exists, so it passes the existence check, but it cannot be loaded as a module.
  ASSERT_TRUE(WriteFileBytes(Path("data\\Cvutil.dll"), "this is not a module"));
  LoadTable("");
  std::vector<std::string> log = Log();
  auto it = std::find(log.begin(), log.end(), "Load Utility DLL fail (" + Path("data\\Cvutil.dll") + ")");
  ASSERT_NE(log.end(), it);
  ASSERT_NE(log.end(), it + 1);
  // The entry right after the failure line must start with the system error text "Error Code = 193
  // :".
  EXPECT_EQ(0u, (it + 1)->find("Error Code = 193 :")) << *(it + 1);
  EXPECT_EQ(nullptr, table_->Handle(CModuleTable::kUtility));
  // One unloadable file does not stop the other modules from loading.
  EXPECT_NE(nullptr, table_->Handle(CModuleTable::kInstaller));
}

TEST_F(ModuleTableTest, WspDirectoryAndProgramPathsFromTheDataFile) {
  PlaceDefaults();
  WriteFileBytes(Path("other\\Del.exe"), "MZ");
  // UNINSTALLER_EXE uses the ".." rule: "..\\setup\\other\\Del.exe" resolves to
  // Path("other\\Del.exe"). CVOPEN_EXE names a missing file, so it resolves to "".
  LoadTable("[INSTALLER_FILE_INFO]\r\nWSP_DIR = .\\NotThere\r\nUNINSTALLER_EXE = ..\\setup\\other\\Del.exe\r\n"
            "CVOPEN_EXE = .\\other\\Missing.exe\r\n");
  EXPECT_EQ(Path("NotThere"), table_->WspRootDir());  // resolved without the existence check
  EXPECT_EQ(Path("other\\Del.exe"), table_->UninstallerPath());
  EXPECT_STREQ("", table_->OpenerPath());
}

TEST_F(ModuleTableTest, ModulesAreReleasedWithTheTable) {
  PlaceDefaults();
  LoadTable("");
  std::string path = ModulePath(table_->Handle(CModuleTable::kInstaller));
  // Looking the module up by its full path shows it is loaded while the table holds it.
  ASSERT_NE(nullptr, GetModuleHandleA(path.c_str()));
  table_.reset();
  // After the table is destroyed nothing keeps the module loaded, so the table released every
  // reference it took.
  EXPECT_EQ(nullptr, GetModuleHandleA(path.c_str()));
}

// ---------------------------------------------------------------------------------------------------------
// Call wrappers

int CALLBACK CollectPrinter(const char* name, const char* deviceId, const char* mac, const char* ipv4,
                            const char* ipv6);
// Printers reported through CollectPrinter, one "name/id/mac/ipv4/ipv6" string each. Tests clear
// it before use.
std::vector<std::string> g_found;
int CALLBACK CollectPrinter(const char* name, const char* deviceId, const char* mac, const char* ipv4,
                            const char* ipv6) {
  // Joins the five fields with '/', so an empty field leaves two adjacent slashes. Returning 1 is
  // what the probe records for each callback.
  g_found.push_back(std::string(name) + "/" + deviceId + "/" + mac + "/" + ipv4 + "/" + ipv6);
  return 1;
}
// Fails the build if CollectPrinter's signature drifts from the discovery callback type the
// wrappers take.
static_assert(std::is_same<decltype(&CollectPrinter), PFN_SnmpDiscoveryCallback>::value, "callback type");

// Three port names of 260 bytes each, as the network pages hand them on.
struct NameBlock {
  // The wrappers receive a pointer to the first name only, yet the probe records
  // "mon.dll;IPX1;snmp.dll". That shows all three fixed-size slots reach the module through that
  // one pointer.
  char names[3][module_api::kPortNameSize] = {"mon.dll", "IPX1", "snmp.dll"};
};

struct WrapperCase {
  // The same name is used in the control file keys ("<name> = result", "<name>.fault = 1") and in
  // the GPF log entry.
  const char* function;  // control-file name of the entry point
  std::function<long(CModuleTable&)> call;
  const char* callLine;   // null: the function writes none
  // Probe record after the module prefix. "buf" stands for an output buffer and "(null)" for a
  // null pointer.
  const char* record;     // what the probe received (after "<module>|")
  const char* module;     // probe file that gets the call
  // Every case uses 7, which differs from every fault and fallback value (0, 1, -1, 4096), so
  // getting 7 back proves the result is passed through.
  long result;            // configured result, returned as is
  long faultValue;
  // For "Adv" functions this is the plain form's fallback, reached after the Adv entry point is
  // also found missing, which is why their missingLines hold two entries.
  long missingValue;
  std::vector<std::string> missingLines;  // log lines when the module exports nothing
};

std::vector<WrapperCase> WrapperCases() {
  // Static, so the name block outlives the returned lambdas that point into it.
  static NameBlock block;
  return {
      {"GetDevicePort",
       [](CModuleTable& t) { char p[64]; DWORD n = 9; return (long)t.GetDevicePort("MF", "MD", "VP", p, sizeof p, &n); },
       "Call GetDevicePort(MF,MD,VP,lpPort,lpdwPortNum)", "GetDevicePort|MF|MD|VP|buf|buf", "Cvutil.dll", 7, 0, 0,
       {"Call GetDevicePort ==> NULL"}},
      {"StartPreventPnP", [](CModuleTable& t) { return (long)t.StartPreventPnP("MFMD"); },
       "Call StartPreventPnP(MFMD)", "StartPreventPnP|MFMD", "Cvutil.dll", 7, 0, 0,
       {"Call StartPreventPnP ==> NULL"}},
      {"EndPreventPnP", [](CModuleTable& t) { return (long)t.EndPreventPnP("MFMD"); }, "Call EndPreventPnP(MFMD)",
       "EndPreventPnP|MFMD", "Cvutil.dll", 7, 0, 0, {"Call EndPreventPnP ==> NULL"}},
      {"RemoveHardwareWizardDialog", [](CModuleTable& t) { return (long)t.RemoveHardwareWizardDialog(); }, nullptr,
       "RemoveHardwareWizardDialog", "Cvutil.dll", 7, 0, 0, {"Call RemoveHardwareWizardDialog ==> NULL"}},
      {"MySetForegroundNHWdDialog", [](CModuleTable& t) { return (long)t.MySetForegroundNHWdDialog(); }, nullptr,
       "MySetForegroundNHWdDialog", "Cvutil.dll", 7, 0, 0, {"Call MySetForegroundNHWdDialog ==> NULL"}},
      {"SystemRefresh", [](CModuleTable& t) { return (long)t.SystemRefresh("MFMD", "VP"); },
       "Call SystemRefresh(MFMD,VP)", "SystemRefresh|MFMD|VP", "Cvutil.dll", 7, 0, 0, {"Call SystemRefresh ==> NULL"}},
      {"RemoveUnknownDev", [](CModuleTable& t) { return (long)t.RemoveUnknownDev("Dev text", "USB\\VID_1&PID_2"); },
       "Call RemoveUnknownDev(Dev text,USB\\VID_1&PID_2)", "RemoveUnknownDev|Dev text|USB\\VID_1&PID_2",
       "Cvutil.dll", 7, 0, 0, {"Call RemoveUnknownDev ==> NULL"}},
      {"SaveFile", [](CModuleTable& t) { return (long)t.SaveFile("C:\\a.reg", "Software\\X", 0); },
       "Call SaveFile(C:\\a.reg,Software\\X,0)", "SaveFile|C:\\a.reg|Software\\X|0", "Cvutil.dll", 7, 0, 0,
       {"Call SaveFile ==> NULL"}},
      {"GetDiskFreeSpaceCV", [](CModuleTable& t) { return (long)t.GetDiskFreeSpaceCV("C:\\Dest"); },
       "Call GetDiskFreeSpaceCV(C:\\Dest)", "GetDiskFreeSpaceCV|C:\\Dest", "Cvutil.dll", 7, 0, 0,
       {"Call GetDiskFreeSpaceCV ==> NULL"}},
      {"MyGetDeviceIDFromPort",
       [](CModuleTable& t) { char id[16384]; return (long)t.MyGetDeviceIDFromPort("USB001", id, sizeof id); },
       "Call MyGetDeviceIDFromPort", "MyGetDeviceIDFromPort|USB001|buf", "Cvutil.dll", 7, 0, 0,
       {"Call MyGetDeviceIDFromPort ==> NULL"}},
      {"MyInstall", [](CModuleTable& t) { return (long)t.MyInstall(0, "Software\\M\\P\\Installing", "Software\\M\\P\\Installing\\Items\\I1", 1); },
       "Call MyInstall(0,Software\\M\\P\\Installing,Software\\M\\P\\Installing\\Items\\I1,1)",
       "MyInstall|0|Software\\M\\P\\Installing|Software\\M\\P\\Installing\\Items\\I1|1", "Cvrun.dll", 7, 0, 0,
       {"Call MyInstall ==> NULL"}},
      {"MyCreateShortCut", [](CModuleTable& t) { return (long)t.MyCreateShortCut(0, "Root", "Root\\Shortcut\\S1"); },
       "Call MyCreateShortCut(0,Root,Root\\Shortcut\\S1)", "MyCreateShortCut|0|Root|Root\\Shortcut\\S1", "Cvrun.dll",
       7, 0, 0, {"Call MyCreateShortCut ==> NULL"}},
      {"Diagnosis", [](CModuleTable& t) { return (long)t.Diagnosis("MF", "Printer 1", "MD", "VP"); },
       "Call Diagnosis(MF,Printer 1,MD,VP)", "Diagnosis|MF|Printer 1|MD|VP", "Cvdiag.dll", 7, 1, 1,
       {"Call Diagnosis ==> NULL"}},
      {"DiagnosisEx", [](CModuleTable& t) { return (long)t.DiagnosisEx("MF", "Printer 1", "MD", "VP", 0); },
       "Call DiagnosisEx(MF,Printer 1,MD,VP,0)", "DiagnosisEx|MF|Printer 1|MD|VP|0", "Cvdiag.dll", 7, 1, 1,
       {"Call DiagnosisEx ==> NULL"}},
      {"PrintTestPage", [](CModuleTable& t) { return (long)t.PrintTestPage("Pr", "Text", "http://x", "C:\\CVres.dll", "BMP_1"); },
       "Call PrintTestPage(Pr,Text,http://x,C:\\CVres.dll,BMP_1)", "PrintTestPage|Pr|Text|http://x|C:\\CVres.dll|BMP_1",
       "Cvdiag.dll", 7, -1, -1, {"Call PrintTestPage ==> NULL"}},
      {"MetaTestPage", [](CModuleTable& t) { return (long)t.MetaTestPage("Pr", "page.emf"); },
       "Call MetaTestPage(Pr,page.emf)", "MetaTestPage|Pr|page.emf", "Cvdiag.dll", 7, -1, -1,
       {"Call MetaTestPage ==> NULL"}},
      {"PrintPrnFile", [](CModuleTable& t) { return (long)t.PrintPrnFile("Pr", "page.prn"); },
       "Call PrintPrnFile(Pr,page.prn)", "PrintPrnFile|Pr|page.prn", "Cvdiag.dll", 7, 1, 1,
       {"Call PrintPrnFile ==> NULL"}},
      {"SnmpDiscoveryAdv", [](CModuleTable& t) { return (long)t.SnmpDiscoveryAdv(CollectPrinter, "private"); },
       "Call SnmpDiscoveryAdv", "SnmpDiscoveryAdv|buf|private", "CvNetMan.dll", 7, 1, 0,
       {"Call SnmpDiscoveryAdv ==> NULL", "Call SnmpDisvoery ==> NULL"}},
      {"SnmpDiscovery", [](CModuleTable& t) { return (long)t.SnmpDiscovery(CollectPrinter); }, "Call SnmpDiscovery()",
       "SnmpDiscovery|buf", "CvNetMan.dll", 7, 0, 0, {"Call SnmpDisvoery ==> NULL"}},
      {"MyGetPrinterDescAdv",
       [](CModuleTable& t) { char id[16384]; return (long)t.MyGetPrinterDescAdv("10.0.0.5", id, sizeof id, 1, "private"); },
       "Call MyGetPrinterDescAdv", "MyGetPrinterDescAdv|10.0.0.5|buf|1|private", "CvNetMan.dll", 7, 1, 4096,
       {"Call MyGetPrinterDescAdv ==> NULL", "Call MyGetPrinterDesc ==> NULL"}},
      {"MyGetPrinterDesc",
       [](CModuleTable& t) { char id[16384]; return (long)t.MyGetPrinterDesc("10.0.0.5", id, sizeof id, 0); },
       "Call MyGetPrinterDesc(10.0.0.5)", "MyGetPrinterDesc|10.0.0.5|buf|0", "CvNetMan.dll", 7, 4096, 4096,
       {"Call MyGetPrinterDesc ==> NULL"}},
      {"MyGetIPXAdv", [](CModuleTable& t) { char ipx[260]; return (long)t.MyGetIPXAdv("10.0.0.5", ipx, sizeof ipx, "private"); },
       "Call MyGetIPXAdv", "MyGetIPXAdv|10.0.0.5|buf|private", "CvNetMan.dll", 7, 0, 0,
       {"Call MyGetIPXAdv ==> NULL", "Call MyGetIPX ==> NULL"}},
      {"MyGetIPX", [](CModuleTable& t) { char ipx[260]; return (long)t.MyGetIPX("10.0.0.5", ipx, sizeof ipx); },
       "Call MyGetIPX(10.0.0.5)", "MyGetIPX|10.0.0.5|buf", "CvNetMan.dll", 7, 0, 0, {"Call MyGetIPX ==> NULL"}},
      {"MySetNetworkPortAdv",
       [](CModuleTable& t) {
         // The Adv call line shows no arguments, while the plain form's line lists them with only
         // the first port name.
         return (long)t.MySetNetworkPortAdv("IP_10.0.0.5", "10.0.0.5", "", "", "Mon", block.names[0], "Mtx", 1, "private");
       },
       "Call MySetNetworkPortAdv", "MySetNetworkPortAdv|IP_10.0.0.5|10.0.0.5|||Mon|mon.dll;IPX1;snmp.dll|Mtx|1|private",
       "CvNetMan.dll", 7, 0, 0, {"Call MySetNetworkPortAdv ==> NULL", "Call MySetNetworkPortEx ==> NULL"}},
      {"MySetNetworkPortEx",
       [](CModuleTable& t) {
         return (long)t.MySetNetworkPortEx("IP_10.0.0.5", "10.0.0.5", "", "", "Mon", block.names[0], "Mtx", 1);
       },
       "Call MySetNetworkPortEx(IP_10.0.0.5,10.0.0.5,,,Mon,mon.dll,Mtx,1)",
       "MySetNetworkPortEx|IP_10.0.0.5|10.0.0.5|||Mon|mon.dll;IPX1;snmp.dll|Mtx|1", "CvNetMan.dll", 7, 0, 0,
       {"Call MySetNetworkPortEx ==> NULL"}},
      {"MyDelNetworkPort", [](CModuleTable& t) { return (long)t.MyDelNetworkPort("IP_10.0.0.5", "Mtx", 1); },
       "Call MyDelNetworkPort(IP_10.0.0.5,Mtx,1)", "MyDelNetworkPort|IP_10.0.0.5|Mtx|1", "CvNetMan.dll", 7, 0, 0,
       {"Call MyDelNetworkPort ==> NULL"}},
      {"GetNetPrinter", [](CModuleTable& t) { DWORD size = 0, count = 0; return (long)t.GetNetPrinter(nullptr, &size, &count); },
       "Call GetNetPrinter", "GetNetPrinter|(null)|0|buf", "Setip.dll", 7, 1, 1, {"Call GetNetPrinter ==> NULL"}},
      {"SetIP", [](CModuleTable& t) { return (long)t.SetIP("10.0.0.9", "10.0.0.1", "255.255.255.0", "0011223344AA"); },
       "Call SetIP(10.0.0.9,10.0.0.1,255.255.255.0,0011223344AA)", "SetIP|10.0.0.9|10.0.0.1|255.255.255.0|0011223344AA",
       "Setip.dll", 7, 1, 1, {"Call SetIP ==> NULL"}},
      {"WSP_Start",
       [](CModuleTable& t) { char ip[260]; return (long)t.WSP_Start("C:\\Src\\Data", "MF", "MD", "FN", 1, "public", ip, sizeof ip); },
       "Call WSP_Start (C:\\Src\\Data,MF,MD,FN,1,public)", "WSP_Start|C:\\Src\\Data|MF|MD|FN|1|public|buf|260",
       "cvwsp.dll", 7, 1, 1, {"Call WSP_Start ==> NULL"}},
      {"Preinstall", [](CModuleTable& t) { return (long)t.Preinstall("/P LPT1: /S 0 /D 0 /R 0 /L 9 /A C:\\x", nullptr); },
       "Call Preinstall(/P LPT1: /S 0 /D 0 /R 0 /L 9 /A C:\\x,0)", "Preinstall|/P LPT1: /S 0 /D 0 /R 0 /L 9 /A C:\\x|0",
       "CVpre.dll", 7, -1, -1, {"Call Preinstall ==> NULL"}},
  };
}

TEST_F(ModuleTableTest, EachWrapperLogsItsCallPassesItsArgumentsAndReturnsTheResult) {
  PlaceDefaults();
  LoadTable("");
  for (const WrapperCase& c : WrapperCases()) {
    // "[*]" sets the result for the function whatever module holds it. Later tests use module
    // sections such as "[Cvutil.dll]".
    Control(std::string("[*]\r\n") + c.function + " = " + std::to_string(c.result) + "\r\n");
    MarkLog();
    MarkCalls();
    EXPECT_EQ(c.result, c.call(*table_)) << c.function;
    std::vector<std::string> expectedLog;
    if (c.callLine) expectedLog.push_back(c.callLine);
    // Functions with a null callLine must log nothing at all on success.
    EXPECT_EQ(expectedLog, NewLog()) << c.function;
    std::vector<std::string> calls = NewCalls();
    // Exactly one record: the wrapper entered the module once and never called a fallback.
    ASSERT_EQ(1u, calls.size()) << c.function;
    EXPECT_EQ(std::string(c.module) + "|" + c.record, calls[0]) << c.function;
  }
}

TEST_F(ModuleTableTest, AFaultInsideTheModuleIsLoggedAndGivesTheFaultValue) {
  PlaceDefaults();
  LoadTable("");
  for (const WrapperCase& c : WrapperCases()) {
    // ".fault = 1" makes the probe record the call and then fault. The configured result must not
    // come back.
    Control(std::string("[*]\r\n") + c.function + " = " + std::to_string(c.result) + "\r\n" + c.function +
            ".fault = 1\r\n");
    MarkLog();
    MarkCalls();
    EXPECT_EQ(c.faultValue, c.call(*table_)) << c.function;
    std::vector<std::string> expectedLog;
    if (c.callLine) expectedLog.push_back(c.callLine);
    // The GPF entry always has empty parentheses, after the call line if the function writes one.
    expectedLog.push_back(std::string("Call ") + c.function + "() ==> GPF!!!!");
    EXPECT_EQ(expectedLog, NewLog()) << c.function;
    EXPECT_EQ(1u, NewCalls().size()) << c.function << ": the module was entered before it faulted";
  }
}

TEST_F(ModuleTableTest, AModuleWithoutEntryPointsGivesEveryFallback) {
  // The bare probe loads at every default path but exports none of the wrapper functions.
  for (auto& m : kDefaultLayout) Place("ProbeBare.dll", m[1]);
  LoadTable("");
  for (int m = 0; m < CModuleTable::kModuleCount; ++m)
    EXPECT_NE(nullptr, table_->Handle(static_cast<CModuleTable::Module>(m)));
  for (const WrapperCase& c : WrapperCases()) {
    MarkLog();
    // Each wrapper must return its missing-entry value and log only its "==> NULL" entries.
    EXPECT_EQ(c.missingValue, c.call(*table_)) << c.function;
    EXPECT_EQ(c.missingLines, NewLog()) << c.function;
  }
  // No record at all: no wrapper entered a module.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ModuleTableTest, AdvFunctionsMissingFallBackToTheirPlainFormsWithTheSameArguments) {
  PlaceDefaults();
  // Replaces two defaults with a probe that lacks the Adv functions and PrintPrnFile, so the
  // fallbacks call into the same file.
  Place("ProbeLegacy.dll", "data\\CvNetMan.dll");  // no Adv functions
  Place("ProbeLegacy.dll", "data\\Cvdiag.dll");    // no PrintPrnFile
  LoadTable("");
  Control("[*]\r\nSnmpDiscovery = 5\r\nMyGetPrinterDesc = 0\r\nMyGetIPX = 3\r\nMySetNetworkPortEx = 6\r\n"
          "MyGetIPX.out = 00:11:22\r\nMyGetPrinterDesc.out = MFG:X;MDL:Y;\r\n");
  NameBlock block;
  MarkLog();
  // The plain form gets the Adv call's arguments unchanged, "third" and "ipx" included, and its
  // result 6 comes back. The community string is not passed on.
  EXPECT_EQ(6, table_->MySetNetworkPortAdv("IP_1.2.3.4", "1.2.3.4", "third", "ipx", "Mon", block.names[0], "Mtx", 0,
                                           "private"));
  EXPECT_EQ(5, table_->SnmpDiscoveryAdv(CollectPrinter, "private"));
  char id[16384];
  // The Adv flag 1 reaches the plain MyGetPrinterDesc as its last argument (record "...|buf|1"),
  // and the plain form's output text fills the caller's buffer.
  EXPECT_EQ(0, table_->MyGetPrinterDescAdv("1.2.3.4", id, sizeof id, 1, "private"));
  EXPECT_STREQ("MFG:X;MDL:Y;", id);
  char ipx[260];
  EXPECT_EQ(3, table_->MyGetIPXAdv("1.2.3.4", ipx, sizeof ipx, "private"));
  EXPECT_STREQ("00:11:22", ipx);
  EXPECT_EQ(1, table_->PrintPrnFile("Pr", "f.prn"));  // missing: 1, the system page is not printed instead
  EXPECT_EQ(0, table_->PrintTestPage("Pr", "t", "u", "r", "b"));
  EXPECT_EQ((std::vector<std::string>{
                "Call MySetNetworkPortAdv ==> NULL", "Call MySetNetworkPortEx(IP_1.2.3.4,1.2.3.4,third,ipx,Mon,mon.dll,Mtx,0)",
                "Call SnmpDiscoveryAdv ==> NULL", "Call SnmpDiscovery()", "Call MyGetPrinterDescAdv ==> NULL",
                "Call MyGetPrinterDesc(1.2.3.4)", "Call MyGetIPXAdv ==> NULL", "Call MyGetIPX(1.2.3.4)",
                "Call PrintPrnFile ==> NULL", "Call PrintTestPage(Pr,t,u,r,b)"}),
            NewLog());
  // No PrintPrnFile record: the missing function enters no module. The PrintTestPage record comes
  // from the explicit call only.
  EXPECT_EQ((std::vector<std::string>{
                "CvNetMan.dll|MySetNetworkPortEx|IP_1.2.3.4|1.2.3.4|third|ipx|Mon|mon.dll;IPX1;snmp.dll|Mtx|0",
                "CvNetMan.dll|SnmpDiscovery|buf", "CvNetMan.dll|MyGetPrinterDesc|1.2.3.4|buf|1",
                "CvNetMan.dll|MyGetIPX|1.2.3.4|buf", "Cvdiag.dll|PrintTestPage|Pr|t|u|r|b"}),
            Calls());
}

TEST_F(ModuleTableTest, OutBuffersAreFilledAndCutToTheCallersSize) {
  PlaceDefaults();
  LoadTable("");
  // GetDevicePort's output text is a comma list that the probe returns as NUL-separated names.
  Control("[Cvutil.dll]\r\nGetDevicePort.out = USB001,USB002,USB003\r\nMyGetDeviceIDFromPort = 1\r\n"
          "MyGetDeviceIDFromPort.out = MFG:Corvane;MDL:P100;CMD:PCL;\r\n"
          "[cvwsp.dll]\r\nWSP_Start.out = 192.168.0.20\r\n");
  char ports[64];
  memset(ports, 0xcc, sizeof ports);
  DWORD count = 0;
  table_->GetDevicePort("M", "D", "V", ports, sizeof ports, &count);
  EXPECT_EQ(3u, count);
  // Expects "USB001\0USB002\0USB003\0" (21 bytes) plus a final NUL, 22 bytes, with a count of 3.
  EXPECT_EQ(0, memcmp(ports, "USB001\0USB002\0USB003\0\0", 22));
  // Room for one name only: the count follows what the buffer holds.
  memset(ports, 0xcc, sizeof ports);
  // With 10 bytes, "USB001\0" plus the final NUL takes 8. A second name would need 7 more, so only
  // one fits, the count becomes 1, and the byte at index 10, the first past the given size, keeps
  // its filler.
  table_->GetDevicePort("M", "D", "V", ports, 10, &count);
  EXPECT_EQ(1u, count);
  EXPECT_EQ(0, memcmp(ports, "USB001\0\0", 8));
  EXPECT_EQ('\xcc', ports[10]);
  // -1 (no USB on this computer) is passed on.
  Control("[Cvutil.dll]\r\nGetDevicePort.count = -1\r\n");
  table_->GetDevicePort("M", "D", "V", ports, sizeof ports, &count);
  EXPECT_EQ(static_cast<DWORD>(-1), count);

  Control("[Cvutil.dll]\r\nMyGetDeviceIDFromPort = 1\r\nMyGetDeviceIDFromPort.out = MFG:Corvane;MDL:P100;\r\n"
          "[cvwsp.dll]\r\nWSP_Start.out = 192.168.0.20\r\n");
  // Nine bytes hold eight characters and the terminator, so the ID is cut to "MFG:Corv". The
  // result 1 is still returned.
  char small[9];
  memset(small, 0xcc, sizeof small);
  EXPECT_EQ(1, table_->MyGetDeviceIDFromPort("USB001", small, sizeof small));
  EXPECT_STREQ("MFG:Corv", small);
  char ip[260];
  // The control file sets no WSP_Start result, and the call returns 0. Only the output text is
  // checked.
  EXPECT_EQ(0, table_->WSP_Start("R", "M", "D", "EN", 1, "public", ip, sizeof ip));
  EXPECT_STREQ("192.168.0.20", ip);

  // A faulting module leaves no half-written result.
  Control("[Cvutil.dll]\r\nMyGetDeviceIDFromPort = 1\r\nMyGetDeviceIDFromPort.out = MFG:Corvane;\r\n"
          "MyGetDeviceIDFromPort.fault = 1\r\nGetDevicePort.out = USB001\r\nGetDevicePort.fault = 1\r\n");
  char id[16384];
  EXPECT_EQ(0, table_->MyGetDeviceIDFromPort("USB001", id, sizeof id));
  EXPECT_STREQ("", id);
  EXPECT_EQ(0, table_->GetDevicePort("M", "D", "V", ports, sizeof ports, &count));
  EXPECT_EQ(0u, count);
  EXPECT_STREQ("", ports);
}

TEST_F(ModuleTableTest, DiscoveryCallbackReceivesThePrintersTheModuleFinds) {
  PlaceDefaults();
  LoadTable("");
  // Each ".cbN" line describes one callback: name|id|mac|ipv4|ipv6. Empty fields arrive as empty
  // strings.
  Control("[CvNetMan.dll]\r\nSnmpDiscoveryAdv.cb0 = P1|MFG:A;|001122334455|10.0.0.5|\r\n"
          "SnmpDiscoveryAdv.cb1 = P2|MFG:B;|00AABBCCDDEE||fe80::1\r\n");
  g_found.clear();
  table_->SnmpDiscoveryAdv(CollectPrinter, "public");
  EXPECT_EQ((std::vector<std::string>{"P1/MFG:A;/001122334455/10.0.0.5/", "P2/MFG:B;/00AABBCCDDEE//fe80::1"}),
            g_found);
  // The probe records each callback it made, numbered from 0, after the call record itself.
  EXPECT_EQ((std::vector<std::string>{"CvNetMan.dll|SnmpDiscoveryAdv|buf|public", "CvNetMan.dll|callback|0|1",
                                      "CvNetMan.dll|callback|1|1"}),
            Calls());
}

// Volatile null pointer, so each read through it really happens and faults at run time.
int* volatile g_nowhere = nullptr;
int g_callbackFaults = 0;

// A callback that faults inside its own guard (and still answers 1), and one without a guard.
int CALLBACK GuardedFaultingCallback(const char*, const char*, const char*, const char*, const char*) {
  bool faulted = false;
  // The guard returns its fallback 0 and sets `faulted`. The callback still returns 1, so the
  // module sees a normal answer.
  base::GuardedCall([] { return *g_nowhere; }, 0, &faulted);
  if (faulted) ++g_callbackFaults;
  return 1;
}
int CALLBACK FaultingCallback(const char*, const char*, const char*, const char*, const char*) {
  // No guard: the fault leaves the callback and unwinds through the module.
  return *g_nowhere;
}

TEST_F(ModuleTableTest, FaultsInsideTheDiscoveryCallbackStayWithTheirGuard) {
  PlaceDefaults();
  LoadTable("");
  Control("[CvNetMan.dll]\r\nSnmpDiscoveryAdv = 4\r\nSnmpDiscoveryAdv.cb0 = P1|ID|MAC|10.0.0.1|\r\n"
          "SnmpDiscoveryAdv.cb1 = P2|ID|MAC|10.0.0.2|\r\n");
  // The callback's own guard takes its faults; the module goes on and returns normally.
  g_callbackFaults = 0;
  MarkLog();
  // Both callbacks faulted inside their own guard, and the configured result 4 comes back with
  // only the ordinary call line logged.
  EXPECT_EQ(4, table_->SnmpDiscoveryAdv(GuardedFaultingCallback, "public"));
  EXPECT_EQ(2, g_callbackFaults);
  EXPECT_EQ((std::vector<std::string>{"Call SnmpDiscoveryAdv"}), NewLog());
  // Without a guard in the callback the fault unwinds through the module to the wrapper's guard.
  MarkLog();
  MarkCalls();
  // The wrapper's guard catches the fault and returns the fault value 1 with a GPF entry. The
  // records stop after the call itself, with no callback entries.
  EXPECT_EQ(1, table_->SnmpDiscoveryAdv(FaultingCallback, "public"));
  EXPECT_EQ((std::vector<std::string>{"Call SnmpDiscoveryAdv", "Call SnmpDiscoveryAdv() ==> GPF!!!!"}), NewLog());
  EXPECT_EQ((std::vector<std::string>{"CvNetMan.dll|SnmpDiscoveryAdv|buf|public"}), NewCalls());
  // And the module is usable again.
  EXPECT_EQ(4, table_->SnmpDiscoveryAdv(GuardedFaultingCallback, "public"));
}

// Twenty-five faulting calls on one worker thread must each be caught. Each yields the fault value
// 0 and its own GPF entry.
TEST_F(ModuleTableTest, FaultsAreCaughtRepeatedlyOnAWorkerThread) {
  PlaceDefaults();
  LoadTable("");
  Control("[Cvrun.dll]\r\nMyInstall = 1\r\nMyInstall.fault = 1\r\n");
  MarkLog();
  int zeros = 0;
  // The lambda captures `zeros` and table_ by reference. join() comes before any check, so the
  // counter is read only after the thread is done.
  std::thread worker([&] {
    for (int i = 0; i < 25; ++i)
      if (table_->MyInstall(0, "Root", "Root\\Items\\A", 0) == 0) ++zeros;
  });
  worker.join();
  EXPECT_EQ(25, zeros);
  std::vector<std::string> log = NewLog();
  EXPECT_EQ(25, std::count(log.begin(), log.end(), "Call MyInstall() ==> GPF!!!!"));
  // The table still works normally afterwards, on this thread.
  Control("[Cvrun.dll]\r\nMyInstall = 1\r\n");
  EXPECT_EQ(1, table_->MyInstall(0, "Root", "Root\\Items\\A", 0));
}

}  // namespace
