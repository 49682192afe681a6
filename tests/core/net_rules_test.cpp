// Network printer rules: identification strings, found records and their merge by MAC, the IP-setting
// records, target lists, port names and the typed-name filter, and discovery answers.
#include "core/net_rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/ber.h"

using namespace net_rules;

namespace {

// Takes name, MAC, IPv4, IPv6, device ID in that order and passes them to FillNetworkRecord in its
// own order (name, device ID, MAC, IPv4, IPv6), so the table rows below read like a found printer.
NET_PRINTER Network(const char* name, const char* mac, const char* ipv4, const char* ipv6, const char* deviceId,
                    const std::vector<std::string>& ids) {
  NET_PRINTER r;
  FillNetworkRecord(&r, name, deviceId, mac, ipv4, ipv6, ids);
  return r;
}

// A record counts as empty only when every byte of it, padding included, is zero; the merge test
// relies on this to check that the record merged away was wiped whole.
bool Empty(const NET_PRINTER& r) {
  NET_PRINTER zero;
  memset(&zero, 0, sizeof zero);
  return memcmp(&r, &zero, sizeof r) == 0;
}

// Blanks, tabs and a pair of single or double quotes around each string are stripped, and an entry
// left empty (the lone tab) is dropped; of twelve strings only the first ten are kept.
TEST(NetRules, IdStringsAreTrimmedCutAtTenAndAllMustMatch) {
  auto ids = ParseIdStrings(" \"CV-2400\" , 'Corvane',\t,PCL ");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], "CV-2400");
  EXPECT_EQ(ids[1], "Corvane");
  EXPECT_EQ(ids[2], "PCL");
  EXPECT_EQ(ParseIdStrings("a,b,c,d,e,f,g,h,i,j,k,l").size(), 10u);
  EXPECT_TRUE(ParseIdStrings("").empty());

  // Each ID string must appear somewhere in the device ID, compared without regard to case; the
  // third row lacks "PCL", and an empty device ID contains none of them.
  const struct {
    const char* deviceId;
    bool matches;
  } rows[] = {
      {"MFG:Corvane;CMD:PCL,PJL;MDL:CV-2400 Series;", true},
      {"mfg:corvane;cmd:pcl;mdl:cv-2400 series;", true},  // without regard to case
      {"MFG:Corvane;CMD:PJL;MDL:CV-2400;", false},        // only some of the strings
      {"", false},
  };
  for (const auto& row : rows) EXPECT_EQ(DeviceIdMatches(row.deviceId, ids), row.matches) << row.deviceId;
  EXPECT_TRUE(DeviceIdMatches("anything", {}));  // no strings: every device ID matches
  // Only "PCL" is absent from this device ID, so that is the string reported.
  EXPECT_STREQ(MissingIdString("MFG:Corvane;MDL:CV-2400;", ids), "PCL");
}

// The stored device ID fills its field to one byte short of the field size, yet the record is
// still marked supported from a match against the whole text, whose model string sits behind 900
// filler bytes.
TEST(NetRules, LongDeviceIdIsCutButJudgedWhole) {
  std::string id = "MFG:Corvane;" + std::string(900, 'x') + ";MDL:CV-2400;";
  NET_PRINTER r = Network("p", "", "127.0.0.1", "", id.c_str(), {"CV-2400"});
  EXPECT_EQ(strlen(r.deviceId), sizeof r.deviceId - 1);
  EXPECT_EQ(r.supported, 1);
  EXPECT_EQ(r.network, 1);
  // Inputs of 5000 characters are cut to 259 characters plus the terminator in the name and IPv6
  // fields.
  std::string huge(5000, 'n');
  r = Network(huge.c_str(), huge.c_str(), huge.c_str(), huge.c_str(), huge.c_str(), {});
  EXPECT_EQ(strlen(r.name), 259u);
  EXPECT_EQ(strlen(r.ipv6), 259u);
}

