// launcher.exe end to end under Wine: a real caller window, real snmpd agents on 127.0.0.1, port keys in
// Wine's registry, a printer in Wine's spooler, the USB seam of UsbIo.dll and the recording seam of the
// supplies modules.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "snmpd_agent.h"
#include "test_support.h"

namespace {

using launcher_test::FreeUdpPort;
using launcher_test::OverrideInteger;
using launcher_test::OverrideString;
using launcher_test::SnmpdAgent;
using testing_support::Env;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WinPath;

// Objects the agents in these tests answer: the first carries the device ID, the second the serial
// number, and each test puts its own values behind them with OverrideString or OverrideInteger.
const char kDeviceIdOid[] = "1.3.6.1.4.1.64902.11.5.1.1.1.26.0";
const char kSerialOid[] = "1.3.6.1.4.1.64901.8.53.3.2.1.3.1";
// The network cases look up their model text as a substring of this string, so "CV-1000" and
// "Corvane;CMD", which spans a field boundary, both match, while "cv-1000" and "CV-2000" do not.
const char kDeviceId[] = "MFG:Corvane;CMD:PCL,PJL;MDL:CV-1000 Series;CLS:PRINTER;";
// Each monitor has a subkey below this path, with its ports under Ports\<port name>; PortKeys
// writes there and LauncherCommunity checks afterwards that nothing is left.
const char kPortsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";

// ---------------------------------------------------------------- fixtures

// A folder holding launcher.exe, CvnSNMPR.dll and the named modules, as the program ships.
class LauncherFolder {
 public:
  // Copies launcher.exe, then CvnSNMPR.dll unless snmpLibrary is false, then the given modules,
  // from TEST_BIN_DIR into the scratch folder. Leaving out the library lets a test show the loader
  // refusing the program.
  explicit LauncherFolder(const std::vector<std::string>& modules, bool snmpLibrary = true) : dir_("launch") {
    std::string bin = WinPath(Env("TEST_BIN_DIR"));
    std::vector<std::string> files = {"launcher.exe"};
    if (snmpLibrary) files.push_back("CvnSNMPR.dll");
    files.insert(files.end(), modules.begin(), modules.end());
    // A failed copy is a non-fatal expectation that names the file, so the remaining files are
    // still copied and the run goes ahead.
    for (const std::string& f : files)
      EXPECT_TRUE(CopyFileA((bin + "\\" + f).c_str(), dir_.File(f).c_str(), FALSE)) << f;
  }
  std::string exe() const { return dir_.File("launcher.exe"); }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  ScratchDir dir_;
};

// A top-level window with the given class name and title (both name unless title is given); records
// WM_COMMAND.
class CallerWindow {
 public:
  explicit CallerWindow(const std::string& name, const std::string& title = "") : name_(name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name_.c_str();
    RegisterClassA(&wc);
    // The window is never shown; its messages reach Proc only while RunPumping pumps this thread,
    // since the launcher sends to a window owned by this thread.
    hwnd_ = CreateWindowExA(0, name_.c_str(), title.empty() ? name_.c_str() : title.c_str(), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                            wc.hInstance, nullptr);
    // Proc reads this pointer to find the object. Messages that arrive during CreateWindowExA,
    // before this line, find a null value, and Proc's null check skips recording them.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CallerWindow() {
    DestroyWindow(hwnd_);
    UnregisterClassA(name_.c_str(), GetModuleHandleA(nullptr));
  }
  bool created() const { return hwnd_ != nullptr; }
  // Holds each WM_COMMAND's wParam and lParam in order of arrival; RunLauncher copies it into
  // Outcome.commands after the run.
  std::vector<std::pair<WPARAM, LPARAM>> commands;

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COMMAND) {
      auto self = reinterpret_cast<CallerWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
      // DefWindowProcA is skipped for WM_COMMAND, and 0 is returned once the message is recorded.
      if (self) self->commands.push_back({w, l});
      return 0;
    }
    return DefWindowProcA(h, msg, w, l);
  }
  std::string name_;
  HWND hwnd_ = nullptr;
};

// Sets environment variables for the programs this test starts; restores them when destroyed.
class EnvVars {
 public:
  // Names are kept even when set twice. The destructor deletes every recorded variable rather than
  // putting back an earlier value, so a variable that existed before Set is gone afterwards.
  void Set(const char* name, const char* value) {
    names_.push_back(name);
    // Set on this process, so CreateProcessA, which gets a null environment block in RunPumping,
    // passes it to the launcher.
    SetEnvironmentVariableA(name, value);
  }
  ~EnvVars() {
    for (const std::string& n : names_) SetEnvironmentVariableA(n.c_str(), nullptr);
  }

 private:
  std::vector<std::string> names_;
};

