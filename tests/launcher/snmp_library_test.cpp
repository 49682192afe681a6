// CvnSNMPR.dll against a real agent (snmpd on 127.0.0.1) and against a scripted agent that answers with
// malformed datagrams.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CvnSNMPR.h"
#include "core/ber.h"
#include "snmpd_agent.h"

namespace {

using launcher_test::OverrideInteger;
using launcher_test::OverrideString;
using launcher_test::SnmpdAgent;

const char kDeviceIdOid[] = "1.3.6.1.4.1.64902.11.5.1.1.1.26.0";
const char kSerialOid[] = "1.3.6.1.4.1.64901.8.53.3.2.1.3.1";
const char kDeviceId[] = "MFG:Corvane;CMD:PCL,PJL;MDL:CV-1000 Series;CLS:PRINTER;";

// Outcome of one get: the manager's return code, the agent's error status, and for each binding
// its data type tag and its text, which is empty for anything but an octet string.
struct GetResult {
  int rc;
  std::vector<int> types;
  std::vector<std::string> texts;
  int errorStatus;
};

// Sends one get for oids to the loopback agent at port and reads back every binding of the reply;
// timeout and retries go straight to the target, and a caller passes manager to inspect it
// afterwards (its ignored count), otherwise a local one is used.
GetResult Get(int port, const char* community, int version, std::vector<const char*> oids, int timeout = 1,
              int retries = 0, SNMPManager* manager = nullptr) {
  SNMPManager own;
  if (!manager) manager = &own;
  Target target;
  target.setAgentAddress("127.0.0.1");
  target.setReadCommunity(community);
  target.setTimeout(timeout);
  target.setRetryCount(retries);
  target.setVersion(version);
  target.setPort(port);
  std::vector<VarBind> binds(oids.size());
  // One binding per requested OID, in the same order, so types[i] and texts[i] answer oids[i].
  for (size_t i = 0; i < oids.size(); ++i) binds[i].setOID(OID(oids[i]));
  ReqRespPDU pdu;
  EXPECT_TRUE(pdu.setVarBindList(binds.data(), static_cast<int>(binds.size())));
  GetResult r;
  r.rc = manager->get(pdu, target);
  r.errorStatus = pdu.getErrorStatus();
  // Walks the PDU's bindings after the call, so the count is whatever the library left in the PDU,
  // not the request size.
  for (int i = 0; i < pdu.getVarBindCount(); ++i) {
    SNMPDataType* v = pdu.getVarBind(i)->getValue();
    r.types.push_back(v->getDataType());
    OctetString s;
    // Assigning a value that is not an octet string leaves s empty, so texts holds "" for
    // integers, nulls and exceptions.
    s = *v;
    r.texts.push_back(s.toString());
  }
  return r;
}

// One snmpd shared by every test of the suite: started before the first and stopped after the
// last, so tests must not depend on changing its configuration.
class SnmpdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    agent_ = new SnmpdAgent;
    ASSERT_TRUE(agent_->Start("library", "rocommunity s3cret 127.0.0.1\n" + OverrideString(kDeviceIdOid, kDeviceId) +
                                             OverrideString(kSerialOid, "SN12345678") +
                                             OverrideInteger("1.3.6.1.4.1.64901.8.53.3.2.1.3.2", -42)))
        << agent_->log();
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  static SnmpdAgent* agent_;
};
SnmpdAgent* SnmpdTest::agent_ = nullptr;

TEST_F(SnmpdTest, GetsValuesWithVersion1And2c) {
  // The same two objects must come back identically over both protocol versions; 4 is the BER
  // OCTET STRING tag.
  for (int version : {SNMP_VERSION_1, SNMP_VERSION_2C}) {
    GetResult r = Get(agent_->port(), "s3cret", version, {kDeviceIdOid, kSerialOid});
    ASSERT_EQ(SNMP_SUCCESS, r.rc) << "version " << version;
    ASSERT_EQ(2u, r.types.size());
    EXPECT_EQ(4, r.types[0]);
    EXPECT_EQ(kDeviceId, r.texts[0]);
    EXPECT_EQ(4, r.types[1]);
    EXPECT_EQ("SN12345678", r.texts[1]);
  }
}

