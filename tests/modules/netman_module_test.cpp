// The reference network manager (CvNetMan.dll), called as setup calls it: discovery over the configured
// loopback targets against real snmpd agents, device IDs by SNMP GET, malformed answers from a scripted
// agent, a target list far beyond the limit, and TCP/IP ports through Wine's spooler.
#include <winsock2.h>
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/module_api.h"
#include "module_fixture.h"
#include "printer_network.h"
#include "test_support.h"

using namespace testing_support;

namespace {

struct Answer {
  std::string name, deviceId, mac, ipv4, ipv6;
};
std::vector<Answer> g_answers;

int MODULE_CALL Collect(const char* name, const char* deviceId, const char* mac, const char* ipv4, const char* ipv6) {
  g_answers.push_back({name, deviceId, mac, ipv4, ipv6});
  return 1;
}

bool PortListed(const char* name) {
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed + 1);
  if (!EnumPortsA(nullptr, 1, buf.data(), needed, &needed, &count)) return false;
  auto* ports = reinterpret_cast<PORT_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (lstrcmpiA(ports[i].pName, name) == 0) return true;
  return false;
}

class NetManModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    network_ = new PrinterNetwork({kModelPrinter, kOtherPrinter, kPrivatePrinter});
    ASSERT_TRUE(network_->ok()) << network_->logs();
  }
  static void TearDownTestSuite() {
    delete network_;
    network_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(network_ && network_->ok());
    ASSERT_TRUE(CopyFileA(ReferenceFile("CvNetMan.dll").c_str(), dir.File("CvNetMan.dll").c_str(), FALSE));
    Configure("127.0.0.1-127.0.0.4", 1000);
    module = LoadLibraryA(dir.File("CvNetMan.dll").c_str());
    ASSERT_TRUE(module);
    discover = Get<PFN_SnmpDiscoveryAdv>("SnmpDiscoveryAdv");
    describe = Get<PFN_MyGetPrinterDescAdv>("MyGetPrinterDescAdv");
    g_answers.clear();
  }
  void TearDown() override {
    if (module) FreeLibrary(module);
  }
  void Configure(const std::string& targets, int timeoutMs) {
    ASSERT_TRUE(WriteFileBytes(dir.File("CvNetMan.ini"), NetManSettings(targets, network_->port(), timeoutMs)));
  }
  template <class Fn>
  Fn Get(const char* name) {
    Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    EXPECT_TRUE(fn) << name;
    return fn;
  }
  std::string Log() { return FileText(dir.path(), "CvNetMan.log"); }

  static PrinterNetwork* network_;
  ScratchDir dir{"netman"};
  TempFolder temp{dir.path()};
  HMODULE module = nullptr;
  PFN_SnmpDiscoveryAdv discover = nullptr;
  PFN_MyGetPrinterDescAdv describe = nullptr;
};
PrinterNetwork* NetManModule::network_ = nullptr;

TEST_F(NetManModule, DiscoveryListsThePrintersThatAnswerTheCommunity) {
  const struct {
    const char* community;
    std::vector<AgentPrinter> expected;
  } rows[] = {
      {"public", {kModelPrinter, kOtherPrinter}},
      {"s3cret", {kPrivatePrinter}},
      {"nobody", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.community);
    g_answers.clear();
    DWORD start = GetTickCount();
    int result = discover(Collect, row.community);
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(result, static_cast<int>(row.expected.size()));
    ASSERT_EQ(g_answers.size(), row.expected.size());
    for (size_t i = 0; i < row.expected.size(); ++i) {
      EXPECT_EQ(g_answers[i].ipv4, row.expected[i].address);
      EXPECT_EQ(g_answers[i].name, row.expected[i].name);
      EXPECT_EQ(g_answers[i].deviceId, row.expected[i].deviceId);
      EXPECT_EQ(g_answers[i].mac, row.expected[i].mac);
      EXPECT_EQ(g_answers[i].ipv6, "");
    }
    // One timeout for the whole sweep (the silent 127.0.0.4 and the refused community), not one per target.
    EXPECT_LT(took, 2500u);
  }
  // Without the community: "public".
  g_answers.clear();
  EXPECT_EQ(Get<PFN_SnmpDiscovery>("SnmpDiscovery")(Collect), 2);
}

TEST_F(NetManModule, DeviceIdByGet) {
  char id[module_api::kDeviceIdSize];
  const struct {
    const char* address;
    const char* community;
    int publicOid;
    int result;
    const char* deviceId;
  } rows[] = {
      {"127.0.0.1", "public", 0, 0, kModelPrinter.deviceId},
      {"IP_127.0.0.2", "public", 0, 0, kOtherPrinter.deviceId},  // a port name of the address
      {"127.0.0.3", "s3cret", 0, 0, kPrivatePrinter.deviceId},
      {"127.0.0.3", "public", 0, 1, ""},   // the wrong community: no answer
      {"127.0.0.3", "s3cret", 1, 2, ""},   // the public object is not there: an answer without device ID
      {"127.0.0.4", "public", 0, 1, ""},   // nobody there
      {"printer.invalid", "public", 0, 4096, ""},  // names are not looked up
      {"", "public", 0, 4096, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.address) + " " + row.community);
    memset(id, 0xcc, sizeof id);
    EXPECT_EQ(describe(row.address, id, row.publicOid, row.community), row.result);
    EXPECT_STREQ(id, row.deviceId);
  }
  EXPECT_EQ(Get<PFN_MyGetPrinterDesc>("MyGetPrinterDesc")("127.0.0.1", id, 0), 0);
  EXPECT_STREQ(id, kModelPrinter.deviceId);
}

