/*
 * Installs and removes a printer item: a driver described by an INF package, a local queue on a
 * port, and the OEM INF copy that SetupAPI makes. InstallPrinterItem reads the item record, checks
 * the INF, the port and every package file, then runs CopyOemInf, CopyDriverFiles, AddDriver and
 * AddQueue in that order, each noting in one Created record what it made. The first failing step
 * stops the chain and TakeBack undoes only what Created lists; on success those same entries go
 * into the run's history. UninstallPrinterItem merges the run's history with the installed one,
 * deletes the driver's queues, then the driver, then only the files and OEM INFs that a history
 * marks as created, and finally forgets the history entries whose objects are gone. Spooler and
 * SetupAPI functions that may be missing are bound at run time through an Optional that install
 * and uninstall each build for themselves.
 */
#include "printer_item.h"

#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

#include <vector>

#include "base/scoped_handle.h"
#include "inf_package.h"
#include "module_util.h"

namespace installer {

namespace {

using modcommon::FileExists;
using modcommon::JoinPath;
using modcommon::SameText;

// Spooler and SetupAPI functions that older Windows lack, bound at run time.
struct Optional {
  typedef BOOL(WINAPI* AddDriverEx)(LPSTR, DWORD, LPBYTE, DWORD);
  typedef BOOL(WINAPI* DeleteDriverEx)(LPSTR, LPSTR, LPSTR, DWORD, DWORD);
  typedef BOOL(WINAPI* SetDefault)(LPCSTR);
  typedef BOOL(WINAPI* UninstallOemInf)(PCSTR, DWORD, PVOID);
  typedef BOOL(WINAPI* IsWow64)(HANDLE, PBOOL);
  AddDriverEx addDriverEx = nullptr;
  DeleteDriverEx deleteDriverEx = nullptr;
  SetDefault setDefault = nullptr;
  UninstallOemInf uninstallOemInf = nullptr;
  // True only for a 32-bit process running under 64-bit Windows, as IsWow64Process reports;
  // ReadRecord then looks for the 64-bit INF key first.
  bool windows64 = false;
  template <class Fn>
  static Fn Bind(HMODULE module, const char* name) {
    // A missing module or export gives null, so every pointer must be checked before it is called;
    // the cast through void* turns the FARPROC into the typed pointer.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  }
  // The libraries are held for the object's lifetime, so a bound pointer must not be called after
  // its Optional is destroyed.
  base::ScopedModule spooler{LoadLibraryA("winspool.drv")}, setupApi{LoadLibraryA("setupapi.dll")};
  Optional() {
    HMODULE spool = spooler.get(), setup = setupApi.get();
    addDriverEx = Bind<AddDriverEx>(spool, "AddPrinterDriverExA");
    deleteDriverEx = Bind<DeleteDriverEx>(spool, "DeletePrinterDriverExA");
    setDefault = Bind<SetDefault>(spool, "SetDefaultPrinterA");
    uninstallOemInf = Bind<UninstallOemInf>(setup, "SetupUninstallOEMInfA");
    // kernel32 is loaded in every process, so GetModuleHandleA is enough and nothing has to be
    // released.
    auto wow = Bind<IsWow64>(GetModuleHandleA("kernel32.dll"), "IsWow64Process");
    BOOL is = FALSE;
    windows64 = wow && wow(GetCurrentProcess(), &is) && is;
  }
};

// The high bit of GetVersion is set on Windows 9x and clear on NT-based systems.
bool IsWindows9x() { return (GetVersion() & 0x80000000u) != 0; }

// The spooler's folder for this environment's driver files ("...\w32x86\3"; Windows 9x has no version folder).
std::string DriverFolder() {
  char dir[MAX_PATH] = "";
  DWORD need = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &need)) return "";
  // On NT the version-3 drivers live in the subfolder "3", which matches the cVersion 3 that
  // AddDriver passes.
  return IsWindows9x() ? dir : JoinPath(dir, "3");
}

// The system INF folder; empty when the Windows folder cannot be read or does not fit MAX_PATH.
// CopyOemInf lists it and UninstallPrinterItem compares OEM INF folders against it.
std::string WindowsInfFolder() {
  char dir[MAX_PATH] = "";
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  return n > 0 && n < sizeof dir ? JoinPath(dir, "inf") : "";
}

// One spooler listing: asks for the size, then for the data; empty (count 0) when either fails.
template <class Enum>
std::vector<BYTE> Enumerate(Enum call, DWORD* count) {
  DWORD need = 0;
  *count = 0;
  // The first call, without a buffer, only reports the needed size in need, so its own failure is
  // expected and ignored.
  call(nullptr, 0, &need, count);
  std::vector<BYTE> buf(need);
  // A need of 0 means nothing to list or a failed size query; either way the result is empty with
  // count 0, so callers can cast buf.data() and loop count times without reading past the buffer.
  if (need == 0 || !call(buf.data(), need, &need, count)) {
    *count = 0;
    buf.clear();
  }
  return buf;
}

// Case-insensitive lookup among the level-1 driver listing of the local server's default
// environment.
bool DriverInstalled(const std::string& driver) {
  DWORD count = 0;
  std::vector<BYTE> buf = Enumerate(
      [](BYTE* b, DWORD size, DWORD* need, DWORD* n) { return EnumPrinterDriversA(nullptr, nullptr, 1, b, size, need, n); },
      &count);
  auto* info = reinterpret_cast<DRIVER_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pName && SameText(info[i].pName, driver)) return true;
  return false;
}

