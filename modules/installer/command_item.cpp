/*
 * Runs an item's install, repair or removal command and keeps its UninstallInfo values in step
 * with the result. RunCommandItem reads the item's registry record. For a repair or removal it
 * prefers a command line stored under UninstallInfo; otherwise it uses the item's own command and
 * parameters. RunAndWait starts the program in its folder and waits for an exit code, which must
 * equal Success_Return. After a successful install or repair the uninstall and reinstall lines are
 * written and recorded in the history; a removal deletes and forgets them, then deletes the key
 * once it is empty.
 */
#include "command_item.h"

#include <windows.h>

#include <vector>

#include "base/scoped_handle.h"
#include "module_util.h"

namespace installer {

namespace {

using modcommon::StringOr;

// Program and parameters of a command line: a quoted program, or the shortest run of words that names an
// existing file (as Windows reads an unquoted path with blanks), or the first word.
void SplitCommandLine(const std::string& line, std::string* program, std::string* parameters) {
  // A blank or empty line gives an empty program, which RunAndWait then logs as not available.
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) {
    program->clear();
    parameters->clear();
    return;
  }
  if (line[b] == '"') {
    // An unclosed quote makes the rest of the line the program, with no parameters.
    size_t e = line.find('"', b + 1);
    *program = line.substr(b + 1, (e == std::string::npos ? line.size() : e) - b - 1);
    *parameters = e == std::string::npos ? "" : line.substr(e + 1);
  } else {
    size_t e = line.find_first_of(" \t", b);
    // Each prefix ending at a blank is tried in turn. For example, with C:\Program
    // Files\x\setup.exe /q, the prefix C:\Program is no file but C:\Program Files\x\setup.exe is,
    // so /q becomes the parameters. When no prefix exists, e stays at the first blank.
    for (size_t blank = e; blank != std::string::npos; blank = line.find_first_of(" \t", blank + 1)) {
      if (modcommon::FileExists(line.substr(b, blank - b))) {
        e = blank;
        break;
      }
    }
    *program = line.substr(b, (e == std::string::npos ? line.size() : e) - b);
    *parameters = e == std::string::npos ? "" : line.substr(e);
  }
  // This strips the blanks left between the program or closing quote and the parameters.
  size_t p = parameters->find_first_not_of(" \t");
  *parameters = p == std::string::npos ? "" : parameters->substr(p);
}

// This is the form that value entries take in the install history; Forget matches it without
// regard to case.
std::string ValueEntry(const std::string& key, const std::string& name) {
  return "HKEY_LOCAL_MACHINE\\" + key + "\\" + name;
}

// The key exists and holds neither subkeys nor values.
bool EmptyKey(const std::string& key) {
  HKEY k = nullptr;
  // A key that cannot be opened counts as not empty, so the caller leaves it alone.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  LONG rc = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
  RegCloseKey(k);
  // A failed query also counts as not empty.
  return rc == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

}  // namespace

bool RunAndWait(const modcommon::ModuleLog& log, const std::string& command, const std::string& parameters,
                DWORD* exitCode) {
  // The path is unquoted so the existence check and the rebuilt line both see the bare path.
  std::string program = modcommon::Unquoted(command);
  if (program.empty() || !modcommon::FileExists(program)) {
    log.Write("[%s] Command is not available", program.c_str());
    return false;
  }
  std::string line = "\"" + program + "\"";
  if (!parameters.empty()) line += " " + parameters;
  // CreateProcessA may write into its command-line buffer, so it gets a writable NUL-terminated
  // copy.
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back(0);
  // An empty folder leaves the child in the caller's current directory.
  std::string folder = modcommon::FolderOf(program);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.empty() ? nullptr : folder.c_str(),
                      &si, &pi)) {
    log.WriteError(GetLastError(), "Cannot start [%s]", line.c_str());
    return false;
  }
  // Both handles are closed on every return below.
  base::ScopedHandle process(pi.hProcess), thread(pi.hThread);
  log.Write("Run [%s] and wait", line.c_str());
  // There is no timeout, so a command that never ends blocks this run.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) {
    log.WriteError(GetLastError(), "GetExitCodeProcess [%s]", line.c_str());
    return false;
  }
  *exitCode = code;
  return true;
}

bool RunLineAndWait(const modcommon::ModuleLog& log, const std::string& line, DWORD* exitCode) {
  std::string program, parameters;
  SplitCommandLine(line, &program, &parameters);
  return RunAndWait(log, program, parameters, exitCode);
}