// Records 0 and 2 share a MAC: the first keeps its place and takes the second's IPv4 address and
// host name, but keeps its own non-empty IPv6. The two records with an empty MAC are never merged
// with each other.
TEST(NetRules, SameMacMergesIntoTheFirstRecordAndClearsTheSecond) {
  std::vector<std::string> ids = {"CV-2400"};
  std::vector<NET_PRINTER> list = {
      Network("v6 only", "00:11:22:33:44:55", "", "fe80::1", "MDL:CV-2400;", ids),
      Network("other", "AA", "127.0.0.9", "", "MDL:X;", ids),
      Network("v4", "00:11:22:33:44:55", "127.0.0.2", "fe80::2", "MDL:X;", ids),
      Network("no mac a", "", "127.0.0.3", "", "", ids),
      Network("no mac b", "", "127.0.0.4", "", "", ids),
  };
  strcpy(list[2].hostName, "printer2");
  // Collects the (kept, removed) index pairs the merge reports; the callback ignores the text
  // argument.
  std::vector<std::pair<size_t, size_t>> pairs;
  MergeSameDevices(
      list, [](void* ctx, size_t i, size_t j, const char*) {
        static_cast<std::vector<std::pair<size_t, size_t>>*>(ctx)->push_back({i, j});
      },
      &pairs);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0], std::make_pair(size_t(0), size_t(2)));
  EXPECT_STREQ(list[0].address, "127.0.0.2");
  EXPECT_EQ(list[0].addressTaken, 1);
  EXPECT_STREQ(list[0].ipv6, "fe80::1");  // its own stays
  EXPECT_STREQ(list[0].hostName, "printer2");
  EXPECT_EQ(list[0].supported, 1);
  // The absorbed record is zeroed in place rather than erased, so later indexes keep their
  // meaning.
  EXPECT_TRUE(Empty(list[2]));
  EXPECT_EQ(list.size(), 5u);  // the cleared record stays in its place
  EXPECT_STREQ(list[3].address, "127.0.0.3");
  EXPECT_STREQ(list[4].address, "127.0.0.4");
}

// Builds a raw record by hand: the name at offset 7 is cut to 20 characters, the six MAC bytes at
// offset 47 become twelve upper-case hex digits, and the three IPv4 addresses at offset 53 become
// the address, mask and gateway.
TEST(NetRules, SetIpRecordsAndLocalRecords) {
  uint8_t raw[kSetIpRecordSize];
  memset(raw, 0, sizeof raw);
  memcpy(raw + 7, "CV-2400 front desk printer", 26);  // longer than 20: cut
  const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xe5};
  memcpy(raw + 47, mac, 6);
  const uint8_t ip[12] = {127, 0, 0, 5, 255, 255, 255, 0, 127, 0, 0, 254};
  memcpy(raw + 53, ip, 12);
  SET_IP_RECORD in;
  ReadSetIpRecord(raw, &in);
  NET_PRINTER r;
  FillSetIpRecord(&r, in);
  EXPECT_STREQ(r.name, "CV-2400 front desk p");
  EXPECT_STREQ(r.mac, "001A2BC3D4E5");
  EXPECT_STREQ(r.address, "127.0.0.5");
  // Mask and gateway are stored as text inside the deviceId field at kMaskOffset and
  // kGatewayOffset, while the field's first byte stays a terminator.
  EXPECT_STREQ(r.deviceId, "");
  EXPECT_STREQ(r.deviceId + kMaskOffset, "255.255.255.0");
  EXPECT_STREQ(r.deviceId + kGatewayOffset, "127.0.0.254");
  EXPECT_EQ(r.addressTaken, 1);
  EXPECT_EQ(r.supported, 0);
  // The buffer holds twice the record count plus 256, so 3 gives 2 * 3 + 256 = 262; a huge count
  // is capped at kMaxSetIpRecords before the same sum.
  EXPECT_EQ(SetIpBufferRecords(3), 262u);
  EXPECT_EQ(SetIpBufferRecords(0xFFFFFFFFu), 2 * kMaxSetIpRecords + 256);

  // Manufacturer and model are joined with one blank into the name, the port goes into address,
  // and a local record is never marked network.
  FillLocalRecord(&r, "Corvane", "CV-2400 Series", "USB001");
  EXPECT_STREQ(r.name, "Corvane CV-2400 Series");
  EXPECT_STREQ(r.address, "USB001");
  EXPECT_EQ(r.network, 0);
  EXPECT_EQ(r.supported, 1);
}