// Names of the local queues that use the driver.
std::vector<std::string> QueuesOfDriver(const std::string& driver) {
  std::vector<std::string> names;
  DWORD count = 0;
  std::vector<BYTE> buf = Enumerate(
      [](BYTE* b, DWORD size, DWORD* need, DWORD* n) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, need, n);
      },
      &count);
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pPrinterName && info[i].pDriverName && SameText(info[i].pDriverName, driver))
      names.push_back(info[i].pPrinterName);
  return names;
}

// Level-2 data of an open queue (empty when it cannot be read).
std::vector<BYTE> QueueData(HANDLE printer) {
  DWORD need = 0;
  // The same two-call pattern as Enumerate: the first call only fills need.
  GetPrinterA(printer, 2, nullptr, 0, &need);
  std::vector<BYTE> buf(need);
  if (need == 0 || !GetPrinterA(printer, 2, buf.data(), need, &need)) buf.clear();
  return buf;
}

// Only tests that the name opens with default access; the handle is closed at once.
bool QueueExists(const std::string& name) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr)) return false;
  ClosePrinter(h);
  return true;
}

// The driver of a queue; empty when it cannot be opened.
std::string QueueDriver(const std::string& name) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr)) return "";
  std::vector<BYTE> data = QueueData(h);
  ClosePrinter(h);
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(data.data());
  // The name points into data, so it is copied into the returned string before data is freed.
  return !data.empty() && info->pDriverName ? info->pDriverName : "";
}

// True when the spooler lists the port; a network path ("\\server\printer") and a failed listing count as
// there.
bool PortExists(const std::string& port) {
  // A port name starting with two backslashes is taken as a network queue and is not looked up.
  if (port.compare(0, 2, "\\\\") == 0) return true;
  DWORD count = 0;
  std::vector<BYTE> buf = Enumerate(
      [](BYTE* b, DWORD size, DWORD* need, DWORD* n) { return EnumPortsA(nullptr, 1, b, size, need, n); }, &count);
  // An empty listing counts as "exists", so a failed EnumPorts does not block the install.
  if (buf.empty()) return true;
  auto* info = reinterpret_cast<PORT_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pName && SameText(info[i].pName, port)) return true;
  return false;
}

