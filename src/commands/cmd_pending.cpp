// The commands of CCmdOperator whose engines come with later parts of the installer: the wireless set-up.
// Each command logs that its engine is not there yet and fails, so a configuration that uses it sees the
// failure in the log instead of a silent success.
#include <cstdio>
#include <cstring>

#include "commands/cmd_operator.h"
#include "log/log.h"

namespace {

bool NotThereYet(CLog& log, const char* type, const char* engine) {
  log.Write("%s : the %s is not there yet", type, engine);
  return false;
}

}  // namespace

// Wireless set-up (needs the port creation of the network part).
bool CCmdOperator::OpenWireless(const COMMAND_RECORD& c) {
  return NotThereYet(Log(), "CT_OPEN_WIRELESS", "wireless set-up");
}

