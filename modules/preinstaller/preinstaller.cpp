// CVpre.dll, the reference pre-installer module: reads the command line that setup builds before the install
// run and records what it would prepare. See README.md.
#include <windows.h>

#include <string>
#include <type_traits>

#include "base/module_api.h"
#include "module_log.h"
#include "module_util.h"

extern "C" __declspec(dllexport) int MODULE_CALL Preinstall(const char* commandLine, HWND owner);
static_assert(std::is_same<decltype(&Preinstall), PFN_Preinstall>::value, "Preinstall");

namespace {

// The six values of "/P %s /S %s /D %s /R %s /L %s /A %s", in this order; a value may hold blanks (and
// be empty). False when a switch is missing or out of order.
bool ParsePreinstallLine(const std::string& line, std::string values[6]) {
  static const char* const kSwitches[] = {"/P", "/S", "/D", "/R", "/L", "/A"};
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, 2, kSwitches[0]) != 0) return false;
  start += 2;
  for (int i = 0; i < 6; ++i) {
    size_t end = line.size();
    if (i < 5) {
      end = line.find(std::string(" ") + kSwitches[i + 1], start);
      if (end == std::string::npos) return false;
    }
    std::string value = line.substr(start, end - start);
    size_t b = value.find_first_not_of(" \t");
    size_t e = value.find_last_not_of(" \t");
    values[i] = b == std::string::npos ? "" : value.substr(b, e - b + 1);
    start = end + 3;
  }
  return true;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// Returns 0 (setup does not use the result; -1 is what it takes when the module is missing or faults):
// -1 here as well when the command line is missing or not of setup's form.
int MODULE_CALL Preinstall(const char* commandLine, HWND owner) {
  modcommon::ModuleLog log("CVpre.log");
  try {
    std::string values[6];
    if (!commandLine || !ParsePreinstallLine(commandLine, values)) {
      log.Write("Preinstall: the command line [%s] is not of the form /P /S /D /R /L /A", commandLine ? commandLine : "(null)");
      return -1;
    }
    log.Write("Preinstall (owner window %s)", owner ? "given" : "none");
    log.Write("  data file          [%s]%s", values[0].c_str(), modcommon::FileExists(values[0]) ? "" : " (missing)");
    log.Write("  source folder      [%s]", values[1].c_str());
    log.Write("  destination folder [%s]", values[2].c_str());
    log.Write("  install history    [%s]", values[3].c_str());
    log.Write("  language folder    [%s]", values[4].c_str());
    log.Write("  language           [%s]", values[5].c_str());
    log.Write("Preinstall: nothing to prepare on this system");
    return 0;
  } catch (...) {
    return -1;
  }
}
