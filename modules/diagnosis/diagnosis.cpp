// Cvdiag.dll, the reference diagnosis and test-page module: the printer's state read from the spooler (the
// quiet check, and the check that tells the user what stops the printer), and the test pages. See README.md.
#include <windows.h>

#include <string>
#include <type_traits>

#include "base/module_api.h"
#include "module_log.h"
#include "printer_state.h"

#define DIAGNOSIS_EXPORT extern "C" __declspec(dllexport)

DIAGNOSIS_EXPORT int MODULE_CALL Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidpid);
DIAGNOSIS_EXPORT int MODULE_CALL DiagnosisEx(const char* mfg, const char* printer, const char* mdl,
                                             const char* vidpid, int reserved);
static_assert(std::is_same<decltype(&Diagnosis), PFN_Diagnosis>::value, "Diagnosis");
static_assert(std::is_same<decltype(&DiagnosisEx), PFN_DiagnosisEx>::value, "DiagnosisEx");

namespace {

const modcommon::ModuleLog kLog("Cvdiag.log");
const char kCaption[] = "Printer diagnosis";

std::string Text(const char* s) { return s ? s : ""; }

// Reads the printer's state and writes it to the log.
diagnosis::PrinterState Diagnose(const char* how, const char* mfg, const char* printer, const char* mdl,
                                 const char* vidpid) {
  const std::string name = diagnosis::FindPrinter(Text(printer), Text(mfg), Text(mdl));
  kLog.Write("%s: printer [%s] (asked for [%s], model [%s %s], USB id [%s])", how, name.c_str(), Text(printer).c_str(),
             Text(mfg).c_str(), Text(mdl).c_str(), Text(vidpid).c_str());
  diagnosis::PrinterState state = diagnosis::ReadPrinterState(name);
  if (state.found)
    kLog.Write("  driver [%s], port [%s], status 0x%08lX, %lu job(s)", state.driver.c_str(), state.port.c_str(),
               state.status, state.jobs);
  for (const std::string& problem : state.problems) kLog.Write("  problem: %s", problem.c_str());
  if (state.problems.empty()) kLog.Write("  the printer is ready");
  return state;
}

BOOL CALLBACK FirstVisibleOfProcess(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The window of this process that the user looks at, to own the message: the foreground window when it is
// this process's, else its first visible top-level window; none when the process shows no window (a silent
// run, where nobody could answer a message).
HWND OwnerWindow() {
  HWND window = GetForegroundWindow();
  DWORD process = 0;
  if (window) GetWindowThreadProcessId(window, &process);
  if (window && process == GetCurrentProcessId()) return window;
  HWND found = nullptr;
  EnumWindows(&FirstVisibleOfProcess, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// The check that tells the user: when something stops the printer, a message owned by the program's window
// lists it (a program without a window, as in a silent run, only logs it). Returns 0 when the printer is
// ready, 1 when a problem was found (setup does not use the result).
int MODULE_CALL Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidpid) {
  try {
    diagnosis::PrinterState state = Diagnose("Diagnosis", mfg, printer, mdl, vidpid);
    if (state.problems.empty()) return 0;
    HWND owner = OwnerWindow();
    if (!owner) {
      kLog.Write("  the problems are not shown: this program shows no window");
      return 1;
    }
    std::string message = state.name.empty() ? std::string("Setup checked the printer:")
                                             : "Setup checked the printer \"" + state.name + "\":";
    message += "\r\n";
    for (const std::string& problem : state.problems) message += "\r\n" + problem;
    message += "\r\n\r\nCorrect this, then print again.";
    MessageBoxA(owner, message.c_str(), kCaption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    return 1;
  } catch (...) {
    kLog.Write("Diagnosis: out of memory");
    return 1;
  }
}

// The quiet check: the state goes to the log only. 0 when the printer is ready (nothing more to do); 1 when a
// problem was found or the call is not of the known form, so that the check that tells the user follows.
int MODULE_CALL DiagnosisEx(const char* mfg, const char* printer, const char* mdl, const char* vidpid, int reserved) {
  if (reserved != 0) {
    kLog.Write("DiagnosisEx: unknown form %d", reserved);
    return 1;
  }
  try {
    return Diagnose("DiagnosisEx", mfg, printer, mdl, vidpid).problems.empty() ? 0 : 1;
  } catch (...) {
    kLog.Write("DiagnosisEx: out of memory");
    return 1;
  }
}
