/*
 * Holds the run's printer table, a fixed array of records of which the first m_count are used, and
 * carries out the printer spooler work for it. Records are added in order, and each one stores its
 * slot as recordIndex so PutPrinterRecord can write it back. The batch steps (ShareAll,
 * ApplyPorts, RenameAll, DiagnoseAll, SetDefaultFromTable) each walk the used records. They find
 * the live queue through QueueOf, because a record's installed name and its chosen printer name
 * differ until RenameAll has run. Name lists go out as NUL-separated strings ending in an extra
 * NUL, each at most kListSize bytes.
 */
#include "printer/my_printer.h"

#include <setupapi.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/os_version.h"
#include "core/text.h"
#include "env/environment.h"
#include "log/log.h"
#include "modhost/module_table.h"
#include "registry/registry.h"
#include "system/sysutil.h"

namespace {

constexpr DWORD kAttributeDefault = 4;  // PRINTER_ATTRIBUTE_DEFAULT
constexpr DWORD kAttributeShared = 8;   // PRINTER_ATTRIBUTE_SHARED

// Lets ScopedPrinter close an opened printer handle with ClosePrinter on every return path.
struct PrinterHandleTraits {
  using Handle = HANDLE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ClosePrinter(h); }
};
using ScopedPrinter = base::ScopedObject<PrinterHandleTraits>;

// Case-insensitive name matches; both give false for a null name.
bool SameNoCase(const std::string& a, const char* b) { return b && lstrcmpiA(a.c_str(), b) == 0; }
bool SameUpper(const std::string& a, const char* b) { return b && text::Upper(a) == text::Upper(b); }

// A spooler query into memory of the size it asks for: size() asks with no buffer, fill(buffer, size)
// answers. False when the query or the allocation fails (the memory is freed in every case).
template <class Ask, class Fill>
bool Query(std::vector<BYTE>* buffer, Ask ask, Fill fill) {
  // The size query's own result is ignored; only the needed size it reports is used.
  DWORD need = 0;
  ask(&need);
  // With nothing needed, fill is still called with no buffer, so an empty spooler list counts as
  // success when fill says so.
  if (need == 0) {
    buffer->clear();
    return fill(nullptr, 0, &need) != FALSE;
  }
  try {
    // Zero-filled memory of exactly the reported size; a failed allocation returns false without
    // calling fill.
    buffer->assign(need, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return fill(buffer->data(), need, &need) != FALSE;
}

// The local printers at level 2 into *buffer and *count; false when the spooler cannot list them.
bool EnumLocalPrinters(std::vector<BYTE>* buffer, DWORD* count) {
  *count = 0;
  // The level 2 query is asked for its needed size first, then fill writes the number of printers
  // into *count.
  return Query(buffer, [](DWORD* need) {
               DWORD n = 0;
               EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, need, &n);
             },
             [count](BYTE* b, DWORD size, DWORD* need) {
               return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, need, count);
             });
}

// Level 2 of an open printer into *buffer; false when it cannot be read.
bool ReadPrinter2(HANDLE h, std::vector<BYTE>* buffer) {
  // An empty buffer counts as failure, so callers may cast its data to PRINTER_INFO_2A.
  return Query(buffer, [h](DWORD* need) { GetPrinterA(h, 2, nullptr, 0, need); },
               [h](BYTE* b, DWORD n, DWORD* need) { return GetPrinterA(h, 2, b, n, need); }) &&
         !buffer->empty();
}

// Appends name (with its terminator) to list[kListSize] at *used; false when it does not fit with the
// list's final terminator.
bool AppendName(char* list, size_t* used, const char* name) {
  // The name plus its NUL, and one more byte for the list's final NUL. With used 0, "LPT1" needs 6
  // bytes and leaves used at 5 and the list as "LPT1\0\0".
  size_t n = strlen(name) + 1;
  if (*used + n + 1 > CMyPrinter::kListSize) return false;
  memcpy(list + *used, name, n);
  *used += n;
  // The list stays terminated after each append, so a later failed append still leaves a valid
  // list.
  list[*used] = 0;
  return true;
}

}  // namespace