// Full paths of the driver's files as the spooler lists them (empty when the driver is not installed).
std::vector<std::string> DriverFilesOf(const std::string& driver) {
  std::vector<std::string> files;
  DWORD count = 0;
  std::vector<BYTE> buf = Enumerate(
      [](BYTE* b, DWORD size, DWORD* need, DWORD* n) { return EnumPrinterDriversA(nullptr, nullptr, 3, b, size, need, n); },
      &count);
  auto* info = reinterpret_cast<DRIVER_INFO_3A*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!info[i].pName || !SameText(info[i].pName, driver)) continue;
    // Files that the spooler reports without a folder are joined to the folder of the driver path.
    std::string folder = info[i].pDriverPath ? modcommon::FolderOf(info[i].pDriverPath) : "";
    auto add = [&](const char* f) {
      if (!f || !*f) return;
      files.push_back(strchr(f, '\\') ? std::string(f) : JoinPath(folder, f));
    };
    add(info[i].pDriverPath);
    add(info[i].pDataFile);
    add(info[i].pConfigFile);
    add(info[i].pHelpFile);
    // pDependentFiles is a multi-string, each name ending in NUL and the list ending in an empty
    // name, so the loop steps past each name and its NUL until it reaches the empty one.
    for (const char* dep = info[i].pDependentFiles; dep && *dep; dep += strlen(dep) + 1) add(dep);
  }
  return files;
}

// Case-insensitive membership test, used both to skip names already handled and to check history
// lists.
bool ListedIn(const std::vector<std::string>& list, const std::string& entry) {
  for (const std::string& e : list)
    if (SameText(e, entry)) return true;
  return false;
}

// The printer values of an item record.
struct PrinterRecord {
  std::string driver, printer, inf, port, shareName;
  bool share = false, makeDefault = false;
};

// Printer_Name defaults to the driver name. The port comes from /P in InstParam, else from the
// root's Printer_Port, else LPT1:. Sharing needs both a nonzero Share and a non-empty Share_Name.
PrinterRecord ReadRecord(const Run& run, const std::string& itemKey, bool windows64) {
  PrinterRecord r;
  r.driver = modcommon::StringOr(itemKey, "Driver_Name");
  r.printer = modcommon::StringOr(itemKey, "Printer_Name", r.driver);
  r.inf = modcommon::StringOr(itemKey, "Inf_Path");
  // Without a target INF, the platform's own one.
  const char* platformInfs[] = {IsWindows9x() ? "Win_9x_Inf" : windows64 ? "Win_64_Inf" : "Win_32_Inf",
                                IsWindows9x() ? "" : "Win_NT_Inf"};
  // Tried only while no INF has been found: for a 64-bit system Win_64_Inf and then Win_NT_Inf; on
  // Windows 9x only Win_9x_Inf, because the empty second name is skipped.
  for (const char* name : platformInfs)
    if (r.inf.empty() && *name) r.inf = modcommon::StringOr(itemKey, name);
  r.port = PortFromParameters(modcommon::StringOr(itemKey, "InstParam"));
  if (r.port.empty()) r.port = modcommon::StringOr(run.root, "Printer_Port");
  if (r.port.empty()) r.port = "LPT1:";
  r.shareName = modcommon::StringOr(itemKey, "Share_Name");
  r.share = modcommon::DwordOr(itemKey, "Share", 0) != 0 && !r.shareName.empty();
  r.makeDefault = modcommon::DwordOr(itemKey, "Default", 0) != 0;
  return r;
}

// What one install call created, so that a failure can take it back and a success can record it.
struct Created {
  // Path of the OEM INF copy made by this call; empty when SetupAPI reused one that was already
  // there.
  std::string oemInf;
  // Driver files that did not exist before this call, in copy order; TakeBack deletes them in
  // reverse.
  std::vector<std::string> files;
  // driver is set only for a new driver and queue only for a queue that AddQueue created, so a
  // repair never removes what was already installed.
  bool driver = false, queue = false;
};

