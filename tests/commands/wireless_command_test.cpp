// CT_OPEN_WIRELESS in an environment started in this process, with the probe wireless and network manager
// modules: the option off, a failed set-up, and a set-up that gives the printer an address, for which the
// port "IP_<address>" is made through the network manager and the environment takes address and port.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/cmd_operator.h"
#include "env/environment.h"
#include "log/log.h"
#include "printer/my_printer.h"
#include "printer/net_printer_search.h"
#include "registry/registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// Each test first calls Start, which builds a scratch CD. Its Setup.dat has the WIRELESS option,
// and the probe modules from TEST_BIN_DIR are copied in as CvNetMan.dll and cvwsp.dll.
// PROBE_CONTROL points the probes at their answers, and PROBE_LOG collects their calls for
// Calls().
class WirelessCommand : public ::testing::Test {
 protected:
  void Start(bool wireless, const std::string& probeControl) {
    for (const char* sub : {"\\data", "\\data\\String", "\\tmp"}) CreateDirectoryA((cd_.path() + sub).c_str(), nullptr);
    // The process id keeps the program name, and so its key under Software\CvWspTest, apart from
    // other runs; TearDown deletes only that key.
    program_ = "Wireless Test " + std::to_string(GetCurrentProcessId());
    WriteFileBytes(cd_.File("Setup.dat"),
                   "[PROGRAM_INFO]\r\nMFG = CvWspTest\r\nMDL = CV-2400 Series\r\nVIDPID = V\r\nPROGRAM_NAME = " + program_ +
                       "\r\n[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n"
                       "[OPTION]\r\nWIRELESS = " + (wireless ? "1" : "0") +
                       "\r\n[INSTALLER_FILE_INFO]\r\nCVWSP_DLL = .\\data\\cvwsp.dll\r\n");
    WriteFileBytes(cd_.File("data\\cvinst.cvi"), "[DLG_COMMON]\r\n");
    WriteFileBytes(cd_.File("data\\cvinst.cmd"), "[X]\r\n");
    WriteFileBytes(cd_.File("data\\String\\Lang_EN.str"), "[MESSAGES]\r\n");
    WriteFileBytes(cd_.File("Config.ini"), "[NETWORK_PRINTER_INFO]\r\n");
    std::string bin = WinPath(Env("TEST_BIN_DIR"));
    ASSERT_TRUE(CopyFileA((bin + "\\CvNetMan.dll").c_str(), cd_.File("data\\CvNetMan.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((bin + "\\cvwsp.dll").c_str(), cd_.File("data\\cvwsp.dll").c_str(), FALSE));
    WriteFileBytes(cd_.File("probe.ini"), probeControl);
    SetEnvironmentVariableA("PROBE_CONTROL", cd_.File("probe.ini").c_str());
    SetEnvironmentVariableA("PROBE_LOG", cd_.File("probe.log").c_str());
    temp_.reset(new TempFolder(cd_.File("tmp")));
    log_.CreateLogFile(-1);
    env_ = std::make_unique<CEnvironment>(log_);
    ASSERT_TRUE(env_->InitEnvironment(StartInfo::ForProgram(cd_.File("Setup.exe").c_str())));
    printers_ = std::make_unique<CMyPrinter>(*env_);
    search_ = std::make_unique<CNetPrinterSearch>(*env_, *printers_);
    // Built without a host, so the engine has no wizard window. With no wizard, CT_OPEN_WIRELESS
    // cannot open its next page, and the success test therefore ignores its result.
    commands_ = std::make_unique<CCmdOperator>(*env_);
    commands_->SetNetSearch(search_.get());
  }
  // The engine, search and printer objects hold references to the objects created before them, so
  // they go first and the environment goes last. The key is deleted only when Start got as far as
  // creating the environment.
  void TearDown() override {
    commands_.reset();
    search_.reset();
    printers_.reset();
    if (env_) CRegistry::DeleteKey(("Software\\CvWspTest\\" + program_).c_str(), FALSE);
    env_.reset();
    SetEnvironmentVariableA("PROBE_CONTROL", nullptr);
    SetEnvironmentVariableA("PROBE_LOG", nullptr);
  }
  bool Logged(const std::string& line) { return ReadFileBytes(log_.FileName()).find(line) != std::string::npos; }
  std::string Calls() { return ReadFileBytes(cd_.File("probe.log")); }

  ScratchDir cd_{"wireless"};
  std::unique_ptr<TempFolder> temp_;
  CLog log_;
  std::unique_ptr<CEnvironment> env_;
  std::unique_ptr<CMyPrinter> printers_;
  std::unique_ptr<CNetPrinterSearch> search_;
  std::unique_ptr<CCmdOperator> commands_;
  std::string program_;
};

TEST_F(WirelessCommand, TheOptionOffDoesNothing) {
  // The probe's WSP_Start line sets its result (0 here, 5 in the failing test) and WSP_Start.out
  // its address answer. With the option off, neither is used and no call is logged.
  Start(false, "[cvwsp.dll]\r\nWSP_Start = 0\r\nWSP_Start.out = 127.0.0.9\r\n");
  EXPECT_TRUE(commands_->Execute("CT_OPEN_WIRELESS", "NORMAL.NEXT"));
  EXPECT_TRUE(Logged("Wireless Option is off!!"));
  EXPECT_EQ(Calls().find("WSP_Start"), std::string::npos);
}

TEST_F(WirelessCommand, AFailedSetUpMakesNoPort) {
  Start(true, "[cvwsp.dll]\r\nWSP_Start = 5\r\n");
  EXPECT_FALSE(commands_->Execute("CT_OPEN_WIRELESS", "NORMAL.NEXT"));
  EXPECT_TRUE(Logged("Wireless setting was failed!!"));
  EXPECT_EQ(Calls().find("MySetNetworkPortAdv"), std::string::npos);
  // After a failed set-up the environment keeps no address.
  EXPECT_STREQ(env_->PrinterIp(), "");
}

TEST_F(WirelessCommand, TheNewAddressGetsItsPortAndTheEnvironmentTakesBoth) {
  Start(true, "[cvwsp.dll]\r\nWSP_Start = 0\r\nWSP_Start.out = 127.0.0.9\r\n");
  // Without a wizard window the next page cannot open: the command reports that, after the port.
  commands_->Execute("CT_OPEN_WIRELESS", "NORMAL.NEXT");
  EXPECT_TRUE(Logged("Wireless setting was succeeded!!"));
  std::string calls = Calls();
  EXPECT_NE(calls.find("cvwsp.dll|WSP_Start|"), std::string::npos) << calls;
  // The call carries EN, the abbreviation Setup.dat gives for its only language.
  EXPECT_NE(calls.find("|EN|1|public|"), std::string::npos) << calls;
  EXPECT_NE(calls.find("CvNetMan.dll|MySetNetworkPortAdv|IP_127.0.0.9|127.0.0.9|"), std::string::npos) << calls;
  EXPECT_STREQ(env_->PrinterIp(), "127.0.0.9");
  EXPECT_STREQ(env_->PrinterPort(), "IP_127.0.0.9");
  EXPECT_TRUE(env_->NetworkPort());
  // The port is recorded with the ports of the product.
  char port[64] = {};
  // GetValue returns 0 when the value is found: the new port is stored as NetPort_0 under the
  // installing key's Port subkey.
  EXPECT_EQ(CRegistry::GetValue((std::string(env_->InstallingKey()) + "\\Port").c_str(), "NetPort_0", port), 0);
  EXPECT_STREQ(port, "IP_127.0.0.9");
}

// A 1000-character address from the probe must not pass through whole: the environment keeps at
// most 259 characters.
TEST_F(WirelessCommand, AnOverlongAnswerIsCut) {
  Start(true, "[cvwsp.dll]\r\nWSP_Start = 0\r\nWSP_Start.out = " + std::string(1000, '7') + "\r\n");
  commands_->Execute("CT_OPEN_WIRELESS", "");
  EXPECT_LE(strlen(env_->PrinterIp()), 259u);
}

}  // namespace