CMyPrinter::CMyPrinter(CEnvironment& env) : m_env(env) {
  ResetPrinterRecords();
  char name[MAX_PATH] = {};
  // The machine's default printer when the object is built is kept in m_initialDefault.
  if (MyGetDefaultPrinter(name, sizeof name)) m_initialDefault = name;
}

CLog& CMyPrinter::Log() { return m_env.Log(); }

// ---- Table ------------------------------------------------------------------------------------------------

void CMyPrinter::ResetPrinterRecords() {
  // Clears all slots, not only the used ones.
  for (PRINTER_RECORD& r : m_records) r = PRINTER_RECORD();
  m_count = 0;
}

bool CMyPrinter::AddPrinterRecord(const PRINTER_RECORD& record) {
  // Once kMaxRecords records are held, further records are refused.
  if (m_count >= kMaxRecords) return false;
  m_records[m_count] = record;
  // The stored recordIndex is always the slot, whatever the caller's record held; PutPrinterRecord
  // relies on it.
  m_records[m_count].recordIndex = m_count;
  ++m_count;
  return true;
}

bool CMyPrinter::AddPrinterRecord(const PRINTER_ENTRY& entry) {
  PRINTER_RECORD r;
  // An entry's driver name becomes the record's installedName, the name its queue gets when it is
  // installed.
  r.installedName = entry.driverName;
  r.printerName = entry.printerName;
  r.shareName = entry.shareName;
  r.infPath = entry.infPath;
  r.port = entry.port;
  r.isDefault = entry.isDefault;
  r.shared = entry.shared;
  r.networkPort = entry.networkPort;
  r.itemIndex = entry.itemIndex;
  return AddPrinterRecord(r);
}

// Finds the first record of the item. A null port only tests whether such a record exists.
bool CMyPrinter::GetPortByItem(int itemIndex, std::string* port) {
  for (int i = 0; i < m_count; ++i) {
    if (m_records[i].itemIndex != itemIndex) continue;
    if (port) *port = m_records[i].port;
    return true;
  }
  return false;
}

bool CMyPrinter::GetPrinterRecord(int index, PRINTER_RECORD* out) const {
  if (!out) return false;
  // Any slot below kMaxRecords can be read, even one past m_count, which then holds a cleared
  // record.
  if (index < 0 || index >= kMaxRecords) {
    *out = PRINTER_RECORD();
    return false;
  }
  *out = m_records[index];
  return true;
}

bool CMyPrinter::PutPrinterRecord(const PRINTER_RECORD& record) {
  // Only a record whose recordIndex is a used slot is written back.
  if (record.recordIndex < 0 || record.recordIndex >= m_count) return false;
  m_records[record.recordIndex] = record;
  return true;
}

// Marks only the first record whose installed name matches, case-insensitively.
bool CMyPrinter::MarkInstalled(const char* driverName) {
  for (int i = 0; i < m_count; ++i) {
    if (!SameNoCase(m_records[i].installedName, driverName)) continue;
    m_records[i].installed = true;
    return true;
  }
  return false;
}

void CMyPrinter::SetPortForAll(const char* port, bool networkPort) {
  // Every slot is set, used or not.
  for (PRINTER_RECORD& r : m_records) {
    r.port = port ? port : "";
    r.networkPort = networkPort;
  }
  Log().Write("Set all printer port as %s , %d", port ? port : "", networkPort ? 1 : 0);
}

void CMyPrinter::ClearNetworkFlags() {
  for (PRINTER_RECORD& r : m_records) r.networkPort = false;
}

bool CMyPrinter::ReplacePrinterName(const char* oldName, const char* newName) {
  for (int i = 0; i < m_count; ++i) {
    // Compares upper-cased names and renames only the first match in the table; the spooler is not
    // touched.
    if (!SameUpper(m_records[i].printerName, oldName)) continue;
    m_records[i].printerName = newName ? newName : "";
    return true;
  }
  return false;
}