// Deletion needs PRINTER_ALL_ACCESS; a failure to open or to delete returns false.
bool DeleteQueue(const std::string& name) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, &access)) return false;
  bool ok = DeletePrinter(h) != FALSE;
  ClosePrinter(h);
  return ok;
}

bool DeleteDriver(const Optional& api, const std::string& driver) {
  char* name = const_cast<char*>(driver.c_str());
  // The Ex form with DPD_DELETE_UNUSED_FILES also removes driver files that no other driver uses;
  // when it is missing or fails, the plain call removes the driver entry only.
  if (api.deleteDriverEx && api.deleteDriverEx(nullptr, nullptr, name, DPD_DELETE_UNUSED_FILES, 0)) return true;
  return DeletePrinterDriverA(nullptr, nullptr, name) != FALSE;
}

void RemoveOemInf(const Optional& api, const std::string& path) {
  // SetupUninstallOEMInf takes the bare file name, and SUOI_FORCEDELETE removes the INF even when
  // devices still refer to it; the file is then deleted or scheduled, in case that call was
  // missing or failed.
  if (api.uninstallOemInf) api.uninstallOemInf(modcommon::LastElement(path).c_str(), SUOI_FORCEDELETE, nullptr);
  modcommon::DeleteOrSchedule(path);
}

// Undoes in reverse order of creation: the queue uses the driver, the driver uses the files, and
// the files came with the INF, so each goes before what it depends on.
void TakeBack(const Optional& api, const PrinterRecord& r, const Created& c) {
  if (c.queue) DeleteQueue(r.printer);
  if (c.driver) DeleteDriver(api, r.driver);
  for (auto it = c.files.rbegin(); it != c.files.rend(); ++it) modcommon::DeleteOrSchedule(*it);
  if (!c.oemInf.empty()) RemoveOemInf(api, c.oemInf);
}

// With SPOST_PATH and SP_COPY_NOOVERWRITE, SetupAPI stores the INF under a new OEM name in the INF
// folder unless an identical copy is there, and dest receives the path of whichever copy applies.
bool CopyOemInf(const Run& run, const std::string& inf, Created* created) {
  char dest[MAX_PATH] = "";
  DWORD need = 0;
  // SetupAPI answers with the INF that is already there when the same INF was installed before this run:
  // that one is not this run's to remove.
  std::vector<std::string> before;
  {
    WIN32_FIND_DATAA fd;
    // The INF folder's names before the copy; if the listing fails the list stays empty and any
    // dest counts as new.
    HANDLE h = FindFirstFileA((WindowsInfFolder() + "\\*.inf").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do before.push_back(fd.cFileName);
      while (FindNextFileA(h, &fd));
      FindClose(h);
    }
  }
  if (SetupCopyOEMInfA(inf.c_str(), nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, dest, sizeof dest, &need, nullptr)) {
    for (const std::string& name : before) {
      // dest names a file that was there before the call, so SetupAPI reused an existing copy: it
      // is left out of Created and is therefore neither taken back nor recorded.
      if (!SameText(name, modcommon::LastElement(dest))) continue;
      run.log.Write("OEM INF of %s is already installed (%s)", inf.c_str(), dest);
      return true;
    }
    created->oemInf = dest;
    run.log.Write("OEM INF %s copied to %s", inf.c_str(), dest);
    return true;
  }
  DWORD error = GetLastError();
  // An existing identical INF can also come back as ERROR_FILE_EXISTS; that counts as success and
  // again nothing is recorded.
  if (error == ERROR_FILE_EXISTS) {
    run.log.Write("OEM INF of %s is already installed (%s)", inf.c_str(), dest);
    return true;
  }
  run.log.WriteError(error, "SetupCopyOEMInf (%s)", inf.c_str());
  return false;
}

