// Probe module: stands in for every external module in tests. Each entry point appends a record of its
// call to the call-record file, answers what the control file says, and faults on request. See README.md.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/module_api.h"

#define PROBE_EXPORT __declspec(dllexport)

namespace {

// Set by DllMain when the module is loaded. While it is still null, GetModuleFileNameA reports the
// host executable instead, so SelfName would name the program rather than this module.
HMODULE g_self = nullptr;

// Returns empty when the variable is unset or empty, and also when its value needs 1024 characters
// or more. In that case GetEnvironmentVariableA returns the size it needs, which fails the n >=
// sizeof buf test, so an over-long path acts as if unset.
std::string Env(const char* name) {
  char buf[1024];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return {};
  return buf;
}

// File name of this module ("Cvrun.dll"): the section of the control file and the first field of a record.
std::string SelfName() {
  // The zeroed buffer and the size-1 limit keep the path terminated even if it is cut short.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_self, path, sizeof path - 1);
  // Takes the text after the last backslash: "C:\\dir\\Cvrun.dll" gives "Cvrun.dll". A path
  // without a backslash is used whole.
  const char* base = strrchr(path, '\\');
  return base ? base + 1 : path;
}

std::string ReadWholeFile(const std::string& path) {
  std::string out;
  // The share flags let the file be read while a test still holds it open for writing. A missing
  // file yields empty text, and therefore no control entries at all.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  char buf[4096];
  DWORD r = 0;
  while (ReadFile(h, buf, sizeof buf, &r, nullptr) && r > 0) out.append(buf, r);
  CloseHandle(h);
  return out;
}

std::string Trim(const std::string& s) {
  // Stripping \r as well means control files with CRLF line ends parse the same as LF ones.
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Case-insensitive, so section names such as [CVRUN.DLL] and keys such as getdeviceport match.
bool SameText(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// The control file (environment variable PROBE_CONTROL), read afresh for every call: key lookups go to
// the section named after this module's file, then to section [*].
class Control {
 public:
  Control() {
    std::string path = Env("PROBE_CONTROL");
    if (path.empty()) return;
    std::string text = ReadWholeFile(path);
    std::string self = SelfName();
    int where = 0;  // 0 other section, 1 own section, 2 [*]
    size_t pos = 0;
    // Parses the text line by line. Blank lines and lines starting with ';' are skipped. A
    // "[name]" line switches the current section. Key lines before any section header fall under
    // where == 0 and are dropped.
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = Trim(text.substr(pos, end - pos));
      pos = end + 1;
      if (line.empty() || line[0] == ';') continue;
      if (line.front() == '[' && line.back() == ']') {
        std::string name = Trim(line.substr(1, line.size() - 2));
        where = SameText(name, self) ? 1 : name == "*" ? 2 : 0;
        continue;
      }
      size_t eq = line.find('=');
      // Key lines in other modules' sections are ignored, as is any line without '='.
      if (where == 0 || eq == std::string::npos) continue;
      // Splits at the first '=', so the value may itself contain '=': "a = b=c" gives key "a" and
      // value "b=c".
      Entry e{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
      (where == 1 ? own_ : any_).push_back(e);
    }
  }
  // Own-section entries are searched before [*] entries, so a module section overrides the shared
  // one. Within a list the earliest line wins when a key is repeated.
  bool Find(const std::string& key, std::string* value) const {
    for (const auto* list : {&own_, &any_})
      for (const Entry& e : *list)
        if (SameText(e.key, key)) {
          *value = e.value;
          return true;
        }
    return false;
  }
  long Number(const std::string& key, long fallback) const {
    std::string v;
    // Base 0 accepts "0x10" as 16 and "010" as 8. A value that is present but not numeric gives 0,
    // not the fallback.
    return Find(key, &v) ? strtol(v.c_str(), nullptr, 0) : fallback;
  }

 private:
  struct Entry {
    std::string key, value;
  };
  std::vector<Entry> own_, any_;
};

// Does nothing when PROBE_LOG is unset or the file cannot be opened. FILE_APPEND_DATA with
// OPEN_ALWAYS creates the file and writes each record at its end with one WriteFile, opening and
// closing the file for every line.
void AppendRecord(const std::string& line) {
  std::string path = Env("PROBE_LOG");
  if (path.empty()) return;
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

// Never assigned, so the write in Finish goes through a null pointer. volatile keeps the compiler
// from dropping that write.
int* volatile g_fault_address = nullptr;

// One call of an entry point: collects the arguments, then Finish records the call, faults when asked and
// gives the result.
class Call {
 public:
  // A record starts as "<module>|<function>", for example "Cvrun.dll|GetDevicePort". The control_
  // member is built here too, so the control file is read once per call.
  explicit Call(const char* fn) : fn_(fn), line_(SelfName() + "|" + fn) {}
  Call& Str(const char* s) {
    line_ += "|";
    line_ += s ? s : "(null)";
    return *this;
  }
  Call& Int(long v) {
    line_ += "|" + std::to_string(v);
    return *this;
  }
  // Records only whether a buffer was passed ("buf" or "(null)"), never its contents.
  Call& Ptr(const void* p) {
    line_ += p ? "|buf" : "|(null)";
    return *this;
  }
  // Control value of "<function><suffix>" ("" for the result itself).
  bool Value(const char* suffix, std::string* out) const { return control_.Find(fn_ + suffix, out); }
  // An empty suffix looks up the bare function name, which is the key for the call's result.
  long Number(const char* suffix, long fallback) const { return control_.Number(fn_ + suffix, fallback); }

  // Appends the call record (once).
  void Record() {
    // RunDiscovery calls Record before it makes any callback, so the call line comes before the
    // callback lines. The flag stops Finish from writing the record a second time.
    if (recorded_) return;
    recorded_ = true;
    AppendRecord(line_);
  }
  long Finish(long defaultResult) {
    Record();
    // The record is appended before the fault, so the call-record file still shows the call that
    // faulted. Any nonzero "<function>.fault" triggers it.
    if (Number(".fault", 0)) *g_fault_address = 0x0BAD;  // access violation, as a broken module would
    // With "GetDevicePort = 0" in the control file the call returns 0. When the key is absent, the
    // entry point's own default is returned.
    return Number("", defaultResult);
  }

 private:
  std::string fn_;
  std::string line_;
  bool recorded_ = false;
  Control control_;
};

// Copies text into out[size] (cut, terminated); nothing when out is null or size is 0.
[[maybe_unused]] void CopyOut(char* out, size_t size, const std::string& text) {
  if (!out || size == 0) return;
  // Keeps room for the terminator: with size 4, "USB001" is copied as "USB" plus a zero byte.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(out, text.data(), n);
  out[n] = 0;
}

// "a|b|c" split at '|'.
std::vector<std::string> Split(const std::string& s, char sep) {
  // Empty input gives one empty part. "a||b" gives "a", "", "b", and a trailing separator adds a
  // trailing empty part.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

[[maybe_unused]] int RunDiscovery(Call& call, PFN_SnmpDiscoveryCallback callback) {
  // Entries "<function>.cb0", ".cb1", ...: "name|deviceId|mac|ipv4|ipv6", one callback call each.
  call.Record();
  // With a null callback the call is still recorded but no callbacks are made, and the result is
  // 0.
  if (!callback) return 0;
  int n = 0;
  // Stops at the first missing index, so with .cb0 and .cb2 only .cb0 is delivered.
  for (int i = 0; i < 1000; ++i) {
    std::string v;
    char key[16];
    snprintf(key, sizeof key, ".cb%d", i);
    if (!call.Value(key, &v)) break;
    std::vector<std::string> f = Split(v, '|');
    // Pads missing fields with empty strings and drops any beyond five, so "name|id" calls back
    // with three empty fields.
    f.resize(5);
    int r = callback(f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str());
    // Each callback's return value gets its own record, for example "Cvrun.dll|callback|0|1".
    AppendRecord(SelfName() + "|callback|" + std::to_string(i) + "|" + std::to_string(r));
    ++n;
  }
  return n;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = instance;
    // Thread attach and detach notifications are turned off, since only the module handle is
    // needed.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

#if !defined(PROBE_BARE)
extern "C" {

// ---- Utility module ----
PROBE_EXPORT int MODULE_CALL GetDevicePort(const char* mfg, const char* mdl, const char* vidpid, char* ports,
                                           DWORD* count) {
  Call c("GetDevicePort");
  c.Str(mfg).Str(mdl).Str(vidpid).Ptr(ports).Ptr(count);
  std::string out;
  // The port list is written only when "GetDevicePort.out" exists and a buffer was passed.
  // Otherwise only the count is set.
  if (c.Value(".out", &out) && ports) {
    // "USB001,USB002" -> "USB001\0USB002\0\0"
    std::string list;
    std::vector<std::string> names = Split(out, ',');
    for (const std::string& n : names) list += n + '\0';
    list += '\0';
    // Copies at most kPortListSize bytes of the double-zero-terminated list.
    size_t n = list.size() < module_api::kPortListSize ? list.size() : module_api::kPortListSize;
    memcpy(ports, list.data(), n);
    // The count defaults to the number of comma-separated names ("USB001,USB002" gives 2), unless
    // "GetDevicePort.count" overrides it.
    if (count) *count = static_cast<DWORD>(c.Number(".count", static_cast<long>(names.size())));
  } else if (count) {
    *count = static_cast<DWORD>(c.Number(".count", 0));
  }
  return c.Finish(1);
}
PROBE_EXPORT int MODULE_CALL StartPreventPnP(const char* mfgMdl) {
  return Call("StartPreventPnP").Str(mfgMdl).Finish(1);
}
PROBE_EXPORT int MODULE_CALL EndPreventPnP(const char* mfgMdl) { return Call("EndPreventPnP").Str(mfgMdl).Finish(1); }
PROBE_EXPORT int MODULE_CALL RemoveHardwareWizardDialog(void) { return Call("RemoveHardwareWizardDialog").Finish(1); }
PROBE_EXPORT int MODULE_CALL MySetForegroundNHWdDialog(void) { return Call("MySetForegroundNHWdDialog").Finish(1); }
PROBE_EXPORT int MODULE_CALL SystemRefresh(const char* mfgMdl, const char* vidpid) {
  return Call("SystemRefresh").Str(mfgMdl).Str(vidpid).Finish(1);
}
PROBE_EXPORT int MODULE_CALL RemoveUnknownDev(const char* mfgMdl, const char* vidpid) {
  return Call("RemoveUnknownDev").Str(mfgMdl).Str(vidpid).Finish(1);
}
PROBE_EXPORT int MODULE_CALL SaveFile(const char* regFile, const char* keyPath, int reserved) {
  return Call("SaveFile").Str(regFile).Str(keyPath).Int(reserved).Finish(1);
}
PROBE_EXPORT DWORD MODULE_CALL GetDiskFreeSpaceCV(const char* directory) {
  // Unlike most utility entry points, this defaults to 0 when no result key is set.
  return static_cast<DWORD>(Call("GetDiskFreeSpaceCV").Str(directory).Finish(0));
}
PROBE_EXPORT int MODULE_CALL MyGetDeviceIDFromPort(const char* port, char* deviceId) {
  Call c("MyGetDeviceIDFromPort");
  c.Str(port).Ptr(deviceId);
  std::string out;
  // Copies ".out" into deviceId, cut to kDeviceIdSize - 1 characters and terminated.
  if (c.Value(".out", &out)) CopyOut(deviceId, module_api::kDeviceIdSize, out);
  return c.Finish(1);
}

// ---- Installer module ----
PROBE_EXPORT int MODULE_CALL MyInstall(int reserved, const char* root, const char* itemKey, int installed) {
  Call c("MyInstall");
  c.Int(reserved).Str(root).Str(itemKey).Int(installed);
  // "MyInstall.<item> = n": the result for the item whose key ends in <item>.
  const char* item = itemKey ? strrchr(itemKey, '\\') : nullptr;
  std::string value;
  // For itemKey "Root\\Items\\Driver" the lookup key is "MyInstall.Driver". Keys without a
  // backslash skip the per-item lookup.
  if (item && c.Value((std::string(".") + (item + 1)).c_str(), &value)) {
    // Finish still records the call and honours ".fault", but its result is discarded: the
    // per-item value wins over a plain "MyInstall" result.
    c.Finish(1);
    return static_cast<int>(strtol(value.c_str(), nullptr, 0));
  }
  return c.Finish(1);
}
PROBE_EXPORT int MODULE_CALL MyCreateShortCut(int reserved, const char* root, const char* shortcutKey) {
  return Call("MyCreateShortCut").Int(reserved).Str(root).Str(shortcutKey).Finish(1);
}

// ---- Diagnosis and test-page modules ----
PROBE_EXPORT int MODULE_CALL Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidpid) {
  // The diagnosis and test-page entry points default to 0 rather than 1.
  return Call("Diagnosis").Str(mfg).Str(printer).Str(mdl).Str(vidpid).Finish(0);
}
PROBE_EXPORT int MODULE_CALL DiagnosisEx(const char* mfg, const char* printer, const char* mdl, const char* vidpid,
                                         int reserved) {
  return Call("DiagnosisEx").Str(mfg).Str(printer).Str(mdl).Str(vidpid).Int(reserved).Finish(0);
}
PROBE_EXPORT int MODULE_CALL PrintTestPage(const char* printer, const char* text, const char* url,
                                           const char* resourceModule, const char* bitmap) {
  return Call("PrintTestPage").Str(printer).Str(text).Str(url).Str(resourceModule).Str(bitmap).Finish(0);
}
PROBE_EXPORT int MODULE_CALL MetaTestPage(const char* printer, const char* metafile) {
  return Call("MetaTestPage").Str(printer).Str(metafile).Finish(0);
}
#if !defined(PROBE_LEGACY)
PROBE_EXPORT int MODULE_CALL PrintPrnFile(const char* printer, const char* printFile) {
  return Call("PrintPrnFile").Str(printer).Str(printFile).Finish(0);
}
#endif

// ---- Network manager module ----
PROBE_EXPORT int MODULE_CALL SnmpDiscovery(PFN_SnmpDiscoveryCallback callback) {
  Call c("SnmpDiscovery");
  // The callback pointer is recorded only as present or absent.
  c.Ptr(reinterpret_cast<const void*>(callback));
  RunDiscovery(c, callback);
  return c.Finish(1);
}
PROBE_EXPORT int MODULE_CALL MyGetPrinterDesc(const char* address, char* deviceId, int flag) {
  Call c("MyGetPrinterDesc");
  c.Str(address).Ptr(deviceId).Int(flag);
  std::string out;
  if (c.Value(".out", &out)) CopyOut(deviceId, module_api::kDeviceIdSize, out);
  return c.Finish(0);
}
PROBE_EXPORT int MODULE_CALL MyGetIPX(const char* ip, char* ipx) {
  Call c("MyGetIPX");
  c.Str(ip).Ptr(ipx);
  std::string out;
  if (c.Value(".out", &out)) CopyOut(ipx, module_api::kIpxAddressSize, out);
  return c.Finish(1);
}
namespace {
// names points to three fixed-width slots of kPortNameSize bytes each. Each slot is read up to its
// width without needing a terminator. The slots are joined with ';', so only the first slot filled
// with "P1" gives "P1;;".
std::string NameBlock(const char* names) {
  if (!names) return "(null)";
  std::string s;
  for (int i = 0; i < 3; ++i) {
    const char* n = names + i * module_api::kPortNameSize;
    s += std::string(n, strnlen(n, module_api::kPortNameSize));
    if (i < 2) s += ";";
  }
  return s;
}
}  // namespace
PROBE_EXPORT int MODULE_CALL MySetNetworkPortEx(const char* port, const char* ip, const char* third,
                                                const char* ipx, const char* monitor, const char* names,
                                                const char* mutexName, int standardMonitor) {
  return Call("MySetNetworkPortEx")
      .Str(port).Str(ip).Str(third).Str(ipx).Str(monitor).Str(NameBlock(names).c_str()).Str(mutexName)
      .Int(standardMonitor)
      .Finish(1);
}
PROBE_EXPORT int MODULE_CALL MyDelNetworkPort(const char* port, const char* mutexName, int standardMonitor) {
  return Call("MyDelNetworkPort").Str(port).Str(mutexName).Int(standardMonitor).Finish(1);
}
#if !defined(PROBE_LEGACY)
PROBE_EXPORT int MODULE_CALL SnmpDiscoveryAdv(PFN_SnmpDiscoveryCallback callback, const char* community) {
  Call c("SnmpDiscoveryAdv");
  c.Ptr(reinterpret_cast<const void*>(callback)).Str(community);
  RunDiscovery(c, callback);
  return c.Finish(1);
}
PROBE_EXPORT int MODULE_CALL MyGetPrinterDescAdv(const char* address, char* deviceId, int publicOid,
                                                 const char* community) {
  Call c("MyGetPrinterDescAdv");
  c.Str(address).Ptr(deviceId).Int(publicOid).Str(community);
  std::string out;
  if (c.Value(".out", &out)) CopyOut(deviceId, module_api::kDeviceIdSize, out);
  return c.Finish(0);
}
PROBE_EXPORT int MODULE_CALL MyGetIPXAdv(const char* ip, char* ipx, const char* community) {
  Call c("MyGetIPXAdv");
  c.Str(ip).Ptr(ipx).Str(community);
  std::string out;
  if (c.Value(".out", &out)) CopyOut(ipx, module_api::kIpxAddressSize, out);
  return c.Finish(1);
}
PROBE_EXPORT int MODULE_CALL MySetNetworkPortAdv(const char* port, const char* ip, const char* third,
                                                 const char* ipx, const char* monitor, const char* names,
                                                 const char* mutexName, int standardMonitor,
                                                 const char* community) {
  return Call("MySetNetworkPortAdv")
      .Str(port).Str(ip).Str(third).Str(ipx).Str(monitor).Str(NameBlock(names).c_str()).Str(mutexName)
      .Int(standardMonitor).Str(community)
      .Finish(1);
}
#endif

// ---- IP-setting module ----
PROBE_EXPORT int MODULE_CALL GetNetPrinter(BYTE* records, DWORD* size, DWORD* count) {
  Call c("GetNetPrinter");
  // The buffer size is recorded by value, or as -1 when the size pointer is null.
  c.Ptr(records).Int(size ? static_cast<long>(*size) : -1).Ptr(count);
  // Entries "GetNetPrinter.rec0", ...: "name|MAC (12 hex digits)|ip|mask|gateway".
  std::vector<std::string> recs;
  // Collects .rec0, .rec1, ... up to the first missing index.
  for (int i = 0; i < 1000; ++i) {
    char key[16];
    snprintf(key, sizeof key, ".rec%d", i);
    std::string v;
    if (!c.Value(key, &v)) break;
    recs.push_back(v);
  }
  // Records are written only when both a buffer and its size are given. Otherwise the caller is
  // told the count: ".count" if set, else the number of configured records.
  if (records && size) {
    // Integer division drops a partial trailing record, so a size of two and a half records holds
    // two.
    DWORD room = *size / module_api::kNetPrinterRecordSize;
    DWORD n = 0;
    for (; n < recs.size() && n < room; ++n) {
      BYTE* r = records + n * module_api::kNetPrinterRecordSize;
      // Zeroing first leaves unused fields and the bytes after a short name at zero.
      memset(r, 0, module_api::kNetPrinterRecordSize);
      std::vector<std::string> f = Split(recs[n], '|');
      f.resize(5);
      // The name is placed at offset 7, up to 40 bytes. A 40-byte name fills its field with no
      // terminator.
      memcpy(r + 7, f[0].data(), f[0].size() < 40 ? f[0].size() : 40);
      // Two hex digits per byte at offset 47: "001122AABBCC" gives 00 11 22 AA BB CC. Parsing
      // stops when fewer than two digits remain.
      for (int b = 0; b < 6 && static_cast<size_t>(b * 2 + 1) < f[1].size(); ++b)
        r[47 + b] = static_cast<BYTE>(strtoul(f[1].substr(b * 2, 2).c_str(), nullptr, 16));
      for (int k = 0; k < 3; ++k) {
        std::vector<std::string> q = Split(f[2 + k], '.');
        q.resize(4);
        for (int b = 0; b < 4; ++b) r[53 + k * 4 + b] = static_cast<BYTE>(atoi(q[b].c_str()));
      }
    }
    // Reports the number of records actually written, which is fewer than configured when the
    // buffer is too small. ".count" is not consulted on this path.
    if (count) *count = n;
  } else if (count) {
    *count = static_cast<DWORD>(c.Number(".count", static_cast<long>(recs.size())));
  }
  return c.Finish(0);
}
PROBE_EXPORT int MODULE_CALL SetIP(const char* ip, const char* gateway, const char* mask, const char* mac) {
  return Call("SetIP").Str(ip).Str(gateway).Str(mask).Str(mac).Finish(0);
}

// ---- Wireless set-up module ----
PROBE_EXPORT int MODULE_CALL WSP_Start(const char* rootDir, const char* mfg, const char* mdl, const char* langAbbr,
                                       int mode, const char* community, char* ip, int ipSize) {
  Call c("WSP_Start");
  c.Str(rootDir).Str(mfg).Str(mdl).Str(langAbbr).Int(mode).Str(community).Ptr(ip).Int(ipSize);
  std::string out;
  // A non-positive ipSize skips the copy, even when ".out" is set.
  if (c.Value(".out", &out) && ipSize > 0) CopyOut(ip, static_cast<size_t>(ipSize), out);
  return c.Finish(0);
}

// ---- Pre-installer module ----
PROBE_EXPORT int MODULE_CALL Preinstall(const char* commandLine, HWND owner) {
  // The owner window handle is recorded as an integer, and the command line as given, without
  // parsing.
  return Call("Preinstall").Str(commandLine).Int(static_cast<long>(reinterpret_cast<INT_PTR>(owner))).Finish(0);
}

// ---- Resolved by setup but never called: recorded all the same ----
#define PROBE_UNCALLED(name) \
  PROBE_EXPORT int MODULE_CALL name(void) { return Call(#name).Finish(0); }
// Each of these takes no parameters. Its record holds only the module and function name, and it
// still honours ".fault" and its result key, defaulting to 0.
PROBE_UNCALLED(SystemRefreshOnly)
PROBE_UNCALLED(GetNetworkPrinter)
PROBE_UNCALLED(MySetNetworkPort)
PROBE_UNCALLED(MyDelNetworkMonitor)
PROBE_UNCALLED(MyVerifyPrinter)
PROBE_UNCALLED(GetNetworkPrinterAdv)
PROBE_UNCALLED(MyVerifyPrinterAdv)
PROBE_UNCALLED(DoRemoteInstall)
PROBE_UNCALLED(CheckRemoteAdmin)
PROBE_UNCALLED(CheckLogonUser)
PROBE_UNCALLED(VerifyNetworkPrinter)

}  // extern "C"

// Every entry point has exactly the type that setup calls it through.
#define PROBE_CHECK(name) static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name)
// A mismatch in any parameter, the return type or the calling convention stops the build. The
// PROBE_UNCALLED exports are not listed here.
PROBE_CHECK(GetDevicePort);
PROBE_CHECK(StartPreventPnP);
PROBE_CHECK(EndPreventPnP);
PROBE_CHECK(RemoveHardwareWizardDialog);
PROBE_CHECK(MySetForegroundNHWdDialog);
PROBE_CHECK(SystemRefresh);
PROBE_CHECK(RemoveUnknownDev);
PROBE_CHECK(SaveFile);
PROBE_CHECK(GetDiskFreeSpaceCV);
PROBE_CHECK(MyGetDeviceIDFromPort);
PROBE_CHECK(MyInstall);
PROBE_CHECK(MyCreateShortCut);
PROBE_CHECK(Diagnosis);
PROBE_CHECK(DiagnosisEx);
PROBE_CHECK(PrintTestPage);
PROBE_CHECK(MetaTestPage);
PROBE_CHECK(SnmpDiscovery);
PROBE_CHECK(MyGetPrinterDesc);
PROBE_CHECK(MyGetIPX);
PROBE_CHECK(MySetNetworkPortEx);
PROBE_CHECK(MyDelNetworkPort);
PROBE_CHECK(GetNetPrinter);
PROBE_CHECK(SetIP);
PROBE_CHECK(WSP_Start);
PROBE_CHECK(Preinstall);
#if !defined(PROBE_LEGACY)
// These checks are compiled only in non-legacy builds, matching the exports defined under the same
// condition above.
PROBE_CHECK(PrintPrnFile);
PROBE_CHECK(SnmpDiscoveryAdv);
PROBE_CHECK(MyGetPrinterDescAdv);
PROBE_CHECK(MyGetIPXAdv);
PROBE_CHECK(MySetNetworkPortAdv);
#endif
#endif  // !PROBE_BARE