std::string CMyPrinter::GetDefaultPrinterName() const {
  for (int i = 0; i < m_count; ++i)
    if (m_records[i].isDefault) return m_records[i].printerName;
  return std::string();
}

// Unlike GetDefaultPrinterName, a default record gives its installed name, and without one the
// first record's printer name is used.
std::string CMyPrinter::GetDefaultName() const {
  for (int i = 0; i < m_count; ++i)
    if (m_records[i].isDefault) return m_records[i].installedName;
  return m_count > 0 ? m_records[0].printerName : std::string();
}

// The printer names of installed records, as a NUL-separated list. Returns their count, or -1 when
// list is null or the names do not fit.
int CMyPrinter::MyGetInstalledPrinter(char* list) const {
  if (!list) return -1;
  list[0] = list[1] = 0;
  size_t used = 0;
  int count = 0;
  for (int i = 0; i < m_count; ++i) {
    const PRINTER_RECORD& r = m_records[i];
    if (!r.installed || r.installedName.empty()) continue;
    if (!AppendName(list, &used, r.printerName.c_str())) return -1;
    ++count;
  }
  return count;
}

// ---- Spooler ----------------------------------------------------------------------------------------------

bool CMyPrinter::MakeDefaultPrinter(const char* name) {
  if (!name || !*name) return false;
  int type = 0, family = 0;
  GetOsType(&type, &family);
  // NT 3.x/4.0 (and the fallback of later systems): the Device line of the system profile.
  auto deviceLine = [&]() {
    char port[MAX_PATH] = {};
    if (CRegistry::GetValue("Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", name, port,
                            HKEY_CURRENT_USER, sizeof port) != 0 ||
        !port[0]) {
      return false;
    }
    char device[2 * MAX_PATH + 2];
    bounded::Format(device, sizeof device, "%s,%s", name, port);
    return WriteProfileStringA("Windows", "Device", device) != FALSE;
  };
  bool ok = false;
  // Each family has its own method. Any family not listed here leaves ok false.
  if (family == OS_FAMILY_WIN9X) {
    ScopedPrinter printer;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<char*>(name), printer.receive(), &defaults)) {
      Log().WriteError(GetLastError(), "OpenPrinter (%s)", name);
    } else {
      std::vector<BYTE> info;
      HANDLE h = printer.get();
      if (!ReadPrinter2(h, &info)) {
        Log().WriteError(GetLastError(), "GetPrinter (%s)", name);
      } else {
        auto* p2 = reinterpret_cast<PRINTER_INFO_2A*>(info.data());
        // Adds the default flag to the printer's own attributes and writes them back.
        p2->Attributes |= kAttributeDefault;
        if (!SetPrinterA(h, 2, info.data(), 0)) Log().WriteError(GetLastError(), "SetPrinter (%s)", name);
        else ok = true;
      }
    }
  } else if (family == OS_FAMILY_NT4) {
    ok = deviceLine();
  } else if (family == OS_FAMILY_NT5) {
    base::ScopedModule spooler(LoadLibraryA("WinSpool.drv"));
    using SetDefault_t = BOOL(WINAPI*)(LPCSTR);
    // SetDefaultPrinterA is looked up at run time. When it is missing or fails, the Device line is
    // tried instead.
    auto setDefault = spooler ? reinterpret_cast<SetDefault_t>(reinterpret_cast<void*>(
                                    GetProcAddress(spooler.get(), "SetDefaultPrinterA")))
                              : nullptr;
    ok = (setDefault && setDefault(name)) || deviceLine();
  }
  if (ok) {
    // On success, the change is broadcast to top-level windows so they read the default printer
    // again.
    SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Windows"));
    Log().Write("Set Default Printer (%s) Success", name);
  } else {
    Log().Write("Set Default Printer (%s) fail", name);
  }
  return ok;
}

