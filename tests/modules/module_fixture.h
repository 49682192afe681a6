// What the tests of the reference modules share: the modules and programs of the build loaded or started by
// path, a product's registry keys of their own, and install-history lists read back.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// Windows path of a file of the build's reference folder (bin/reference/<file>) or bin folder.
std::string ReferenceFile(const char* file);
std::string BinFile(const char* file);
// Windows path of a file of the sample product (sample/<relative>).
std::string SampleFile(const std::string& relative);

// A reference module loaded by path for the life of the object.
class LoadedModule {
 public:
  explicit LoadedModule(const char* file);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  bool ok() const { return module_ != nullptr; }
  // The exported entry point as its type (null when missing).
  template <class Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_ = nullptr;
};

// A product of the test's own under HKEY_LOCAL_MACHINE, "Software\CvModTest\<tag>-<pid>", with the keys that
// setup gives it; the destructor deletes the product's whole tree.
struct ProductKeys {
  explicit ProductKeys(const char* tag);
  ~ProductKeys();
  std::string product, installing, installed, uninstallInfo;
  std::string History() const { return installing + "\\InstHistory"; }
  std::string InstalledHistory() const { return installed + "\\InstHistory"; }
};

// The entries of one list of a history ("NumOfFiles" / "File"), in order; "<no count>" alone when the count
// is missing.
std::vector<std::string> HistoryList(const std::string& key, const char* count, const char* entry);
// True when the list holds the entry (without regard to case).
bool HistoryHas(const std::string& key, const char* count, const char* entry, const std::string& text);

// Moves the values of a key (texts and dwords) into another key, as setup moves a run's history to the
// installed history when the target is empty, and deletes the source key.
void MoveValues(const std::string& from, const std::string& to);

// Copies the files (not the subfolders) of one folder into another, creating it.
bool CopyFolderFiles(const std::string& from, const std::string& to);
bool FileThere(const std::string& path);
// Writes a file, creating its folder first.
bool PutFile(const std::string& path, const std::string& text);
bool FolderThere(const std::string& path);
// The text of <folder>\<name>, or empty (e.g. a module's log in the temporary folder).
std::string FileText(const std::string& folder, const char* name);

}  // namespace testing_support