// Runs the program and pumps this thread's messages meanwhile (the launcher sends to our window).
int RunPumping(const std::string& exe, const std::string& args) {
  // The program path is quoted for the child's argv[0]; args follows after one space, e.g.
  // "LauncherCaller42_1,CV-1000,SUPP-42,Some Printer,EN".
  std::string cmd = "\"" + exe + "\" " + args;
  // CreateProcessA may write into its command-line argument, so a writable, null-terminated copy
  // is passed instead of the string's own buffer.
  std::vector<char> buf(cmd.begin(), cmd.end());
  buf.push_back(0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // -1 signals that the process could not be started, the same value a run that never ends
  // returns.
  if (!CreateProcessA(exe.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  DWORD code = static_cast<DWORD>(-1);
  // The wait is capped at 60 seconds. MsgWaitForMultipleObjects wakes when the process ends, when
  // input reaches this thread, or after one second, whichever comes first.
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 1000, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) {
      GetExitCodeProcess(pi.hProcess, &code);
      break;
    }
    // Messages sent from the launcher to the caller window are delivered inside PeekMessageA, and
    // posted ones by DispatchMessageA. Without this loop a sending launcher would block until the
    // timeout.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // code is still -1 only when the loop ran out of time; the process is then killed with exit code
  // 1, and -1 is returned.
  if (code == static_cast<DWORD>(-1)) TerminateProcess(pi.hProcess, 1);
  // A final drain dispatches messages that were posted just before the process ended, so they
  // still reach CallerWindow.commands.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// Deletes a key and everything below it in the 64-bit view.
void DeleteTree64(HKEY parent, const std::string& sub) {
  HKEY k;
  // A missing key ends the call quietly; the 64-bit view matches where PortKeys writes.
  if (RegOpenKeyExA(parent, sub.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return;
  // Index 0 is enumerated each time because deleting a subkey shifts the rest down; the loop ends
  // when none is left, and only then can RegDeleteKeyA remove the key itself.
  char name[260];
  while (RegEnumKeyA(k, 0, name, sizeof name) == ERROR_SUCCESS) DeleteTree64(k, name);
  RegCloseKey(k);
  RegDeleteKeyA(parent, sub.c_str());
}

// Standard TCP/IP port keys written as the port monitor writes them (the monitor is a 64-bit spooler
// component on 64-bit Windows, so its own view); removed again when destroyed.
class PortKeys {
 public:
  PortKeys() = default;
  ~PortKeys() {
    for (const std::string& m : monitors_) DeleteTree64(HKEY_LOCAL_MACHINE, std::string(kPortsKey) + "\\" + m);
  }
  void Add(const char* monitor, const char* port, const char* ip, const char* host, const char* community) {
    std::string monitorKey = std::string(kPortsKey) + "\\" + monitor;
    HKEY probe;
    // Only monitor keys this object creates are recorded, so the destructor removes those and
    // leaves alone a monitor key that already existed, along with any ports written under it.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, monitorKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &probe) ==
        ERROR_SUCCESS) {
      RegCloseKey(probe);
    } else {
      monitors_.push_back(monitor);
    }
    HKEY k;
    std::string path = monitorKey + "\\Ports\\" + port;
    // On failure the ASSERT returns from Add at once, and no values are written.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k, nullptr));
    // A null value writes nothing, so a port can lack IPAddress, HostName or SNMP Community
    // entirely; the host-name cases rely on this.
    auto sz = [&](const char* name, const char* value) {
      if (value) RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), strlen(value) + 1);
    };
    auto dw = [&](const char* name, DWORD value) {
      RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    };
    sz("IPAddress", ip);
    sz("HostName", host);
    sz("SNMP Community", community);
    dw("Protocol", 1);
    dw("PortNumber", 9100);
    // SNMP is marked enabled exactly when a community is given; the other DWORDs hold the same
    // values for every port.
    dw("SNMP Enabled", community ? 1 : 0);
    dw("SNMP Index", 1);
    RegCloseKey(k);
  }

 private:
  std::vector<std::string> monitors_;
};

// A port of the Local Port monitor, added and deleted through its XcvData interface.
class LocalPort {
 public:
  // added_ is true only when AddPort succeeded, so the destructor never deletes a port that was
  // already present.
  explicit LocalPort(const wchar_t* name) : name_(name) { added_ = Xcv(L"AddPort") == ERROR_SUCCESS; }
  ~LocalPort() {
    if (added_) Xcv(L"DeletePort");
  }

 private:
  DWORD Xcv(const wchar_t* command) {
    typedef BOOL(WINAPI * XcvDataWFn)(HANDLE, LPCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);
    // XcvDataW is looked up at run time from the winspool.drv this process has loaded; a missing
    // function makes Xcv return ERROR_INVALID_FUNCTION.
    auto xcv = reinterpret_cast<XcvDataWFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winspool.drv"), "XcvDataW")));
    HANDLE h;
    PRINTER_DEFAULTSA access{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    // Opening ",XcvMonitor Local Port" yields the monitor's Xcv handle, and administer access is
    // needed for AddPort and DeletePort.
    if (!xcv || !OpenPrinterA(const_cast<char*>(",XcvMonitor Local Port"), &h, &access)) return ERROR_INVALID_FUNCTION;
    DWORD needed = 0, status = ERROR_INVALID_FUNCTION;
    std::wstring data = name_;
    // The input is the port name with its terminating null, sized in bytes: L"USB001" is 7 wide
    // characters, 14 bytes. status receives the monitor's own result; if the call itself fails,
    // the thread's last error is used instead.
    if (!xcv(h, command, reinterpret_cast<BYTE*>(&data[0]), static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)),
             nullptr, 0, &needed, &status))
      status = GetLastError();
    ClosePrinter(h);
    return status;
  }
  std::wstring name_;
  bool added_ = false;
};

// A printer in Wine's spooler on port USB001, with a driver made of Wine's PostScript driver.
class TestPrinter {
 public:
  // port_ is declared before name_, so the USB001 port exists before AddPrinterA runs. Members are
  // destroyed after the destructor body, so the port is removed only after the printer and driver
  // are gone.
  explicit TestPrinter(const char* name) : port_(L"USB001"), name_(name) {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    // A one-line PPD in the temp folder serves as the driver's data file.
    std::string ppd = std::string(tmp) + "launcher_test.ppd";
    testing_support::WriteFileBytes(ppd, "*PPD-Adobe: \"4.3\"\n");
    char dir[MAX_PATH];
    DWORD n = 0;
    // The driver file is taken from the version-3 subfolder of the printer driver directory, and
    // it also serves as the configuration file.
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n);
    std::string driverFile = std::string(dir) + "\\3\\wineps.drv";
    DRIVER_INFO_3A di{};
    di.cVersion = 3;
    di.pName = const_cast<char*>(kDriver);
    di.pEnvironment = const_cast<char*>("Windows NT x86");
    di.pDriverPath = const_cast<char*>(driverFile.c_str());
    di.pDataFile = const_cast<char*>(ppd.c_str());
    di.pConfigFile = di.pDriverPath;
    EXPECT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES));
    PRINTER_INFO_2A pi{};
    pi.pPrinterName = const_cast<char*>(name_.c_str());
    pi.pPortName = const_cast<char*>("USB001");
    pi.pDriverName = di.pName;
    pi.pPrintProcessor = const_cast<char*>("WinPrint");
    pi.pDatatype = const_cast<char*>("RAW");
    // RAW datatype on USB001 via WinPrint; failure is reported with GetLastError but does not stop
    // the test.
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
    EXPECT_TRUE(h != nullptr) << GetLastError();
    if (h) ClosePrinter(h);
  }
  ~TestPrinter() {
    HANDLE h;
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char*>(name_.c_str()), &h, &access)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
    // The driver is removed only after the printer, since a driver that a printer still uses
    // cannot be deleted.
    DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(kDriver));
  }

 private:
  static constexpr const char* kDriver = "Launcher Test Driver";
  LocalPort port_;
  std::string name_;
};

