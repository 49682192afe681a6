// CRegistry against Wine's real registry. HKEY_LOCAL_MACHINE is redirected to a scratch key under
// HKEY_CURRENT_USER for each test, so the tests run isolated.
#include "registry/registry.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "system/sysutil.h"
#include "test_registry.h"
#include "test_support.h"

using testing_support::ReadFileBytes;
using testing_support::RegKeyExists;
using testing_support::RegValueExists;
using testing_support::ScratchDir;
using testing_support::ScratchMachineRoot;
using testing_support::SetRegBytes;
using testing_support::WriteFileBytes;

namespace {

// Exposes the protected operations.
class RegistryProbe : public CRegistry {
 public:
  using CRegistry::CopyValue;
  using CRegistry::DeleteEmptyParent;
  using CRegistry::DeleteSubKey;
  using CRegistry::SetDaclPermission;
};

// Fixture for the registry tests: each test gets a fresh ScratchMachineRoot, so keys written
// through HKEY_LOCAL_MACHINE land in a scratch tree that TearDown removes as a whole.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Binds the optional functions before every test, so a test that calls UnbindOptionalFunctions
    // cannot leave later tests running without them.
    BindOptionalFunctions();
    scratch_.reset(new ScratchMachineRoot("RegistryTest"));
    // A failed scratch root stops the test here and prints the path it tried, rather than letting
    // CRegistry write to the unredirected HKEY_LOCAL_MACHINE.
    ASSERT_TRUE(scratch_->ok()) << scratch_->path();
  }
  void TearDown() override {
    // The redirection ends first; the scratch tree is then removed by naming its path under
    // HKEY_CURRENT_USER explicitly.
    scratch_->EndOverride();
    // Keys locked by a test get Everyone's full control back before the scratch tree goes.
    RegistryProbe::DeleteKey(scratch_->path().c_str(), FALSE, HKEY_CURRENT_USER);
    scratch_.reset();
  }

  // Owned by the fixture; reset in TearDown only after the scratch tree has been deleted.
  std::unique_ptr<ScratchMachineRoot> scratch_;
};

