// Cvopen.exe, the reference opener program: "/T <file> <extra>" opens the document with the shell. See
// README.md.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "module_log.h"
#include "module_util.h"

namespace {

// The document and the extra text after "/T": a quoted path, or the shortest run of words that names an
// existing file (setup writes the path without quotes), else the first word.
bool ParseOpenerLine(const std::string& line, std::string* file, std::string* extra) {
  size_t at = std::string::npos;
  for (size_t i = 0; i + 1 < line.size(); ++i)
    if ((line[i] == '/' || line[i] == '-') && toupper(static_cast<unsigned char>(line[i + 1])) == 'T' &&
        (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') &&
        (i + 2 == line.size() || line[i + 2] == ' ' || line[i + 2] == '\t' || line[i + 2] == '"')) {
      at = i + 2;
      break;
    }
  if (at == std::string::npos) return false;
  size_t b = line.find_first_not_of(" \t", at);
  if (b == std::string::npos) return false;
  size_t end;
  if (line[b] == '"') {
    size_t close = line.find('"', b + 1);
    *file = line.substr(b + 1, (close == std::string::npos ? line.size() : close) - b - 1);
    end = close == std::string::npos ? line.size() : close + 1;
  } else {
    end = line.find_first_of(" \t", b);
    for (size_t blank = end; blank != std::string::npos; blank = line.find_first_of(" \t", blank + 1)) {
      if (modcommon::FileExists(line.substr(b, blank - b))) {
        end = blank;
        break;
      }
    }
    if (end == std::string::npos) end = line.size();
    *file = line.substr(b, end - b);
  }
  std::string rest = end < line.size() ? line.substr(end) : "";
  size_t rb = rest.find_first_not_of(" \t"), re = rest.find_last_not_of(" \t");
  *extra = rb == std::string::npos ? "" : rest.substr(rb, re - rb + 1);
  return !file->empty();
}

// The command line after the program's own name.
std::string Arguments() {
  std::string line = GetCommandLineA();
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t end = line[b] == '"' ? line.find('"', b + 1) : line.find_first_of(" \t", b);
  return end == std::string::npos ? "" : line.substr(end + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  modcommon::ModuleLog log("Cvopen.log");
  std::string args = Arguments(), file, extra;
  if (!ParseOpenerLine(args, &file, &extra)) {
    log.Write("Open: no document after /T in [%s]", args.c_str());
    return 1;
  }
  if (!modcommon::FileExists(file)) {
    log.Write("Open: [%s] does not exist", file.c_str());
    return 1;
  }
  std::string folder = modcommon::FolderOf(file);
  HINSTANCE result = ShellExecuteA(nullptr, "open", file.c_str(), extra.empty() ? nullptr : extra.c_str(),
                                   folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    log.WriteError(static_cast<unsigned long>(reinterpret_cast<INT_PTR>(result)), "Open [%s] [%s]", file.c_str(),
                   extra.c_str());
    return 1;
  }
  log.Write("Opened [%s] [%s]", file.c_str(), extra.c_str());
  return 0;
}