// One launcher run and what it caused.
struct Outcome {
  int exitCode = -1;
  std::vector<std::pair<WPARAM, LPARAM>> commands;  // WM_COMMAND received by the caller window
  std::string supplies;                            // lines the supplies modules recorded
  std::string usb;                                 // lines UsbIo.dll recorded
};

struct RunSpec {
  // Both default modules are supplies modules for EN and FR; tests replace the list to leave one
  // out or to add UsbIo.dll or the Windows 98 module.
  std::vector<std::string> modules = {"IQlmSupp_EN.dll", "IQlmSupp_FR.dll"};
  std::string args;   // after the caller window name, which the test prepends
  // 0 leaves CVNSNMP_AGENT_PORT unset.
  int agentPort = 0;  // CVNSNMP_AGENT_PORT
  const char* usbAnswer = nullptr;  // USBIO_TEST_ANSWER (null: unset)
  // When false, USBIO_TEST_LOG is left unset, which the USB cases treat as a machine without USB
  // hardware, and usb.log stays empty.
  bool usbSeam = true;
  bool snmpLibrary = true;  // CvnSNMPR.dll beside the program
  int callerMismatch = 0;    // 1: the window's title, 2: its class differs from the name on the command line
};

Outcome RunLauncher(const RunSpec& run) {
  // The counter makes each run's class name unique within the process, e.g. "LauncherCaller4242_2"
  // for the second run, so RegisterClassA never meets a class from an earlier run.
  static int serial = 0;
  std::string caller = "LauncherCaller" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
  // Mismatch 1 gives class caller and title caller+"X"; mismatch 2 gives class caller+"X" and
  // title caller; 0 gives both caller. The command line always carries caller.
  CallerWindow window(run.callerMismatch == 2 ? caller + "X" : caller,
                      run.callerMismatch == 1 ? caller + "X" : run.callerMismatch == 2 ? caller : "");
  EXPECT_TRUE(window.created());
  LauncherFolder folder(run.modules, run.snmpLibrary);
  EnvVars env;
  // The supplies modules append their calls to supplies.log in the launcher folder; a file never
  // written reads back as "", which tests expect when no module was called.
  env.Set("IQLMSUPP_LOG", folder.File("supplies.log").c_str());
  if (run.usbSeam) env.Set("USBIO_TEST_LOG", folder.File("usb.log").c_str());
  if (run.usbAnswer) env.Set("USBIO_TEST_ANSWER", run.usbAnswer);
  if (run.agentPort) env.Set("CVNSNMP_AGENT_PORT", std::to_string(run.agentPort).c_str());
  Outcome out;
  // args begins with a comma, so the caller window name becomes the first field of the launcher's
  // command line.
  out.exitCode = RunPumping(folder.exe(), caller + run.args);
  // Copied before the function returns, because the window, the folder and the environment
  // variables go away when their objects are destroyed at the end of this function.
  out.commands = window.commands;
  out.supplies = ReadFileBytes(folder.File("supplies.log"));
  out.usb = ReadFileBytes(folder.File("usb.log"));
  return out;
}

