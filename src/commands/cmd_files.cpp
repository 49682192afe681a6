// The commands of CCmdOperator that copy and delete files (CT_COPY_FILE, CT_DELETE_FILE) and the parts of
// other commands that keep the install history: the clean-up of CT_APP_TERMINATE and the records of
// shortcuts and of the destination folder.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/scoped_handle.h"
#include "commands/cmd_operator.h"
#include "core/bounded.h"
#include "core/copy_rules.h"
#include "core/history_rules.h"
#include "core/profile_text.h"
#include "core/reg_line.h"
#include "env/environment.h"
#include "install/copy_file.h"
#include "install/installed_items.h"
#include "install/item.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "profile/profile.h"
#include "registry/registry.h"

namespace {

// "X:\..." or "\\server\...": a path that does not depend on the current folder.
bool IsAbsolute(const char* path) {
  // Examples: "C:\dir" and "\\srv\share" count as absolute, while "C:dir" and "\dir" do not. The
  // short-circuit stops before path[2] when the string is shorter than that.
  return (path[0] && path[1] == ':' && path[2] == '\\') || (path[0] == '\\' && path[1] == '\\');
}

// Any other failing status maps to an empty text, so its log line ends right after "line skipped,
// ".
const char* LineProblem(copy_rules::CopyLineStatus status) {
  switch (status) {
    case copy_rules::kLineNoPath: return "a path is empty";
    case copy_rules::kLineTooLong: return "a path is 260 characters or longer";
    default: return "";
  }
}

}  // namespace

// Both commands take the section name from the command's first parameter. They share FileSection,
// which differs only by the copy flag.
bool CCmdOperator::CopyFileSection(const COMMAND_RECORD& c) { return FileSection(c.CMD_PARAM1, true); }
bool CCmdOperator::DeleteFileSection(const COMMAND_RECORD& c) { return FileSection(c.CMD_PARAM1, false); }

// A missing or unnamed section returns false. A section that does not apply to this OS or language
// returns true, so a skip counts as success. Otherwise every line is tried, and one bad or failed
// line makes the result false without stopping the rest.
bool CCmdOperator::FileSection(const char* section, bool copy) {
  CEnvironment& env = m_env;
  CProfileReader& commands = env.CommandReader();
  const char* what = copy ? "Copy file" : "Delete file";
  if (!section || !section[0] || !commands.HasSection(section)) {
    Log().Write("%s section [%s] not found", what, section ? section : "");
    return false;
  }
  if (!SectionApplies(commands, section, env.OsString(), env.LanguageAbbr())) {
    Log().Write("Section [%s] does not apply to OS [%s] language [%s]: skipped", section, env.OsString(),
                env.LanguageAbbr());
    return true;
  }
  std::vector<std::string> lines;
  commands.GetLines(section, &lines, true);
  CCopyFile files(Log(), &InstallRecord());
  bool ok = true;
  for (const std::string& entry : lines) {
    // Each buffer is as long as the whole line plus its NUL, so either half of the split always
    // fits.
    std::vector<char> k(entry.size() + 1), v(entry.size() + 1);
    profile_text::SplitLine(entry.c_str(), k.data(), k.size(), v.data(), v.size());
    copy_rules::COPY_LINE line;
    copy_rules::CopyLineStatus status = copy_rules::ParseCopyLine(k.data(), v.data(), !copy, &line);
    // Ignored lines are dropped silently and leave the result as it is.
    if (status == copy_rules::kLineIgnored) continue;
    if (status != copy_rules::kLineOk) {
      Log().Write("%s section [%s] : line skipped, %s", what, section, LineProblem(status));
      ok = false;
      continue;
    }
    bool done;
    if (copy) {
      // A source relative to the program's folder is resolved the way every configured path is.
      char source[MAX_PATH] = {};
      if (IsAbsolute(line.source)) bounded::Copy(source, line.source);
      else env.ResolvePath(line.source, false, source, sizeof source);
      done = line.kind == copy_rules::COPY_LINE::kFile
                 ? files.CopyOneFile(source, line.destination, line.record)
                 : files.CopyDirectory(source, line.destination, line.recurse, line.record);
    } else if (line.kind == copy_rules::COPY_LINE::kFile) {
      // Only directory deletes pass the protected-tree check below; a single file is deleted
      // without it.
      done = CCopyFile::DeleteOneFile(line.source);
    } else if (InstallRecord().IsProtectedTree(line.source)) {
      Log().Write("Delete file section [%s] : (%s) is a drive root or a system folder, not removed", section,
                  line.source);
      done = false;
    } else {
      done = CCopyFile::DeleteDirectory(line.source, line.recurse);
    }
    if (!done) {
      // Example for a copy: "Copy file section [S] : FILE (a.dll) -> C:\x failed". A delete omits
      // the arrow and the destination.
      Log().Write("%s section [%s] : %s (%s)%s%s failed", what, section,
                  line.kind == copy_rules::COPY_LINE::kFile ? "FILE" : "DIRECTORY", line.source,
                  copy ? " -> " : "", copy ? line.destination : "");
      ok = false;
    }
  }
  if (!ok) Log().Write("%s section [%s] : not every line succeeded", what, section);
  return ok;
}

