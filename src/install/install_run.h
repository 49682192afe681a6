// The install run: the installer module's MyInstall for every selected item, in item order, and what each
// result changes in the item set, the printer table and the environment. The install pages drive it from a
// worker thread (the results come back to the page's window, which applies them on its own thread); the
// silent run drives it directly.
#pragma once
#include <windows.h>

#include <string>

class CEnvironment;
class CItem;
class IPrinterTable;

// Told about each item as the run goes (from the thread that runs the items).
class IInstallRunObserver {
 public:
  // Before MyInstall of the item at index.
  virtual void ItemStarting(int index) = 0;
  // MyInstall of the item at index has answered (ok: non-zero).
  virtual void ItemDone(int index, bool ok) = 0;

 protected:
  ~IInstallRunObserver() = default;
};

class CInstallRun {
 public:
  // Setup_Type values.
  static constexpr int kSetupInstall = 1;
  static constexpr int kSetupUninstall = 2;

  // printers may be null (then no printer record is marked installed).
  CInstallRun(CEnvironment& env, CItem& items, IPrinterTable* printers);

  // Setup_Type under the installing key: 1 install, 2 uninstall, anything else reinstall; 1 when missing.
  int ReadSetupType() const;
  // "Installation", "Uninstallation" or "ReInstallation" for a setup type.
  static const char* Verb(int setupType);
  // The item key MyInstall gets: "<installing key>\Items\<item key>".
  std::string ItemKey(int index);

  // MyInstall (mode 0) for every selected item in item order; logs each result and tells the observer.
  // Returns the number of items that failed. Any thread.
  int RunItems(IInstallRunObserver* observer);
  // Applies an item's result (the thread that owns the item set): a failure clears the installed flag; a
  // success of an uninstall clears it and deletes the item's installed key, of an install or a reinstall
  // sets it and, for a printer item, marks its printer installed in the table and in the environment.
  void ApplyResult(int index, bool ok, int setupType);
  // The items that succeeded in the last ApplyResult calls (silent runs: "anything installed").
  int Succeeded() const { return m_succeeded; }

 private:
  CEnvironment& m_env;
  CItem& m_items;
  IPrinterTable* m_printers;
  int m_succeeded = 0;
};