TEST_F(SnmpdTest, IntegerValueAndMissingObject) {
  SNMPManager manager;
  Target target;
  target.setAgentAddress("localhost");  // host names resolve
  target.setReadCommunity("s3cret");
  target.setTimeout(1);
  target.setPort(agent_->port());
  VarBind bind;
  bind.setOID(OID("1.3.6.1.4.1.64901.8.53.3.2.1.3.2"));
  ReqRespPDU pdu;
  pdu.setVarBindList(&bind, 1);
  ASSERT_EQ(SNMP_SUCCESS, manager.get(pdu, target));
  long long value = 0;
  // 2 is the BER INTEGER tag.
  EXPECT_EQ(2, pdu.getVarBind(0)->getValue()->getDataType());
  ASSERT_TRUE(pdu.getVarBind(0)->getValue()->toInteger(&value));
  EXPECT_EQ(-42, value);
  OctetString s;
  s = *pdu.getVarBind(0)->getValue();  // not an octet string: stays empty
  EXPECT_STREQ("", s.toString());

  // v1 reports a missing object as error status noSuchName (2); v2c as a noSuchObject value.
  GetResult v1 = Get(agent_->port(), "s3cret", SNMP_VERSION_1, {"1.3.6.1.4.1.64901.9.9.9"});
  EXPECT_EQ(SNMP_ERROR_AGENT, v1.rc);
  EXPECT_EQ(2, v1.errorStatus);
  GetResult v2 = Get(agent_->port(), "s3cret", SNMP_VERSION_2C, {"1.3.6.1.4.1.64901.9.9.9"});
  ASSERT_EQ(SNMP_SUCCESS, v2.rc);
  // 0x80 and 0x81 are the v2c exception tags noSuchObject and noSuchInstance; either is accepted.
  EXPECT_TRUE(v2.types[0] == 0x80 || v2.types[0] == 0x81) << v2.types[0];
}

// snmpd drops requests with an unknown community without replying, so the manager sees only
// silence; with one retry this takes about two one-second timeouts.
TEST_F(SnmpdTest, WrongCommunityTimesOut) {
  GetResult r = Get(agent_->port(), "public", SNMP_VERSION_1, {kSerialOid}, 1, 1);
  EXPECT_EQ(SNMP_ERROR_TIMEOUT, r.rc);
}

TEST(SnmpIPv6, GetOverIPv6Loopback) {
  SnmpdAgent agent;
  // The udp6 line adds an IPv6 listener next to the IPv4 one Start always writes, and rocommunity6
  // admits v6comm only from ::1.
  ASSERT_TRUE(agent.Start("ipv6", "agentaddress udp6:[::1]:%PORT%\nrocommunity6 v6comm ::1\n" +
                                      OverrideString(kSerialOid, "SN-V6")))
      << agent.log();
  SNMPManager manager;
  Target target;
  target.setAgentAddress("::1");
  target.setReadCommunity("v6comm");
  target.setTimeout(1);
  target.setPort(agent.port());
  VarBind bind;
  bind.setOID(OID(kSerialOid));
  ReqRespPDU pdu;
  pdu.setVarBindList(&bind, 1);
  ASSERT_EQ(SNMP_SUCCESS, manager.get(pdu, target));
  OctetString s;
  s = *pdu.getVarBind(0)->getValue();
  EXPECT_STREQ("SN-V6", s.toString());

  IPv6Address v6("::1");
  ASSERT_TRUE(v6.resolve(161));
  EXPECT_STREQ("::1", v6.numericHost());
  // An IPv4 literal yields no IPv6 address.
  IPv6Address v4only("127.0.0.1");
  EXPECT_FALSE(v4only.resolve(161));
  NetworkAddress any("localhost");
  ASSERT_TRUE(any.resolve(161));
  EXPECT_STREQ("127.0.0.1", any.numericHost());  // the first IPv4 answer wins
}

// Each case sets CVNSNMP_AGENT_PORT before a Target is built: a non-numeric, zero, above 65535 or
// empty value falls back to 161, and setPort overrides the default from the environment.
TEST(SnmpTarget, PortComesFromTheEnvironmentOr161) {
  struct Case {
    const char* env;  // null: unset
    int port;
  } cases[] = {{nullptr, 161}, {"16100", 16100}, {"abc", 161}, {"0", 161}, {"70000", 161}, {"", 161}};
  for (const Case& c : cases) {
    SetEnvironmentVariableA("CVNSNMP_AGENT_PORT", c.env);
    Target t;
    EXPECT_EQ(c.port, t.getPort()) << (c.env ? c.env : "(unset)");
    t.setPort(2000);
    EXPECT_EQ(2000, t.getPort());
  }
  // Cleared first so the remaining defaults are checked without the variable.
  SetEnvironmentVariableA("CVNSNMP_AGENT_PORT", nullptr);
  Target t;
  EXPECT_STREQ("public", t.getReadCommunity());
  EXPECT_EQ(3, t.getTimeout());
  EXPECT_EQ(0, t.getRetryCount());
}