// For example SuppliesLine("IQlmSupp_EN.dll", "SN1", "SUPP-42") gives "GetSupplierInfo
// module=IQlmSupp_EN.dll serial=SN1 supplier=SUPP-42\r\n".
std::string SuppliesLine(const char* module, const std::string& serial, const char* supplier) {
  return std::string("GetSupplierInfo module=") + module + " serial=" + serial + " supplier=" + supplier + "\r\n";
}

// One WM_COMMAND with wParam 1046 and lParam 0, the only command any test expects.
const std::vector<std::pair<WPARAM, LPARAM>> kCommand1046 = {{1046, 0}};
const std::vector<std::pair<WPARAM, LPARAM>> kNoCommand = {};

// ---------------------------------------------------------------- command line and community (in process)

TEST(LauncherCommandLine, FieldsAndModes) {
  // 600 characters is longer than any field buffer, so the last check shows where each field is
  // cut.
  std::string longField(600, 'x');
  // Fewer than five fields gives kFailure, five give USB mode and six or more network mode; extra
  // fields are ignored, an empty language becomes "EN", and a 14-character language keeps 9
  // characters.
  struct Case {
    std::string line;
    launcher::Mode mode;
    const char* caller;
    const char* model;
    const char* language;
    const char* address;
  } cases[] = {
      {"", launcher::Mode::kFailure, "", "", "EN", ""},
      {"Win,CV-1000,SUP,Printer", launcher::Mode::kFailure, "Win", "CV-1000", "EN", ""},
      {"Win,CV-1000,SUP,Printer,FR", launcher::Mode::kUsb, "Win", "CV-1000", "FR", ""},
      {"Win,CV-1000,SUP,Printer,,host", launcher::Mode::kNetwork, "Win", "CV-1000", "EN", "host"},
      {"Win,CV 1000,SUP,Printer,DE,10.0.0.1", launcher::Mode::kNetwork, "Win", "CV 1000", "DE", "10.0.0.1"},
      {"Win,M,S,P,EN,host,extra,more", launcher::Mode::kNetwork, "Win", "M", "EN", "host"},
      {",,,,", launcher::Mode::kUsb, "", "", "EN", ""},
      {"Win,M,S,P,ABCDEFGHIJKLMN,h", launcher::Mode::kNetwork, "Win", "M", "ABCDEFGHI", "h"},
  };
  for (const Case& c : cases) {
    launcher::Buffers b;
    // Filling with 0xcc makes any field the parser leaves unwritten fail its string check, so
    // serial and community must come back empty.
    memset(&b, 0xcc, sizeof b);
    EXPECT_EQ(c.mode, launcher::ParseCommandLine(c.line.c_str(), &b)) << c.line;
    EXPECT_STREQ(c.caller, b.callerWindow) << c.line;
    EXPECT_STREQ(c.model, b.modelId) << c.line;
    EXPECT_STREQ(c.language, b.language) << c.line;
    EXPECT_STREQ(c.address, b.printerAddress) << c.line;
    EXPECT_STREQ("", b.serial) << c.line;
    EXPECT_STREQ("", b.community) << c.line;
  }
  launcher::Buffers b;
  // Six fields of 600 'x' each, with EN fifth: caller, supplier parameter and address come back
  // cut to 511 characters.
  std::string line = longField + "," + longField + "," + longField + "," + longField + ",EN," + longField;
  ASSERT_EQ(launcher::Mode::kNetwork, launcher::ParseCommandLine(line.c_str(), &b));
  EXPECT_EQ(std::string(511, 'x'), b.callerWindow);
  EXPECT_EQ(std::string(511, 'x'), b.supplierParam);
  EXPECT_EQ(std::string(511, 'x'), b.printerAddress);
}

