// The copy engine and the uninstall record against Wine's real files, registry and SetupAPI: copy edge
// cases, copy records, files in use, folder removal, the history lists, and do/undo runs whose machine-state
// diff must come back empty. Registry work stays under this test's own vendor key.
#include <windows.h>
#include <setupapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/history_rules.h"
#include "install/copy_file.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "machine_state.h"
#include "scratch_cd.h"
#include "system/sysutil.h"
#include "test_support.h"
#include "test_registry.h"

using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

const char* const kVendor = "Software\\CvInstTest";
const std::string kHistory = std::string(kVendor) + "\\Product\\Installing\\InstHistory";
const std::string kCopyKey = std::string(kVendor) + "\\Product\\Installing\\CopyFiles";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

void SetString(const std::string& key, const char* name, const std::string& value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

void SetDword(const std::string& key, const char* name, DWORD value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != 0) return false;
  RegCloseKey(k);
  return true;
}

// "<none>" when missing; a DWORD as "#<n>"; strings up to 20000 bytes.
std::string Value(const std::string& key, const char* name) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != 0) return "<none>";
  std::vector<char> buf(20000, 0);
  DWORD size = static_cast<DWORD>(buf.size() - 1), type = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
  RegCloseKey(k);
  if (rc != 0) return "<none>";
  if (type == REG_DWORD) return "#" + std::to_string(*reinterpret_cast<DWORD*>(buf.data()));
  return std::string(buf.data());
}

// The entries of one list (numbers 0 .. count - 1 that exist), lower-cased.
std::vector<std::string> List(const std::string& key, int kind) {
  std::vector<std::string> r;
  std::string count = Value(key, history::CountName(kind));
  if (count[0] != '#') return r;
  for (int i = 0; i < std::stoi(count.substr(1)); ++i) {
    char name[32];
    history::EntryName(kind, i, name, sizeof name);
    std::string e = Value(key, name);
    if (e != "<none>") r.push_back(Lower(e));
  }
  return r;
}

class InstallEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BindOptionalFunctions(); }
  void SetUp() override {
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kVendor);
    log_.CreateLogFile(-1);
  }
  void TearDown() override {
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kVendor);
    if (log_.FileName()[0]) DeleteFileA(LogFileName().c_str());
  }
  std::string LogFileName() const { return log_.FileName(); }
  std::string LogText() const { return ReadFileBytes(log_.FileName()); }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  CLog log_;
};

// ---- Copying -------------------------------------------------------------------------------------------

