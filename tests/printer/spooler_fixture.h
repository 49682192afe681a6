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

// A local port that is a file: what a queue on it prints is written to that file (Wine's local port monitor
// writes file ports; it does not write LPT ports). The port is a value of the local ports key, removed again
// by the destructor with the file.
class FilePort {
 public:
  explicit FilePort(const std::string& path);
  ~FilePort();
  FilePort(const FilePort&) = delete;
  FilePort& operator=(const FilePort&) = delete;
  const std::string& name() const { return path_; }
  // What was printed so far ("" when nothing).
  std::string Printed() const;

 private:
  std::string path_;
};

// The text that a page printed by Wine's PostScript driver shows: its glyphs ("/H glyphshow" and so on) in
// order, with "/space" as a blank.
std::string PostScriptText(const std::string& postscript);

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
