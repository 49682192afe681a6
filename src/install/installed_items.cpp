/*
 * Asks the item set whether nothing is installed, and answers false when no set is given.
 */
#include "install/installed_items.h"

#include "log/log.h"

bool NothingInstalled(IInstalledItems* items, CLog& log, const char* step, const char* kept) {
  if (!items) {
    log.Write("%s : no item set given; %s", step ? step : "", kept ? kept : "");
    return false;
  }
  return !items->IsthereInstalledItem();
}