// Both a string and a DWORD are written, read back and overwritten, then the raw value is checked
// with the Win32 API rather than with CRegistry.
TEST_F(Registry, StringAndDwordRoundTrip) {
  EXPECT_EQ(0, CRegistry::SetValue("Software\\Corvane\\Installing", "Dest_Dir", "C:\\Program Files\\Corvane"));
  EXPECT_EQ(0, CRegistry::SetValue("Software\\Corvane\\Installing", "Setup_Type", static_cast<DWORD>(6)));
  char text[MAX_PATH];
  // Filling the buffer with 0xcc means the string compare passes only if GetValue wrote its own
  // terminator.
  memset(text, 0xcc, sizeof text);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Installing", "Dest_Dir", text));
  EXPECT_STREQ("C:\\Program Files\\Corvane", text);
  DWORD value = 0;
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Installing", "Setup_Type", &value));
  EXPECT_EQ(6u, value);
  EXPECT_EQ(0, CRegistry::SetValue("Software\\Corvane\\Installing", "Setup_Type", static_cast<DWORD>(1)));
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Installing", "Setup_Type", &value));
  EXPECT_EQ(1u, value);
  // The data holds the terminator.
  HKEY key;
  ASSERT_EQ(0, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Installing", 0, KEY_READ, &key));
  DWORD type = 0, size = 0;
  EXPECT_EQ(0, RegQueryValueExA(key, "Dest_Dir", nullptr, &type, nullptr, &size));
  RegCloseKey(key);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  // The 24-character path plus its terminator must give a stored size of 25 bytes.
  EXPECT_EQ(strlen("C:\\Program Files\\Corvane") + 1, size);
}

// Each row's call runs while the array is being built, in row order, so the rows see the values
// set just above.
TEST_F(Registry, ErrorCodes) {
  CRegistry::SetValue("Software\\K", "Text", "abcdef");
  CRegistry::SetValue("Software\\K", "Word", static_cast<DWORD>(7));
  // The REG_BINARY value is written with the raw API because CRegistry only writes strings and
  // DWORDs.
  ASSERT_TRUE(SetRegBytes(HKEY_LOCAL_MACHINE, "Software\\K", "Blob", REG_BINARY, "\x01\x02", 2));
  char text[16];
  DWORD value = 0;
  struct Row {
    const char* what;
    LONG got;
    LONG expected;
  } rows[] = {
      {"string: missing key", CRegistry::GetValue("Software\\Missing", "Text", text), ERROR_FILE_NOT_FOUND},
      {"string: missing value", CRegistry::GetValue("Software\\K", "Nope", text), ERROR_FILE_NOT_FOUND},
      {"string: null path", CRegistry::GetValue(nullptr, "Text", text), ERROR_INVALID_PARAMETER},
      {"string: empty path", CRegistry::GetValue("", "Text", text), ERROR_INVALID_PARAMETER},
      {"string: empty name", CRegistry::GetValue("Software\\K", "", text), ERROR_INVALID_PARAMETER},
      {"string: dword value", CRegistry::GetValue("Software\\K", "Word", text), ERROR_INVALID_PARAMETER},
      {"string: binary value", CRegistry::GetValue("Software\\K", "Blob", text), ERROR_INVALID_PARAMETER},
      {"string: exact buffer", CRegistry::GetValue("Software\\K", "Text", text, HKEY_LOCAL_MACHINE, 7), 0},
      {"string: one short", CRegistry::GetValue("Software\\K", "Text", text, HKEY_LOCAL_MACHINE, 6),
       ERROR_INSUFFICIENT_BUFFER},
      {"dword: string value", CRegistry::GetValue("Software\\K", "Text", &value), ERROR_INVALID_PARAMETER},
      {"dword: missing value", CRegistry::GetValue("Software\\K", "Nope", &value), ERROR_FILE_NOT_FOUND},
      {"dword: empty name", CRegistry::GetValue("Software\\K", "", &value), ERROR_INVALID_PARAMETER},
      {"set string: null text", CRegistry::SetValue("Software\\K", "T", static_cast<const char*>(nullptr)),
       ERROR_INVALID_PARAMETER},
      {"set string: empty name", CRegistry::SetValue("Software\\K", "", "x"), ERROR_INVALID_PARAMETER},
      {"set dword: empty path", CRegistry::SetValue("", "W", static_cast<DWORD>(1)), ERROR_INVALID_PARAMETER},
      {"delete value: missing", CRegistry::DeleteValue("Software\\K", "Nope"), ERROR_FILE_NOT_FOUND},
      {"delete value: missing key", CRegistry::DeleteValue("Software\\Missing", "Text"), ERROR_FILE_NOT_FOUND},
      {"delete key: empty path", CRegistry::DeleteKey("", FALSE), ERROR_INVALID_PARAMETER},
      {"delete key: missing", CRegistry::DeleteKey("Software\\Missing", TRUE), ERROR_FILE_NOT_FOUND},
      {"copy: empty source", CRegistry::CopyKey("", "Software\\D", TRUE), ERROR_INVALID_PARAMETER},
      {"copy: missing source", CRegistry::CopyKey("Software\\Missing", "Software\\D", TRUE), ERROR_FILE_NOT_FOUND},
  };
  // The calls have already run during initialisation; the loop only compares the codes and names
  // the failing row.
  for (const Row& r : rows) EXPECT_EQ(r.expected, r.got) << r.what;
  // Three DWORD reads in the rows fail, so a value still at 0 shows that none of them wrote to the
  // output.
  EXPECT_EQ(0u, value) << "failed dword reads leave the output alone";
  // The CopyKey rows fail before any destination is created.
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\D"));

  // Exact-fit buffer: nothing beyond it is touched.
  char fit[8];
  // "abcdef" needs 7 bytes with its terminator; the eighth byte keeps 0xcc to show that GetValue
  // writes nothing past the given size.
  memset(fit, 0xcc, sizeof fit);
  ASSERT_EQ(0, CRegistry::GetValue("Software\\K", "Text", fit, HKEY_LOCAL_MACHINE, 7));
  EXPECT_STREQ("abcdef", fit);
  EXPECT_EQ(static_cast<char>(0xcc), fit[7]);
  // DeleteValue succeeds once the value exists, and the raw check confirms it is really gone.
  EXPECT_EQ(0, CRegistry::DeleteValue("Software\\K", "Text"));
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, "Software\\K", "Text"));
}