// The count must lie in 1..255; names are NUL-separated, reading stops early when the buffer ends,
// and a buffer holding no NUL gives no names at all.
TEST(NetRules, LocalPortListTakesOneToTwoHundredFiftyFiveNames) {
  const char buf[] = "LPT1:\0USB001\0DOT4_001";
  EXPECT_EQ(SplitPortList(buf, sizeof buf, 2), (std::vector<std::string>{"LPT1:", "USB001"}));
  EXPECT_EQ(SplitPortList(buf, sizeof buf, 9).size(), 3u);  // the buffer ends first
  EXPECT_TRUE(SplitPortList(buf, sizeof buf, 0).empty());
  EXPECT_TRUE(SplitPortList(buf, sizeof buf, 256).empty());
  EXPECT_TRUE(SplitPortList(buf, sizeof buf, -1).empty());
  char unterminated[8];
  memset(unterminated, 'A', sizeof unterminated);
  EXPECT_TRUE(SplitPortList(unterminated, sizeof unterminated, 1).empty());
}

// Items are separated by commas, semicolons or blanks. A range is inclusive, and a short end such
// as "-10" replaces only the last octet. Repeats are kept once, in first-seen order, and ranges
// step across octet boundaries. Each of the seven items in the fifth row is counted bad: a
// reversed range, an octet over 255, three or five parts, a five-digit octet, a word, and a range
// without an end.
TEST(NetRules, TargetListsOfAddressesAndRanges) {
  const struct {
    const char* text;
    std::vector<const char*> addresses;
    size_t bad;
  } rows[] = {
      {"127.0.0.1", {"127.0.0.1"}, 0},
      {"127.0.0.1, 127.0.0.3-127.0.0.5;127.0.0.9-10", {"127.0.0.1", "127.0.0.3", "127.0.0.4", "127.0.0.5",
                                                       "127.0.0.9", "127.0.0.10"}, 0},
      {"127.0.0.2 127.0.0.1 127.0.0.2", {"127.0.0.2", "127.0.0.1"}, 0},
      {"127.0.0.255-127.0.1.1", {"127.0.0.255", "127.0.1.0", "127.0.1.1"}, 0},
      {"127.0.0.5-127.0.0.4, 256.1.1.1, 1.2.3, 1.2.3.4.5, 01234.1.1.1, x, 127.0.0.1-", {}, 7},
      {"", {}, 0},
  };
  for (const auto& row : rows) {
    TargetList list = ParseTargets(row.text);
    std::vector<std::string> got;
    // Addresses are held as 32-bit numbers and turned back into dotted text here for comparison.
    for (uint32_t a : list.addresses) {
      char buf[32];
      FormatIpv4(a, buf, sizeof buf);
      got.push_back(buf);
    }
    EXPECT_EQ(got, std::vector<std::string>(row.addresses.begin(), row.addresses.end())) << row.text;
    EXPECT_EQ(list.bad, row.bad) << row.text;
  }
  // 65,536 addresses: the first kMaxTargets are kept, the rest counted.
  TargetList big = ParseTargets("127.0.0.0-127.0.255.255");
  EXPECT_EQ(big.addresses.size(), kMaxTargets);
  EXPECT_EQ(big.dropped, 65536u - kMaxTargets);
  // The whole address space costs no more.
  big = ParseTargets("0.0.0.0-255.255.255.255");
  EXPECT_EQ(big.addresses.size(), kMaxTargets);
  // The literal is 2^32, the size of the whole IPv4 range, written as unsigned long long so the
  // subtraction cannot wrap in 32 bits.
  EXPECT_EQ(big.dropped, 4294967296ull - kMaxTargets);
}

