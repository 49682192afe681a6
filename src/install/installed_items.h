// What the install engine and the command engine ask the item set: whether anything of the product is
// installed. The item set (CItem) implements it; the application object hands it to the command engine
// and to the copy page. Callers ask through NothingInstalled below: without an item set (a caller that was
// given none) it logs so and answers that something is installed, so that nothing is removed on a guess.
#pragma once

class CLog;

class IInstalledItems {
 public:
  // True when Dest_Dir exists under the installed key and any item's installed flag is set. Called from
  // the user-interface thread and from the copy worker (which only reads the item set).
  virtual bool IsthereInstalledItem() = 0;

 protected:
  ~IInstalledItems() = default;
};

// True when items is given and reports that nothing is installed. Without an item set: logs
// "<step> : no item set given; <kept>" and returns false.
bool NothingInstalled(IInstalledItems* items, CLog& log, const char* step, const char* kept);