TEST(LauncherCommunity, StandardTcpIpPortKeys) {
  struct Port {
    const char* monitor;
    const char* port;
    const char* ip;
    const char* host;
    const char* community;
  };
  const char* std_ = "Standard TCP/IP Port";
  const char* hp = "HP Standard TCP/IP Port";
  // With no match the community is "public". A port matches by its IP address or by its host name
  // resolved; ports that do not match are passed over; a matching port without a community still
  // gives "public"; and the Standard TCP/IP Port monitor is consulted before the other one.
  struct Case {
    const char* name;
    std::vector<Port> ports;
    const char* address;
    const char* community;
  } cases[] = {
      {"no port keys", {}, "127.0.0.1", "public"},
      {"matching address", {{std_, "IP_127.0.0.1", "127.0.0.1", nullptr, "s3cret"}}, "127.0.0.1", "s3cret"},
      {"host name on the command line", {{std_, "IP_127.0.0.1", "127.0.0.1", nullptr, "s3cret"}}, "localhost", "s3cret"},
      {"other address", {{std_, "IP_127.0.0.2", "127.0.0.2", nullptr, "s3cret"}}, "127.0.0.1", "public"},
      {"empty address", {{std_, "IP_127.0.0.1", "127.0.0.1", nullptr, "s3cret"}}, "", "public"},
      {"unresolvable address", {{std_, "IP_127.0.0.1", "127.0.0.1", nullptr, "s3cret"}}, "no-such-host.invalid", "public"},
      {"host name in the port", {{hp, "HP_1", "", "localhost", "hpcomm"}}, "127.0.0.1", "hpcomm"},
      {"matching port without community", {{std_, "A", "127.0.0.1", nullptr, nullptr}}, "127.0.0.1", "public"},
      {"second port has it",
       {{std_, "A", "127.0.0.2", nullptr, "other"}, {std_, "B", "127.0.0.1", nullptr, "second"}},
       "127.0.0.1",
       "second"},
      {"standard before hp",
       {{hp, "H", "127.0.0.1", nullptr, "hp"}, {std_, "S", "127.0.0.1", nullptr, "std"}},
       "127.0.0.1",
       "std"},
  };
  for (const Case& c : cases) {
    PortKeys keys;
    for (const Port& p : c.ports) keys.Add(p.monitor, p.port, p.ip, p.host, p.community);
    // The 0xcc fill makes the check fail unless LookupCommunity writes a terminated result, even
    // when it falls back to the default.
    char community[launcher::kCommunitySize];
    memset(community, 0xcc, sizeof community);
    launcher::LookupCommunity(c.address, community, sizeof community);
    EXPECT_STREQ(c.community, community) << c.name;
  }
  // Nothing is left behind.
  HKEY k;
  // Each case's PortKeys was destroyed at the end of its iteration, so the monitor key is absent
  // if it did not exist before the test.
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kPortsKey) + "\\" + std_).c_str(), 0,
                                         KEY_READ | KEY_WOW64_64KEY, &k));
}

TEST(LauncherCommunity, ResolvesToNumericText) {
  char numeric[64];
  // Host names become numeric text, an IPv6 literal is kept as it is, and an empty or unresolvable
  // name returns false.
  ASSERT_TRUE(launcher::ResolveNumeric("localhost", numeric, sizeof numeric));
  EXPECT_STREQ("127.0.0.1", numeric);
  ASSERT_TRUE(launcher::ResolveNumeric("::1", numeric, sizeof numeric));
  EXPECT_STREQ("::1", numeric);
  EXPECT_FALSE(launcher::ResolveNumeric("", numeric, sizeof numeric));
  EXPECT_FALSE(launcher::ResolveNumeric("no-such-host.invalid", numeric, sizeof numeric));
}

// ---------------------------------------------------------------- network mode, end to end

class LauncherNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    agent_ = new SnmpdAgent;
    ASSERT_TRUE(agent_->Start("launcher", "rocommunity public 127.0.0.1\n" + OverrideString(kDeviceIdOid, kDeviceId) +
                                              OverrideString(kSerialOid, "SN12345678")))
        << agent_->log();
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  static SnmpdAgent* agent_;
};
SnmpdAgent* LauncherNetwork::agent_ = nullptr;

