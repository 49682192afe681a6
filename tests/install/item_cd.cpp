/*
 * Each ItemCd gets its own scratch folder, named from its tag plus a process-wide counter. File,
 * Folder and CopyBin write into that folder and make any missing parent folders first. Start then
 * writes the product's files and creates the temporary folder, the log and the environment, in
 * that order. The product's registry tree is deleted when a CD is made and again when it is
 * destroyed, after the environment and the log are released. Inf builds INF text and Reg reads a
 * registry value back for assertions, and a global test environment binds the optional functions
 * before any test runs.
 */
#include "item_cd.h"

#include <gtest/gtest.h>

#include <atomic>

#include "scratch_cd.h"
#include "test_registry.h"
#include "system/sysutil.h"

namespace item_test {

// Every other key sits under this root, so deleting it clears whatever a test left in the
// registry.
const char* const kProductTree = "Software\\CvItemTest";
const char* const kInstalling = "Software\\CvItemTest\\Item Test\\Installing";
const char* const kInstalled = "Software\\CvItemTest\\Item Test\\Installed";
const char* const kUninstallInfo = "Software\\CvItemTest\\Item Test\\UninstallInfo";

// Start puts this text at the head of every data file. kItemTypes follows it unless NoItemTypes
// was called, and then the test's own sections.
const char* const kBaseData =
    "[PROGRAM_INFO]\r\nMFG = CvItemTest\r\nMDL = CV-2400 Series\r\nVIDPID = VID_1A2B&PID_2400\r\n"
    "PROGRAM_NAME = Item Test\r\n"
    "[OPTION]\r\nDEVICE_INSTALL = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n0x000C = French\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n0X000C = FN\r\n"
    "[LANGUAGE_DIR]\r\n0X0009 = English\r\n0X000C = French\r\n"
    "[OS_DEFINE]\r\n"
    "0X00020A00 = TESTOS\r\n0X00020A00.64 = TESTOS\r\n0X00020601 = TESTOS\r\n0X00020601.64 = TESTOS\r\n"
    "0X00020501 = TESTOS\r\n0X00020502.64.PRO = TESTOS\r\n"
    "0X0001040A = T98\r\n0X00020400 = TNT4\r\n0X00020600 = TVISTA\r\n0X00020600.64 = TVISTA64\r\n";

const char* const kItemTypes =
    "[ITEM_TYPE_INFO]\r\nTYPE.PRINTER\r\nTYPE.IMAGE\r\n"
    "[TYPE.PRINTER]\r\nCLASS = Printer\r\nINSTALLER = $SRC_DIR$\\data\\CvInst.exe\r\nINST_PARAM = /S /I 3 /X\r\n"
    "UNINST_PARAM = /R\r\nSUCCESS_RET_VAL = 1\r\n"
    "[TYPE.IMAGE]\r\nCLASS = Image\r\nINSTALLER = $SRC_DIR$\\data\\CvInst.exe\r\nUNINST_PARAM = /R /U \"old\"\r\n";

namespace {

// Makes each folder name unique within the process, even when a loop reuses one tag, as the
// col_order cases do.
std::atomic<int> g_count{0};

std::string Tag(const std::string& tag) { return tag + std::to_string(g_count++); }

// Starts at index 3 to skip a drive root such as "C:\" and creates each ancestor in turn:
// "C:\a\b\f.txt" creates C:\a and then C:\a\b. Failures for folders that already exist are
// ignored. A path ending in a backslash, as Folder passes, gets its last folder created too.
void MakeParents(const std::string& path) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

}  // namespace

ItemCd::ItemCd(const std::string& tag) : dir_(Tag(tag)) {
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kProductTree);
  Folder("tmp");
}

// The environment was built from the log, so it is released first. The temporary folder goes next,
// and the registry tree is deleted last.
ItemCd::~ItemCd() {
  env_.reset();
  log_.reset();
  temp_.reset();
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kProductTree);
}

void ItemCd::File(const std::string& rel, const std::string& text) {
  std::string path = dir_.File(rel);
  MakeParents(path);
  testing_support::WriteFileBytes(path, text);
}

void ItemCd::Folder(const std::string& rel) {
  std::string path = dir_.File(rel) + "\\";
  MakeParents(path);
}

bool ItemCd::CopyBin(const std::string& binName, const std::string& rel) {
  std::string bin = testing_support::WinPath(testing_support::Env("TEST_BIN_DIR")) + "\\" + binName;
  std::string path = dir_.File(rel);
  MakeParents(path);
  return CopyFileA(bin.c_str(), path.c_str(), FALSE) != FALSE;
}

bool ItemCd::Start(const std::string& data, const std::string& commands) {
  // The item types sit between the shared lines and the test's data unless NoItemTypes was called.
  File("Setup.dat", std::string(kBaseData) + (itemTypes_ ? kItemTypes : "") + data);
  File("data\\cvinst.cvi", "[INSTALL_START_INFO]\r\nCMD_TYPE = CT_OPEN_DLG\r\n");
  File("data\\cvinst.cmd", commands);
  File("data\\String\\Lang_EN.str", "[MESSAGES]\r\nHELLO = Hello\r\n");
  File("data\\String\\Lang_FN.str", "[MESSAGES]\r\nHELLO = Bonjour\r\n");
  File("data\\CvInst.exe", "MZ");
  // The temporary folder is created before the log, because the log is written into the CD's tmp
  // folder.
  temp_ = std::make_unique<testing_support::TempFolder>(dir_.File("tmp"));
  log_ = std::make_unique<CLog>();
  log_->CreateLogFile(-1);
  env_ = std::make_unique<CEnvironment>(*log_);
  // The environment starts for Setup.exe in the CD, a file this method does not write.
  return env_->InitEnvironment(StartInfo::ForProgram(dir_.File("Setup.exe").c_str()));
}

std::string ItemCd::LogText() const {
  return log_ ? testing_support::ReadFileBytes(log_->FileName()) : std::string();
}

std::string Inf(const std::string& cls, const std::string& manufacturerLine, const std::string& rest) {
  return "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=" + cls +
         "\r\nProvider=Corvane\r\n\r\n[Manufacturer]\r\n" + manufacturerLine + "\r\n\r\n" + rest;
}

std::string Reg(const std::string& key, const char* name) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != 0) return "<no key>";
  // The reported size is one less than the buffer, so a string value that fills it still ends at a
  // zero from the buffer's fill.
  std::string buf(65536, '\0');
  DWORD size = static_cast<DWORD>(buf.size() - 1), type = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]), &size);
  RegCloseKey(k);
  if (rc != 0) return "<no value>";
  // A DWORD value is read from the start of the buffer and returned in decimal. Any other type is
  // returned as text up to its first zero byte.
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(&buf[0]));
  return buf.c_str();
}

}  // namespace item_test

namespace {
// SetupAPI is reached through the binding table of optional functions, as in setup.exe.
struct BindFunctions : ::testing::Environment {
  // Runs once before all tests, so SetupAPI is bound before any CInfInfo or CCollector uses it.
  void SetUp() override { BindOptionalFunctions(); }
};
::testing::Environment* const g_bind = ::testing::AddGlobalTestEnvironment(new BindFunctions);
}  // namespace