TEST_F(InstallEngine, CopyOneFileEdgeCases) {
  ScratchDir dir("inst_copy");
  CUtl utl(log_, kHistory.c_str(), testing_support::Is64BitWindows());
  CCopyFile engine(log_, &utl);
  const std::string src = dir.File("src.txt");
  WriteFileBytes(src, "new");

  // Onto itself, named in another letter case: untouched, true, nothing recorded.
  std::string upper = src;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(CCopyFile::kSameFile, engine.CopyOneFileResult(src.c_str(), upper.c_str(), true));
  EXPECT_TRUE(engine.CopyOneFile(upper.c_str(), src.c_str(), true));
  EXPECT_EQ(ReadFileBytes(src), "new");
  EXPECT_EQ(Value(kHistory, "NumOfFiles"), "<none>");
  // As a list entry it is not marked as written: a cancelled copy must not delete it (it is the source).
  ASSERT_TRUE(engine.AddFile(src.c_str(), upper.c_str(), "same", true));
  EXPECT_TRUE(engine.CopyItem(engine.GetCount() - 1));
  EXPECT_EQ(engine.Entry(engine.GetCount() - 1).done, 0u);

  // A read-only destination is overwritten and left writable.
  const std::string ro = dir.File("ro.txt");
  WriteFileBytes(ro, "old");
  SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(CCopyFile::kCopied, engine.CopyOneFileResult(src.c_str(), ro.c_str(), true));
  EXPECT_EQ(ReadFileBytes(ro), "new");
  EXPECT_EQ(GetFileAttributesA(ro.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  // Missing folders are created level by level; only the levels created are recorded, top first.
  CreateDirectoryA(dir.File("have").c_str(), nullptr);
  const std::string deep = dir.File("have\\a\\b\\c.txt");
  EXPECT_TRUE(engine.CopyOneFile(src.c_str(), deep.c_str(), true));
  EXPECT_EQ(ReadFileBytes(deep), "new");
  EXPECT_EQ(List(kHistory, history::kDir),
            (std::vector<std::string>{Lower(dir.File("have\\a")), Lower(dir.File("have\\a\\b"))}));
  EXPECT_EQ(List(kHistory, history::kFile), (std::vector<std::string>{Lower(ro), Lower(deep)}));

  // Without the record flag nothing enters the history.
  EXPECT_TRUE(engine.CopyOneFile(src.c_str(), dir.File("x\\y.txt").c_str(), false));
  EXPECT_EQ(List(kHistory, history::kDir).size(), 2u);
  EXPECT_EQ(List(kHistory, history::kFile).size(), 2u);

  // A destination on a drive that does not exist, a missing source, empty and over-long paths fail and
  // record nothing.
  char drive[] = "?:\\cvinst\\x.txt";
  DWORD drives = GetLogicalDrives();
  for (char d = 'Q'; d <= 'Y'; ++d)
    if (!(drives & (1u << (d - 'A')))) {
      drive[0] = d;
      break;
    }
  ASSERT_NE(drive[0], '?');
  const std::string longPath = dir.File(std::string(260, 'l'));
  struct Bad {
    std::string source, destination;
  } bad[] = {{src, drive},
             {dir.File("missing.txt"), dir.File("out.txt")},
             {"", dir.File("out.txt")},
             {src, ""},
             {longPath, dir.File("out.txt")},
             {src, longPath}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(engine.CopyOneFile(b.source.c_str(), b.destination.c_str(), true)) << b.source << " -> " << b.destination;
  }
  EXPECT_FALSE(Exists(std::string(drive).substr(0, 10)));
  EXPECT_EQ(List(kHistory, history::kFile).size(), 2u);
  EXPECT_EQ(List(kHistory, history::kDir).size(), 2u);
  // A drive root is never created.
  EXPECT_TRUE(engine.CreateDirectories("C:\\", true));
  EXPECT_FALSE(engine.CreateDirectories("", true));
}

TEST_F(InstallEngine, CopyRecordsExpandIntoAFlatList) {
  ScratchDir dir("inst_records");
  WriteFileBytes(dir.File("one.dll"), "1");
  CreateDirectoryA(dir.File("tree").c_str(), nullptr);
  CreateDirectoryA(dir.File("tree\\sub").c_str(), nullptr);
  WriteFileBytes(dir.File("tree\\a.inf"), "a");
  WriteFileBytes(dir.File("tree\\sub\\b.cat"), "b");
  const std::string out = dir.File("out");
  const std::string longText(300, 'p');
  struct Record {
    const char* name;
    std::string src, dest, description;
    int copySubDir, del;  // -1: value not written
  } records[] = {
      {"A_FILE", dir.File("one.dll"), out + "\\one.dll", std::string(400, 'd'), -1, 1},
      {"B_TREE", dir.File("tree"), out + "\\tree", "Tree", 1, 0},
      {"C_FLAT", dir.File("tree\\"), out + "\\flat", "Flat", -1, -1},
      {"D_MISSING", dir.File("missing"), out + "\\missing", "Missing", 1, 1},
      {"E_EMPTY_SRC", "", out + "\\empty", "Empty", 1, 1},
      {"F_LONG_SRC", "C:\\" + longText, out + "\\long", "Long", 1, 1},
      {"G_LONG_DEST", dir.File("one.dll"), "C:\\" + longText, "Long", 1, 1},
      {"H_NO_DEST", dir.File("tree"), "", "No destination", 1, 1},
  };
  for (const Record& r : records) {
    std::string key = kCopyKey + "\\" + r.name;
    SetString(key, "Src", r.src);
    SetString(key, "Dest", r.dest);
    SetString(key, "Description", r.description);
    if (r.copySubDir >= 0) SetDword(key, "CopySubDir", r.copySubDir);
    if (r.del >= 0) SetDword(key, "Delete", r.del);
  }
  CUtl utl(log_, kHistory.c_str(), false);
  CCopyFile engine(log_, &utl);
  ASSERT_TRUE(engine.LoadCopyInfo(kCopyKey.c_str()));
  EXPECT_STREQ(engine.Key(), kCopyKey.c_str());
  std::vector<std::string> got;
  for (size_t i = 0; i < engine.GetCount(); ++i) {
    const FILE_ENTRY& e = engine.Entry(i);
    got.push_back(Lower(std::string(e.source) + " > " + e.destination + " " + std::to_string(e.record) +
                        std::to_string(e.done)));
  }
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = {
      Lower(dir.File("one.dll") + " > " + out + "\\one.dll 10"),
      Lower(dir.File("tree\\a.inf") + " > " + out + "\\flat\\a.inf 00"),
      Lower(dir.File("tree\\a.inf") + " > " + out + "\\tree\\a.inf 00"),
      Lower(dir.File("tree\\sub\\b.cat") + " > " + out + "\\tree\\sub\\b.cat 00"),
  };
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want) << "records with a missing, empty or over-long source, or without a usable destination, add nothing";
  for (size_t i = 0; i < engine.GetCount(); ++i) {
    if (std::string(engine.Entry(i).source) == dir.File("one.dll")) {
      EXPECT_EQ(strlen(engine.Entry(i).description), 259u) << "the description is cut to its field";
    }
  }
  // Copying the list marks what was written.
  for (size_t i = 0; i < engine.GetCount(); ++i) EXPECT_TRUE(engine.CopyItem(i));
  for (size_t i = 0; i < engine.GetCount(); ++i) EXPECT_EQ(engine.Entry(i).done, 1u);
  EXPECT_EQ(ReadFileBytes(out + "\\tree\\sub\\b.cat"), "b");
  EXPECT_EQ(List(kHistory, history::kFile), std::vector<std::string>{Lower(out + "\\one.dll")}) << "Delete = 1 only";
  EXPECT_FALSE(engine.CopyItem(99));
  EXPECT_FALSE(engine.DeleteItem(99));

  // A key that cannot be opened: CopyAll logs the initial failure.
  CCopyFile none(log_, &utl);
  EXPECT_FALSE(none.CopyAll((kCopyKey + "\\NoSuch").c_str()));
  EXPECT_TRUE(Logged("Copy file Initial fail!!"));
  EXPECT_EQ(none.GetCount(), 0u);
}

// The old file ends up under a temporary name scheduled for deletion at restart, the new file in place.
TEST_F(InstallEngine, DestinationInUseIsReplacedTheWindowsNtWay) {
  ScratchDir dir("inst_inuse");
  const std::string src = dir.File("new.dll"), dst = dir.File("driver.dll");
  WriteFileBytes(src, "new version");
  WriteFileBytes(dst, "old version");
  const char* sessionKey = "System\\CurrentControlSet\\Control\\Session Manager";
  HKEY session;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, sessionKey, 0, KEY_ALL_ACCESS, &session), 0);
  std::vector<char> saved(65536);
  DWORD savedSize = static_cast<DWORD>(saved.size()), savedType = 0;
  bool hadPending = RegQueryValueExA(session, "PendingFileRenameOperations", nullptr, &savedType,
                                     reinterpret_cast<BYTE*>(saved.data()), &savedSize) == 0;
  // Held open as a running program holds its image: reading and renaming allowed, writing not.
  HANDLE held = CreateFileA(dst.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE)) << "the file really is in use";
  CUtl utl(log_, kHistory.c_str(), false);
  CCopyFile engine(log_, &utl);
  EXPECT_EQ(CCopyFile::kCopied, engine.CopyOneFileResult(src.c_str(), dst.c_str(), true));
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(dst), "new version");
  EXPECT_EQ(List(kHistory, history::kFile), std::vector<std::string>{Lower(dst)});
  // PendingFileRenameOperations: "\??\<temporary file>", then an empty name (delete).
  std::vector<char> pending(65536, 0);
  DWORD size = static_cast<DWORD>(pending.size() - 2), type = 0;
  ASSERT_EQ(RegQueryValueExA(session, "PendingFileRenameOperations", nullptr, &type,
                             reinterpret_cast<BYTE*>(pending.data()), &size), 0);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  std::string aside;
  for (const char* p = pending.data(); *p; p += strlen(p) + 1) {
    std::string from = p;
    const char* to = p + strlen(p) + 1;
    if (Lower(from).find("\\dri") != std::string::npos && !*to) aside = from.substr(4);  // "\??\" prefix
    p = to;
  }
  ASSERT_FALSE(aside.empty()) << "no deletion of the old file scheduled";
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  EXPECT_EQ(Lower(aside).find(Lower(temp)), 0u) << aside;
  EXPECT_EQ(ReadFileBytes(aside), "old version");
  DeleteFileA(aside.c_str());
  if (hadPending)
    RegSetValueExA(session, "PendingFileRenameOperations", 0, savedType, reinterpret_cast<BYTE*>(saved.data()), savedSize);
  else
    RegDeleteValueA(session, "PendingFileRenameOperations");
  RegCloseKey(session);
}