// The test expects the default read bound to let 4095 characters plus a terminator through and to
// refuse 4096 characters, even though the buffer here holds 8192 bytes.
TEST_F(Registry, LongStrings) {
  std::string longest(4095, 'x');
  ASSERT_EQ(0, CRegistry::SetValue("Software\\L", "Max", longest.c_str()));
  std::string out(8192, '\0');
  EXPECT_EQ(0, CRegistry::GetValue("Software\\L", "Max", &out[0]));
  EXPECT_EQ(longest, out.c_str());
  ASSERT_EQ(0, CRegistry::SetValue("Software\\L", "Over", (longest + "y").c_str()));
  // A string one character over that bound gives ERROR_MORE_DATA, not the
  // ERROR_INSUFFICIENT_BUFFER that an explicit size too small gives.
  EXPECT_EQ(ERROR_MORE_DATA, CRegistry::GetValue("Software\\L", "Over", &out[0]));
  // Data stored by another writer without a terminator still comes back terminated and bounded.
  ASSERT_TRUE(SetRegBytes(HKEY_LOCAL_MACHINE, "Software\\L", "Bare", REG_SZ, "abcd", 4));
  char bare[8];
  memset(bare, 0xcc, sizeof bare);
  // The 4 bare bytes plus the terminator GetValue adds fit exactly in a size of 5; the remaining
  // 0xcc bytes are not checked.
  EXPECT_EQ(0, CRegistry::GetValue("Software\\L", "Bare", bare, HKEY_LOCAL_MACHINE, 5));
  EXPECT_STREQ("abcd", bare);
}

// DeleteKey with FALSE removes the whole subtree, then walks up and removes each parent that is
// left with no values and no subkeys, stopping below the top-level key.
TEST_F(Registry, DeleteKeyRemovesTheTreeAndEmptyParentsButNeverTheTopLevelKey) {
  CRegistry::SetValue("Software\\A\\B\\C\\D\\E", "v", "1");
  CRegistry::SetValue("Software\\A\\B\\C\\F", "w", static_cast<DWORD>(2));
  // C holds subkeys D\E and F; once they are gone, B and A have nothing left and go too, while
  // Software stays.
  ASSERT_EQ(0, CRegistry::DeleteKey("Software\\A\\B\\C", FALSE));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A\\B\\C"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A\\B"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A"));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software")) << "a top-level key is never deleted";

  // A parent that keeps a value or another subkey stays.
  CRegistry::SetValue("Software\\A\\B\\C", "v", "1");
  // The value "keep" keeps A from being removed, though B is still removed because it is empty.
  CRegistry::SetValue("Software\\A", "keep", "1");
  ASSERT_EQ(0, CRegistry::DeleteKey("Software\\A\\B\\C", FALSE));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A\\B"));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A"));
  CRegistry::SetValue("Software\\A\\B\\C", "v", "1");
  CRegistry::SetValue("Software\\A\\B\\X", "v", "1");
  // The trailing backslash must not change the result; the sibling X keeps B alive.
  ASSERT_EQ(0, CRegistry::DeleteKey("Software\\A\\B\\C\\", FALSE)) << "trailing backslash";
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A\\B\\X"));

  // This key only: a key with subkeys is refused, a leaf goes and its parent stays.
  EXPECT_NE(0, CRegistry::DeleteKey("Software\\A\\B", TRUE));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A\\B\\X"));
  EXPECT_EQ(0, CRegistry::DeleteKey("Software\\A\\B\\X", TRUE));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A\\B\\X"));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\A\\B"));

  // Deleting a key directly under the top-level key keeps the top-level key even when it becomes empty.
  CRegistry::SetValue("Top\\Only", "v", "1");
  // Top sits directly under the root, so it stays even though deleting Only leaves it empty.
  ASSERT_EQ(0, CRegistry::DeleteKey("Top\\Only", FALSE));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Top"));
}

