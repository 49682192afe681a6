// System utilities against the real Wine: binding table, version (in this process and in a child that Wine
// tells another Windows version), WOW64, administrator test, PnP wait, source path, files, ports, folders.
// Built twice: for the 64-bit prefix (WOW64) and the 32-bit prefix.
#include "system/sysutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/os_version.h"
#include "test_registry.h"
#include "test_support.h"

using testing_support::DeleteRegTree;
using testing_support::Env;
using testing_support::ReadFileBytes;
using testing_support::RegText;
using testing_support::RunProgram;
using testing_support::ScratchDir;
using testing_support::ScratchMachineRoot;
using testing_support::SetRegString;
using testing_support::WriteFileBytes;

namespace {

// Only the exact text "1" counts; unset means the 32-bit prefix is expected.
bool ExpectWow64() { return Env("SYSUTIL_EXPECT_WOW64") == "1"; }

class Binding : public ::testing::Test {
 protected:
  // Rebinding before and after each test keeps the unbound table from one test out of the others.
  void SetUp() override { BindOptionalFunctions(); }
  void TearDown() override { BindOptionalFunctions(); }
};

TEST_F(Binding, EveryFunctionOfTheTableIsBoundUnderWine) {
  // The table size is fixed by this test; adding or removing an entry must update 34.
  ASSERT_EQ(34u, OptionalFunctionCount());
  for (size_t i = 0; i < OptionalFunctionCount(); ++i) {
    const OPTIONAL_FUNCTION* f = OptionalFunctionAt(i);
    ASSERT_NE(nullptr, f);
    // The message names the module and the function, showing which export did not bind.
    EXPECT_NE(nullptr, f->proc) << f->module << "!" << f->name;
  }
  // One past the end gives null rather than an entry.
  EXPECT_EQ(nullptr, OptionalFunctionAt(OptionalFunctionCount()));
  EXPECT_TRUE(IsOptionalFunctionBound("CMP_WaitNoPendingInstallEvents"));
  EXPECT_FALSE(IsOptionalFunctionBound("NoSuchFunction"));
}

TEST_F(Binding, WrappersCallThroughWhenBound) {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  ULARGE_INTEGER freeBytes = {}, total = {}, totalFree = {};
  // Under Wine the wrapper must reach the real call, so the Windows drive reports a nonzero total
  // size.
  EXPECT_TRUE(dyn::GetDiskFreeSpaceExA(dir, &freeBytes, &total, &totalFree));
  EXPECT_GT(total.QuadPart, 0u);

  ScratchDir scratch("bind");
  ASSERT_TRUE(WriteFileBytes(scratch.File("a.txt"), "x"));
  // The file must actually appear as b.txt, so the wrapper's return value alone does not pass the
  // test.
  EXPECT_TRUE(dyn::MoveFileExA(scratch.File("a.txt").c_str(), scratch.File("b.txt").c_str(), 0));
  EXPECT_TRUE(FileExists(scratch.File("b.txt").c_str()));
}

TEST_F(Binding, MissingFunctionsFailQuietlyWithTheirFailureValues) {
  // After unbinding, every proc pointer must be null, and each wrapper below must return its
  // failure value.
  UnbindOptionalFunctions();
  for (size_t i = 0; i < OptionalFunctionCount(); ++i) EXPECT_EQ(nullptr, OptionalFunctionAt(i)->proc);

  // A different value is set first, so the check after the call shows that the wrapper itself set
  // ERROR_PROC_NOT_FOUND.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(static_cast<DWORD>(-1), dyn::CMP_WaitNoPendingInstallEvents(0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
  EXPECT_FALSE(dyn::GradientFill(nullptr, nullptr, 0, nullptr, 0, 0));
  EXPECT_FALSE(dyn::MoveFileExA("a", "b", 0));
  EXPECT_EQ(nullptr, dyn::RegisterDeviceNotificationA(nullptr, nullptr, 0));
  EXPECT_EQ(0u, dyn::GetWindowModuleFileNameA(nullptr, nullptr, 0));
  EXPECT_EQ(INVALID_HANDLE_VALUE, dyn::SetupOpenInfFileA("x.inf", nullptr, INF_STYLE_WIN4, nullptr));
  EXPECT_EQ(INVALID_HANDLE_VALUE, dyn::SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES));
  EXPECT_EQ(-1, dyn::SetupGetLineCountA(nullptr, "Version"));
  // Has no result; the test only requires that it returns when unbound and given a null handle.
  dyn::SetupCloseInfFile(nullptr);
  // The network wrappers return ERROR_PROC_NOT_FOUND as their result instead of a false or null
  // value.
  EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), dyn::WNetAddConnection2A(nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), dyn::NetWkstaGetInfo(nullptr, 100, nullptr));
  PSID sid = nullptr;
  SID_IDENTIFIER_AUTHORITY world = {{0, 0, 0, 0, 0, 1}};
  EXPECT_FALSE(dyn::AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  int marker = 0;
  // Unbound FreeSid hands back its argument, so any pointer serves as a marker.
  EXPECT_EQ(&marker, dyn::FreeSid(&marker));
}