// A scripted agent on 127.0.0.5 that answers every request with damaged datagrams (the codec's fuzz corpus,
// cut copies of a good answer, an answer with another request id): none of them is a printer.
TEST_F(NetManModule, MalformedAnswersAreIgnored) {
  // The agent is a Linux program (Wine does not let a second socket take the port on another loopback address).
  std::string ready = Env("TEST_OUT_DIR") + "/junk-agent-" + std::to_string(GetCurrentProcessId());
  DeleteFileA(WinPath(ready).c_str());
  DeleteFileA(WinPath(ready + ".done").c_str());
  std::string cmd = "/bin/sh -c \"exec python3 " + Env("TEST_SOURCE_DIR") + "/tests/modules/junk_agent.py 127.0.0.5 " +
                    std::to_string(network_->port()) + " " + Env("TEST_SOURCE_DIR") + "/tests/fuzz/net_answer " + ready +
                    " </dev/null >/dev/null 2>&1\"";
  ASSERT_NE(RunProgram(cmd, 0), -1);
  for (int i = 0; i < 200 && ReadFileBytes(WinPath(ready)).empty(); ++i) Sleep(50);
  ASSERT_FALSE(ReadFileBytes(WinPath(ready)).empty()) << "the scripted agent did not start";
  Configure("127.0.0.1, 127.0.0.5", 1000);
  int result = discover(Collect, "public");
  for (int i = 0; i < 100 && ReadFileBytes(WinPath(ready + ".done")).empty(); ++i) Sleep(50);
  EXPECT_GE(atoi(ReadFileBytes(WinPath(ready + ".done")).c_str()), 10) << "the damaged answers were sent";
  EXPECT_EQ(result, 1);
  ASSERT_EQ(g_answers.size(), 1u);
  EXPECT_EQ(g_answers[0].ipv4, "127.0.0.1");
}

TEST_F(NetManModule, TargetListsBeyondTheLimitAreCutAndBadEntriesSkipped) {
  Configure("127.0.0.0-127.0.255.255, printer.invalid, 300.1.1.1", 1000);
  DWORD start = GetTickCount();
  EXPECT_EQ(discover(Collect, "public"), 2);
  DWORD took = GetTickCount() - start;
  EXPECT_LT(took, 4000u) << "4,096 targets in one sweep";
  std::string log = Log();
  EXPECT_NE(log.find("4096 targets"), std::string::npos) << log;
  EXPECT_NE(log.find("cut at 4096 addresses (61440 more left out)"), std::string::npos) << log;
  EXPECT_NE(log.find("2 target entries are not addresses or ranges"), std::string::npos) << log;

  // No targets: nothing is sent anywhere.
  g_answers.clear();
  Configure("", 1000);
  EXPECT_EQ(discover(Collect, "public"), 0);
  EXPECT_TRUE(g_answers.empty());
  EXPECT_NE(Log().find("no targets configured"), std::string::npos);
}

TEST_F(NetManModule, TcpIpPortThroughTheLocalPortFallbackAndDeletion) {
  auto setPort = Get<PFN_MySetNetworkPortAdv>("MySetNetworkPortAdv");
  auto delPort = Get<PFN_MyDelNetworkPort>("MyDelNetworkPort");
  char names[3 * module_api::kPortNameSize] = {};
  const std::string port = "IP_127.0.0." + std::to_string(100 + GetCurrentProcessId() % 100);
  delPort(port.c_str(), "", 1);
  ASSERT_FALSE(PortListed(port.c_str()));
  EXPECT_EQ(setPort(port.c_str(), "127.0.0.1", "", "", "", names, "", 1, "public"), 1);
  EXPECT_TRUE(PortListed(port.c_str()));
  EXPECT_NE(Log().find("Standard TCP/IP Port monitor not available: port " + port), std::string::npos) << Log();
  EXPECT_EQ(setPort(port.c_str(), "127.0.0.1", "", "", "", names, "", 1, "public"), 1);  // exists: still true
  EXPECT_EQ(setPort("", "127.0.0.1", "", "", "", names, "", 1, "public"), 0);
  EXPECT_EQ(setPort("IP_x", "", "", "", "", names, "", 1, "public"), 0);
  EXPECT_EQ(delPort(port.c_str(), "", 1), 1);
  EXPECT_FALSE(PortListed(port.c_str()));
  EXPECT_EQ(delPort(port.c_str(), "", 1), 0);
}

}  // namespace