// The DACL of path: Everyone may read, nobody may delete or write.
void LockKey(const char* path) {
  HKEY key;
  // Only WRITE_DAC is requested, which is all RegSetKeySecurity needs to replace the DACL.
  ASSERT_EQ(0, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, WRITE_DAC, &key));
  SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  // 256 bytes is room enough for the ACL header plus a single ACE for the one-subauthority
  // Everyone SID.
  char aclBuffer[256];
  PACL acl = reinterpret_cast<PACL>(aclBuffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone));
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  // The DACL is marked present and not defaulted, so it replaces the key's whole DACL; from here
  // on it grants only KEY_READ.
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  EXPECT_EQ(0, RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd));
  // The SID is freed only after RegSetKeySecurity, because the ACE was built from it while the key
  // still needed the descriptor.
  FreeSid(everyone);
  RegCloseKey(key);
}

// The DACL is read back with the raw API and must hold exactly one ACE granting KEY_ALL_ACCESS to
// Everyone.
TEST_F(Registry, SetDaclPermissionGivesEveryoneFullControl) {
  CRegistry::SetValue("Software\\Locked\\Child", "v", "1");
  ASSERT_EQ(0, RegistryProbe::SetDaclPermission("Software\\Locked\\Child", HKEY_LOCAL_MACHINE));
  HKEY key;
  ASSERT_EQ(0, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Locked\\Child", 0, READ_CONTROL, &key));
  char buffer[1024];
  DWORD size = sizeof buffer;
  // 1024 bytes is enough for a security descriptor that carries only the one-ACE DACL asked for.
  ASSERT_EQ(0, RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer, &size));
  RegCloseKey(key);
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(buffer, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(nullptr, dacl);
  EXPECT_EQ(1, dacl->AceCount);
  ACE_HEADER* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
  // The ACE must carry exactly these two flags and no others.
  EXPECT_EQ(CONTAINER_INHERIT_ACE | INHERITED_ACE, ace->AceFlags);
  PSID aceSid = nullptr;
  DWORD mask = 0;
  // An object ACE is accepted only with Flags of 0: with no object-type GUIDs present, the SID
  // begins where the ObjectType field would be.
  if (ace->AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE) {
    ACCESS_ALLOWED_OBJECT_ACE* object = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(ace);
    EXPECT_EQ(0u, object->Flags) << "no object types";
    mask = object->Mask;
    aceSid = reinterpret_cast<PSID>(&object->ObjectType);
  } else {
    // Wine cannot add object ACEs: the same grant as a plain ACE.
    printf("SetDaclPermission wrote ACE type %d (Wine: AddAccessAllowedObjectAce fails)\n", ace->AceType);
    // The fallback must still be a plain allow ACE; a deny or other type fails the test.
    ASSERT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->AceType);
    ACCESS_ALLOWED_ACE* plain = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    mask = plain->Mask;
    aceSid = reinterpret_cast<PSID>(&plain->SidStart);
  }
  EXPECT_EQ(static_cast<DWORD>(KEY_ALL_ACCESS), mask);
  SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
  PSID everyone = nullptr;
  // SECURITY_WORLD_RID is 0, so this builds the same Everyone SID that LockKey uses.
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPECT_TRUE(EqualSid(everyone, aceSid));
  FreeSid(everyone);

  // A missing key gives ERROR_FILE_NOT_FOUND while the optional functions are still bound.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegistryProbe::SetDaclPermission("Software\\Missing", HKEY_LOCAL_MACHINE));
  UnbindOptionalFunctions();
  // With the optional functions unbound, SetDaclPermission refuses with ERROR_NOT_SUPPORTED even
  // for a key that exists.
  EXPECT_EQ(ERROR_NOT_SUPPORTED, RegistryProbe::SetDaclPermission("Software\\Locked\\Child", HKEY_LOCAL_MACHINE));
  // Rebinding here puts the state back for TearDown, whose DeleteKey may need to replace DACLs.
  BindOptionalFunctions();
}