TEST(OsType, ThisProcessMatchesItsVersionRecord) {
  OSVERSIONINFOEXA ex = {};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
  int type = -1, family = -1;
  ASSERT_TRUE(GetOsType(&type, &family));
  // The same fields the probe child reports, passed to ClassifyOsVersion to get the expected
  // answer for this process.
  OS_VERSION_RECORD record = {ex.dwPlatformId, ex.dwMajorVersion, ex.dwMinorVersion, ex.szCSDVersion,
                              ex.wProductType};
  int expectType = -2, expectFamily = -2;
  // ClassifyOsVersion is the reference; GetOsType must agree with it for the version Wine gives
  // this process.
  ASSERT_TRUE(ClassifyOsVersion(record, ExpectWow64(), &expectType, &expectFamily));
  EXPECT_EQ(expectType, type);
  EXPECT_EQ(expectFamily, family);
  // Printed so a run's output shows which version the prefix reported.
  printf("this process: %lu %lu.%lu product %u -> type %d family %d\n", ex.dwPlatformId, ex.dwMajorVersion,
         ex.dwMinorVersion, ex.wProductType, type, family);
}

TEST(OsType, Wow64) { EXPECT_EQ(ExpectWow64(), IsWow64()); }

// Wine's per-program key for the probe, named by its file name; each ProbeAs call overwrites
// Version there.
const char* kProbeDefaults = "Software\\Wine\\AppDefaults\\sysutil_osprobe.exe";

// Runs the probe with Wine told to report version for it; returns its one-line report.
std::string ProbeAs(const char* version) {
  std::string exe = Env("TEST_BIN_DIR");
  // TEST_BIN_DIR comes as a Unix path and is mapped onto Z:.
  std::string probe = testing_support::WinPath(exe + "/sysutil_osprobe.exe");
  if (!SetRegString(HKEY_CURRENT_USER, kProbeDefaults, "Version", version)) return "no key";
  ScratchDir scratch("osprobe");
  std::string out = scratch.File("probe.txt");
  // RunProgram's default 60 s limit applies. A probe that cannot start or is stopped gives "exit
  // -1", and the probe's own codes 2 to 4 show where it returned.
  int rc = RunProgram("\"" + probe + "\" \"" + out + "\"");
  if (rc != 0) return "exit " + std::to_string(rc);
  // The scratch folder and the report go when the function returns; the text has been read by
  // then.
  return ReadFileBytes(out);
}

