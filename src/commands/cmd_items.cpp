// The item commands of CCmdOperator, over the item set that the application gives the engine.
#include "commands/cmd_operator.h"
#include "env/environment.h"
#include "install/item.h"
#include "log/log.h"

// CT_WRITE_ITEM_INFO: each item takes its state (unless a page chose the selection), then the item set writes
// its records (items, copy records, shortcuts, printer records).
bool CCmdOperator::WriteItemInfo(const COMMAND_RECORD&) {
  if (!m_items) {
    Log().Write("CT_WRITE_ITEM_INFO : no item set");
    return false;
  }
  m_items->SelectByState();
  return m_items->WriteAll();
}

// CT_CHECK_ITEM: p1 when the set holds exactly one item, p2 otherwise; no item at all says so first.
bool CCmdOperator::CheckItem(const COMMAND_RECORD& c) {
  int count = m_items ? m_items->GetCount() : 0;
  if (count == 0) m_host->ShowMessage("There is no item to be installed!!!!", ProgramDisplayName(), MB_ICONEXCLAMATION);
  return RunAction(count == 1 ? c.CMD_PARAM1 : c.CMD_PARAM2);
}