// Port 9 is never answered here: each request must be rejected before anything is sent or at name
// resolution.
TEST(SnmpArguments, BadRequestsFailCleanly) {
  SNMPManager manager;
  Target target;
  target.setAgentAddress("127.0.0.1");
  target.setPort(9);
  ReqRespPDU empty;
  EXPECT_EQ(SNMP_ERROR_ARGUMENT, manager.get(empty, target));
  VarBind bad;
  bad.setOID(OID("not.an.oid"));
  ReqRespPDU pdu;
  pdu.setVarBindList(&bad, 1);
  EXPECT_EQ(SNMP_ERROR_ARGUMENT, manager.get(pdu, target));
  // One binding more than MAX_VARBINDS is refused, and afterwards index 1 is out of range.
  EXPECT_FALSE(pdu.setVarBindList(&bad, ReqRespPDU::MAX_VARBINDS + 1));
  EXPECT_EQ(nullptr, pdu.getVarBind(1));
  VarBind good;
  good.setOID(OID(kSerialOid));
  pdu.setVarBindList(&good, 1);
  Target nowhere;
  EXPECT_EQ(SNMP_ERROR_ARGUMENT, manager.get(pdu, nowhere));  // no address
  // The .invalid top-level domain never resolves, which separates a resolve failure from a missing
  // address.
  nowhere.setAgentAddress("no-such-host.invalid");
  EXPECT_EQ(SNMP_ERROR_RESOLVE, manager.get(pdu, nowhere));
}

// ---------------------------------------------------------------- scripted agent

