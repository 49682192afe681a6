// The network side of setup (CNetPrinterSearch) in an environment started in this process: discovery with the
// reference network manager against snmpd agents on 127.0.0.1-3 (support flags, community, host names,
// local printers), the model check and TCP/IP ports in Wine's spooler with the user's answers, the saved
// ports, and with the probe network manager the merge of duplicates and damaged module answers.
#include "printer/net_printer_search.h"

#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "env/environment.h"
#include "log/log.h"
#include "machine_state.h"
#include "install/uninstall_record.h"
#include "printer/my_printer.h"
#include "printer_network.h"
#include "registry/registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

bool PortListed(const std::string& name) {
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed + 1);
  if (!EnumPortsA(nullptr, 1, buf.data(), needed, &needed, &count)) return false;
  auto* ports = reinterpret_cast<PORT_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (lstrcmpiA(ports[i].pName, name.c_str()) == 0) return true;
  return false;
}

// Message boxes as a user answers them: every text shown is kept, questions get the answer set.
struct TestHost : INetSearchHost {
  int NetMessageBox(const char* text, UINT type) override {
    shown.push_back(text);
    return (type & MB_YESNO) ? answer : IDOK;
  }
  bool RunCopyFileCommand(const char* section) override {
    copies.push_back(section);
    return true;
  }
  std::vector<std::string> shown, copies;
  int answer = IDYES;
};

const char kMessages[] =
    "[COMMON_MESSAGES]\r\n"
    "FIXED_IP_ERROR = No printer answers at %s.\r\n"
    "FIXED_PRINT_NOT_MACHED = The printer at %s is not a CV-2400. Use it anyway?\r\n"
    "FIXED_MONITOR_ERROR = The port %s cannot be created.\r\n"
    "FIXED_UNC_ERROR = %s cannot be connected.\r\n";

class NetSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    network_ = new PrinterNetwork({kModelPrinter, kOtherPrinter, kPrivatePrinter});
    ASSERT_TRUE(network_->ok()) << network_->logs();
  }
  static void TearDownTestSuite() {
    delete network_;
    network_ = nullptr;
  }

  // A scratch CD whose network manager is the reference module (or the probe) and whose utility module is
  // the probe; the probes answer from the control text.
  void Start(bool referenceNetMan, const std::string& probeControl = "", const std::string& settingsMore = "",
             const std::string& options = "") {
    ASSERT_TRUE(network_ && network_->ok());
    for (const char* sub : {"\\data", "\\data\\String", "\\tmp"}) CreateDirectoryA((cd_.path() + sub).c_str(), nullptr);
    program_ = "Net Test " + std::to_string(GetCurrentProcessId());
    WriteFileBytes(cd_.File("Setup.dat"),
                   "[PROGRAM_INFO]\r\nMFG = CvNetTest\r\nMDL = CV-2400 Series\r\nVIDPID = V\r\nPROGRAM_NAME = " +
                       program_ + "\r\n[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n[OPTION]\r\nNETWORK = 1\r\n" + options +
                       "[STRINGS]\r\n%BRAND% = \"Corvane\"\r\n");
    WriteFileBytes(cd_.File("data\\cvinst.cvi"), std::string("[DLG_COMMON]\r\n") + kMessages);
    WriteFileBytes(cd_.File("data\\cvinst.cmd"), "[X]\r\n");
    WriteFileBytes(cd_.File("data\\String\\Lang_EN.str"), "[MESSAGES]\r\n");
    WriteFileBytes(cd_.File("Config.ini"), std::string("[NETWORK_PRINTER_INFO]\r\nNET_ID_STRING = ") + kModelId +
                                               "\r\n" + settingsMore + "\r\n" +
                                               NetManSettings("127.0.0.1-127.0.0.4", network_->port(), 800));
    std::string netman = referenceNetMan ? WinPath(Env("TEST_BIN_DIR") + "/reference/CvNetMan.dll")
                                         : WinPath(Env("TEST_BIN_DIR") + "/CvNetMan.dll");
    ASSERT_TRUE(CopyFileA(netman.c_str(), cd_.File("data\\CvNetMan.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(WinPath(Env("TEST_BIN_DIR") + "/Cvutil.dll").c_str(), cd_.File("data\\Cvutil.dll").c_str(), FALSE));
    WriteFileBytes(cd_.File("probe.ini"), probeControl);
    SetEnvironmentVariableA("PROBE_CONTROL", cd_.File("probe.ini").c_str());
    SetEnvironmentVariableA("PROBE_LOG", cd_.File("probe.log").c_str());
    temp_.reset(new TempFolder(cd_.File("tmp")));
    log_.CreateLogFile(-1);
    env_ = std::make_unique<CEnvironment>(log_);
    ASSERT_TRUE(env_->InitEnvironment(StartInfo::ForProgram(cd_.File("Setup.exe").c_str())));
    printers_ = std::make_unique<CMyPrinter>(*env_);
    search_ = std::make_unique<CNetPrinterSearch>(*env_, *printers_);
    search_->SetHost(&host_);
    search_->LoadNetworkConfig();
    search_->LoadNetMessages();
  }
  void TearDown() override {
    search_.reset();
    printers_.reset();
    if (env_) CRegistry::DeleteKey(("Software\\CvNetTest\\" + program_).c_str(), FALSE);
    env_.reset();
    SetEnvironmentVariableA("PROBE_CONTROL", nullptr);
    SetEnvironmentVariableA("PROBE_LOG", nullptr);
  }
  std::string LogText() { return ReadFileBytes(log_.FileName()); }
  bool Logged(const std::string& line) { return LogText().find(line) != std::string::npos; }
  std::string PortKey() { return std::string(env_->InstallingKey()) + "\\Port"; }

  static PrinterNetwork* network_;
  ScratchDir cd_{"netsearch"};
  std::unique_ptr<TempFolder> temp_;
  CLog log_;
  std::unique_ptr<CEnvironment> env_;
  std::unique_ptr<CMyPrinter> printers_;
  std::unique_ptr<CNetPrinterSearch> search_;
  TestHost host_;
  std::string program_;
};
PrinterNetwork* NetSearch::network_ = nullptr;

TEST_F(NetSearch, DiscoveryListsThePrintersWithSupportFlagsThenTheLocalOnes) {
  Start(true, "[Cvutil.dll]\r\nGetDevicePort.out = USB001,LPT1:\r\n");
  EXPECT_STREQ(search_->Community(), "public");
  ASSERT_EQ(search_->SearchSnmpPrinter(), 4);
  ASSERT_EQ(search_->SnmpCount(), 2);
  const auto& found = search_->Found();
  EXPECT_STREQ(found[0].address, "127.0.0.1");
  EXPECT_STREQ(found[0].name, kModelPrinter.name);
  EXPECT_STREQ(found[0].mac, kModelPrinter.mac);
  EXPECT_EQ(found[0].supported, 1);
  EXPECT_EQ(found[0].network, 1);
  EXPECT_STREQ(found[0].hostName, "localhost");  // from the hosts file; nothing is asked of a name server
  EXPECT_STREQ(found[1].address, "127.0.0.2");
  EXPECT_EQ(found[1].supported, 0);  // another model
  EXPECT_STREQ(found[1].hostName, "");
  EXPECT_STREQ(found[2].address, "USB001");
  EXPECT_STREQ(found[2].name, "CvNetTest CV-2400 Series");
  EXPECT_EQ(found[2].network, 0);
  EXPECT_STREQ(found[3].address, "LPT1:");
  EXPECT_TRUE(search_->SupportedFound());
  EXPECT_TRUE(Logged("SNMP Discovery(IPv4) - IP:(127.0.0.2), DeviceID:(" + std::string(kOtherPrinter.deviceId)));
  EXPECT_TRUE(Logged("HostName[127.0.0.1] = localhost"));
  EXPECT_TRUE(Logged("Num Of Local Printer = 2"));

  // The printer that answers only its own community; an empty entry keeps "public".
  search_->SetCommunity("");
  EXPECT_STREQ(search_->Community(), "public");
  search_->SetCommunity("s3cret");
  ASSERT_EQ(search_->SearchSnmpPrinter(), 3);
  EXPECT_STREQ(search_->Found()[0].address, "127.0.0.3");
  EXPECT_EQ(search_->Found()[0].supported, 1);
  search_->SetCommunity(std::string(500, 'c').c_str());
  EXPECT_EQ(strlen(search_->Community()), 259u);
}

TEST_F(NetSearch, CheckIpAndTcpIpPortsWithTheUsersAnswers) {
  Start(true);
  EXPECT_EQ(search_->CheckIP("127.0.0.1", true, false), 0);
  EXPECT_EQ(search_->CheckIP("127.0.0.2", true, false), 3);
  EXPECT_TRUE(Logged("This IP is mismatched with CV-2400"));
  EXPECT_EQ(search_->CheckIP("127.0.0.4", true, false), 1);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0], "No printer answers at 127.0.0.4.");
  EXPECT_EQ(search_->CheckIP("127.0.0.4", true, true), 1);  // quiet: logged, not shown
  EXPECT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(search_->CheckIP("127.0.0.4", false, false), 1);
  EXPECT_TRUE(Logged("Check IP ==> fail (1)"));

  const std::string own = "IP_127.0.0.1_" + std::to_string(GetCurrentProcessId());
  const std::string other = "IP_127.0.0.2_" + std::to_string(GetCurrentProcessId());
  host_.shown.clear();
  ASSERT_TRUE(search_->SetTcpIpPort("127.0.0.1", own.c_str(), false));
  EXPECT_TRUE(PortListed(own));
  EXPECT_TRUE(host_.shown.empty());
  // Another model: the question; No leaves no port, Yes creates it.
  host_.answer = IDNO;
  EXPECT_FALSE(search_->SetTcpIpPort("127.0.0.2", other.c_str(), false));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0], "The printer at 127.0.0.2 is not a CV-2400. Use it anyway?");
  EXPECT_FALSE(PortListed(other));
  host_.answer = IDYES;
  EXPECT_TRUE(search_->SetTcpIpPort("127.0.0.2", other.c_str(), false));
  EXPECT_TRUE(PortListed(other));
  EXPECT_TRUE(Logged("[127.0.0.2] IP is not matched with this printer driver"));
  // An empty address.
  host_.shown.clear();
  EXPECT_FALSE(search_->SetTcpIpPort("", "IP_", false));
  EXPECT_TRUE(Logged("Set TCP/IP .. IP is empty!!"));
  EXPECT_EQ(host_.shown.size(), 1u);

  // Both ports were recorded; the next port creation deletes them first.
  DWORD count = 0;
  EXPECT_EQ(CRegistry::GetValue(PortKey().c_str(), "NumOfNetPort", &count), ERROR_SUCCESS);
  EXPECT_EQ(count, 2u);
  search_->DeleteSavedPorts();
  EXPECT_FALSE(PortListed(own));
  EXPECT_FALSE(PortListed(other));

  // The run without pages (/P): "IP_<address>".
  std::string port;
  EXPECT_TRUE(search_->CreatePortForAddress("127.0.0.1", &port));
  EXPECT_EQ(port, "IP_127.0.0.1");
  EXPECT_TRUE(PortListed("IP_127.0.0.1"));
  search_->DeleteSavedPorts();
  EXPECT_FALSE(PortListed("IP_127.0.0.1"));
}