// Copies each package file from beside the INF into the spooler's driver folder, overwriting; only
// files that did not exist before are noted in Created, so a rollback never deletes a file that
// was already in place.
bool CopyDriverFiles(const Run& run, const DriverPackage& package, const std::string& folder, Created* created) {
  if (!modcommon::MakeFolders(folder)) {
    run.log.WriteError(GetLastError(), "Cannot create the driver folder %s", folder.c_str());
    return false;
  }
  for (const std::string& name : package.files) {
    std::string source = JoinPath(package.folder, name), target = JoinPath(folder, name);
    if (!FileExists(source)) continue;  // checked before: the spooler already has it
    bool existed = FileExists(target);
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
      run.log.WriteError(GetLastError(), "Copy driver file %s to %s", source.c_str(), target.c_str());
      if (existed) continue;  // in use by the spooler (a repair): the file there stays
      return false;
    }
    if (!existed) created->files.push_back(target);
  }
  return true;
}

bool AddDriver(const Run& run, const Optional& api, const PrinterRecord& r, const DriverPackage& package,
               const std::string& folder, Created* created) {
  // Tested before the add, so the log and Created can tell a new driver from an update of an
  // installed one.
  bool existed = DriverInstalled(r.driver);
  std::string driverPath = JoinPath(folder, package.driverFile), data = JoinPath(folder, package.dataFile),
              config = JoinPath(folder, package.configFile),
              help = package.helpFile.empty() ? "" : JoinPath(folder, package.helpFile);
  std::string dependent;  // the other files, each NUL-terminated, then one more NUL
  // Dependent files are the package files other than the driver, data, config and help files; e.g.
  // files {a.dll, a.ppd, aui.dll, x.dll} with the first three in those roles give "x.dll\0\0".
  for (const std::string& f : package.files)
    if (!SameText(f, package.driverFile) && !SameText(f, package.dataFile) && !SameText(f, package.configFile) &&
        !SameText(f, package.helpFile))
      dependent += f + '\0';
  dependent += '\0';
  DRIVER_INFO_3A info = {};
  // 0 on Windows 9x and 3 on NT, matching the "3" subfolder that DriverFolder adds.
  info.cVersion = IsWindows9x() ? 0 : 3;
  info.pName = const_cast<char*>(r.driver.c_str());
  info.pDriverPath = const_cast<char*>(driverPath.c_str());
  info.pDataFile = const_cast<char*>(data.c_str());
  info.pConfigFile = const_cast<char*>(config.c_str());
  info.pHelpFile = help.empty() ? nullptr : const_cast<char*>(help.c_str());
  // A size of 1 means only the closing NUL, i.e. no dependent files, and the field is then left
  // null.
  info.pDependentFiles = dependent.size() > 1 ? const_cast<char*>(dependent.data()) : nullptr;
  BYTE* level3 = reinterpret_cast<BYTE*>(&info);
  // With the Ex form, APD_COPY_NEW_FILES asks the spooler to copy the driver's files into place
  // only where they are newer; the plain AddPrinterDriver is used where the Ex form is missing.
  BOOL ok = api.addDriverEx ? api.addDriverEx(nullptr, 3, level3, APD_COPY_NEW_FILES)
                            : AddPrinterDriverA(nullptr, 3, level3);
  if (!ok) {
    run.log.WriteError(GetLastError(), "AddPrinterDriver (%s)", r.driver.c_str());
    return false;
  }
  run.log.Write("Printer driver %s %s", r.driver.c_str(), existed ? "updated" : "installed");
  // Only a new driver may be deleted by TakeBack; an updated one stays.
  created->driver = !existed;
  return true;
}