// Generated port names are the address with an "IP_" prefix; AddressOfPort strips that prefix and
// returns any other text unchanged.
TEST(NetRules, PortNamesAndTypedNames) {
  EXPECT_EQ(TcpIpPortName("127.0.0.1"), "IP_127.0.0.1");
  EXPECT_TRUE(IsGeneratedPortName("IP_1.2.3.4"));
  EXPECT_FALSE(IsGeneratedPortName("Office"));
  EXPECT_EQ(AddressOfPort("IP_127.0.0.2"), "127.0.0.2");
  EXPECT_EQ(AddressOfPort("127.0.0.2"), "127.0.0.2");

  // A field of -1 marks an empty field; all four must be set, and the first must not be 0.
  const int full[4] = {127, 0, 0, 1}, zero[4] = {0, 1, 2, 3}, partial[4] = {127, -1, 0, 1};
  EXPECT_TRUE(IpFieldsComplete(full));
  EXPECT_FALSE(IpFieldsComplete(zero));  // first field 0 keeps Next disabled
  EXPECT_FALSE(IpFieldsComplete(partial));
  EXPECT_EQ(IpFieldsText(full), "127.0.0.1");

  // Without the vista flag, blanks, slashes, brackets, colons, percent signs and bytes above 0x7F
  // are dropped, while - . _ { } ' are kept. With the flag, slashes and the characters of a
  // bracketed IPv6 address with a zone survive.
  const struct {
    const char* typed;
    bool vista;
    const char* kept;
  } rows[] = {
      {"my printer/1", false, "myprinter1"},
      {"my printer/1", true, "myprinter/1"},
      {"a-b.c_d{e}'f", false, "a-b.c_d{e}'f"},
      {"[fe80::1]%4", false, "fe8014"},
      {"[fe80::1]%4", true, "[fe80::1]%4"},
      {"\xe9t\xe9", false, "t"},
  };
  for (const auto& row : rows) EXPECT_EQ(FilterTypedName(row.typed, row.vista), row.kept) << row.typed;
  EXPECT_EQ(FilterTypedName(std::string(1024, 'a').c_str(), false).size(), kMaxTypedName);

  // The lookup reports whether a port name is taken. Suffixes "(n)" are tried from 1 upward, so
  // "Office(1)" being taken yields "Office(2)", and a free name comes back as it is.
  std::vector<std::string> existing = {"Office", "Office(1)"};
  auto exists = [](void* ctx, const char* name) {
    for (const auto& e : *static_cast<std::vector<std::string>*>(ctx))
      if (e == name) return true;
    return false;
  };
  EXPECT_EQ(UniquePortName("Office", exists, &existing), "Office(2)");
  EXPECT_EQ(UniquePortName("Lab", exists, &existing), "Lab");
  existing = {"Lab"};
  EXPECT_EQ(UniquePortName("Lab", exists, &existing), "Lab(1)");
  // When every name is taken, the search ends at the suffix 1000.
  EXPECT_EQ(UniquePortName("X", [](void*, const char*) { return true; }, nullptr), "X(1000)");

  // Names are trimmed and upper-cased, and a trailing "PCL 6", "PCL6" or "PS" word is removed.
  EXPECT_EQ(NormalizeDriverName("  Corvane CV-2400 PCL 6 "), "CORVANE CV-2400");
  EXPECT_EQ(NormalizeDriverName("Corvane CV-2400 PS"), "CORVANE CV-2400");
  EXPECT_EQ(NormalizeDriverName("corvane cv-2400 pcl6"), "CORVANE CV-2400");
}