// Answers every request on 127.0.0.1 with what reply() makes of it (nothing when it returns empty).
class ScriptedAgent {
 public:
  using Reply = std::function<std::string(const ber::Message& request, const std::string& raw)>;
  explicit ScriptedAgent(Reply reply) : reply_(std::move(reply)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    sock_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  // Setting stop_ ends the loop within one 50 ms select wait, so the join returns promptly; the
  // socket is closed only after the thread is gone.
  ~ScriptedAgent() {
    stop_ = true;
    thread_.join();
    closesocket(sock_);
    WSACleanup();
  }
  int port() const { return port_; }
  int requests() const { return requests_; }
  // Request IDs of the datagrams that decoded, in arrival order; filled by the agent thread.
  std::vector<int32_t> ids;
  std::string sendFirst;  // a datagram sent ahead of every reply

 private:
  // Waits at most 50 ms per round so stop_ is checked regularly; every received datagram counts as
  // a request, but only those that decode are recorded in ids and handed to reply_.
  void Loop() {
    std::vector<char> buf(65536);
    while (!stop_) {
      fd_set r;
      FD_ZERO(&r);
      FD_SET(sock_, &r);
      timeval tv{0, 50000};
      if (select(0, &r, nullptr, nullptr, &tv) <= 0) continue;
      sockaddr_in from{};
      int fromLen = sizeof from;
      int n = recvfrom(sock_, buf.data(), static_cast<int>(buf.size()), 0, reinterpret_cast<sockaddr*>(&from),
                       &fromLen);
      if (n <= 0) continue;
      ++requests_;
      ber::Message m{};
      if (ber::DecodeMessage(reinterpret_cast<const uint8_t*>(buf.data()), static_cast<size_t>(n), &m) !=
          ber::Status::kOk)
        continue;
      ids.push_back(m.requestId);
      // The raw bytes go along so a reply can echo the request unchanged.
      std::string out = reply_(m, std::string(buf.data(), static_cast<size_t>(n)));
      // sendFirst goes out ahead of the reply to the same sender, letting a test check that a bad
      // datagram does not end the manager's wait.
      if (!sendFirst.empty())
        sendto(sock_, sendFirst.data(), static_cast<int>(sendFirst.size()), 0, reinterpret_cast<sockaddr*>(&from),
               fromLen);
      if (!out.empty())
        sendto(sock_, out.data(), static_cast<int>(out.size()), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
  }
  Reply reply_;
  SOCKET sock_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A response to request built from parts; fields may be overridden to make it wrong.
struct Answer {
  int version = -1;  // -1: the request's
  uint8_t pdu = ber::kGetResponse;
  // Added to the request's ID; nonzero makes the reply answer a different request.
  int idDelta = 0;
  int errorStatus = 0;
  uint8_t type = ber::kOctetString;
  std::string value = "SN-OK";
  const char* oid = nullptr;  // null: the request's
  // Number of bindings written, 0 to 2 since Build has room for two; each carries the same value.
  int binds = 1;
};

// Encodes a response to req from a: every binding starts from the request's first OID, the
// community is always "public", and the error index is 1 exactly when errorStatus is nonzero.
std::string Build(const ber::Message& req, const Answer& a) {
  ber::VarBindView vb[2]{};
  for (int i = 0; i < a.binds; ++i) {
    vb[i].oid = req.varBinds[0].oid;
    if (a.oid) ber::ParseOid(a.oid, &vb[i].oid);
    vb[i].type = a.type;
    vb[i].value = {reinterpret_cast<const uint8_t*>(a.value.data()), a.value.size()};
  }
  uint8_t buf[4096];
  // Example: with the defaults and a v1 request of ID 7, this gives a GetResponse with the
  // request's version, ID 7, status 0 and one OCTET STRING binding "SN-OK" for the requested OID.
  size_t n = ber::EncodeMessage(a.pdu, a.version < 0 ? req.version : a.version, "public", req.requestId + a.idDelta,
                                a.errorStatus, a.errorStatus ? 1 : 0, vb, static_cast<size_t>(a.binds), buf, sizeof buf);
  return std::string(reinterpret_cast<const char*>(buf), n);
}

// Expected IDs: the pass without retries sends 1 datagram and the pass with two retries sends 3,
// so 4 in all; the last three share one request ID, so a retry resends the same request.
TEST(SnmpScripted, RetryCountIsHonouredWithOneRequestId) {
  ScriptedAgent silent([](const ber::Message&, const std::string&) { return std::string(); });
  for (int retries : {0, 2}) {
    int before = silent.requests();
    GetResult r = Get(silent.port(), "public", SNMP_VERSION_1, {kSerialOid}, 1, retries);
    EXPECT_EQ(SNMP_ERROR_TIMEOUT, r.rc);
    EXPECT_EQ(retries + 1, silent.requests() - before) << "retries " << retries;
  }
  ASSERT_EQ(4u, silent.ids.size());
  EXPECT_EQ(silent.ids[1], silent.ids[2]);
  EXPECT_EQ(silent.ids[2], silent.ids[3]);
}

TEST(SnmpScripted, WellFormedAnswersOfEveryType) {
  struct Case {
    uint8_t type;
    std::string value;
  } cases[] = {{ber::kOctetString, "SN-OK"},          {ber::kOctetString, ""},   {ber::kInteger, "\x05"},
               {ber::kNull, ""},                      {ber::kIpAddress, "\x7f\x00\x00\x01"},
               {ber::kCounter64, std::string(9, 'x')}, {ber::kNoSuchInstance, ""}};
  // A fresh agent per case, so the reply lambda's reference to c stays valid while the agent
  // thread uses it.
  for (const Case& c : cases) {
    ScriptedAgent agent([&](const ber::Message& req, const std::string&) {
      Answer a;
      a.type = c.type;
      a.value = c.value;
      return Build(req, a);
    });
    GetResult r = Get(agent.port(), "public", SNMP_VERSION_2C, {kSerialOid});
    ASSERT_EQ(SNMP_SUCCESS, r.rc) << int(c.type);
    EXPECT_EQ(c.type, r.types[0]);
    // Only octet strings produce text; every other type, including the noSuchInstance exception,
    // yields "".
    EXPECT_EQ(c.type == ber::kOctetString ? c.value : "", r.texts[0]);
  }
}

// Malformed or foreign answers: none may crash the library; each gives the listed result.
TEST(SnmpScripted, MalformedAnswersNeverCrash) {
  struct Case {
    const char* name;
    std::function<std::string(const ber::Message&, const std::string&)> reply;
    int rc;
  } cases[] = {
      {"truncated by one", [](const ber::Message& q, const std::string&) { std::string s = Build(q, {}); s.pop_back(); return s; },
       SNMP_ERROR_TIMEOUT},
      {"truncated to half", [](const ber::Message& q, const std::string&) { std::string s = Build(q, {}); return s.substr(0, s.size() / 2); },
       SNMP_ERROR_TIMEOUT},
      {"outer length too large", [](const ber::Message& q, const std::string&) { std::string s = Build(q, {}); s[1] = static_cast<char>(s[1] + 5); return s; },
       SNMP_ERROR_TIMEOUT},
      {"outer length too small", [](const ber::Message& q, const std::string&) { std::string s = Build(q, {}); s[1] = static_cast<char>(s[1] - 3); return s; },
       SNMP_ERROR_TIMEOUT},
      {"length claims 4 GB", [](const ber::Message& q, const std::string&) { std::string s = Build(q, {}); return "\x30\x84\xff\xff\xff\xf0" + s.substr(2); },
       SNMP_ERROR_TIMEOUT},
      {"value length past its binding", [](const ber::Message& q, const std::string&) {
         // The five value bytes end the message, so size-6 is their one-byte length; 0x7f claims
         // 127 bytes where only five remain.
         Answer a; a.value = "ABCDE"; std::string s = Build(q, a); s[s.size() - 6] = 0x7f; return s; },
       SNMP_ERROR_TIMEOUT},
      {"garbage", [](const ber::Message&, const std::string&) { return std::string("\x01\x02\x03\xff\xfe garbage", 14); },
       SNMP_ERROR_TIMEOUT},
      {"echo of the request", [](const ber::Message&, const std::string& raw) { return raw; }, SNMP_ERROR_TIMEOUT},
      {"other request id", [](const ber::Message& q, const std::string&) { Answer a; a.idDelta = 1; return Build(q, a); },
       SNMP_ERROR_TIMEOUT},
      {"other version", [](const ber::Message& q, const std::string&) { Answer a; a.version = q.version ? 0 : 1; return Build(q, a); },
       SNMP_ERROR_TIMEOUT},
      {"wrong pdu type", [](const ber::Message& q, const std::string&) { Answer a; a.pdu = ber::kSetRequest; return Build(q, a); },
       SNMP_ERROR_TIMEOUT},
      {"error status", [](const ber::Message& q, const std::string&) { Answer a; a.errorStatus = 5; return Build(q, a); },
       SNMP_ERROR_AGENT},
      {"two bindings for one", [](const ber::Message& q, const std::string&) { Answer a; a.binds = 2; return Build(q, a); },
       SNMP_ERROR_RESPONSE},
      {"no binding", [](const ber::Message& q, const std::string&) { Answer a; a.binds = 0; return Build(q, a); },
       SNMP_ERROR_RESPONSE},
      {"other object", [](const ber::Message& q, const std::string&) { Answer a; a.oid = "1.3.6.1.2.1.1.1.0"; return Build(q, a); },
       SNMP_ERROR_RESPONSE},
  };
  // Each case gets its own agent and manager with no retries, so exactly one request goes out and
  // the ignored count belongs to that case alone.
  for (const Case& c : cases) {
    ScriptedAgent agent(c.reply);
    SNMPManager manager;
    GetResult r = Get(agent.port(), "public", SNMP_VERSION_1, {kSerialOid}, 1, 0, &manager);
    EXPECT_EQ(c.rc, r.rc) << c.name;
    // A datagram the manager cannot use is discarded and counted as ignored while the wait runs on
    // to the timeout.
    if (c.rc == SNMP_ERROR_TIMEOUT) {
      EXPECT_GE(manager.getIgnoredCount(), 1) << c.name;
    }
    EXPECT_EQ(1, agent.requests()) << c.name;
  }
}

TEST(SnmpScripted, GoodAnswerAfterGarbageIsTaken) {
  ScriptedAgent agent([](const ber::Message& q, const std::string&) { return Build(q, {}); });
  // A malformed datagram ahead of the good answer does not end the wait.
  agent.sendFirst = std::string("\x30\x03\x02\x01", 4);
  SNMPManager manager;
  GetResult r = Get(agent.port(), "public", SNMP_VERSION_1, {kSerialOid}, 1, 0, &manager);
  ASSERT_EQ(SNMP_SUCCESS, r.rc);
  EXPECT_EQ("SN-OK", r.texts[0]);
  // Exactly one ignored datagram, the leading malformed one; the valid answer behind it ends the
  // get.
  EXPECT_EQ(1, manager.getIgnoredCount());
}

}  // namespace