// Opens with full access and reads the whole level-2 record, so SetPrinter gets every other field
// back unchanged.
void ShareQueue(const Run& run, const PrinterRecord& r) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA access = {const_cast<char*>("RAW"), nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(r.printer.c_str()), &h, &access)) return;
  std::vector<BYTE> data = QueueData(h);
  if (!data.empty()) {
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(data.data());
    // Writes only when the queue is not already shared under this name.
    if (!(info->Attributes & PRINTER_ATTRIBUTE_SHARED) || !info->pShareName || !SameText(info->pShareName, r.shareName)) {
      info->pShareName = const_cast<char*>(r.shareName.c_str());
      info->Attributes |= PRINTER_ATTRIBUTE_SHARED;
      // A null security descriptor in a level-2 SetPrinter leaves the queue's security as it is.
      info->pSecurityDescriptor = nullptr;
      if (!SetPrinterA(h, 2, data.data(), 0))
        run.log.WriteError(GetLastError(), "Share %s as %s", r.printer.c_str(), r.shareName.c_str());
    }
  }
  ClosePrinter(h);
}

bool AddQueue(const Run& run, const PrinterRecord& r, Created* created) {
  // A queue of that name is kept when it is of this driver (a repair); one of another driver is in the way.
  // (Asked first: Wine's AddPrinter would take the name over.)
  if (QueueExists(r.printer)) {
    std::string driver = QueueDriver(r.printer);
    if (SameText(driver, r.driver)) {
      run.log.Write("Printer %s exists already: kept as it is", r.printer.c_str());
      return true;
    }
    run.log.Write("Printer %s exists already with the driver %s", r.printer.c_str(), driver.c_str());
    return false;
  }
  PRINTER_INFO_2A info = {};
  info.pPrinterName = const_cast<char*>(r.printer.c_str());
  info.pShareName = r.share ? const_cast<char*>(r.shareName.c_str()) : nullptr;
  info.pPortName = const_cast<char*>(r.port.c_str());
  info.pDriverName = const_cast<char*>(r.driver.c_str());
  info.pPrintProcessor = const_cast<char*>("WinPrint");
  info.pDatatype = const_cast<char*>("RAW");
  // Sharing is asked for at creation and again through ShareQueue, which changes nothing when the
  // spooler already applied it.
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL | (r.share ? PRINTER_ATTRIBUTE_SHARED : 0);
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) {
    DWORD error = GetLastError();
    run.log.WriteError(error, "AddPrinter (%s on %s)", r.printer.c_str(), r.port.c_str());
    return false;
  }
  ClosePrinter(h);
  created->queue = true;
  run.log.Write("Printer %s created on %s", r.printer.c_str(), r.port.c_str());
  if (r.share) ShareQueue(run, r);
  return true;
}

// Tries SetDefaultPrinter first; without it, or when it fails, falls back to the win.ini lines.
// The outcome is only logged, so it never fails the install.
void MakeDefault(const Run& run, const Optional& api, const std::string& printer) {
  bool ok = api.setDefault && api.setDefault(printer.c_str());
  if (!ok) {
    // Windows 9x and NT 4.0: the Device line of win.ini.
    char port[MAX_PATH] = "";
    // The queue's Devices entry is copied into the Device line as "name,value"; e.g. an entry
    // "winspool,LPT1:" for queue P gives Device=P,winspool,LPT1:.
    if (GetProfileStringA("Devices", printer.c_str(), "", port, sizeof port) > 0)
      ok = WriteProfileStringA("Windows", "Device", (printer + "," + port).c_str()) != FALSE;
  }
  if (ok) {
    run.log.Write("Set Default Printer (%s) Success", printer.c_str());
  } else {
    run.log.Write("Set Default Printer (%s) fail", printer.c_str());
  }
}

}  // namespace