bool CMyPrinter::ChangePrinter(const char* printer, void (*change)(PRINTER_INFO_2A*, const char*),
                               const char* value) {
  if (!printer || !*printer) return false;
  ScopedPrinter handle;
  // Opened with full access, which SetPrinterA needs. The handle closes on every return.
  PRINTER_DEFAULTSA defaults = {const_cast<char*>("RAW"), nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(printer), handle.receive(), &defaults)) {
    Log().WriteError(GetLastError(), "OpenPrinter (%s)", printer);
    return false;
  }
  HANDLE h = handle.get();
  std::vector<BYTE> info;
  if (!ReadPrinter2(h, &info)) {
    Log().WriteError(GetLastError(), "GetPrinter (%s)", printer);
    return false;
  }
  auto* p2 = reinterpret_cast<PRINTER_INFO_2A*>(info.data());
  change(p2, value);
  // With a null descriptor, SetPrinterA leaves the queue's security as it is.
  p2->pSecurityDescriptor = nullptr;  // not rewritten
  if (!SetPrinterA(h, 2, info.data(), 0)) {
    Log().WriteError(GetLastError(), "SetPrinter (%s)", printer);
    return false;
  }
  return true;
}

bool CMyPrinter::SetPrinterPort(const char* printer, const char* port) {
  // The new port name points at the caller's string, which stays alive until SetPrinterA has
  // copied it.
  if (!ChangePrinter(printer, [](PRINTER_INFO_2A* p, const char* v) { p->pPortName = const_cast<char*>(v); },
                     port ? port : ""))
    return false;
  Log().Write("Set %s Printer port as %s successfully!", printer, port ? port : "");
  return true;
}

bool CMyPrinter::SharePrinter(const char* printer, const char* shareName) {
  if (!ChangePrinter(printer,
                     [](PRINTER_INFO_2A* p, const char* v) {
                       p->pShareName = const_cast<char*>(v);
                       // Sets the share name and the shared flag together; the other attributes
                       // are kept.
                       p->Attributes |= kAttributeShared;
                     },
                     shareName ? shareName : ""))
    return false;
  Log().Write("Share %s Printer with %s share name successfully!", printer, shareName ? shareName : "");
  return true;
}

bool CMyPrinter::RenamePrinter(const char* oldName, const char* newName) {
  if (!oldName || !newName) return false;
  // Names differing only in case count as already done and return true without opening the
  // printer.
  if (lstrcmpiA(oldName, newName) == 0) return true;
  if (!ChangePrinter(oldName, [](PRINTER_INFO_2A* p, const char* v) { p->pPrinterName = const_cast<char*>(v); },
                     newName))
    return false;
  Log().Write("Set %s Printer name as %s successfully!", oldName, newName);
  return true;
}

bool CMyPrinter::InstallOemInf(const char* infPath) {
  if (!infPath || !*infPath) return false;
  int type = 0, family = 0;
  GetOsType(&type, &family);
  if (family == OS_FAMILY_NT5) {
    // The INF as the destination's Install folder holds it.
    std::string path = infPath;
    std::string from = m_env.ProgramDir(), to = m_env.InstallDir();
    // Swaps a path under the program folder for the same path under the install folder. With
    // program folder C:\Src and install folder D:\Inst, C:\Src\drv\a.inf becomes
    // D:\Inst\drv\a.inf.
    if (!from.empty() && path.size() >= from.size() && lstrcmpiA(path.substr(0, from.size()).c_str(), from.c_str()) == 0)
      path = to + path.substr(from.size());
    base::ScopedModule setupApi(LoadLibraryA("setupapi.dll"));
    using Copy_t = BOOL(WINAPI*)(PCSTR, PCSTR, DWORD, DWORD, PSTR, DWORD, PDWORD, PSTR*);
    auto copy = setupApi ? reinterpret_cast<Copy_t>(
                               reinterpret_cast<void*>(GetProcAddress(setupApi.get(), "SetupCopyOEMInfA")))
                         : nullptr;
    if (!copy) {
      Log().WriteError(GetLastError(), "SetupCopyOEMInfA (%s)", path.c_str());
      return false;
    }
    char name[MAX_PATH] = {};
    // SP_COPY_NOOVERWRITE makes an INF already in the system fail with ERROR_FILE_EXISTS, which
    // the next lines accept as success.
    if (copy(path.c_str(), nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, name, sizeof name, nullptr, nullptr))
      return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return true;
    Log().WriteError(error, "SetupCopyOEMInfA (%s)", path.c_str());
    return false;
  }
  // Older systems: the INF goes into the INF folder under its own name.
  const char* base = strrchr(infPath, '\\');
  base = base ? base + 1 : infPath;
  char target[MAX_PATH];
  bounded::Format(target, sizeof target, "%s\\%s", m_env.InfDir(), base);
  // FALSE lets the copy overwrite an INF of the same name.
  if (CopyFileA(infPath, target, FALSE)) return true;
  Log().WriteError(GetLastError(), "Copy (%s) to (%s)", infPath, target);
  return false;
}