// The port made for the product is recorded with it and taken back by the clean-up of a run that installed
// nothing (the end of the run deletes the installing key with the record): the registry is as before.
TEST_F(NetSearch, APortMadeAndTakenBackLeavesNothingBehind) {
  Start(true);
  StateScope scope;
  scope.folders.clear();
  MachineState before = MachineState::Take(scope);
  std::string port;
  ASSERT_TRUE(search_->CreatePortForAddress("127.0.0.1", &port));
  ASSERT_TRUE(PortListed(port));
  MachineState made = MachineState::Take(scope);
  StateDiff added = DiffStates(before, made);
  EXPECT_FALSE(added.empty());
  EXPECT_NE(added.ToString().find("Installing\\Port\\:NetPort_0"), std::string::npos) << added.ToString();
  EXPECT_NE(added.ToString().find("CurrentVersion\\Ports\\:IP_127.0.0.1"), std::string::npos) << added.ToString();
  search_->DeleteSavedPorts();
  CRegistry::DeleteKey(PortKey().c_str(), FALSE);
  EXPECT_FALSE(PortListed(port));
  StateDiff left = DiffStates(before, MachineState::Take(scope));
  EXPECT_TRUE(left.empty()) << left.ToString();
}

// Two agents that report the same MAC (one printer answering on two addresses) end as one record with the
// second cleared in its place.
TEST_F(NetSearch, TwoAnswersWithTheSameMacMergeIntoOneRecord) {
  AgentPrinter first = kModelPrinter, second = kModelPrinter;
  first.address = "127.0.0.6";
  second.address = "127.0.0.7";
  second.name = "cv2400-front-2";
  PrinterNetwork twins({first, second});
  ASSERT_TRUE(twins.ok()) << twins.logs();
  Start(true);
  WriteFileBytes(cd_.File("Config.ini"), std::string("[NETWORK_PRINTER_INFO]\r\nNET_ID_STRING = ") + kModelId + "\r\n" +
                                            NetManSettings("127.0.0.6-127.0.0.7", twins.port(), 800));
  search_->LoadNetworkConfig();
  ASSERT_EQ(search_->SearchSnmpPrinter(), 2);
  const auto& found = search_->Found();
  EXPECT_STREQ(found[0].address, "127.0.0.6");
  EXPECT_STREQ(found[0].mac, kModelPrinter.mac);
  EXPECT_EQ(found[0].supported, 1);
  EXPECT_STREQ(found[1].address, "");
  EXPECT_STREQ(found[1].mac, "");
  EXPECT_TRUE(Logged(std::string("Same Device - i:(0), j:(1), Mac:(") + kModelPrinter.mac + ")"));
}