TEST_F(InstallEngine, DeletingFilesAndFolders) {
  ScratchDir dir("inst_delete");
  // Files: read-only, quoted with blanks, missing; a folder is never taken for a file.
  WriteFileBytes(dir.File("ro.txt"), "x");
  SetFileAttributesA(dir.File("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFileBytes(dir.File("q.txt"), "x");
  EXPECT_TRUE(CCopyFile::DeleteOneFile(dir.File("ro.txt").c_str()));
  EXPECT_TRUE(CCopyFile::DeleteOneFile((" \"" + dir.File("q.txt") + "\" ").c_str()));
  EXPECT_TRUE(CCopyFile::DeleteOneFile(dir.File("missing.txt").c_str()));
  EXPECT_FALSE(Exists(dir.File("ro.txt")));
  EXPECT_FALSE(Exists(dir.File("q.txt")));
  CreateDirectoryA(dir.File("folder").c_str(), nullptr);
  EXPECT_FALSE(CCopyFile::DeleteOneFile(dir.File("folder").c_str()));
  EXPECT_TRUE(Exists(dir.File("folder")));
  EXPECT_FALSE(CCopyFile::DeleteOneFile(""));

  // A tree: its content goes, then the parents that became empty, up to the first that is not.
  const std::string top = dir.File("keep");
  CreateDirectoryA(top.c_str(), nullptr);
  WriteFileBytes(top + "\\sibling.txt", "stays");
  for (const char* d : {"\\p", "\\p\\q", "\\p\\q\\tree", "\\p\\q\\tree\\s1", "\\p\\q\\tree\\s1\\s2", "\\p\\q\\tree\\e"})
    CreateDirectoryA((top + d).c_str(), nullptr);
  WriteFileBytes(top + "\\p\\q\\tree\\f.txt", "f");
  WriteFileBytes(top + "\\p\\q\\tree\\s1\\s2\\g.txt", "g");
  SetFileAttributesA((top + "\\p\\q\\tree\\s1\\s2\\g.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(CCopyFile::DeleteDirectory((top + "\\p\\q\\tree\\").c_str(), true));
  EXPECT_FALSE(Exists(top + "\\p")) << "empty parents removed";
  EXPECT_TRUE(Exists(top + "\\sibling.txt"));
  EXPECT_TRUE(Exists(top)) << "a parent that still holds something stays";

  // Without recursing a folder goes only when empty, and its parents stay.
  CreateDirectoryA((top + "\\r").c_str(), nullptr);
  CreateDirectoryA((top + "\\r\\full").c_str(), nullptr);
  WriteFileBytes(top + "\\r\\full\\x.txt", "x");
  CreateDirectoryA((top + "\\r\\empty").c_str(), nullptr);
  EXPECT_TRUE(CCopyFile::DeleteDirectory((top + "\\r\\full").c_str(), false));
  EXPECT_TRUE(Exists(top + "\\r\\full\\x.txt"));
  EXPECT_TRUE(CCopyFile::DeleteDirectory((top + "\\r\\empty").c_str(), false));
  EXPECT_FALSE(Exists(top + "\\r\\empty"));
  EXPECT_TRUE(Exists(top + "\\r"));
  EXPECT_FALSE(CCopyFile::DeleteDirectory("", true));
}

// Held open without the right to rename it: the NT way fails, and on Windows NT nothing else is tried. The
// copy fails, nothing is recorded, and the name the NT way reserved in the temporary folder is gone again.
TEST_F(InstallEngine, LockedDestinationFailsCleanlyOnWindowsNt) {
  ScratchDir dir("inst_locked");
  ScratchDir temp("inst_locked_tmp");
  const std::string src = dir.File("new.dll"), dst = dir.File("locked.dll");
  WriteFileBytes(src, "new");
  WriteFileBytes(dst, "old");
  HANDLE held = CreateFileA(dst.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CUtl utl(log_, kHistory.c_str(), false);
  CCopyFile engine(log_, &utl);
  {
    testing_support::TempFolder redirected(temp.path());
    EXPECT_EQ(CCopyFile::kCopyFailed, engine.CopyOneFileResult(src.c_str(), dst.c_str(), true));
    EXPECT_FALSE(CCopyFile::ReplaceFile(src.c_str(), dst.c_str()));
    EXPECT_FALSE(CCopyFile::DeleteAfterReboot(dst.c_str()));
  }
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(dst), "old");
  EXPECT_EQ(Value(kHistory, "NumOfFiles"), "<none>");
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((temp.path() + "\\*.tmp").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "left in the temporary folder: " << fd.cFileName;
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// Windows 98 (the 32-bit prefix can report it): the new file waits under a temporary name and the rename
// section of wininit.ini replaces the old one at restart.
TEST_F(InstallEngine, LockedDestinationOnWindows98GoesThroughWininit) {
  if (testing_support::Is64BitWindows()) GTEST_SKIP() << "Wine reports Windows 98 only in a 32-bit prefix";
  ScratchDir dir("inst_win98");
  ScratchDir temp("inst_win98_tmp");
  const std::string src = dir.File("new.drv"), dst = dir.File("printer.drv"), out = dir.File("result.txt");
  WriteFileBytes(src, "new");
  WriteFileBytes(dst, "old");
  CopyFileA((testing_support::WinPath(testing_support::Env("TEST_BIN_DIR")) + "\\copyhost.exe").c_str(),
            dir.File("copyhost.exe").c_str(), FALSE);
  const char* appKey = "Software\\Wine\\AppDefaults\\copyhost.exe";
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, appKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  RegSetValueExA(k, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
  RegCloseKey(k);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string wininit = std::string(windows) + "\\wininit.ini";
  const bool hadWininit = Exists(wininit);
  HANDLE held = CreateFileA(dst.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  int rc;
  {
    testing_support::TempFolder redirected(temp.path());
    rc = testing_support::RunProgram("\"" + dir.File("copyhost.exe") + "\" \"" + out + "\" \"" + src + "\" \"" + dst + "\"");
  }
  CloseHandle(held);
  testing_support::DeleteRegTree(HKEY_CURRENT_USER, appKey);
  ASSERT_EQ(rc, 0);
  std::string result = ReadFileBytes(out);
  ASSERT_NE(result.find("win9x=1"), std::string::npos) << "Wine did not report Windows 98: " << result;
  EXPECT_NE(result.find("result=1"), std::string::npos) << result;
  EXPECT_EQ(ReadFileBytes(dst), "old") << "replaced at restart, not now";
  char shortDst[MAX_PATH] = {};
  GetShortPathNameA(dst.c_str(), shortDst, MAX_PATH);
  char staged[MAX_PATH] = {};
  GetPrivateProfileStringA("rename", shortDst, "", staged, MAX_PATH, "wininit.ini");
  ASSERT_TRUE(staged[0]) << ReadFileBytes(wininit);
  char longStaged[MAX_PATH] = {};
  GetLongPathNameA(staged, longStaged, MAX_PATH);
  EXPECT_EQ(Lower(longStaged).find(Lower(temp.path())), 0u) << longStaged;
  EXPECT_EQ(ReadFileBytes(staged), "new");
  WritePrivateProfileStringA("rename", shortDst, nullptr, "wininit.ini");
  if (!hadWininit) DeleteFileA(wininit.c_str());
  DeleteFileA(staged);
}

// ---- The history lists ---------------------------------------------------------------------------------

TEST_F(InstallEngine, AddHistoryWritesCountedLists) {
  const bool wow64 = testing_support::Is64BitWindows();
  CUtl utl(log_, kHistory.c_str(), wow64);
  EXPECT_TRUE(utl.AddHistory("C:\\Windows\\system32\\x.dll", history::kFile));
  EXPECT_TRUE(utl.AddHistory("C:\\Windows\\system32\\drivers", history::kDir, ""));
  EXPECT_TRUE(utl.AddHistory("C:\\b.txt", history::kFile, kHistory.c_str()));
  EXPECT_FALSE(utl.AddHistory("x", 6));
  EXPECT_FALSE(utl.AddHistory("x", -1));
  EXPECT_FALSE(utl.AddHistory(nullptr, 0));
  EXPECT_EQ(Value(kHistory, "NumOfFiles"), "#2");
  EXPECT_EQ(Value(kHistory, "File0"), wow64 ? "C:\\WINDOWS\\SYSWOW64\\X.DLL" : "C:\\Windows\\system32\\x.dll");
  EXPECT_EQ(Value(kHistory, "Dir0"), "C:\\Windows\\system32\\drivers") << "only file entries take the 64-bit form";
  EXPECT_EQ(Value(kHistory, "NumOfDirs"), "#1");
  // Entries up to 16383 characters; longer ones are refused, not cut.
  const std::string maxEntry(16383, 'm'), tooLong(16384, 'm');
  EXPECT_TRUE(utl.AddHistory(maxEntry.c_str(), history::kKey));
  EXPECT_FALSE(utl.AddHistory(tooLong.c_str(), history::kKey));
  EXPECT_EQ(Value(kHistory, "NumOfKeys"), "#1");
  // A key that cannot be created writes nothing.
  const std::string badKey = std::string(kVendor) + "\\" + std::string(300, 'k');
  EXPECT_FALSE(utl.AddHistory("C:\\x", history::kFile, badKey.c_str()));
  // Another count type is taken as missing: numbering starts at 0 again.
  SetString(kHistory, "NumOfShortcuts", "3");
  EXPECT_TRUE(utl.AddHistory("C:\\s.lnk", history::kShortcut));
  EXPECT_EQ(Value(kHistory, "Shortcut0"), "C:\\s.lnk");
  EXPECT_EQ(Value(kHistory, "NumOfShortcuts"), "#1");
}

// A writer keeps the key open and carries each count on; records made through the same CUtl in between, and a
// history removed in between, are taken into account.
TEST_F(InstallEngine, AWriterCarriesCountsOnAndNoticesOtherRecords) {
  CUtl utl(log_, kHistory.c_str(), false);
  CUtl::Writer writer(utl, nullptr);
  EXPECT_TRUE(writer.Add("C:\\w0", history::kFile));
  EXPECT_TRUE(writer.Add("C:\\w1", history::kFile));
  EXPECT_TRUE(utl.AddHistory("C:\\other", history::kFile));  // another record through the same object
  EXPECT_TRUE(writer.Add("C:\\w2", history::kFile));
  EXPECT_TRUE(writer.Add("C:\\d0", history::kDir));
  EXPECT_EQ(List(kHistory, history::kFile),
            (std::vector<std::string>{"c:\\w0", "c:\\w1", "c:\\other", "c:\\w2"}));
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kVendor);  // the history goes away meanwhile
  EXPECT_TRUE(writer.Add("C:\\w3", history::kFile));
  EXPECT_EQ(List(kHistory, history::kFile), std::vector<std::string>{"c:\\w3"}) << "numbering starts again";
  EXPECT_FALSE(writer.Add(std::string(16384, 'x').c_str(), history::kFile));
  EXPECT_FALSE(writer.Add("C:\\x", 9));
  EXPECT_TRUE(writer.Add("C:\\w4", history::kFile));
  EXPECT_EQ(List(kHistory, history::kFile), (std::vector<std::string>{"c:\\w3", "c:\\w4"}));
}

TEST_F(InstallEngine, MoveHistoryAppendsAndRemovesTheSourceWithItsEmptyParents) {
  const std::string from = std::string(kVendor) + "\\Product\\Installing\\InstHistory";
  const std::string to = std::string(kVendor) + "\\Product2\\Installed\\InstHistory";
  SetDword(to, "NumOfValues", 1);
  SetString(to, "Value0", "HKEY_LOCAL_MACHINE\\Software\\A\\Earlier");
  // Numbers with a gap, a count beyond its entries, and an entry the count does not cover.
  SetDword(from, "NumOfValues", 5);
  SetString(from, "Value0", "HKEY_LOCAL_MACHINE\\Software\\A\\V0");
  SetString(from, "Value3", "HKEY_LOCAL_MACHINE\\Software\\A\\V3");
  SetString(from, "Value7", "HKEY_LOCAL_MACHINE\\Software\\A\\Beyond");
  SetDword(from, "NumOfKeys", 0xFFFFFFF0u);  // far more than there are
  SetString(from, "Key1", "HKEY_LOCAL_MACHINE\\Software\\A");
  SetString(from, "Dir0", "C:\\no count");  // a kind without count is skipped
  CUtl utl(log_, from.c_str(), false);
  DWORD start = GetTickCount();
  EXPECT_TRUE(utl.MoveHistory(from.c_str(), to.c_str()));
  EXPECT_LT(GetTickCount() - start, 5000u) << "a huge count must not be walked number by number";
  EXPECT_EQ(List(to, history::kValue),
            (std::vector<std::string>{"hkey_local_machine\\software\\a\\earlier", "hkey_local_machine\\software\\a\\v0",
                                      "hkey_local_machine\\software\\a\\v3"}));
  EXPECT_EQ(List(to, history::kKey), std::vector<std::string>{"hkey_local_machine\\software\\a"});
  EXPECT_EQ(Value(to, "NumOfDirs"), "<none>");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kVendor) + "\\Product")) << "source and empty parents gone";
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kVendor)) << "the parent that still holds a key stays";
  // The same key on both sides is left alone.
  EXPECT_TRUE(utl.MoveHistory(to.c_str(), to.c_str()));
  EXPECT_EQ(List(to, history::kValue).size(), 3u);
}

// ---- Removal -------------------------------------------------------------------------------------------

TEST_F(InstallEngine, UninstallTakesTheNewestEntryFirstAndSkipsWhatItCannotUse) {
  ScratchDir dir("inst_uninstall_bad");
  const std::string target = dir.File("product.txt"), sibling = dir.File("product.txt.bak");
  WriteFileBytes(target, "p");
  WriteFileBytes(sibling, "s");
  CreateDirectoryA(dir.File("holds").c_str(), nullptr);
  WriteFileBytes(dir.File("holds\\user.txt"), "u");
  const std::string valueKey = std::string(kVendor) + "\\Values";
  SetString(valueKey, "Kept", "1");
  SetString(std::string(kVendor), "RootValue", "1");
  // File0 and File1 name the same file: File1 goes first, File0 then finds nothing (both succeed).
  SetDword(kHistory, "NumOfFiles", 40);
  SetString(kHistory, "File0", target);
  SetString(kHistory, "File1", target);
  SetString(kHistory, "File2", std::string(16383, 'f'));  // the longest entry: read, no such file
  SetString(kHistory, "File3", dir.File("holds"));          // a folder named as a file stays
  SetDword(kHistory, "NumOfValues", 3);
  SetString(kHistory, "Value0", "HKEY_LOCAL_MACHINE\\RootValue");  // no key path: skipped
  SetString(kHistory, "Value1", "HKLM\\" + valueKey + "\\Kept");    // not one of the seven root names
  SetString(kHistory, "Value2", std::string(16384, 'v'));           // too long to read
  SetDword(kHistory, "NumOfDirs", 1);
  SetString(kHistory, "Dir0", dir.File("holds"));  // still holds a file that is not recorded
  SetDword(kHistory, "NumOfDestDirs", 4);
  SetString(kHistory, "DestDir0", "C:\\");
  SetString(kHistory, "DestDir1", "C:\\windows");
  SetString(kHistory, "DestDir2", "relative\\dir");
  char programFiles[MAX_PATH] = {};
  GetEnvironmentVariableA("ProgramFiles", programFiles, MAX_PATH);
  SetString(kHistory, "DestDir3", programFiles);
  CUtl utl(log_, kHistory.c_str(), false);
  EXPECT_TRUE(utl.Uninstall(kHistory.c_str(), false));
  EXPECT_FALSE(Exists(target));
  EXPECT_TRUE(Exists(sibling)) << "nothing beside a recorded file is touched";
  EXPECT_TRUE(Exists(dir.File("holds\\user.txt")));
  EXPECT_EQ(Value(valueKey, "Kept"), "1");
  EXPECT_EQ(Value(kVendor, "RootValue"), "1");
  EXPECT_TRUE(Exists("C:\\windows\\system32"));
  EXPECT_TRUE(Exists(programFiles));
  EXPECT_TRUE(Logged("Destination directory (C:\\) not removed"));
  EXPECT_TRUE(Logged("Destination directory (C:\\windows) not removed"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kHistory)) << "the history key itself stays";
  EXPECT_FALSE(utl.Uninstall("", false));
  // A missing count: the remove operation reports it.
  EXPECT_FALSE(utl.RemoveShortcuts(kHistory.c_str()));
  EXPECT_TRUE(utl.RemoveDirs(kHistory.c_str()));
}

// The do/undo run: record, Uninstall, and the machine is as before.
TEST_F(InstallEngine, RecordThenUninstallLeavesTheMachineAsBefore) {
  ScratchDir src("inst_doundo_src");
  CreateDirectoryA(src.File("drv").c_str(), nullptr);
  CreateDirectoryA(src.File("drv\\sub").c_str(), nullptr);
  WriteFileBytes(src.File("drv\\a.dll"), "a");
  WriteFileBytes(src.File("drv\\sub\\b.dat"), "b");
  WriteFileBytes(src.File("tool.exe"), "t");
  // An INF with its catalog, for SetupCopyOEMInfA.
  WriteFileBytes(src.File("cvinsttest.inf"),
                 "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
                 "ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\nProvider=Corvane\r\nCatalogFile=cvinsttest.cat\r\n"
                 "DriverVer=01/01/2020,1.0.0.0\r\n");
  WriteFileBytes(src.File("cvinsttest.cat"), "catalog");
  // Places the run touches: one that exists beforehand (with a file that is not the product's) and
  // ones that it creates.
  const std::string shared = "C:\\CvInstShared";
  const std::string product = "C:\\CvInstProduct\\Level";
  const std::string dest = "C:\\CvInstDest\\Product";
  testing_support::RemoveTree("C:\\CvInstShared");
  testing_support::RemoveTree("C:\\CvInstProduct");
  testing_support::RemoveTree("C:\\CvInstDest");
  CreateDirectoryA(shared.c_str(), nullptr);
  WriteFileBytes(shared + "\\users.txt", "not the product's");
  const std::string keyBase = std::string(kVendor) + "Keys";
  SetString(keyBase, "Existing", "kept");
  std::string logName = LogFileName();

  testing_support::MachineState before = testing_support::MachineState::Take();

  CUtl utl(log_, kHistory.c_str(), testing_support::Is64BitWindows());
  CCopyFile engine(log_, &utl);
  // Files and folders.
  EXPECT_TRUE(engine.CopyDirectory(src.File("drv").c_str(), product.c_str(), true, true));
  EXPECT_TRUE(engine.CopyOneFile(src.File("tool.exe").c_str(), (shared + "\\tool.exe").c_str(), true));
  // Keys and values (as the command engine records them: created levels and new values).
  SetString(keyBase + "\\Sub\\Deeper", "V", "x");
  SetString(keyBase, "New", "y");
  utl.AddHistory(("HKEY_LOCAL_MACHINE\\" + keyBase + "\\Sub").c_str(), history::kKey);
  utl.AddHistory(("HKEY_LOCAL_MACHINE\\" + keyBase + "\\Sub\\Deeper").c_str(), history::kKey);
  utl.AddHistory(("HKEY_LOCAL_MACHINE\\" + keyBase + "\\Sub\\Deeper\\V").c_str(), history::kValue);
  utl.AddHistory(("HKEY_LOCAL_MACHINE\\" + keyBase + "\\New").c_str(), history::kValue);
  // A shortcut in a folder of its own, and the destination tree.
  CreateDirectoryA("C:\\CvInstDest", nullptr);
  CreateDirectoryA(dest.c_str(), nullptr);
  CreateDirectoryA((dest + "\\Links").c_str(), nullptr);
  WriteFileBytes(dest + "\\Links\\Tool.lnk", "L");
  utl.AddHistory((dest + "\\Links\\Tool.lnk").c_str(), history::kShortcut);
  CreateDirectoryA((dest + "\\Data").c_str(), nullptr);
  WriteFileBytes(dest + "\\Data\\made_by_the_program.dat", "d");
  utl.AddHistory(dest.c_str(), history::kDestDir);
  // The INF that SetupAPI copies into the Windows INF folder (under its own name on Wine).
  char oem[MAX_PATH] = {};
  ASSERT_TRUE(SetupCopyOEMInfA(src.File("cvinsttest.inf").c_str(), nullptr, SPOST_PATH, 0, oem, MAX_PATH, nullptr,
                               nullptr))
      << GetLastError();
  ASSERT_TRUE(Exists(oem));
  utl.AddHistory(oem, history::kFile);

  testing_support::MachineState during = testing_support::MachineState::Take();
  testing_support::StateDiff made = testing_support::DiffStates(before, during);
  EXPECT_FALSE(made.empty());
  std::string madeText = Lower(made.ToString(1000));
  for (const std::string& p : {product + "\\sub\\b.dat", shared + "\\tool.exe", dest + "\\data\\made_by_the_program.dat",
                               std::string(oem), keyBase + "\\sub\\deeper\\:v"}) {
    EXPECT_NE(madeText.find(Lower(p)), std::string::npos) << p << " not seen by the diff:\n" << madeText;
  }

  EXPECT_TRUE(utl.Uninstall(kHistory.c_str(), false));
  EXPECT_NE(Lower(LogText()).find(Lower(std::string(oem) + " file uninstalled")), std::string::npos) << LogText();
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kVendor);  // the history key itself stays by design

  testing_support::MachineState after = testing_support::MachineState::Take();
  testing_support::StateDiff left = testing_support::DiffStates(before, after, {{"FILE:" + logName, "this test's log"}});
  EXPECT_TRUE(left.empty()) << left.ToString();
  EXPECT_EQ(ReadFileBytes(shared + "\\users.txt"), "not the product's");
  EXPECT_EQ(Value(keyBase, "Existing"), "kept");
  testing_support::RemoveTree(shared);
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, keyBase);
}

