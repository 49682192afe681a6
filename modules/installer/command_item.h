// An item that is installed, repaired and removed by running its commands.
#pragma once
#include <string>

#include "item_run.h"

namespace installer {

// Runs the item's command for the action and compares its exit code with Success_Return.
bool RunCommandItem(const Run& run, const std::string& itemKey, Action action);

// Starts "command" parameters (the command may be quoted) in the command's folder and waits for it.
// False (with the reason logged) when the program does not exist or cannot start.
bool RunAndWait(const modcommon::ModuleLog& log, const std::string& command, const std::string& parameters,
                DWORD* exitCode);
// Starts a whole command line (a program in quotes or up to the first blank, then its parameters).
bool RunLineAndWait(const modcommon::ModuleLog& log, const std::string& line, DWORD* exitCode);

}  // namespace installer