// Keys whose DACL grants only KEY_READ can still be deleted by DeleteKey, which gives Everyone
// full control first and then retries.
TEST_F(Registry, DeletingALockedTreeReplacesTheDacl) {
  CRegistry::SetValue("Software\\Locked\\Child\\Leaf", "v", "1");
  // Locking Leaf before Child means that both levels of the tree DeleteKey must walk are
  // read-only.
  LockKey("Software\\Locked\\Child\\Leaf");
  LockKey("Software\\Locked\\Child");
  HKEY probe;
  // These raw opens only record how the platform treats such a DACL; only the full-access result
  // is asserted, while the DELETE result is printed.
  LONG full = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Locked\\Child\\Leaf", 0, KEY_ALL_ACCESS, &probe);
  if (full == 0) RegCloseKey(probe);
  LONG del = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Locked\\Child\\Leaf", 0, DELETE, &probe);
  if (del == 0) RegCloseKey(probe);
  printf("DACL granting only KEY_READ: open for KEY_ALL_ACCESS %ld, for DELETE %ld\n", full, del);
  EXPECT_EQ(ERROR_ACCESS_DENIED, full) << "Wine enforces the key's DACL for full access";
  // The whole tree, including both locked keys, must go with a return of 0.
  EXPECT_EQ(0, CRegistry::DeleteKey("Software\\Locked", FALSE));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Locked"));

  // This key only, on a locked key that still has a subkey: the deletion is refused (5), the DACL is
  // replaced, and the second try is refused as well because of the subkey.
  CRegistry::SetValue("Software\\Locked3\\Sub", "v", "1");
  LockKey("Software\\Locked3");
  EXPECT_EQ(ERROR_ACCESS_DENIED, CRegistry::DeleteKey("Software\\Locked3", TRUE));
  // Full access now succeeds, showing that the failed call still replaced Locked3's DACL; the key
  // itself is left for TearDown.
  LONG reopened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Locked3", 0, KEY_ALL_ACCESS, &probe);
  EXPECT_EQ(0, reopened) << "the retry gave Everyone full control";
  if (reopened == 0) RegCloseKey(probe);

  CRegistry::SetValue("Software\\Locked2\\Leaf", "v", "1");
  LockKey("Software\\Locked2\\Leaf");
  // A locked leaf with no subkeys is deleted on the retry with a return of 0.
  EXPECT_EQ(0, CRegistry::DeleteKey("Software\\Locked2\\Leaf", TRUE));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Locked2\\Leaf"));
}

// CopyKey copies only REG_SZ and REG_DWORD values; FALSE copies the named key's values alone,
// while TRUE also copies every subkey at any depth.
TEST_F(Registry, CopyKeyWithAndWithoutRecursion) {
  CRegistry::SetValue("Software\\Src", "Name", "printer");
  CRegistry::SetValue("Software\\Src", "Count", static_cast<DWORD>(3));
  ASSERT_TRUE(SetRegBytes(HKEY_LOCAL_MACHINE, "Software\\Src", "Blob", REG_BINARY, "\x01\x02\x03", 3));
  // The 7 bytes are "%TEMP%" with its terminator, stored as REG_EXPAND_SZ, a type the copy is
  // expected to skip.
  ASSERT_TRUE(SetRegBytes(HKEY_LOCAL_MACHINE, "Software\\Src", "Path", REG_EXPAND_SZ, "%TEMP%", 7));
  CRegistry::SetValue("Software\\Src\\Sub", "Inner", "yes");
  CRegistry::SetValue("Software\\Src\\Sub\\Deep", "Level", static_cast<DWORD>(2));

  // Without recursion, Flat gets Name and Count but not Blob, Path or the Sub subtree.
  ASSERT_EQ(0, CRegistry::CopyKey("Software\\Src", "Software\\Flat", FALSE));
  char text[64] = {};
  DWORD value = 0;
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Flat", "Name", text));
  EXPECT_STREQ("printer", text);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Flat", "Count", &value));
  EXPECT_EQ(3u, value);
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, "Software\\Flat", "Blob")) << "other types are skipped";
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, "Software\\Flat", "Path"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Flat\\Sub"));

  // With recursion, values two levels down (Sub\Deep) arrive as well, and the source is left in
  // place.
  ASSERT_EQ(0, CRegistry::CopyKey("Software\\Src", "Software\\Tree", TRUE));
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Tree\\Sub", "Inner", text));
  EXPECT_STREQ("yes", text);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Tree\\Sub\\Deep", "Level", &value));
  EXPECT_EQ(2u, value);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Tree", "Count", &value));
  EXPECT_EQ(3u, value);
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Src\\Sub\\Deep")) << "the source stays";

  // Across roots.
  ASSERT_EQ(0, CRegistry::CopyKey("Software\\Src", "Copied", FALSE, HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, "Copied", "Name"));
}