bool RunCommandItem(const Run& run, const std::string& itemKey, Action action) {
  const std::string instCmd = StringOr(itemKey, "InstCmd");
  // UninstCmd falls back to InstCmd and ReinstParam falls back to InstParam.
  const std::string uninstCmd = StringOr(itemKey, "UninstCmd", instCmd);
  const std::string instParam = StringOr(itemKey, "InstParam");
  const std::string uninstParam = StringOr(itemKey, "UninstParam");
  const std::string reinstParam = StringOr(itemKey, "ReinstParam", instParam);
  const std::string uninstallName = StringOr(itemKey, "Uninstall_Value_Name");
  const std::string reinstallName = StringOr(itemKey, "Reinstall_Value_Name");
  // -1 is "no success value given": a program then succeeds with 0.
  DWORD expected = modcommon::DwordOr(itemKey, "Success_Return", 0);
  // For example, Success_Return set to 0xFFFFFFFF means success is exit code 0.
  if (expected == static_cast<DWORD>(-1)) expected = 0;

  // The command line that the item's own records give for a removal or a repair, when there is one.
  std::string recorded;
  const std::string& recordName = action == Action::kUninstall ? uninstallName : reinstallName;
  // For an install, recordName holds reinstallName but is never read.
  if (action != Action::kInstall && !recordName.empty() && !run.uninstallInfo.empty())
    recorded = StringOr(run.uninstallInfo, recordName.c_str());

  DWORD code = 0;
  bool started = false;
  if (!recorded.empty()) {
    // A recorded value is one whole line, so it is split into program and parameters.
    started = RunLineAndWait(run.log, recorded, &code);
  } else {
    const std::string& command = action == Action::kUninstall ? uninstCmd : instCmd;
    // A repair runs InstCmd with ReinstParam; a removal runs UninstCmd with UninstParam.
    const std::string& parameters = action == Action::kInstall     ? instParam
                                    : action == Action::kReinstall ? reinstParam
                                                                   : uninstParam;
    if (command.empty()) {
      run.log.Write("[%s] The item has no command for its %s", itemKey.c_str(), ActionName(action));
      return false;
    }
    started = RunAndWait(run.log, command, parameters, &code);
  }
  // The failure is already logged by RunAndWait.
  if (!started) return false;
  if (code != expected) {
    run.log.Write("[%s] %s ended with %ld, success is %ld", itemKey.c_str(), ActionName(action), static_cast<long>(code),
                  static_cast<long>(expected));
    return false;
  }

  // The command lines that remove and repair the item are kept under UninstallInfo, where setup looks for
  // them; the removal takes them away again.
  if (run.uninstallInfo.empty()) return true;
  // name refers to the strings above, which outlive the loop. A missing command still yields the
  // two-character "", which the size check below skips.
  struct Entry {
    const std::string& name;
    std::string line;
  } entries[] = {{uninstallName, "\"" + modcommon::Unquoted(uninstCmd) + "\"" + (uninstParam.empty() ? "" : " " + uninstParam)},
                 {reinstallName, "\"" + modcommon::Unquoted(instCmd) + "\"" + (reinstParam.empty() ? "" : " " + reinstParam)}};
  // The key itself is the product's when this run makes it: recorded, so that it goes with the values.
  const std::string keyEntry = "HKEY_LOCAL_MACHINE\\" + run.uninstallInfo;
  // This is checked before any write so that the key is recorded only when this run creates it.
  bool keyWasThere = modcommon::KeyExists(run.uninstallInfo);
  for (const Entry& e : entries) {
    if (e.name.empty()) continue;
    std::string entry = ValueEntry(run.uninstallInfo, e.name);
    if (action == Action::kUninstall) {
      modcommon::DeleteValue(run.uninstallInfo, e.name.c_str());
      run.Forget(history::kValue, [&](const std::string& x) { return modcommon::SameText(x, entry); });
    } else if (!modcommon::ValueExists(run.uninstallInfo, e.name.c_str()) && e.line.size() > 2) {
      if (modcommon::WriteString(run.uninstallInfo, e.name.c_str(), e.line)) {
        if (!keyWasThere) {
          run.Record(history::kKey, keyEntry);
          // This keeps the key from being recorded again for the second value.
          keyWasThere = true;
        }
        run.Record(history::kValue, entry);
      }
    }
  }
  // A removal that leaves the key empty takes it away too.
  if (action == Action::kUninstall && EmptyKey(run.uninstallInfo) &&
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, run.uninstallInfo.c_str()) == ERROR_SUCCESS) {
    // The key's entry is forgotten only when the deletion succeeded.
    run.Forget(history::kKey, [&](const std::string& x) { return modcommon::SameText(x, keyEntry); });
  }
  return true;
}

}  // namespace installer
