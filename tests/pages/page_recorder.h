// The command engine as the page tests see it: records every command a page posts and sends page
// navigation back to the wizard as the engine would (WM_NAVIGATE with the page text).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "wizard/wizard.h"

namespace page_test {

class Recorder : public ICommandExecutor {
 public:
  // wizard: the window that page navigation goes back to; none: commands are only recorded.
  explicit Recorder(HWND wizard = nullptr) : wizard_(wizard) {}
  int Execute(COMMAND_RECORD& r) override {
    commands.push_back(std::string(r.CMD_TYPE) + " " + r.CMD_PARAM1);
    std::string line = r.CMD_TYPE;
    for (const char* p : {r.CMD_PARAM1, r.CMD_PARAM2, r.CMD_PARAM3, r.CMD_PARAM4})
      if (*p) line += std::string(" ") + p;
    lines.push_back(line);
    if (wizard_ && lstrcmpiA(r.CMD_TYPE, "CT_OPEN_DLG") == 0) {
      lstrcpynA(page_, r.CMD_PARAM1, sizeof page_);
      PostMessageA(wizard_, WM_NAVIGATE, 0, reinterpret_cast<LPARAM>(page_));
    }
    return 1;
  }
  // "TYPE PARAM1" was executed.
  bool Has(const std::string& c) const {
    for (const auto& x : commands)
      if (x == c) return true;
    return false;
  }
  // A command whose line starts with prefix was executed.
  bool HasLine(const std::string& prefix) const {
    for (const auto& x : lines)
      if (x.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  std::vector<std::string> commands;  // "TYPE PARAM1" of each command, in order
  std::vector<std::string> lines;     // "TYPE P1 P2 P3 P4" of each, empty parameters left out

 private:
  HWND wizard_;
  char page_[MAX_PATH] = {};
};

}  // namespace page_test