// Each '/' followed by P or p is examined and a later match overwrites an earlier one, which makes
// the last /P win. E.g. in /S /P "LPT2:" /P COM1: the /S is skipped, the first /P gives LPT2: from
// the quotes and the second gives COM1:.
std::string PortFromParameters(const std::string& parameters) {
  std::string port;
  for (size_t at = parameters.find('/'); at != std::string::npos; at = parameters.find('/', at + 1)) {
    if (at + 1 >= parameters.size() || toupper(static_cast<unsigned char>(parameters[at + 1])) != 'P') continue;
    size_t p = at + 2;
    bool blanks = false;
    while (p < parameters.size() && (parameters[p] == ' ' || parameters[p] == '\t')) {
      ++p;
      blanks = true;
    }
    if (p < parameters.size() && parameters[p] == '"') {
      size_t end = parameters.find('"', p + 1);
      port = parameters.substr(p + 1, (end == std::string::npos ? parameters.size() : end) - p - 1);
    } else if (blanks && p < parameters.size() && parameters[p] != '/') {
      size_t end = parameters.find_first_of(" \t", p);
      port = parameters.substr(p, (end == std::string::npos ? parameters.size() : end) - p);
    }
  }
  return port;
}

bool InstallPrinterItem(const Run& run, const std::string& itemKey) {
  Optional api;
  PrinterRecord r = ReadRecord(run, itemKey, api.windows64);
  if (r.driver.empty()) {
    run.log.Write("[%s] The printer item has no Driver_Name", itemKey.c_str());
    return false;
  }
  if (r.inf.empty() || !FileExists(r.inf)) {
    run.log.Write("[%s] The driver INF [%s] is not available", itemKey.c_str(), r.inf.c_str());
    return false;
  }
  DriverPackage package;
  std::string why;
  if (!ReadDriverPackage(r.inf, r.driver, api.windows64, &package, &why)) {
    run.log.Write("[%s] Driver %s from %s: %s", itemKey.c_str(), r.driver.c_str(), r.inf.c_str(), why.c_str());
    return false;
  }
  // Windows refuses a queue on a port that does not exist (Wine would make it).
  if (!PortExists(r.port)) {
    run.log.Write("[%s] The port %s does not exist", itemKey.c_str(), r.port.c_str());
    return false;
  }
  std::string folder = DriverFolder();
  if (folder.empty()) {
    run.log.WriteError(GetLastError(), "GetPrinterDriverDirectory");
    return false;
  }
  // Every package file must be beside the INF or already in the driver folder; CopyDriverFiles
  // relies on this when it skips a missing source.
  for (const std::string& f : package.files) {
    if (!FileExists(JoinPath(package.folder, f)) && !FileExists(JoinPath(folder, f))) {
      run.log.Write("[%s] The driver file %s is neither beside %s nor in %s", itemKey.c_str(), f.c_str(), r.inf.c_str(),
                    folder.c_str());
      return false;
    }
  }
  Created created;
  // && short-circuits, so the first failing step stops the chain and Created holds only what
  // earlier steps made.
  bool ok = CopyOemInf(run, r.inf, &created) && CopyDriverFiles(run, package, folder, &created) &&
            AddDriver(run, api, r, package, folder, &created) && AddQueue(run, r, &created);
  if (!ok) {
    TakeBack(api, r, created);
    return false;
  }
  // The default printer and the history entries are written only after a full success, so a failed
  // install leaves no entries behind.
  if (r.makeDefault) MakeDefault(run, api, r.printer);
  if (!created.oemInf.empty()) run.Record(history::kFile, created.oemInf);
  for (const std::string& f : created.files) run.Record(history::kFile, f);
  if (created.driver) run.Record(history::kDriver, r.driver);
  if (created.queue) run.Record(history::kPrinter, r.printer);
  return true;
}