bool CMyPrinter::GetPortList(char* list, int* count) {
  if (!list || !count) return false;
  list[0] = list[1] = 0;
  *count = 0;
  std::vector<BYTE> ports;
  DWORD returned = 0;
  if (!Query(&ports, [](DWORD* need) {
               DWORD n = 0;
               EnumPortsA(nullptr, 1, nullptr, 0, need, &n);
             },
             [&returned](BYTE* b, DWORD n, DWORD* need) { return EnumPortsA(nullptr, 1, b, n, need, &returned); })) {
    Log().WriteError(GetLastError(), "EnumPorts");
    return false;
  }
  size_t used = 0;
  auto* info = reinterpret_cast<PORT_INFO_1A*>(ports.data());
  for (DWORD i = 0; i < returned; ++i) {
    const char* name = info[i].pName ? info[i].pName : "";
    // Skips any port whose name contains COM in any case.
    if (text::Upper(name).find("COM") != std::string::npos) continue;
    // A full list stops the walk but still returns true, with count giving only the names that
    // fit.
    if (!AppendName(list, &used, name)) break;
    ++*count;
  }
  return true;
}

int CMyPrinter::MyGetPrinterInPC(char* list) {
  if (!list) return -1;
  list[0] = list[1] = 0;
  std::vector<BYTE> printers;
  DWORD returned = 0;
  if (!EnumLocalPrinters(&printers, &returned)) {
    Log().WriteError(GetLastError(), "EnumPrinters");
    return -1;
  }
  size_t used = 0;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(printers.data());
  for (DWORD i = 0; i < returned; ++i)
    if (!AppendName(list, &used, info[i].pPrinterName ? info[i].pPrinterName : "")) return -1;
  // The spooler's count, or -1 when the names overflow the list.
  return static_cast<int>(returned);
}