TEST_F(LauncherNetwork, SerialNumberReachesTheSuppliesModule) {
  // The model must occur in the device ID with exactly the same case, or the caller gets 1046. The
  // module IQlmSupp_<language>.dll is used, with IQlmSupp_EN.dll as fallback; when neither is
  // present the run ends with no call and no command.
  struct Case {
    const char* name;
    std::vector<std::string> modules;
    const char* model;
    const char* language;
    std::string supplies;  // expected record, empty: no call
    bool command;          // 1046 expected
  } cases[] = {
      {"EN", {"IQlmSupp_EN.dll", "IQlmSupp_FR.dll"}, "CV-1000", "EN",
       SuppliesLine("IQlmSupp_EN.dll", "SN12345678", "SUPP-42"), false},
      {"FR", {"IQlmSupp_EN.dll", "IQlmSupp_FR.dll"}, "CV-1000", "FR",
       SuppliesLine("IQlmSupp_FR.dll", "SN12345678", "SUPP-42"), false},
      {"model anywhere in the device ID", {"IQlmSupp_EN.dll"}, "Corvane;CMD", "EN",
       SuppliesLine("IQlmSupp_EN.dll", "SN12345678", "SUPP-42"), false},
      {"missing language falls back to EN", {"IQlmSupp_EN.dll", "IQlmSupp_FR.dll"}, "CV-1000", "DE",
       SuppliesLine("IQlmSupp_EN.dll", "SN12345678", "SUPP-42"), false},
      {"model only in another case", {"IQlmSupp_EN.dll"}, "cv-1000", "EN", "", true},
      {"model not in the device ID", {"IQlmSupp_EN.dll"}, "CV-2000", "EN", "", true},
      {"lower-case en without module ends quietly", {"IQlmSupp_FR.dll"}, "CV-1000", "en", "", false},
      {"no module for the language nor EN", {"IQlmSupp_FR.dll"}, "CV-1000", "DE", "", false},
  };
  for (const Case& c : cases) {
    RunSpec run;
    run.modules = c.modules;
    run.agentPort = agent_->port();
    run.args = std::string(",") + c.model + ",SUPP-42,Some Printer," + c.language + ",127.0.0.1";
    Outcome o = RunLauncher(run);
    EXPECT_EQ(0, o.exitCode) << c.name;
    EXPECT_EQ(c.supplies, o.supplies) << c.name;
    EXPECT_EQ(c.command ? kCommand1046 : kNoCommand, o.commands) << c.name;
  }
}

TEST_F(LauncherNetwork, FewerThanFiveFieldsSendTheCommand) {
  // Only a window whose class and title both equal the name gets it.
  for (int mismatch : {0, 1, 2}) {
    // Three fields after the caller are fewer than five, so the command is the only effect and no
    // supplies module is called.
    RunSpec run;
    run.args = ",CV-1000,SUPP-42";
    run.callerMismatch = mismatch;
    Outcome o = RunLauncher(run);
    EXPECT_EQ(0, o.exitCode) << mismatch;
    EXPECT_EQ(mismatch ? kNoCommand : kCommand1046, o.commands) << mismatch;
    EXPECT_EQ("", o.supplies);
  }
}

TEST(LauncherNetworkAgents, CommunityFromThePortKeys) {
  // Its community is s3cret, not the default "public".
  SnmpdAgent agent;  // answers only its own community
  ASSERT_TRUE(agent.Start("community", "rocommunity s3cret 127.0.0.1\n" + OverrideString(kDeviceIdOid, kDeviceId) +
                                           OverrideString(kSerialOid, "SN-COMMUNITY")))
      << agent.log();
  struct Case {
    const char* name;
    const char* portIp;
    const char* address;
    bool served;
    int requests;  // datagrams the agent saw: device check and serial, or two device checks
  } cases[] = {
      {"port of the printer", "127.0.0.1", "localhost", true, 2},
      {"port of another printer", "127.0.0.2", "127.0.0.1", false, 2},
  };
  for (const Case& c : cases) {
    PortKeys keys;
    keys.Add("Standard TCP/IP Port", "IP_test", c.portIp, nullptr, "s3cret");
    RunSpec run;
    run.agentPort = agent.port();
    run.args = std::string(",CV-1000,SUPP-42,Some Printer,EN,") + c.address;
    // The agent's counter spans every case, so only the difference counts for this run.
    int before = agent.Requests();
    Outcome o = RunLauncher(run);
    EXPECT_EQ(c.requests, agent.Requests() - before) << c.name;
    EXPECT_EQ(0, o.exitCode) << c.name;
    EXPECT_EQ(c.served ? SuppliesLine("IQlmSupp_EN.dll", "SN-COMMUNITY", "SUPP-42") : "", o.supplies) << c.name;
    EXPECT_EQ(c.served ? kNoCommand : kCommand1046, o.commands) << c.name;
  }
}