bool UninstallPrinterItem(const Run& run, const std::string& itemKey) {
  Optional api;
  PrinterRecord r = ReadRecord(run, itemKey, api.windows64);
  if (r.driver.empty()) {
    run.log.Write("[%s] The printer item has no Driver_Name", itemKey.c_str());
    return false;
  }
  // mine merges this run's history with the installed one, kind by kind, so entries of the earlier
  // install count as created as well.
  history::Lists mine = history::Read(run.history);
  if (!run.installedHistory.empty()) {
    history::Lists installed = history::Read(run.installedHistory);
    for (int k = 0; k < history::kKindCount; ++k)
      mine.of[k].insert(mine.of[k].end(), installed.of[k].begin(), installed.of[k].end());
  }

  // The driver's files (as the spooler lists them, and as the INF names them) before the driver goes.
  std::vector<std::string> files = DriverFilesOf(r.driver);
  DriverPackage package;
  std::string why, folder = DriverFolder();
  // Package files are added as driver-folder paths; names that repeat the spooler's list are
  // skipped during deletion.
  if (FileExists(r.inf) && ReadDriverPackage(r.inf, r.driver, api.windows64, &package, &why))
    for (const std::string& f : package.files) files.push_back(JoinPath(folder, f));

  // Queues of the driver: by enumeration, by the record's names and by the histories.
  std::vector<std::string> queues = QueuesOfDriver(r.driver);
  // The record's printer name and the driver name are tried as queue names too; each queue is
  // deleted only when it opens and uses this driver.
  queues.push_back(r.printer);
  queues.push_back(r.driver);
  for (const std::string& q : mine.of[history::kPrinter]) queues.push_back(q);
  std::vector<std::string> removedQueues;
  for (const std::string& q : queues) {
    // Names repeat across the sources, so a queue already deleted is skipped.
    if (ListedIn(removedQueues, q)) continue;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<char*>(q.c_str()), &h, &access)) continue;
    std::vector<BYTE> data = QueueData(h);
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(data.data());
    if (!data.empty() && info->pDriverName && SameText(info->pDriverName, r.driver)) {
      if (DeletePrinter(h)) {
        removedQueues.push_back(q);
        run.log.Write("Printer %s removed", q.c_str());
      } else {
        run.log.WriteError(GetLastError(), "DeletePrinter (%s)", q.c_str());
      }
    }
    ClosePrinter(h);
  }

  bool ok = true;
  // The driver goes after its queues, because the spooler refuses to delete a driver still in use;
  // a failure leaves ok false, which keeps the files and the driver's history entry.
  if (DriverInstalled(r.driver)) {
    if (DeleteDriver(api, r.driver)) {
      run.log.Write("Printer driver %s removed", r.driver.c_str());
    } else {
      run.log.WriteError(GetLastError(), "DeletePrinterDriver (%s)", r.driver.c_str());
      ok = false;
    }
  }
  // Files go only when a history says that an install created them (another driver may share the rest).
  std::vector<std::string> removedFiles;
  if (ok) {
    for (const std::string& f : files) {
      // Only files that a history lists are deleted, each path once.
      if (!ListedIn(mine.of[history::kFile], f) || ListedIn(removedFiles, f)) continue;
      modcommon::DeleteOrSchedule(f);
      removedFiles.push_back(f);
    }
    std::string infFolder = WindowsInfFolder();
    for (const std::string& f : mine.of[history::kFile]) {
      // An OEM INF is removed only when it is a history file in the INF folder and still lists
      // this driver's model.
      if (ListedIn(removedFiles, f) || !SameText(modcommon::FolderOf(f), infFolder) || !InfListsModel(f, r.driver))
        continue;
      RemoveOemInf(api, f);
      removedFiles.push_back(f);
      run.log.Write("%s file uninstalled", f.c_str());
    }
  }
  // Queue entries go when their queue is gone (also under a name that setup changed afterwards).
  run.Forget(history::kPrinter, [&](const std::string& e) { return ListedIn(removedQueues, e) || !QueueExists(e); });
  // The driver entry is forgotten only when ok is still true, i.e. the driver was deleted or was
  // not installed.
  if (ok) run.Forget(history::kDriver, [&](const std::string& e) { return SameText(e, r.driver); });
  run.Forget(history::kFile, [&](const std::string& e) { return ListedIn(removedFiles, e); });
  // Any queue still using the driver makes the result false, even when every earlier step
  // succeeded.
  if (!QueuesOfDriver(r.driver).empty()) {
    run.log.Write("[%s] A printer of the driver %s is left", itemKey.c_str(), r.driver.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace installer
