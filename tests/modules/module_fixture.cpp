/*
 * Helpers shared by the module tests: paths built from the TEST_BIN_DIR and TEST_SOURCE_DIR
 * environment variables, a module kept loaded for an object's lifetime, a registry product tree
 * under HKEY_LOCAL_MACHINE private to the tag and process, and history lists read back from
 * registry values. The remaining functions are small file and folder helpers over Win32 calls,
 * with failures reported as false or empty text.
 */
#include "module_fixture.h"

#include <cstdio>
#include <cstring>

#include "test_registry.h"
#include "test_support.h"

namespace testing_support {

std::string ReferenceFile(const char* file) { return WinPath(Env("TEST_BIN_DIR")) + "\\reference\\" + file; }
std::string BinFile(const char* file) { return WinPath(Env("TEST_BIN_DIR")) + "\\" + file; }

std::string SampleFile(const std::string& relative) {
  return WinPath(Env("TEST_SOURCE_DIR")) + "\\sample\\" + relative;
}

LoadedModule::LoadedModule(const char* file) : module_(LoadLibraryA(ReferenceFile(file).c_str())) {}
LoadedModule::~LoadedModule() {
  if (module_) FreeLibrary(module_);
}

ProductKeys::ProductKeys(const char* tag) {
  char name[96];
  // The process id in the name keeps two test processes that run at once in separate trees.
  snprintf(name, sizeof name, "Software\\CvModTest\\%s-%lu", tag, GetCurrentProcessId());
  product = name;
  // Clears anything left under the same name before the keys are used.
  DeleteRegTree(HKEY_LOCAL_MACHINE, product);
  installing = product + "\\Installing";
  installed = product + "\\Installed";
  uninstallInfo = product + "\\UninstallInfo";
}

ProductKeys::~ProductKeys() {
  DeleteRegTree(HKEY_LOCAL_MACHINE, product);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\CvModTest");  // only when no other test's product is left
}

std::vector<std::string> HistoryList(const std::string& key, const char* count, const char* entry) {
  std::string n = RegText(HKEY_LOCAL_MACHINE, key, count);
  // The count value must start with '#'; for example "#3" reads entry names such as "File0" to
  // "File2". Without it the one-item sentinel is returned, which HistoryHas then compares like any
  // other entry.
  if (n.empty() || n[0] != '#') return {"<no count>"};
  std::vector<std::string> list;
  // atoi of text after '#' that is not a number gives 0, so the list comes back empty.
  for (int i = 0, total = atoi(n.c_str() + 1); i < total; ++i)
    list.push_back(RegText(HKEY_LOCAL_MACHINE, key, (entry + std::to_string(i)).c_str()));
  return list;
}

bool HistoryHas(const std::string& key, const char* count, const char* entry, const std::string& text) {
  for (const std::string& e : HistoryList(key, count, entry))
    if (lstrcmpiA(e.c_str(), text.c_str()) == 0) return true;
  return false;
}

void MoveValues(const std::string& from, const std::string& to) {
  HKEY key = nullptr;
  // A missing source key moves nothing and deletes nothing.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, from.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[16384];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    // The loop ends at the first failure, including ERROR_NO_MORE_ITEMS after the last value.
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    // Only REG_DWORD and REG_SZ values are copied; values of other types are left out.
    if (type == REG_DWORD) SetRegDword(HKEY_LOCAL_MACHINE, to, name, *reinterpret_cast<DWORD*>(data));
    // strnlen bounded by dataSize stops at the stored terminator, or at the returned size if there
    // is none.
    if (type == REG_SZ) SetRegString(HKEY_LOCAL_MACHINE, to, name, std::string(reinterpret_cast<char*>(data), strnlen(reinterpret_cast<char*>(data), dataSize)));
  }
  RegCloseKey(key);
  DeleteRegTree(HKEY_LOCAL_MACHINE, from);
}

bool CopyFolderFiles(const std::string& from, const std::string& to) {
  // The target is created first; if that fails, no file is copied.
  if (!MakeFolders(to)) return false;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    // Skips every directory entry, including "." and "..".
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // FALSE lets existing files be overwritten, and putting "&& ok" last means every file is still
    // tried after a failure.
    ok = CopyFileA((from + "\\" + fd.cFileName).c_str(), (to + "\\" + fd.cFileName).c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ok;
}

bool FileThere(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PutFile(const std::string& path, const std::string& text) {
  return MakeFolders(path.substr(0, path.rfind('\\'))) && WriteFileBytes(path, text);
}

bool FolderThere(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FileText(const std::string& folder, const char* name) { return ReadFileBytes(folder + "\\" + name); }

}  // namespace testing_support