// ---- Install history ---------------------------------------------------------------------------------------

void CCmdOperator::CleanUpWhenNothingInstalled(bool cancelForm) {
  CEnvironment& env = m_env;
  // Returns early unless NothingInstalled finds nothing installed.
  if (!NothingInstalled(m_installed, Log(), "Terminate", "installed key kept")) return;
  // Network cleanup runs only for a cancelled run with the network option set.
  if (cancelForm && env.Options().network) m_host->NetworkCleanup();
  Log().Write("Nothing is installed: removing what the installed history lists (%s)", env.InstalledHistoryKey());
  // Runs the history first, then drops the installed key. A key that is already gone is not logged
  // as an error.
  InstallRecord().Uninstall(env.InstalledHistoryKey(), false);
  LONG rc = CRegistry::DeleteKey(env.InstalledKey(), FALSE, HKEY_LOCAL_MACHINE);
  if (rc != 0 && rc != ERROR_FILE_NOT_FOUND) Log().WriteError(rc, "Delete Key (%s) fail", env.InstalledKey());
}

bool CCmdOperator::RecordShortcut(const char* shortcutName) {
  if (!shortcutName || !shortcutName[0]) return false;
  std::string key = std::string(m_env.InstallingKey()) + "\\Shortcut\\" + shortcutName;
  char path[4096] = {};
  // A failed read or an empty Shortcut_Path records nothing and returns false.
  if (CRegistry::GetValue(key.c_str(), "Shortcut_Path", path, HKEY_LOCAL_MACHINE, sizeof path) != 0 || !path[0])
    return false;
  return InstallRecord().AddHistory(path, history::kShortcut);
}

bool CCmdOperator::RecordDestinationDir() {
  const char* dest = m_env.Destination();
  // An empty destination records nothing.
  if (!dest[0]) return false;
  return InstallRecord().AddHistory(dest, history::kDestDir);
}

// Works out, before anything is written, which keys and value would be new, so that history lists
// only what setup creates. Example: for "A\B\C" where A exists and A\B does not, the result is
// "A\B" then "A\B\C", both as keys.
std::vector<std::pair<int, std::string>> CCmdOperator::NewRegistryEntries(HKEY root, const char* key,
                                                                         const char* name) {
  std::vector<std::pair<int, std::string>> added;
  // Any root other than HKEY_CURRENT_USER is recorded as local machine.
  int rootId = root == HKEY_CURRENT_USER ? REG_ROOT_CURRENT_USER : REG_ROOT_LOCAL_MACHINE;
  std::string rootName = RegRootName(rootId);
  std::string path = key ? key : "";
  while (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.empty()) return added;
  // The levels of the key that do not exist yet: the first missing one and every one below it.
  bool missing = false;
  for (size_t end = 0; end != std::string::npos;) {
    end = path.find('\\', end + 1);
    std::string level = path.substr(0, end);
    if (level.empty() || level.back() == '\\') continue;
    // Once a level is missing, the levels below it are not opened; they are taken as missing too.
    if (!missing) {
      base::ScopedKey k;
      missing = RegOpenKeyExA(root, level.c_str(), 0, KEY_READ, k.receive()) != ERROR_SUCCESS;
    }
    if (missing) added.emplace_back(history::kKey, rootName + "\\" + level);
  }
  // The value, when it is new and its name can be told apart from the key path again.
  if (name && name[0] && !strchr(name, '\\')) {
    bool exists = false;
    base::ScopedKey k;
    // Under a missing key the value is new, so no query is made.
    if (!missing && RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, k.receive()) == ERROR_SUCCESS)
      exists = RegQueryValueExA(k.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (!exists) added.emplace_back(history::kValue, rootName + "\\" + path + "\\" + name);
  }
  return added;
}

void CCmdOperator::RecordAdded(const std::vector<std::pair<int, std::string>>& added) {
  // Results of AddHistory are not checked; each entry is added independently.
  for (const auto& a : added) InstallRecord().AddHistory(a.second.c_str(), a.first);
}
