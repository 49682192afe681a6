// The uninstaller program's parts that the tests reach without starting it: the command line and the search
// for the product's history.
#pragma once
#include <windows.h>

#include <string>

namespace uninstaller {

struct Arguments {
  std::string folder;   // /P: the install folder ("<destination>\Install")
  DWORD process = 0;    // /I: the installer process to wait for (0x hexadecimal or decimal)
  std::string history;  // /H: the history key (under HKEY_LOCAL_MACHINE), when the caller names it
};

// Reads the switches after the program name: /P, /I and /H (also with "-"), each at the start or after a
// blank; a value may follow at once or after blanks, in double quotes (which it may then contain blanks and
// "/" in) or up to the next blank that is followed by a switch. Unknown switches are skipped.
Arguments ParseArguments(const char* commandLine);

// The installed history of the product whose install folder this is: under HKEY_LOCAL_MACHINE\Software, the
// "<maker>\<program>\Installed" key (else "...\Installing") whose Dest_Dir, or Dest_Dir + "\Install", is the
// folder; "<that key>\InstHistory", or empty when no product has it. *destination receives its Dest_Dir.
std::string FindHistory(const std::string& folder, std::string* destination);

}  // namespace uninstaller