TEST(OsType, RealSystemCallUnderReportedVersions) {
  struct Row {
    const char* version;
    bool only32;
    bool only64;
    const char* expect;  // prefix of the probe line after the raw record
  } rows[] = {
      {"win98", true, false, "1 1 4.10 product=0 type=7 family=10 wow64=0 csd=[ A ]"},
      {"winme", true, false, "1 1 4.90 product=0 type=9 family=10 wow64=0"},
      {"nt40", true, false, "1 2 4.0 product=1 type=12 family=15 wow64=0"},
      {"win2k", true, false, "1 2 5.0 product=1 type=13 family=17 wow64=0"},
      {"winxp", true, false, "1 2 5.1 product=1 type=14 family=17 wow64=0"},
      {"winxp64", false, true, "1 2 5.2 product=1 type=14 family=17 wow64=1"},
      {"win2003", false, false, ""},
      {"vista", false, false, ""},
      {"win7", false, false, ""},
      {"win2008r2", false, false, ""},
  };
  // Rows marked only32 run only on the 32-bit prefix, and rows marked only64 only under WOW64;
  // win98 is skipped under WOW64, and winxp64 is skipped on the 32-bit prefix.
  bool wow64 = ExpectWow64();
  for (const Row& r : rows) {
    if ((r.only32 && wow64) || (r.only64 && !wow64)) continue;
    std::string line = ProbeAs(r.version);
    printf("%-9s %s", r.version, line.c_str());
    // A first character of '1' means GetOsType succeeded in the child; an empty or error report
    // fails here too.
    ASSERT_EQ('1', line[0]) << r.version << ": " << line;
    if (*r.expect) {
      // Position 0 means the report starts with the expected text; rows with an empty expect only
      // check success.
      EXPECT_EQ(0u, line.find(r.expect)) << r.version << ": " << line;
    }
  }
  // win7 must classify as a 6.x system by its product type, and XP must be 14 in either prefix.
  std::string win7 = ProbeAs("win7");
  // The spaces around 6.1 keep it from matching inside another number.
  EXPECT_NE(std::string::npos, win7.find(" 6.1 ")) << win7;
  // product=1 is a workstation; any other product type is taken as a server, which must classify
  // as type 19 rather than 18.
  bool server = win7.find("product=1") == std::string::npos;
  EXPECT_NE(std::string::npos, win7.find(server ? "type=19 family=17" : "type=18 family=17")) << win7;
  std::string w2003 = ProbeAs("win2003");
  // Wine's win2003 must report product 3 and classify as type 16.
  EXPECT_NE(std::string::npos, w2003.find(" 5.2 product=3 type=16 family=17")) << w2003;
  // Removed so later runs of sysutil_osprobe.exe get the prefix's default version.
  DeleteRegTree(HKEY_CURRENT_USER, kProbeDefaults);
}

TEST(WindowsMe, ReadsVersionNumber) {
  // Machine keys go to a scratch key here, so the Windows Me check starts with no VersionNumber.
  ScratchMachineRoot scratch("SysutilTest");
  ASSERT_TRUE(scratch.ok());
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion";
  // With no value, the answer is false.
  EXPECT_FALSE(IsWindowsMe());
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, "VersionNumber", "4.90.3000"));
  EXPECT_TRUE(IsWindowsMe());
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, "VersionNumber", "4.10.2222"));
  EXPECT_FALSE(IsWindowsMe());
  // Passing REG_SZ explicitly is the same as the default; the test expects "4.90" without a build
  // number not to count.
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, "VersionNumber", "4.90", REG_SZ));
  EXPECT_FALSE(IsWindowsMe());
}

TEST(Admin, MatchesTokenMembership) {
  SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
  PSID admins = nullptr;
  // The built-in Administrators group SID.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  typedef BOOL(WINAPI * CheckFn)(HANDLE, PSID, PBOOL);
  CheckFn check = reinterpret_cast<CheckFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "CheckTokenMembership")));
  ASSERT_NE(nullptr, check);
  BOOL member = FALSE;
  // A null token checks the caller's effective token.
  ASSERT_TRUE(check(nullptr, admins, &member));
  FreeSid(admins);
  EXPECT_TRUE(member) << "Wine's user is an administrator";
  EXPECT_EQ(member != FALSE, IsAdmin());
  // No impersonation is left behind.
  HANDLE token = nullptr;
  // Failing to open a thread token shows that IsAdmin left no impersonation token on the thread.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
}

// Counts how often WaitPnP calls back; the count must stay 0 below.
void CountForeground(void* calls) { ++*static_cast<int*>(calls); }

TEST(PnP, WineReportsNothingPending) {
  BindOptionalFunctions();
  // WAIT_OBJECT_0 from the raw call means no installs are pending under Wine.
  DWORD direct = dyn::CMP_WaitNoPendingInstallEvents(0);
  printf("CMP_WaitNoPendingInstallEvents(0) under Wine = %lu\n", direct);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), direct);
  int foregroundCalls = 0;
  // Both modes must return false and never call back when nothing is pending.
  EXPECT_FALSE(WaitPnP(true, CountForeground, &foregroundCalls));
  EXPECT_FALSE(WaitPnP(false, CountForeground, &foregroundCalls));
  EXPECT_EQ(0, foregroundCalls);
}

