// A scratch CD for the item engine's tests, in this process: the test writes the product's files into a
// scratch folder, then the log and an environment start for "<CD>\Setup.exe" as setup would start them. The
// log goes to a temporary folder inside the CD and is read back for the assertions. Registry records live
// under the test product's own keys, removed before and after.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "env/environment.h"
#include "log/log.h"
#include "test_support.h"

namespace item_test {

// The product's registry tree (HKEY_LOCAL_MACHINE) and its keys.
extern const char* const kProductTree;  // "Software\\CvItemTest"
extern const char* const kInstalling;
extern const char* const kInstalled;
extern const char* const kUninstallInfo;

// Data file lines every test product shares: identity, languages (English and French), OS defines (the
// running system is "TESTOS"; the four platforms of the per-platform INFs T98, TNT4, TVISTA, TVISTA64).
extern const char* const kBaseData;
// The item types (TYPE.PRINTER and TYPE.IMAGE; the installer program is data\CvInst.exe).
extern const char* const kItemTypes;

class ItemCd {
 public:
  explicit ItemCd(const std::string& tag);
  ~ItemCd();
  // Writes a file of the CD (path relative to the CD, folders made).
  void File(const std::string& rel, const std::string& text);
  void Folder(const std::string& rel);
  // Copies a file of the build's bin folder into the CD.
  bool CopyBin(const std::string& binName, const std::string& rel);
  // The data file of Start without the item types.
  void NoItemTypes() { itemTypes_ = false; }
  // Writes the data file (kBaseData + data), a configure file, the command file (commands) and the string
  // files, then starts the log and the environment. False (with the log in the failure) when it does not
  // start.
  bool Start(const std::string& data, const std::string& commands = "[NOTHING]\r\n");
  CEnvironment& Env() { return *env_; }
  CLog& Log() { return *log_; }
  std::string LogText() const;
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
  // Full path of a CD file.
  std::string Path(const std::string& rel = "") const { return rel.empty() ? dir_.path() : dir_.File(rel); }

 private:
  testing_support::ScratchDir dir_;
  std::unique_ptr<testing_support::TempFolder> temp_;
  std::unique_ptr<CLog> log_;
  std::unique_ptr<CEnvironment> env_;
  bool itemTypes_ = true;
};

// An INF file's text: class, manufacturer line and the rest (sections after [Manufacturer]).
std::string Inf(const std::string& cls, const std::string& manufacturerLine, const std::string& rest);

// The value as text ("<no key>" / "<no value>" when missing, a DWORD in decimal).
std::string Reg(const std::string& key, const char* name);

}  // namespace item_test
