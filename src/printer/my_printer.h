// CMyPrinter: the printer data of the run (one record per printer queue that the installed items create,
// at most 10) and the spooler work on those queues after the drivers are installed: default printer,
// port, share name, printer name, the OEM INF, and the spooler queries of the pages. One object, owned by
// the application; the item set fills it through IPrinterTable. UI thread (and the install worker, which
// marks records installed while the UI thread waits); no locks.
//
// Every spooler operation reports false and logs its failure with the Windows error code; no failure stops
// the run, and the batch operations go on with the next record.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>

#include "install/printer_table.h"

class CEnvironment;
class CLog;

// One printer record; an empty record has both indexes -1.
struct PRINTER_RECORD {
  std::string installedName;  // the name the install creates the queue under: the item's driver name
  std::string printerName;    // the name the queue is to carry
  std::string shareName;
  std::string infPath;        // the item's INF for the platform, unexpanded
  std::string port;
  bool isDefault = false;
  bool shared = false;
  bool installed = false;     // the driver of this record was installed in this run
  bool networkPort = false;   // the port is a network port created in this run
  int recordIndex = -1;
  int itemIndex = -1;
};

class CMyPrinter : public IPrinterTable {
 public:
  static constexpr int kMaxRecords = 10;
  static constexpr size_t kListSize = 16384;  // the printer and port name lists

  // env: the run's environment (not owned; it outlives the table). Reads the default printer once.
  explicit CMyPrinter(CEnvironment& env);
  CMyPrinter(const CMyPrinter&) = delete;
  CMyPrinter& operator=(const CMyPrinter&) = delete;

  // ---- Table ----
  // IPrinterTable: clears every record; adds one (false when 10 are held); the port of an item's record.
  void ResetPrinterRecords() override;
  bool AddPrinterRecord(const PRINTER_ENTRY& entry) override;
  bool GetPortByItem(int itemIndex, std::string* port) override;
  bool AddPrinterRecord(const PRINTER_RECORD& record);
  int RecordCount() const { return m_count; }
  // Record index into *out (index above 9: an empty record and false).
  bool GetPrinterRecord(int index, PRINTER_RECORD* out) const;
  // Writes the record back at its own record index; false when that index is not a held record.
  bool PutPrinterRecord(const PRINTER_RECORD& record);
  // Sets the installed flag of the record whose installed name is driverName (without regard to case).
  bool MarkInstalled(const char* driverName) override;
  void SetPortForAll(const char* port, bool networkPort);
  void ClearNetworkFlags();
  // The record whose printer name is oldName (upper-cased comparison) gets newName.
  bool ReplacePrinterName(const char* oldName, const char* newName);
  // The printer name of the first default record (empty when none).
  std::string GetDefaultPrinterName() const;
  // The installed name of the first default record, else the printer name of the first record.
  std::string GetDefaultName() const;
  // Printer names of installed records (non-empty installed name), each NUL-terminated, one after another,
  // into list[kListSize]: their count, or -1 when they do not fit.
  int MyGetInstalledPrinter(char* list) const;
  // The default printer found when the table was created (empty when none).
  const std::string& InitialDefaultPrinter() const { return m_initialDefault; }

  // ---- Spooler ----
  bool MakeDefaultPrinter(const char* name);
  bool SetPrinterPort(const char* printer, const char* port);
  bool SharePrinter(const char* printer, const char* shareName);
  bool RenamePrinter(const char* oldName, const char* newName);
  bool InstallOemInf(const char* infPath);
  // Local ports without "COM" in their upper-cased name, each NUL-terminated, into list[kListSize].
  bool GetPortList(char* list, int* count);
  // Local printers (level 2, enumeration order) into list[kListSize]: their count, or -1.
  int MyGetPrinterInPC(char* list);
  // The default printer into name[size]: GetDefaultPrinterA, else the first local printer whose attributes
  // are exactly PRINTER_ATTRIBUTE_DEFAULT.
  bool MyGetDefaultPrinter(char* name, size_t size);
  // True when name differs from ownName and is the installed name of an installed record or a local printer
  // (upper-cased comparisons).
  bool IsPrinterNameUsed(const char* name, const char* ownName);

  // ---- Batches (the install-update command, in this order: default before rename and share, the device
  // steps, ports, rename, default after rename) ----
  void ShareAll();
  void ApplyPorts();
  void RenameAll();
  void DiagnoseAll();
  bool SetDefaultFromTable(bool afterRename);

 private:
  CLog& Log();
  // Opens printer with all access ("RAW"), reads level 2, lets change() edit it, writes it back.
  bool ChangePrinter(const char* printer, void (*change)(PRINTER_INFO_2A* info, const char* value),
                     const char* value);
  // The queue of a record: its installed name while a queue carries it, else its printer name when a queue
  // carries that (an installer module may create the queue under the printer name at once).
  std::string QueueOf(const PRINTER_RECORD& record);

  CEnvironment& m_env;
  PRINTER_RECORD m_records[kMaxRecords];
  int m_count = 0;
  std::string m_initialDefault;
};
