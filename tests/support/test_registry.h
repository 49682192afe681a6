// Registry helpers for the tests under Wine: read a value as one text, set values, delete trees, and
// redirect HKEY_LOCAL_MACHINE to a scratch key. Every call names its root (HKEY_LOCAL_MACHINE,
// HKEY_CURRENT_USER, ...) and a path below it.
#pragma once
#include <windows.h>

#include <string>

namespace testing_support {

// What a value holds, as one text:
//   "<no key>"             the key does not exist
//   "<no value>"           the key exists, the value does not
//   "#<decimal>"           REG_DWORD, e.g. "#16"
//   "<text>"               REG_SZ, without its terminator ("" for an empty string)
//   "expand:<text>"        REG_EXPAND_SZ, unexpanded
//   "hex:<bytes>"          REG_BINARY, each byte as two lower-case hex digits, joined by commas ("hex:01,ff")
//   "hex(<type>):<bytes>"  any other type by its number, as .reg files write it (REG_MULTI_SZ is hex(7))
std::string RegText(HKEY root, const std::string& path, const char* name);
bool RegKeyExists(HKEY root, const std::string& path);
// False when the value or its key is missing.
bool RegValueExists(HKEY root, const std::string& path, const char* name);

// Set a value, creating the key and its parents when missing; true on success.
bool SetRegString(HKEY root, const std::string& path, const char* name, const std::string& text,
                  DWORD type = REG_SZ);
bool SetRegDword(HKEY root, const std::string& path, const char* name, DWORD value);
bool SetRegBytes(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, DWORD size);
// Deletes one value; true when it was there and is gone.
bool DeleteRegValue(HKEY root, const std::string& path, const char* name);
// Deletes a key with everything below it; nothing happens when it is missing.
void DeleteRegTree(HKEY root, const std::string& path);

// Redirects HKEY_LOCAL_MACHINE of this process to a fresh key HKEY_CURRENT_USER\Software\<tag>\<pid>-<n>
// while the object lives (RegOverridePredefKey), so a test writes machine keys in isolation; the destructor
// ends the redirection and deletes the scratch tree.
class ScratchMachineRoot {
 public:
  explicit ScratchMachineRoot(const char* tag);
  ~ScratchMachineRoot();
  ScratchMachineRoot(const ScratchMachineRoot&) = delete;
  ScratchMachineRoot& operator=(const ScratchMachineRoot&) = delete;
  // The scratch key exists and HKEY_LOCAL_MACHINE points at it.
  bool ok() const { return ok_; }
  // The scratch key's path below HKEY_CURRENT_USER.
  const std::string& path() const { return path_; }
  // Ends the redirection before the destructor (e.g. to clean up the scratch tree through its real path).
  void EndOverride();

 private:
  std::string path_;
  HKEY key_ = nullptr;
  bool ok_ = false;
};

}  // namespace testing_support