// SaveToFile refuses to overwrite an existing file and leaves its bytes unchanged.
TEST_F(Registry, SaveToFileRefusesAnExistingFile) {
  ScratchDir dir("regsave");
  std::string file = dir.File("exists.reg");
  ASSERT_TRUE(WriteFileBytes(file, "untouched\r\n"));
  CRegistry::SetValue("Software\\Corvane", "Name", "x");
  EXPECT_EQ(ERROR_FILE_EXISTS, CRegistry::SaveToFile("Software\\Corvane", file.c_str()));
  EXPECT_EQ("untouched\r\n", ReadFileBytes(file));
  // An empty key path or an empty file name is rejected with ERROR_INVALID_PARAMETER before
  // anything is written.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, CRegistry::SaveToFile("", dir.File("a.reg").c_str()));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, CRegistry::SaveToFile("Software\\Corvane", ""));
}

// Saves a tree to a .reg-style text file, deletes the tree, loads the file again, and checks what
// survives.
TEST_F(Registry, SaveAndLoadRoundTrip) {
  ScratchDir dir("regroundtrip");
  std::string file = dir.File("tree.reg");
  CRegistry::SetValue("Software\\Corvane\\Setup", "Dest_Dir", "C:\\Program Files\\Corvane");
  // 0x1F is expected to appear as eight lowercase hex digits, "dword:0000001f".
  CRegistry::SetValue("Software\\Corvane\\Setup", "Setup_Type", static_cast<DWORD>(0x1F));
  CRegistry::SetValue("Software\\Corvane\\Setup", "Url", "http://127.0.0.1/a=b");
  ASSERT_TRUE(SetRegBytes(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Setup", "Blob", REG_BINARY, "\x01\x02", 2));
  // The 5 bytes are "a", NUL, "b", NUL and the literal's own terminator, stored as REG_MULTI_SZ, a
  // type the saver skips.
  ASSERT_TRUE(SetRegBytes(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Setup", "Multi", REG_MULTI_SZ, "a\0b\0", 5));
  // A string holding CR LF cannot be written on one line, so the test expects it to be left out of
  // the file.
  CRegistry::SetValue("Software\\Corvane\\Setup", "Lines", "one\r\ntwo");
  CRegistry::SetValue("Software\\Corvane\\Setup\\Items\\Item0", "Item_Name", "Driver");
  CRegistry::SetValue("Software\\Corvane\\Setup\\Items\\Item0", "Max", static_cast<DWORD>(0xFFFFFFFF));
  HKEY empty;
  // The Empty key is created with the raw API so that it has neither values nor subkeys; it still
  // needs its own section so it comes back after loading.
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Setup\\Empty", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &empty, nullptr);
  RegCloseKey(empty);

  ASSERT_EQ(0, CRegistry::SaveToFile("Software\\Corvane\\Setup", file.c_str()));
  std::string text = ReadFileBytes(file);
  // The saved text is printed so a failing find can be checked by eye.
  printf("%s", text.c_str());
  EXPECT_NE(std::string::npos, text.find("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Setup]\r\n"));
  EXPECT_NE(std::string::npos, text.find("\"Setup_Type\" = dword:0000001f\r\n"));
  EXPECT_NE(std::string::npos, text.find("\"Dest_Dir\" = \"C:\\Program Files\\Corvane\"\r\n"));
  EXPECT_NE(std::string::npos, text.find("\"Blob\" = hex:\r\n"));
  EXPECT_EQ(std::string::npos, text.find("Multi")) << "other types are not written";
  EXPECT_EQ(std::string::npos, text.find("Lines")) << "a text with a line break cannot be kept in a line";
  // The parent's section must come before its subkeys' sections.
  EXPECT_LT(text.find("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Setup]"),
            text.find("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Setup\\Items]"));
  EXPECT_NE(std::string::npos, text.find("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Setup\\Empty]"));

  // The whole tree is removed first, so everything checked after the load must come from the file.
  ASSERT_EQ(0, CRegistry::DeleteKey("Software\\Corvane", FALSE));
  ASSERT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Corvane"));
  EXPECT_EQ(0, CRegistry::LoadFromFile(file.c_str()));

  char value[MAX_PATH] = {};
  DWORD word = 0;
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Setup", "Dest_Dir", value));
  EXPECT_STREQ("C:\\Program Files\\Corvane", value);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Setup", "Url", value));
  EXPECT_STREQ("http://127.0.0.1/a=b", value);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Setup", "Setup_Type", &word));
  EXPECT_EQ(31u, word);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Setup\\Items\\Item0", "Max", &word));
  // The largest DWORD must survive the trip through the text form unchanged.
  EXPECT_EQ(0xFFFFFFFFu, word);
  EXPECT_EQ(0, CRegistry::GetValue("Software\\Corvane\\Setup\\Items\\Item0", "Item_Name", value));
  EXPECT_STREQ("Driver", value);
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Setup", "Blob"))
      << "a binary value does not come back";
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Setup", "Multi"));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Setup\\Empty"));
}

// A key under the scratch path in HKEY_CURRENT_USER, which is not redirected, shows that the root
// is written into the section header and used again on load.
TEST_F(Registry, SaveUnderOtherRoots) {
  ScratchDir dir("regroots");
  std::string file = dir.File("user.reg");
  std::string key = scratch_->path() + "\\User";
  ASSERT_EQ(0, CRegistry::SetValue(key.c_str(), "Lang", "ENG", HKEY_CURRENT_USER));
  ASSERT_EQ(0, CRegistry::SaveToFile(key.c_str(), file.c_str(), HKEY_CURRENT_USER));
  EXPECT_NE(std::string::npos, ReadFileBytes(file).find("[HKEY_CURRENT_USER\\" + key + "]"));
  // After the key is deleted, LoadFromFile, which takes no root, must rebuild it under
  // HKEY_CURRENT_USER from the header alone.
  ASSERT_EQ(0, CRegistry::DeleteKey(key.c_str(), TRUE, HKEY_CURRENT_USER));
  EXPECT_EQ(0, CRegistry::LoadFromFile(file.c_str()));
  char value[16] = {};
  EXPECT_EQ(0, CRegistry::GetValue(key.c_str(), "Lang", value, HKEY_CURRENT_USER));
  EXPECT_STREQ("ENG", value);
  // The default root is HKEY_LOCAL_MACHINE, where this key does not exist, so SaveToFile reports
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CRegistry::SaveToFile("Software\\Missing", dir.File("m.reg").c_str()));
}

// Each file mixes bad lines with good ones: the good Count and Name lines must still load, while
// the return code reports ERROR_INVALID_DATA (13) whenever any line was rejected.
TEST_F(Registry, MalformedFilesLoadWhatTheyCanAndReport13) {
  ScratchDir dir("regbad");
  struct Row {
    const char* what;
    const char* text;
    LONG result;
  } rows[] = {
      {"unknown type, then good lines",
       "[HKEY_LOCAL_MACHINE\\Software\\Bad1]\r\n\"Multi\" = multi_sz:a\r\n\"Count\" = dword:0000001F\r\n"
       "\"Name\" = \"ok\"\r\n",
       ERROR_INVALID_DATA},
      {"missing =",
       "[HKEY_LOCAL_MACHINE\\Software\\Bad2]\r\n\"NoEquals\"\r\n\"Count\" = dword:0000001F\r\n\"Name\" = \"ok\"\r\n",
       ERROR_INVALID_DATA},
      {"garbage",
       "[HKEY_LOCAL_MACHINE\\Software\\Bad3]\r\n\x01\x02\xff garbage ]]]\r\n\"Count\" = dword:zz1f\r\n"
       "\"Name\" = \"ok\"\r\n\"Open\" = \"unterminated\r\n",
       ERROR_INVALID_DATA},
      {"section without root", "[Software\\Bad4]\r\n\"Count\" = dword:1F\r\n\"Name\" = \"ok\"\r\n", 0},
  };
  int i = 0;
  // The file bad<i>.reg and the key Software\Bad<i> share the same i, so each row checks the key
  // its own file names.
  for (const Row& r : rows) {
    std::string file = dir.File("bad" + std::to_string(++i) + ".reg");
    ASSERT_TRUE(WriteFileBytes(file, r.text));
    EXPECT_EQ(r.result, CRegistry::LoadFromFile(file.c_str())) << r.what;
    std::string key = "Software\\Bad" + std::to_string(i);
    DWORD count = 0;
    char name[16] = {};
    // Every row, including the short form "dword:1F" in row four, must produce Count 31.
    EXPECT_EQ(0, CRegistry::GetValue(key.c_str(), "Count", &count)) << r.what;
    EXPECT_EQ(31u, count) << r.what;
    EXPECT_EQ(0, CRegistry::GetValue(key.c_str(), "Name", name)) << r.what;
    EXPECT_STREQ("ok", name) << r.what;
  }
  // A line of unknown type is skipped and not written in any other form.
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, "Software\\Bad1", "Multi"));
  std::string noSections = dir.File("none.reg");
  ASSERT_TRUE(WriteFileBytes(noSections, "just text\r\n\"a\" = \"b\"\r\n"));
  // A file with no section header at all gives ERROR_INVALID_DATA.
  EXPECT_EQ(ERROR_INVALID_DATA, CRegistry::LoadFromFile(noSections.c_str()));
  std::string binary = dir.File("binary.reg");
  std::string bytes;
  // 4096 bytes that do not form .reg text: the loader must not fail in any other way.
  for (int b = 0; b < 4096; ++b) bytes += static_cast<char>((b * 7919) & 0xff);
  ASSERT_TRUE(WriteFileBytes(binary, bytes));
  LONG rc = CRegistry::LoadFromFile(binary.c_str());
  // Either code is accepted here; the check is only that the load returns one of them.
  EXPECT_TRUE(rc == 0 || rc == ERROR_INVALID_DATA) << rc;
  // A missing file gives ERROR_FILE_NOT_FOUND, and an empty path gives ERROR_INVALID_PARAMETER.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CRegistry::LoadFromFile(dir.File("missing.reg").c_str()));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, CRegistry::LoadFromFile(""));
}

TEST(RegistryExport, TheClassIsExportedFromTheProgram) {
  // The handle of the test program itself; GetProcAddress on it finds a symbol only if the program
  // exports it.
  HMODULE self = GetModuleHandleA(nullptr);
  const char* names[] = {
      "_ZN9CRegistry8GetValueEPKcS1_PcP6HKEY__m",
      "_ZN9CRegistry8SetValueEPKcS1_mP6HKEY__",
      "_ZN9CRegistry9DeleteKeyEPKciP6HKEY__",
      "_ZN9CRegistry10SaveToFileEPKcS1_P6HKEY__",
      "_ZN9CRegistry12LoadFromFileEPKc",
      "_ZN9CRegistryaSERKS_",
  };
  // Each listed symbol must be found in the program's own export table.
  for (const char* name : names) EXPECT_NE(nullptr, GetProcAddress(self, name)) << name;
  CRegistry a, b;
  // The copy assignment between two default-built objects has to compile, link and run.
  a = b;
}

}  // namespace