TEST(SourcePath, RestoresTheOriginal) {
  ScratchMachineRoot scratch("SysutilTest");
  ASSERT_TRUE(scratch.ok());
  // In the redirected machine root, so this key starts missing.
  const char* setup = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
  // Error order: a missing key first, then a missing SourcePath_ORG even when SourcePath exists.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RestoreSourcePath()) << "no Setup key";
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, setup, "SourcePath", "Z:\\cd\\"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RestoreSourcePath()) << "no SourcePath_ORG";

  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, setup, "SourcePath_ORG", "%SystemDrive%\\i386", REG_EXPAND_SZ));
  EXPECT_EQ(ERROR_SUCCESS, RestoreSourcePath());
  // The original's type REG_EXPAND_SZ is kept, and SourcePath_ORG is removed.
  EXPECT_EQ("expand:%SystemDrive%\\i386", RegText(HKEY_LOCAL_MACHINE, setup, "SourcePath"));
  EXPECT_EQ("<no value>", RegText(HKEY_LOCAL_MACHINE, setup, "SourcePath_ORG"));
}

// The real key of the prefix, in the 64-bit view under WOW64; the value found before is put back.
TEST(SourcePath, RestoresInTheNativeViewOfTheRealRegistry) {
  const char* setup = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
  // Under WOW64 the 64-bit view is used to reach the native key.
  REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
  HKEY key;
  ASSERT_EQ(0, RegCreateKeyExA(HKEY_LOCAL_MACHINE, setup, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                               nullptr));
  char before[MAX_PATH] = {};
  DWORD beforeType = 0, beforeSize = sizeof before;
  // The existing SourcePath is saved so it can be put back at the end.
  bool hadBefore =
      RegQueryValueExA(key, "SourcePath", nullptr, &beforeType, reinterpret_cast<BYTE*>(before), &beforeSize) == 0;
  const char original[] = "Z:\\corvane-cd\\";
  // sizeof original counts the terminator, as a REG_SZ needs.
  ASSERT_EQ(0, RegSetValueExA(key, "SourcePath_ORG", 0, REG_SZ, reinterpret_cast<const BYTE*>(original),
                              sizeof original));
  EXPECT_EQ(ERROR_SUCCESS, RestoreSourcePath());
  char now[MAX_PATH] = {};
  DWORD type = 0, size = sizeof now;
  EXPECT_EQ(0, RegQueryValueExA(key, "SourcePath", nullptr, &type, reinterpret_cast<BYTE*>(now), &size));
  EXPECT_STREQ(original, now);
  // RestoreSourcePath must also remove the saved original.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "SourcePath_ORG", nullptr, nullptr, nullptr, nullptr));
  // Puts the prefix back as it was: the earlier value with its type, or no value at all.
  if (hadBefore) {
    RegSetValueExA(key, "SourcePath", 0, beforeType, reinterpret_cast<const BYTE*>(before), beforeSize);
  } else {
    RegDeleteValueA(key, "SourcePath");
  }
  RegCloseKey(key);
}

TEST(Files, FileExists) {
  ScratchDir scratch("fileexists");
  std::string file = scratch.File("a.txt");
  ASSERT_TRUE(WriteFileBytes(file, "abc"));
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_FALSE(FileExists(scratch.File("missing.txt").c_str()));
  // FileExists is false for a folder, an empty name, a null pointer, and a file held open without
  // shared read.
  EXPECT_FALSE(FileExists(scratch.path().c_str())) << "a folder is not a file";
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(nullptr));
  // Share mode 0 keeps every other open out until CloseHandle.
  HANDLE locked = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, locked);
  EXPECT_FALSE(FileExists(file.c_str())) << "a file open without shared read cannot be read";
  CloseHandle(locked);
}

TEST(Ports, AgainstTheSpooler) {
  struct Row {
    const char* name;
    bool exists;
  } rows[] = {
      {"LPT1:", true}, {"lpt1:", true}, {"COM1:", true}, {"FILE:", true},
      {"LPT1", false}, {"LPT9:", false}, {"", false},
  };
  // Names must end with a colon and be known to the spooler; case does not matter.
  for (const Row& r : rows) EXPECT_EQ(r.exists, PortExists(r.name)) << r.name;
  EXPECT_FALSE(PortExists(nullptr));
}

