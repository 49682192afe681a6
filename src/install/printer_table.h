// What the item set needs of the printer table (the printer records that the installed items create):
// emptying it, adding one record per printer item, and the port a record of an item has. The printer
// management implements it; the item set is given one (or none: then it says so in the log).
#pragma once
#include <string>

// One printer record as the item set hands it over.
struct PRINTER_ENTRY {
  std::string driverName;   // the queue's installed name: the item's driver name
  std::string printerName;  // the name the queue is to carry
  std::string shareName;
  std::string infPath;      // the item's target INF, unexpanded
  std::string port;         // the run's port ($PORT$)
  bool isDefault = false;
  bool shared = false;
  bool networkPort = false;  // the port is a network port created in this run
  int number = -1;           // running number over the added records
  int itemIndex = -1;        // index of the item that gave the record
};

class IPrinterTable {
 public:
  // Clears every record.
  virtual void ResetPrinterRecords() = 0;
  // Adds a record; false when the table is full.
  virtual bool AddPrinterRecord(const PRINTER_ENTRY& entry) = 0;
  // The port of the record of item itemIndex into *port; false when the table has no such record.
  virtual bool GetPortByItem(int itemIndex, std::string* port) = 0;
  // Marks the record whose installed name is driverName (without regard to case) as installed in this run;
  // false when there is none.
  virtual bool MarkInstalled(const char* driverName) = 0;

 protected:
  ~IPrinterTable() = default;
};