// Each %s, flags and width ignored, takes the next argument, or nothing once the arguments run
// out. "%%" gives one percent sign, while %n, %d, %x and a trailing lone % stay as text.
TEST(NetRules, MessagesTakeTheirArgumentsWithoutBeingFormats) {
  const struct {
    const char* text;
    std::vector<std::string> args;
    const char* out;
  } rows[] = {
      {"No printer at %s.", {"127.0.0.1"}, "No printer at 127.0.0.1."},
      {"Set %s / %s / %s ?", {"a", "b", "c"}, "Set a / b / c ?"},
      {"100%% %n %d %x %s %s", {"x"}, "100% %n %d %x x "},
      {"%-20s|", {"p"}, "p|"},
      {"%", {}, "%"},
  };
  for (const auto& row : rows) EXPECT_EQ(FillMessage(row.text, row.args), row.out) << row.text;
}

// A request carrying the same id is rejected as an answer. A get-response that binds the name,
// device ID and MAC objects is read, and every shorter prefix of it must fail to decode.
TEST(NetRules, DiscoveryAnswersDecodeOrAreRejected) {
  uint8_t request[256];
  size_t n = EncodeDiscoveryRequest("public", 77, false, request, sizeof request);
  ASSERT_GT(n, 0u);
  DiscoveryAnswer a;
  EXPECT_FALSE(ReadDiscoveryAnswer(request, n, &a));  // a request is not an answer

  ber::Oid oids[3];
  ASSERT_TRUE(ber::ParseOid(kNameOid, &oids[0]));
  ASSERT_TRUE(ber::ParseOid(kDeviceIdOid, &oids[1]));
  ASSERT_TRUE(ber::ParseOid(kMacOid, &oids[2]));
  const uint8_t mac[6] = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
  const char id[] = "MFG:Corvane;MDL:CV-2400;";
  ber::VarBindView binds[3] = {
      {oids[0], ber::kOctetString, {reinterpret_cast<const uint8_t*>("lab\0hidden"), 10}},
      {oids[1], ber::kOctetString, {reinterpret_cast<const uint8_t*>(id), strlen(id)}},
      {oids[2], ber::kOctetString, {mac, 6}},
  };
  uint8_t answer[512];
  n = ber::EncodeMessage(ber::kGetResponse, ber::kVersion2c, "public", 77, 0, 0, binds, 3, answer, sizeof answer);
  ASSERT_GT(n, 0u);
  ASSERT_TRUE(ReadDiscoveryAnswer(answer, n, &a));
  EXPECT_EQ(a.requestId, 77);
  EXPECT_STREQ(a.name, "lab");  // a NUL byte ends the text
  EXPECT_STREQ(a.deviceId, id);
  EXPECT_STREQ(a.mac, "001122334455");
  // Tries every cut from zero bytes up to one byte short of the full message.
  for (size_t cut = 0; cut < n; ++cut) EXPECT_FALSE(ReadDiscoveryAnswer(answer, cut, &a)) << cut;

  // A missing device ID and a five-byte MAC each leave their field empty without rejecting the
  // answer.
  binds[1].type = ber::kNoSuchObject;
  binds[1].value = {nullptr, 0};
  binds[2].value = {mac, 5};  // not a MAC
  n = ber::EncodeMessage(ber::kGetResponse, ber::kVersion2c, "public", 78, 0, 0, binds, 3, answer, sizeof answer);
  ASSERT_TRUE(ReadDiscoveryAnswer(answer, n, &a));
  EXPECT_STREQ(a.deviceId, "");
  EXPECT_STREQ(a.mac, "");
  // Bindings of other objects are not an answer to the sweep.
  binds[0].oid = oids[1];
  n = ber::EncodeMessage(ber::kGetResponse, ber::kVersion2c, "public", 79, 0, 0, binds, 3, answer, sizeof answer);
  EXPECT_FALSE(ReadDiscoveryAnswer(answer, n, &a));
}

}  // namespace
