#include "install/installed_items.h"

#include "log/log.h"

bool NothingInstalled(IInstalledItems* items, CLog& log, const char* step, const char* kept) {
  if (!items) {
    log.Write("%s : the item set is not there yet; %s", step ? step : "", kept ? kept : "");
    return false;
  }
  return !items->IsthereInstalledItem();
}