// With STOP_FIREWALL the search asks the service control manager for the firewall service of the system;
// Wine has none running: nothing is stopped or started again, and the search goes on.
TEST_F(NetSearch, FirewallOptionWithoutARunningFirewall) {
  Start(true, "", "", "STOP_FIREWALL = 1\r\n");
  EXPECT_EQ(env_->Options().stopFirewall, 1);
  EXPECT_FALSE(search_->StopFirewall(true));
  EXPECT_EQ(search_->SearchSnmpPrinter(), 2);
}

TEST_F(NetSearch, SavedPortsAreCountedAndBounded) {
  Start(false);
  CRegistry::SetValue(PortKey().c_str(), "NumOfNetPort", 3);
  search_->SavePort("IP_10");
  DWORD count = 0;
  char name[64] = {};
  CRegistry::GetValue(PortKey().c_str(), "NumOfNetPort", &count);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(CRegistry::GetValue(PortKey().c_str(), "NetPort_3", name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "IP_10");
  // A count far beyond any run: no more than 1,000 values are read, nothing more is written.
  CRegistry::SetValue(PortKey().c_str(), "NumOfNetPort", 0xFFFFFFFFu);
  CRegistry::SetValue(PortKey().c_str(), "NetPort_0", "IP_A");
  search_->SavePort("IP_B");
  CRegistry::GetValue(PortKey().c_str(), "NumOfNetPort", &count);
  EXPECT_EQ(count, 0xFFFFFFFFu);
  search_->DeleteSavedPorts();
  std::string calls = ReadFileBytes(cd_.File("probe.log"));
  size_t deletes = 0;
  for (size_t at = calls.find("|MyDelNetworkPort|"); at != std::string::npos; at = calls.find("|MyDelNetworkPort|", at + 1))
    ++deletes;
  EXPECT_EQ(deletes, 2u);  // NetPort_0 and NetPort_3: the only values there
  EXPECT_NE(calls.find("CvNetMan.dll|MyDelNetworkPort|IP_A|"), std::string::npos) << calls;
  EXPECT_TRUE(Logged("NumOfNetPort (4294967295) is out of range"));
}

TEST_F(NetSearch, DuplicatesMergeAndDamagedAnswersAreBounded) {
  std::string longId = "MFG:Corvane;" + std::string(1000, 'x') + ";MDL:CV-2400 Series;";
  std::string longName(5000, 'n');
  std::string ports;
  for (int i = 0; i < 256; ++i) ports += (i ? ",USB" : "USB") + std::to_string(100 + i);
  Start(false,
        "[CvNetMan.dll]\r\n"
        "SnmpDiscoveryAdv.cb0 = v6|MFG:Corvane;MDL:CV-2400;|00:1A:2B:00:00:09||fe80::9\r\n"
        "SnmpDiscoveryAdv.cb1 = other|MFG:Corvane;MDL:CV-9000;|aa||127.0.0.8\r\n"
        "SnmpDiscoveryAdv.cb2 = v4|MFG:Corvane;MDL:CV-9000;|00:1a:2b:00:00:09|127.0.0.9|\r\n"
        "SnmpDiscoveryAdv.cb3 = nowhere|MFG:Corvane;MDL:CV-2400;|bb||\r\n"
        "SnmpDiscoveryAdv.cb4 = long|" + longId + "|cc|127.0.0.10|\r\n"
        "SnmpDiscoveryAdv.cb5 = " + longName + "|x|dd|127.0.0.11|\r\n"
        "[Cvutil.dll]\r\nGetDevicePort.out = " + ports + "\r\n");
  ASSERT_EQ(search_->SearchSnmpPrinter(), 5);  // the record without address is not added, no local printer
  const auto& found = search_->Found();
  // The IPv6-only answer takes the IPv4 address of its duplicate, which is cleared and stays.
  EXPECT_STREQ(found[0].address, "127.0.0.9");
  EXPECT_STREQ(found[0].ipv6, "fe80::9");
  EXPECT_EQ(found[0].addressTaken, 1);
  EXPECT_EQ(found[0].supported, 1);
  EXPECT_STREQ(found[2].name, "");
  EXPECT_STREQ(found[2].address, "");
  EXPECT_EQ(found[2].network, 0);
  EXPECT_TRUE(Logged("Same Device - i:(0), j:(2), Mac:(00:1A:2B:00:00:09)"));
  EXPECT_TRUE(Logged("SNMP Discovery - No IP Address !! DeviceID:(MFG:Corvane;MDL:CV-2400;), Mac:(bb)"));
  // A device ID longer than the record: cut, judged whole.
  EXPECT_EQ(strlen(found[3].deviceId), 779u);
  EXPECT_EQ(found[3].supported, 1);
  EXPECT_EQ(strlen(found[4].name), 259u);
  // 256 local ports are not a list.
  EXPECT_TRUE(Logged("Num Of Local Printer = 256"));

  // Host names of more than 1,024 characters never reach a buffer whole.
  char host[CNetPrinterSearch::kHostName];
  memset(host, 'h', sizeof host);
  EXPECT_NE(search_->MyGetHostName(longName.c_str(), host), 0);
  EXPECT_STREQ(host, "");
  EXPECT_EQ(search_->MyGetHostName("", host), 4096);
}

TEST_F(NetSearch, TheIpSettingListIsReadAndBounded) {
  Start(false,
        "[Setip.dll]\r\n"
        "GetNetPrinter.rec0 = Front desk|001A2B0000AA|127.0.0.20|255.0.0.0|127.0.0.254\r\n"
        "GetNetPrinter.rec1 = Lab|001A2B0000BB|127.0.0.21|255.0.0.0|127.0.0.254\r\n"
        "GetNetPrinter.count = 100000000\r\n");
  ASSERT_TRUE(CopyFileA(WinPath(Env("TEST_BIN_DIR") + "/Setip.dll").c_str(), cd_.File("data\\Setip.dll").c_str(), FALSE));
  // Setip.dll is loaded at start: start again with it in place.
  search_.reset();
  printers_.reset();
  env_.reset();
  env_ = std::make_unique<CEnvironment>(log_);
  ASSERT_TRUE(env_->InitEnvironment(StartInfo::ForProgram(cd_.File("Setup.exe").c_str())));
  printers_ = std::make_unique<CMyPrinter>(*env_);
  search_ = std::make_unique<CNetPrinterSearch>(*env_, *printers_);
  ASSERT_EQ(search_->SearchPrinter(), 2);
  const auto& list = search_->SetIpList();
  EXPECT_STREQ(list[0].name, "Front desk");
  EXPECT_STREQ(list[0].mac, "001A2B0000AA");
  EXPECT_STREQ(list[0].address, "127.0.0.20");
  EXPECT_STREQ(list[1].deviceId + net_rules::kMaskOffset, "255.0.0.0");
  EXPECT_STREQ(list[1].deviceId + net_rules::kGatewayOffset, "127.0.0.254");
  EXPECT_TRUE(Logged("printers reported, the first 4096 are read"));
  std::string calls = ReadFileBytes(cd_.File("probe.log"));
  // The second call's buffer: 2 * 4096 + 256 records of 65 bytes.
  EXPECT_NE(calls.find("|GetNetPrinter|buf|" + std::to_string((2 * 4096 + 256) * 65)), std::string::npos) << calls;
}

TEST_F(NetSearch, ConfigurationAndMessages) {
  Start(false, "", "LOCAL_PRINTER_NAME = %BRAND% printer\r\n");
  EXPECT_EQ(search_->IdStrings(), (std::vector<std::string>{"Corvane", "CV-2400"}));
  EXPECT_STREQ(search_->LocalPrinterName(), "Corvane printer");
  // No monitor file for this system: the standard monitor, no monitor name, no mutex name.
  EXPECT_TRUE(search_->StandardMonitor());
  EXPECT_STREQ(search_->MonitorName(), "");
  EXPECT_STREQ(search_->MutexName(), "");
  // A message the configure file lacks names its section and key.
  EXPECT_STREQ(search_->NetMessage("FIXED_SETIP_FAIL_MSG"), "[COMMON_MESSAGES]\r\nFIXED_SETIP_FAIL_MSG");
  EXPECT_STREQ(search_->NetMessage("FIXED_IP_ERROR"), "No printer answers at %s.");
}

// A product with a port monitor of its own: the copy sections run, the monitor and SNMP files go into the
// system folder and into the install history, and the network manager gets the monitor, the file names and
// the mutex.
TEST_F(NetSearch, OwnPortMonitorFilesAreCopiedRecordedAndNamed) {
  Start(false);
  CreateDirectoryA(cd_.File("mon").c_str(), nullptr);
  const std::string monitor = "cvmon" + std::to_string(GetCurrentProcessId()) + ".dll";
  const std::string snmp = "cvsnmp" + std::to_string(GetCurrentProcessId()) + ".dll";
  WriteFileBytes(cd_.File("mon\\" + monitor), "MZ monitor");
  WriteFileBytes(cd_.File("mon\\" + snmp), "MZ snmp");
  std::string os = env_->OsString();
  WriteFileBytes(cd_.File("Config.ini"), "[NETWORK_PRINTER_INFO]\r\nMONITOR_FILE_" + os + " = .\\mon\\" + monitor +
                                            "\r\nMONITOR_NAME = Corvane Port\r\nSNMP_FILE = .\\mon\\" + snmp +
                                            "\r\nCOPY_FILE = SEC1 ,\tSEC2\r\n");
  search_->LoadNetworkConfig();
  EXPECT_FALSE(search_->StandardMonitor());
  EXPECT_STREQ(search_->MonitorName(), "Corvane Port");
  EXPECT_STREQ(search_->MutexName(), "PMSetupWizardMutex");
  CUtl history(log_, env_->InstallingHistoryKey(), Is64BitWindows());
  search_->SetInstallRecord(&history);
  ASSERT_TRUE(search_->CreateTcpIpPort("IP_X", "127.0.0.5", ""));
  EXPECT_EQ(host_.copies, (std::vector<std::string>{"SEC1", "SEC2"}));
  std::string sys = env_->SystemDir();
  EXPECT_EQ(ReadFileBytes(sys + "\\" + monitor), "MZ monitor");
  EXPECT_EQ(ReadFileBytes(sys + "\\" + snmp), "MZ snmp");
  std::string calls = ReadFileBytes(cd_.File("probe.log"));
  EXPECT_NE(calls.find("|MySetNetworkPortAdv|IP_X|127.0.0.5|||Corvane Port|" + monitor + ";;" + snmp +
                       "|PMSetupWizardMutex|0|public"),
            std::string::npos)
      << calls;
  // Both files are in the history, to be removed by the uninstall.
  DWORD count = 0;
  CRegistry::GetValue(env_->InstallingHistoryKey(), "NumOfFiles", &count);
  std::string files;
  for (DWORD i = 0; i < count; ++i) {
    char name[32], value[MAX_PATH] = {};
    snprintf(name, sizeof name, "File%lu", static_cast<unsigned long>(i));
    CRegistry::GetValue(env_->InstallingHistoryKey(), name, value);
    files += std::string(value) + "|";
  }
  CharUpperA(&files[0]);  // the history keeps paths upper-cased
  EXPECT_NE(files.find("\\CVMON" + std::to_string(GetCurrentProcessId()) + ".DLL|"), std::string::npos) << files;
  EXPECT_NE(files.find("\\CVSNMP" + std::to_string(GetCurrentProcessId()) + ".DLL|"), std::string::npos) << files;
  DeleteFileA((sys + "\\" + monitor).c_str());
  DeleteFileA((sys + "\\" + snmp).c_str());
}

TEST_F(NetSearch, SharedPrinterThatCannotBeConnected) {
  Start(false);
  EXPECT_FALSE(search_->ConnectUNC("\\\\nohost.invalid\\printer"));
  ASSERT_FALSE(host_.shown.empty());
  EXPECT_EQ(host_.shown.back(), "\\\\nohost.invalid\\printer cannot be connected.");
}

}  // namespace
