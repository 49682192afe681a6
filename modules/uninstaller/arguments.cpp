/*
 * Turns the uninstaller's command line into an Arguments record and finds a product's install
 * history in the registry. ParseArguments skips the program name, then scans for switches;
 * IsSwitch decides where one starts, and ValueAt cuts out the value that follows it. FindHistory
 * compares a folder with each product's Dest_Dir, and tries every "Installed" key before any
 * "Installing" key.
 */
#include <cstdlib>

#include "module_util.h"
#include "uninstaller.h"

namespace uninstaller {

namespace {

// A "/" or "-" counts as a switch only at the start or after a blank, and only with a character
// after it. So the "/" in "C:/dir" is part of a value, not a switch.
bool IsSwitch(const std::string& line, size_t at) {
  return (line[at] == '/' || line[at] == '-') && at + 1 < line.size() && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t');
}

// The value that starts at pos; *end receives where the next switch may begin.
std::string ValueAt(const std::string& line, size_t pos, size_t* end) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos < line.size() && IsSwitch(line, pos)) {  // no value: the next switch follows
    *end = pos;
    return "";
  }
  if (pos < line.size() && line[pos] == '"') {
    size_t close = line.find('"', pos + 1);
    *end = close == std::string::npos ? line.size() : close + 1;
    return line.substr(pos + 1, (close == std::string::npos ? line.size() : close) - pos - 1);
  }
  size_t e = pos;
  // An unquoted value runs up to a blank that is followed by a switch, so "/P C:\My Files /I5"
  // gives "C:\My Files"; trailing blanks are then trimmed.
  while (e < line.size() && !((line[e] == ' ' || line[e] == '\t') && e + 1 < line.size() && IsSwitch(line, e + 1)))
    ++e;
  *end = e;
  std::string value = line.substr(pos, e - pos);
  size_t last = value.find_last_not_of(" \t");
  return last == std::string::npos ? "" : value.substr(0, last + 1);
}

}  // namespace

Arguments ParseArguments(const char* commandLine) {
  Arguments a;
  std::string line = commandLine ? commandLine : "";
  // Skip the program name (quoted or up to the first blank).
  size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string::npos) return a;
  if (line[pos] == '"') {
    size_t close = line.find('"', pos + 1);
    pos = close == std::string::npos ? line.size() : close + 1;
  } else {
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return a;
  }
  line = line.substr(pos);
  for (size_t i = 0; i < line.size();) {
    if (!IsSwitch(line, i)) {
      ++i;
      continue;
    }
    char name = static_cast<char>(toupper(static_cast<unsigned char>(line[i + 1])));
    size_t end = i + 2;
    std::string value = ValueAt(line, i + 2, &end);
    if (name == 'P') a.folder = modcommon::NoTrailingSlash(value);
    if (name == 'H') a.history = value;
    // strtoul with base 0 reads "0x1A2B" as hexadecimal and "123" as decimal; text that is not a
    // number gives 0, and with 0 there is no wait.
    if (name == 'I') a.process = static_cast<DWORD>(strtoul(value.c_str(), nullptr, 0));
    i = end > i + 1 ? end : i + 2;
  }
  return a;
}

std::string FindHistory(const std::string& folder, std::string* destination) {
  const std::string wanted = modcommon::NoTrailingSlash(folder);
  if (wanted.empty()) return "";
  for (const char* state : {"Installed", "Installing"}) {
    for (const std::string& maker : modcommon::SubKeys("Software")) {
      for (const std::string& program : modcommon::SubKeys("Software\\" + maker)) {
        std::string key = "Software\\" + maker + "\\" + program + "\\" + state;
        std::string dest;
        if (!modcommon::ReadString(key, "Dest_Dir", &dest) || dest.empty()) continue;
        dest = modcommon::NoTrailingSlash(dest);
        // Dest_Dir "C:\Prog" matches the folder "C:\Prog" and also "C:\Prog\Install"; the first
        // match wins, and its trimmed Dest_Dir goes to *destination.
        if (modcommon::SameText(dest, wanted) || modcommon::SameText(modcommon::JoinPath(dest, "Install"), wanted)) {
          *destination = dest;
          return key + "\\InstHistory";
        }
      }
    }
  }
  return "";
}

}  // namespace uninstaller