TEST_F(InstallEngine, InfFilesWithoutSetupApiAreOnlyDeleted) {
  ScratchDir dir("inst_inf");
  const std::string inf = dir.File("oem91.inf"), other = dir.File("x.inf");
  WriteFileBytes(inf, "[Version]\r\n");
  WriteFileBytes(other, "[Version]\r\n");
  CUtl utl(log_, kHistory.c_str(), false);
  ASSERT_TRUE(utl.HaveUninstallOemInf()) << "Wine's SetupAPI has SetupUninstallOEMInfA";
  // With SetupAPI: an INF outside the INF folder is not SetupAPI's: it is only deleted, and an INF of the same
  // name in the INF folder (which SetupAPI would take by name) stays.
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string same = std::string(windows) + "\\inf\\x.inf";
  WriteFileBytes(same, "[Version]\r\n");
  utl.AddHistory(other.c_str(), history::kFile);
  EXPECT_TRUE(utl.RemoveFiles(kHistory.c_str()));
  EXPECT_FALSE(Exists(other));
  EXPECT_TRUE(Exists(same)) << "another package's INF of that name";
  EXPECT_FALSE(Logged("x.inf")) << LogText();
  DeleteFileA(same.c_str());
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kVendor);
  // Without it the file is only deleted.
  utl.SetUninstallOemInf(nullptr);
  utl.AddHistory(inf.c_str(), history::kFile);
  EXPECT_TRUE(utl.RemoveFiles(kHistory.c_str()));
  EXPECT_FALSE(Exists(inf));
  EXPECT_FALSE(Logged("oem91.inf"));
}

}  // namespace