TEST(Folders, RemoveEmptyFoldersStopsAtTheFirstFolderInUse) {
  ScratchDir scratch("rmfolders");
  std::string a = scratch.File("a"), b = a + "\\b", c = b + "\\c";
  // Builds a\b\c, with b kept non-empty by other.txt.
  ASSERT_TRUE(CreateDirectoryA(a.c_str(), nullptr) && CreateDirectoryA(b.c_str(), nullptr) &&
              CreateDirectoryA(c.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(b + "\\other.txt", "x"));
  // Removes c, then stops at b because it holds a file; a above it is not reached.
  RemoveEmptyFolders(c.c_str());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(c.c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(b.c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(a.c_str()));
}

TEST(Folders, RemoveEmptyFoldersClimbsUntilAFolderIsNotEmpty) {
  ScratchDir scratch("rmfolders2");
  ASSERT_TRUE(WriteFileBytes(scratch.File("keep.txt"), "x"));
  std::string a = scratch.File("a"), b = a + "\\b", c = b + "\\c";
  ASSERT_TRUE(CreateDirectoryA(a.c_str(), nullptr) && CreateDirectoryA(b.c_str(), nullptr) &&
              CreateDirectoryA(c.c_str(), nullptr));
  // A trailing backslash is accepted; c, b and a go, and the scratch folder stays because of
  // keep.txt.
  RemoveEmptyFolders((c + "\\").c_str());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(a.c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(scratch.path().c_str()));
  RemoveEmptyFolders(scratch.File("missing").c_str());  // nothing to remove: nothing happens
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(scratch.path().c_str()));
}

TEST(Drives, ProgramDriveType) {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  // The Windows folder lies on a fixed drive.
  EXPECT_EQ(static_cast<UINT>(DRIVE_FIXED), GetProgramDriveType(windows));
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  // Root of this test program's drive, such as "Z:\"; the default argument must give the same
  // type.
  char root[4] = {module[0], ':', '\\', 0};
  EXPECT_EQ(GetDriveTypeA(root), GetProgramDriveType());
  // A name without a drive gives 0.
  EXPECT_EQ(0u, GetProgramDriveType("setup.exe"));
}

TEST(Text, SystemErrorText) {
  char expected[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 5,
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), expected, sizeof expected, nullptr);
  char text[512];
  // Filled with 0xcc so a missing terminator or an untouched buffer would show.
  memset(text, 0xcc, sizeof text);
  // Error 5's system text, exactly as FormatMessageA gives it.
  EXPECT_STREQ(expected, SystemErrorText(5, text, sizeof text));
  EXPECT_NE(0, text[0]);
  char tiny[8];
  memset(tiny, 0xcc, sizeof tiny);
  SystemErrorText(5, tiny, sizeof tiny);
  // An 8-byte buffer still ends with a terminator inside it.
  EXPECT_LT(strnlen(tiny, sizeof tiny), sizeof tiny);
  // A code with no system message gives an empty text.
  EXPECT_STREQ("", SystemErrorText(0x20001234, text, sizeof text));
}

TEST(Text, DeviceIdMatchesTheProduct) {
  // Matching ignores case: "Corvane" matches MFG:CORVANE.
  EXPECT_TRUE(DeviceIdMatches("MFG:CORVANE;MDL:CV-1200 Series;CLS:PRINTER;", "Corvane", "CV-1200", "SERIES"));
  // A different model fails: CV-1300 is not CV-1200.
  EXPECT_FALSE(DeviceIdMatches("MFG:CORVANE;MDL:CV-1300;", "Corvane", "CV-1200", ""));
  // Returns a fixed id for USB001 and fails for any other port.
  auto reader = [](const char* port, char* out, size_t size, void*) -> bool {
    if (strcmp(port, "USB001") != 0) return false;
    lstrcpynA(out, "MFG:Corvane;MDL:CV-1200;", static_cast<int>(size));
    return true;
  };
  // The test expects 1 for a match with an empty last argument, 2 when "PS" is given, and 0 when
  // the port cannot be read.
  EXPECT_EQ(1, DeviceIdMatchesAt("USB001", "Corvane", "CV-1200", "", reader, nullptr));
  EXPECT_EQ(2, DeviceIdMatchesAt("USB001", "Corvane", "CV-1200", "PS", reader, nullptr));
  EXPECT_EQ(0, DeviceIdMatchesAt("USB002", "Corvane", "CV-1200", "", reader, nullptr));
  // Comparison ignores case and the space after the comma.
  EXPECT_TRUE(ListContains("0X00020501, 0X00020600", "0x00020600", ","));
  char token[16];
  // Token index 1 of "/S /L0x0409", split at '/' or '-', is "L0x0409".
  ASSERT_TRUE(GetToken("/S /L0x0409", "/-", 1, token, sizeof token));
  EXPECT_STREQ("L0x0409", token);
  // Hex with a 0x prefix: 0x1F is 31.
  EXPECT_EQ(31u, TextToNumber("0x1F"));
}

}  // namespace