TEST(LauncherNetworkAgents, AnswersThatAreNoSerialNumber) {
  std::string longId = "MDL:CV-1000;" + std::string(600, 'p') + "TAIL-MODEL";
  // longId puts TAIL-MODEL after 612 characters, beyond the part of the device ID that is kept. A
  // device ID that is not found ends after one request with 1046; a bad serial ends after two; a
  // 200-character serial reaches the module cut to 127.
  struct Case {
    const char* name;
    std::string config;
    const char* model;
    std::string serial;  // expected serial at the supplies module, empty: the caller gets 1046
    int requests;        // datagrams the agent saw
  } cases[] = {
      {"long device ID and serial are cut",
       OverrideString(kDeviceIdOid, longId) + OverrideString(kSerialOid, std::string(200, 'S')), "CV-1000",
       std::string(127, 'S'), 2},
      {"model beyond the kept device ID", OverrideString(kDeviceIdOid, longId) + OverrideString(kSerialOid, "SN1"),
       "TAIL-MODEL", "", 1},
      {"device ID not an octet string",
       OverrideInteger(kDeviceIdOid, 5) + OverrideString(kSerialOid, "SN1"), "", "", 1},
      {"empty device ID", OverrideString(kDeviceIdOid, "") + OverrideString(kSerialOid, "SN1"), "", "", 1},
      {"empty serial number", OverrideString(kDeviceIdOid, kDeviceId) + OverrideString(kSerialOid, ""), "CV-1000", "",
       2},
      {"serial number not an octet string",
       OverrideString(kDeviceIdOid, kDeviceId) + OverrideInteger(kSerialOid, 77), "CV-1000", "", 2},
      // v1 answers a missing object with an error status: the serial request is sent a second time.
      {"no serial number object", OverrideString(kDeviceIdOid, kDeviceId), "CV-1000", "", 3},
  };
  for (const Case& c : cases) {
    SnmpdAgent agent;
    ASSERT_TRUE(agent.Start("answers", "rocommunity public 127.0.0.1\n" + c.config)) << c.name << " " << agent.log();
    RunSpec run;
    run.agentPort = agent.port();
    run.args = std::string(",") + c.model + ",SUPP-42,Some Printer,EN,127.0.0.1";
    Outcome o = RunLauncher(run);
    EXPECT_EQ(c.requests, agent.Requests()) << c.name;
    EXPECT_EQ(0, o.exitCode) << c.name;
    EXPECT_EQ(c.serial.empty() ? "" : SuppliesLine("IQlmSupp_EN.dll", c.serial, "SUPP-42"), o.supplies) << c.name;
    EXPECT_EQ(c.serial.empty() ? kCommand1046 : kNoCommand, o.commands) << c.name;
  }
}

TEST(LauncherNetworkAgents, MissingSnmpLibraryPreventsTheStart) {
  RunSpec run;
  run.snmpLibrary = false;
  run.usbAnswer = "USBSN-777";
  run.args = ",CV-1000,SUPP-42,Some Printer,EN,127.0.0.1";
  Outcome o = RunLauncher(run);
  // The nonzero code comes from the failed start, so no command and no supplies call follow.
  EXPECT_NE(0, o.exitCode);  // the loader refuses the program
  EXPECT_EQ(kNoCommand, o.commands);
  EXPECT_EQ("", o.supplies);
}

TEST(LauncherNetworkAgents, NoAgentSendsTheCommandAfterTheRetries) {
  RunSpec run;
  // Nothing listens on this port, so every request goes unanswered; after the retries the caller
  // gets 1046 and the run still exits with 0.
  run.agentPort = FreeUdpPort();
  run.args = ",CV-1000,SUPP-42,Some Printer,EN,127.0.0.1";
  Outcome o = RunLauncher(run);
  EXPECT_EQ(0, o.exitCode);
  EXPECT_EQ(kCommand1046, o.commands);
  EXPECT_EQ("", o.supplies);
}

// ---------------------------------------------------------------- USB mode

TEST(LauncherUsb, PrinterThatDoesNotExistEndsQuietly) {
  // Five fields select USB mode; since the spooler has no printer by that name, the launcher
  // neither calls UsbIo.dll nor sends a command.
  RunSpec run;
  run.usbAnswer = "USBSN-777";
  run.args = ",CV-1000,SUPP-42,No Such Printer,EN";
  Outcome o = RunLauncher(run);
  EXPECT_EQ(0, o.exitCode);
  EXPECT_EQ(kNoCommand, o.commands);
  EXPECT_EQ("", o.supplies);
  EXPECT_EQ("", o.usb);  // UsbIo.dll was not asked
}

