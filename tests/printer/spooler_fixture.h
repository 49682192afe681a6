// Printer drivers and queues of the tests' own, made with Wine's real spooler: a driver whose files are
// dummies copied into the driver folder, and queues of that driver on a local port. Everything made is
// removed again by the destructor.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

class SpoolerFixture {
 public:
  ~SpoolerFixture();
  // Installs a driver of that name (false when the spooler refuses).
  bool AddDriver(const std::string& driver);
  // Creates a queue of the driver on the port.
  bool AddQueue(const std::string& name, const std::string& driver, const std::string& port = "LPT1:");
  // A queue made here was renamed: it is removed under either name.
  void RememberRename(const std::string& from, const std::string& to);

 private:
  std::vector<std::string> drivers_, queues_, renamed_;
};

// Level-2 facts of a local queue ("" / 0 when it does not exist).
struct QueueFacts {
  bool exists = false;
  std::string name, port, share, driver;
  DWORD attributes = 0;
};
QueueFacts ReadQueue(const std::string& name);
// Wine renames a queue only in what the enumeration shows: the queue still opens under its old name and not
// under the new one. True when old was renamed to new that way.
bool RenamedOnlyInTheEnumeration(const std::string& oldName, const std::string& newName);
// Local queue names.
std::vector<std::string> LocalQueues();
// The default printer (GetDefaultPrinterA), empty when none.
std::string DefaultPrinter();

}  // namespace testing_support