bool CMyPrinter::MyGetDefaultPrinter(char* name, size_t size) {
  if (!name || size == 0) return false;
  name[0] = 0;
  // GetDefaultPrinterA is looked up at run time. When it is missing or finds nothing, the local
  // printers are searched.
  base::ScopedModule spooler(LoadLibraryA("WinSpool.drv"));
  using GetDefault_t = BOOL(WINAPI*)(LPSTR, LPDWORD);
  auto getDefault = spooler ? reinterpret_cast<GetDefault_t>(reinterpret_cast<void*>(
                                  GetProcAddress(spooler.get(), "GetDefaultPrinterA")))
                            : nullptr;
  char found[MAX_PATH] = {};
  DWORD n = sizeof found;
  if (getDefault && getDefault(found, &n) && found[0]) {
    bounded::Copy(name, size, found);
    return true;
  }
  std::vector<BYTE> printers;
  DWORD returned = 0;
  if (!EnumLocalPrinters(&printers, &returned)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(printers.data());
  for (DWORD i = 0; i < returned; ++i) {
    // Only a printer whose attributes equal the default flag alone is taken.
    if (info[i].Attributes != kAttributeDefault || !info[i].pPrinterName) continue;
    bounded::Copy(name, size, info[i].pPrinterName);
    return true;
  }
  return false;
}

bool CMyPrinter::IsPrinterNameUsed(const char* name, const char* ownName) {
  if (!name) return false;
  std::string upper = text::Upper(name);
  // A name equal to the caller's own current name never counts as used.
  if (upper == text::Upper(ownName ? ownName : "")) return false;
  for (int i = 0; i < m_count; ++i)
    if (m_records[i].installed && text::Upper(m_records[i].installedName) == upper) return true;
  std::unique_ptr<char[]> list(new (std::nothrow) char[kListSize]());
  // When the list cannot be allocated, the name counts as unused.
  if (!list) return false;
  int count = MyGetPrinterInPC(list.get());
  // A count of -1 (a spooler or overflow failure) skips the machine's printers.
  for (const char* p = list.get(); count > 0 && *p; p += strlen(p) + 1)
    if (text::Upper(p) == upper) return true;
  return false;
}

// ---- Batches ----------------------------------------------------------------------------------------------

std::string CMyPrinter::QueueOf(const PRINTER_RECORD& r) {
  auto exists = [](const std::string& name) {
    if (name.empty()) return false;
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(name.c_str()), &printer, nullptr)) return false;
    ClosePrinter(printer);
    return true;
  };
  // When the installed name no longer opens but the chosen name does, the queue has already been
  // renamed, so the chosen name is used; in every other case the installed name is.
  if (exists(r.installedName) || !exists(r.printerName)) return r.installedName;
  return r.printerName;
}

void CMyPrinter::ShareAll() {
  for (int i = 0; i < m_count; ++i) {
    const PRINTER_RECORD& r = m_records[i];
    // Shares only installed records that ask for sharing with a non-empty share name. A failure is
    // logged by SharePrinter and does not stop the loop.
    if (r.shared && r.installed && !r.shareName.empty()) SharePrinter(QueueOf(r).c_str(), r.shareName.c_str());
  }
}

void CMyPrinter::ApplyPorts() {
  for (int i = 0; i < m_count; ++i) {
    const PRINTER_RECORD& r = m_records[i];
    // Only records marked with a network port get their port rewritten.
    if (!r.networkPort) continue;
    std::string queue = QueueOf(r);
    if (!SetPrinterPort(queue.c_str(), r.port.c_str()))
      Log().Write("Set %s printer port to %s => fail", queue.c_str(), r.port.c_str());
  }
}

void CMyPrinter::RenameAll() {
  for (int i = 0; i < m_count; ++i) {
    const PRINTER_RECORD& r = m_records[i];
    // RenamePrinter returns at once when the names differ only in case.
    if (r.installed && !r.printerName.empty()) RenamePrinter(QueueOf(r).c_str(), r.printerName.c_str());
  }
}

void CMyPrinter::DiagnoseAll() {
  CModuleTable* modules = m_env.Modules();
  // Without a module table, no diagnosis runs.
  if (!modules) return;
  for (int i = 0; i < m_count; ++i) {
    const PRINTER_RECORD& r = m_records[i];
    if (r.installed)
      modules->DiagnosisEx(m_env.Manufacturer(), r.printerName.c_str(), m_env.Model(), m_env.VidPid(), 0);
  }
}

bool CMyPrinter::SetDefaultFromTable(bool afterRename) {
  const PRINTER_RECORD* chosen = nullptr;
  for (int i = 0; i < m_count; ++i)
    if (m_records[i].isDefault && m_records[i].installed) chosen = &m_records[i];
  if (!chosen) return false;
  // After RenameAll, the queue already has its chosen name, and the INF step is skipped.
  if (afterRename) return MakeDefaultPrinter(chosen->printerName.c_str());
  bool ok = MakeDefaultPrinter(QueueOf(*chosen).c_str());
  char inf[CProfileReader::kValueSize];
  bounded::Copy(inf, chosen->infPath.c_str());
  // The record's INF path may hold variables, which are expanded before the copy. Its result does
  // not change the return value.
  m_env.ExpandVariables(inf, sizeof inf, 0, nullptr, nullptr);
  InstallOemInf(inf);
  return ok;
}