TEST(LauncherUsb, SerialNumberFromTheDevice) {
  TestPrinter printer("Launcher USB Printer");
  const std::string getHandle = "GetUSBHandle model=CV-1000 port=USB001\r\n";
  const std::string ioctl = "DeviceIoControl code=0x0022003C in=03 00 00 out=128\r\n";
  // The printer name leads to USB001, and GetUSBHandle is recorded with model and port. A null
  // answer with the seam on means no device, so only that line is recorded. Without the seam or
  // without UsbIo.dll nothing is recorded; a failed or empty answer gives 1046.
  struct Case {
    const char* name;
    const char* answer;  // simulated device answer; null: no device on the port
    bool seam;
    std::vector<std::string> modules;
    std::string usb;
    std::string serial;  // empty: 1046
  } cases[] = {
      {"device answers", "USBSN-777", true, {"UsbIo.dll", "IQlmSupp_EN.dll"}, getHandle + ioctl, "USBSN-777"},
      {"answer of 128 bytes is cut", nullptr, true, {"UsbIo.dll", "IQlmSupp_EN.dll"}, getHandle + ioctl,
       std::string(127, 'U')},
      {"request fails", "*fail", true, {"UsbIo.dll", "IQlmSupp_EN.dll"}, getHandle + ioctl, ""},
      {"empty answer", "", true, {"UsbIo.dll", "IQlmSupp_EN.dll"}, getHandle + ioctl, ""},
      {"no device on the port", nullptr, true, {"UsbIo.dll", "IQlmSupp_EN.dll"}, getHandle, ""},
      {"no USB hardware", nullptr, false, {"UsbIo.dll", "IQlmSupp_EN.dll"}, "", ""},
      {"no USB library", "USBSN-777", true, {"IQlmSupp_EN.dll"}, "", ""},
  };
  std::string longAnswer(200, 'U');
  for (Case& c : cases) {
    // The cases array holds only pointers, so the 200-character answer is set here from
    // longAnswer, which lives through the loop; the out=128 buffer cuts it to 127 characters.
    if (std::string(c.name) == "answer of 128 bytes is cut") c.answer = longAnswer.c_str();
    RunSpec run;
    run.modules = c.modules;
    run.usbSeam = c.seam;
    run.usbAnswer = c.answer;
    run.args = ",CV-1000,SUPP-42,Launcher USB Printer,EN";
    Outcome o = RunLauncher(run);
    EXPECT_EQ(0, o.exitCode) << c.name;
    EXPECT_EQ(c.usb, o.usb) << c.name;
    EXPECT_EQ(c.serial.empty() ? "" : SuppliesLine("IQlmSupp_EN.dll", c.serial, "SUPP-42"), o.supplies) << c.name;
    EXPECT_EQ(c.serial.empty() ? kCommand1046 : kNoCommand, o.commands) << c.name;
  }
}

// ---------------------------------------------------------------- Windows 98 module name

// Wine reports the Windows version named in HKCU\Software\Wine\AppDefaults\launcher.exe (32-bit prefix).
class WineVersionForLauncher {
 public:
  // Wine reads the reported Windows version for launcher.exe from this Version value; a failed
  // create leaves the version unchanged.
  explicit WineVersionForLauncher(const char* version) {
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) == ERROR_SUCCESS) {
      RegSetValueExA(k, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), strlen(version) + 1);
      RegCloseKey(k);
    }
  }
  // RegDeleteKeyA removes only the launcher.exe key, which has no subkeys here; the parent keys
  // stay.
  ~WineVersionForLauncher() { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }

 private:
  static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\launcher.exe";
};

TEST(LauncherWindows98, SuppliesModuleName) {
  BOOL wow64 = FALSE;
  // Under WOW64 the test is skipped; it runs only where this process is not WOW64.
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (wow64) GTEST_SKIP() << "runs in the 32-bit prefix (launcher_test_win32)";
  SnmpdAgent agent;
  ASSERT_TRUE(agent.Start("win98", "rocommunity public 127.0.0.1\n" + OverrideString(kDeviceIdOid, kDeviceId) +
                                       OverrideString(kSerialOid, "SN98")))
      << agent.log();
  const std::vector<std::string> all = {"IQlmSupp_EN.dll", "IQlmSupp_FR.dll", "IQlm98_EN.dll"};
  // Under win98 the module IQlm98_<language>.dll is used, with IQlm98_EN.dll as fallback; with no
  // such module nothing is called and still no command is sent. winme and winxp use the IQlmSupp
  // modules.
  struct Case {
    const char* version;
    const char* language;
    std::vector<std::string> modules;
    const char* module;  // expected module, null: none called
  } cases[] = {
      {"win98", "EN", all, "IQlm98_EN.dll"},
      {"win98", "FR", all, "IQlm98_EN.dll"},  // no IQlm98_FR.dll: the Windows 98 EN module
      {"win98", "EN", {"IQlmSupp_EN.dll"}, nullptr},
      {"winme", "EN", all, "IQlmSupp_EN.dll"},
      {"winxp", "FR", all, "IQlmSupp_FR.dll"},
  };
  for (const Case& c : cases) {
    // Destroyed at the end of each iteration, so every case starts from a freshly written version.
    WineVersionForLauncher version(c.version);
    RunSpec run;
    run.modules = c.modules;
    run.agentPort = agent.port();
    run.args = std::string(",CV-1000,SUPP-98,Some Printer,") + c.language + ",127.0.0.1";
    Outcome o = RunLauncher(run);
    std::string name = std::string(c.version) + " " + c.language;
    EXPECT_EQ(0, o.exitCode) << name;
    EXPECT_EQ(c.module ? SuppliesLine(c.module, "SN98", "SUPP-98") : "", o.supplies) << name;
    EXPECT_EQ(kNoCommand, o.commands) << name;
  }
}

}  // namespace
