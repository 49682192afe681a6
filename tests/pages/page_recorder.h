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
  explicit Recorder(HWND wizard) : wizard_(wizard) {}
  int Execute(COMMAND_RECORD& r) override {
    commands.push_back(std::string(r.CMD_TYPE) + " " + r.CMD_PARAM1);
    if (lstrcmpiA(r.CMD_TYPE, "CT_OPEN_DLG") == 0) {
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
  std::vector<std::string> commands;

 private:
  HWND wizard_;
  char page_[MAX_PATH] = {};
};

}  // namespace page_test
