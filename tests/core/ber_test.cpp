#include "core/ber.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

ber::Oid MakeOid(const char* text) {
  ber::Oid oid{};
  EXPECT_TRUE(ber::ParseOid(text, &oid)) << text;
  return oid;
}

std::string Text(const ber::Oid& oid) {
  char buf[ber::kMaxOidText];
  ber::FormatOid(oid, buf, sizeof buf);
  return buf;
}

TEST(BerOid, ParsesAndFormats) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"1.3.6.1.4.1.64902.11.5.1.1.1.26.0", true, "1.3.6.1.4.1.64902.11.5.1.1.1.26.0"},
      {".1.3.6.1.2.1.1.1.0", true, "1.3.6.1.2.1.1.1.0"},
      {"2.999.4294967295", true, "2.999.4294967295"},
      {"0.39", true, "0.39"},
      {"1.40", false, ""},        // second arc too big under 0 and 1
      {"3.1", false, ""},         // first arc only 0..2
      {"1", false, ""},           // one arc
      {"", false, ""},
      {"1..3", false, ""},
      {"1.3.", false, ""},
      {"1.3.a", false, ""},
      {"1.3.4294967296", false, ""},  // over 32 bits
      {"1.3.6 ", false, ""},
  };
  for (const Case& c : cases) {
    ber::Oid oid{};
    EXPECT_EQ(c.ok, ber::ParseOid(c.in, &oid)) << c.in;
    if (c.ok) EXPECT_EQ(c.out, Text(oid)) << c.in;
  }
  std::string longest = "1.3";
  for (int i = 2; i < 128; ++i) longest += ".1";
  EXPECT_TRUE(ber::ParseOid(longest.c_str(), nullptr) == false);
  ber::Oid oid{};
  EXPECT_TRUE(ber::ParseOid(longest.c_str(), &oid));
  EXPECT_EQ(128u, oid.count);
  EXPECT_FALSE(ber::ParseOid((longest + ".1").c_str(), &oid));
}

TEST(BerOid, FormatCutsAtWholeArcs) {
  ber::Oid oid = MakeOid("1.3.6.1.123456");
  char buf[10];
  memset(buf, 0xcc, sizeof buf);
  EXPECT_EQ(7u, ber::FormatOid(oid, buf, sizeof buf));
  EXPECT_STREQ("1.3.6.1", buf);
  char one[1] = {'x'};
  EXPECT_EQ(0u, ber::FormatOid(oid, one, 1));
  EXPECT_EQ(0, one[0]);
}

TEST(BerEncode, GetRequestMatchesKnownBytes) {
  // snmpget -v1 -c public 1.3.6.1.2.1.1.1.0 with request id 0x1234, as the wire carries it.
  const Bytes expected = {0x30, 0x27, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
                          0x1A, 0x02, 0x02, 0x12, 0x34, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30,
                          0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
  ber::Oid oid = MakeOid("1.3.6.1.2.1.1.1.0");
  uint8_t buf[128];
  size_t n = ber::EncodeRequest(ber::kGetRequest, ber::kVersion1, "public", 0x1234, &oid, 1, buf, sizeof buf);
  ASSERT_EQ(expected.size(), n);
  EXPECT_EQ(expected, Bytes(buf, buf + n));
  // Exact fit works, one byte short does not.
  Bytes exact(expected.size());
  EXPECT_EQ(n, ber::EncodeRequest(ber::kGetRequest, 0, "public", 0x1234, &oid, 1, exact.data(), exact.size()));
  Bytes shorter(expected.size() - 1);
  EXPECT_EQ(0u,
            ber::EncodeRequest(ber::kGetRequest, 0, "public", 0x1234, &oid, 1, shorter.data(), shorter.size()));
  EXPECT_EQ(0u, ber::EncodeRequest(ber::kGetRequest, 3, "public", 1, &oid, 1, buf, sizeof buf));
  EXPECT_EQ(0u, ber::EncodeRequest(ber::kGetRequest, 0, nullptr, 1, &oid, 1, buf, sizeof buf));
}

TEST(BerRoundTrip, ResponseWithValuesAndLongLengths) {
  std::string longText(300, 'x');  // needs the two-byte length form
  ber::VarBindView binds[3]{};
  binds[0].oid = MakeOid("1.3.6.1.4.1.64902.11.5.1.1.1.26.0");
  binds[0].type = ber::kOctetString;
  binds[0].value = {reinterpret_cast<const uint8_t*>(longText.data()), longText.size()};
  const uint8_t intBytes[] = {0xFF, 0x85};
  binds[1].oid = MakeOid("1.3.6.1.2.1.1.3.0");
  binds[1].type = ber::kInteger;
  binds[1].value = {intBytes, sizeof intBytes};
  binds[2].oid = MakeOid("2.999.4294967295");
  binds[2].type = ber::kNoSuchObject;
  binds[2].value = {nullptr, 0};
  uint8_t buf[1024];
  for (int32_t id : {0, 1, 127, 128, -1, INT32_MIN, INT32_MAX}) {
    size_t n = ber::EncodeMessage(ber::kGetResponse, ber::kVersion2c, "s3cret", id, 0, 0, binds, 3, buf,
                                  sizeof buf);
    ASSERT_GT(n, 0u);
    ber::Message m{};
    ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(buf, n, &m)) << id;
    EXPECT_EQ(ber::kVersion2c, m.version);
    EXPECT_EQ("s3cret", std::string(reinterpret_cast<const char*>(m.community.data), m.community.size));
    EXPECT_EQ(ber::kGetResponse, m.pduType);
    EXPECT_EQ(id, m.requestId);
    ASSERT_EQ(3u, m.varBindCount);
    EXPECT_EQ("1.3.6.1.4.1.64902.11.5.1.1.1.26.0", Text(m.varBinds[0].oid));
    EXPECT_EQ(longText, std::string(reinterpret_cast<const char*>(m.varBinds[0].value.data), 300));
    int64_t v = 0;
    ASSERT_TRUE(ber::DecodeSigned(m.varBinds[1].value, &v));
    EXPECT_EQ(-123, v);
    EXPECT_EQ("2.999.4294967295", Text(m.varBinds[2].oid));
    EXPECT_EQ(ber::kNoSuchObject, m.varBinds[2].type);
    EXPECT_EQ(0u, m.varBinds[2].value.size);
  }
}

// A valid response to mutate: one binding with an octet string.
Bytes ValidResponse() {
  ber::VarBindView b{};
  b.oid = MakeOid("1.3.6.1.4.1.64901.8.53.3.2.1.3.1");
  b.type = ber::kOctetString;
  b.value = {reinterpret_cast<const uint8_t*>("SN42"), 4};
  uint8_t buf[256];
  size_t n = ber::EncodeMessage(ber::kGetResponse, ber::kVersion1, "public", 7, 0, 0, &b, 1, buf, sizeof buf);
  return Bytes(buf, buf + n);
}

TEST(BerDecode, EveryTruncationIsRejected) {
  Bytes ok = ValidResponse();
  ber::Message m{};
  ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(ok.data(), ok.size(), &m));
  for (size_t len = 0; len < ok.size(); ++len) {
    Bytes cut(ok.begin(), ok.begin() + len);  // own allocation so ASan sees any read past the end
    EXPECT_NE(ber::Status::kOk, ber::DecodeMessage(cut.data(), cut.size(), &m)) << len;
  }
}

// Tag-length-contents with a short-form length, for building messages by hand.
Bytes Tlv(uint8_t tag, const Bytes& contents) {
  Bytes out = {tag, static_cast<uint8_t>(contents.size())};
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A v1 response message around the given PDU contents.
Bytes Msg(const Bytes& pduContents, uint8_t pduType = ber::kGetResponse) {
  return Tlv(0x30, Cat({{0x02, 0x01, 0x00}, {0x04, 0x00}, Tlv(pduType, pduContents)}));
}
const Bytes kHead = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};  // id 1, no error
Bytes List(const Bytes& binding) { return Tlv(0x30, Tlv(0x30, binding)); }

TEST(BerDecode, MalformedMessages) {
  struct Case {
    const char* name;
    Bytes bytes;
    ber::Status status;
  } cases[] = {
      {"empty sequence", {0x30, 0x00}, ber::Status::kTruncated},
      {"not a sequence", {0x31, 0x00}, ber::Status::kBadTag},
      {"indefinite length", {0x30, 0x80, 0x00, 0x00}, ber::Status::kBadLength},
      {"five length bytes", {0x30, 0x85, 0, 0, 0, 0, 1, 0}, ber::Status::kBadLength},
      {"length past end", {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, ber::Status::kTruncated},
      {"multi-byte tag", {0x1F, 0x01, 0x00}, ber::Status::kBadTag},
      {"trailing byte", {0x30, 0x00, 0x00}, ber::Status::kTrailing},
      {"version 3", Tlv(0x30, {0x02, 0x01, 0x03, 0x04, 0x00}), ber::Status::kBadValue},
      {"version not integer", Tlv(0x30, {0x04, 0x01, 0x00, 0x04, 0x00}), ber::Status::kBadTag},
      {"empty integer", Tlv(0x30, {0x02, 0x00, 0x04, 0x00}), ber::Status::kBadValue},
      {"no pdu", Tlv(0x30, {0x02, 0x01, 0x00, 0x04, 0x00}), ber::Status::kTruncated},
      {"trap pdu", Msg(Cat({kHead, {0x30, 0x00}}), 0xA4), ber::Status::kBadTag},
      {"primitive pdu", Msg(Cat({kHead, {0x30, 0x00}}), 0x02), ber::Status::kBadTag},
      {"request id of 9 bytes", Msg({0x02, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}), ber::Status::kBadValue},
      {"request id over 32 bits", Msg({0x02, 0x05, 0x01, 0, 0, 0, 0}), ber::Status::kBadValue},
      {"varbind list not a sequence", Msg(Cat({kHead, {0x04, 0x00}})), ber::Status::kBadTag},
      {"bytes after the list", Msg(Cat({kHead, {0x30, 0x00, 0x05, 0x00}})), ber::Status::kTrailing},
      {"binding without value", Msg(Cat({kHead, List({0x06, 0x02, 0x2B, 0x06})})), ber::Status::kTruncated},
      {"binding with two values", Msg(Cat({kHead, List({0x06, 0x01, 0x2B, 0x05, 0x00, 0x05, 0x00})})),
       ber::Status::kTrailing},
      {"binding name not an oid", Msg(Cat({kHead, List({0x04, 0x01, 0x2B, 0x05, 0x00})})), ber::Status::kBadTag},
      {"oid with open continuation", Msg(Cat({kHead, List({0x06, 0x02, 0x2B, 0x86, 0x05, 0x00})})),
       ber::Status::kTruncated},
      {"oid arc over 32 bits", Msg(Cat({kHead, List({0x06, 0x06, 0x2B, 0x9F, 0xFF, 0xFF, 0xFF, 0x7F, 0x05, 0x00})})),
       ber::Status::kBadValue},
      {"oid with padded arc", Msg(Cat({kHead, List({0x06, 0x03, 0x2B, 0x80, 0x01, 0x05, 0x00})})),
       ber::Status::kBadValue},
      {"empty oid", Msg(Cat({kHead, List({0x06, 0x00, 0x05, 0x00})})), ber::Status::kBadValue},
      {"value longer than binding", Msg(Cat({kHead, List({0x06, 0x01, 0x2B, 0x04, 0x05, 'a'})})),
       ber::Status::kTruncated},
      {"value tag without length", Msg(Cat({kHead, List({0x06, 0x01, 0x2B, 0x04})})), ber::Status::kTruncated},
  };
  for (const Case& c : cases) {
    Bytes copy = c.bytes;
    ber::Message m{};
    ber::Status got = ber::DecodeMessage(copy.data(), copy.size(), &m);
    EXPECT_EQ(c.status, got) << c.name << ": " << ber::StatusText(got);
  }
  // The builders themselves make a message that decodes.
  Bytes good = Msg(Cat({kHead, List({0x06, 0x01, 0x2B, 0x04, 0x01, 'a'})}));
  ber::Message m{};
  ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(good.data(), good.size(), &m));
  EXPECT_EQ(1u, m.varBindCount);
  EXPECT_EQ(ber::kOctetString, m.varBinds[0].type);
}

TEST(BerDecode, TooManyBindingsAreRejected) {
  ber::VarBindView binds[ber::kMaxVarBinds + 1]{};
  for (auto& b : binds) {
    b.oid = MakeOid("1.3.6.1");
    b.type = ber::kNull;
  }
  uint8_t buf[1024];
  size_t n = ber::EncodeMessage(ber::kGetResponse, 0, "p", 1, 0, 0, binds, ber::kMaxVarBinds + 1, buf, sizeof buf);
  ASSERT_GT(n, 0u);
  ber::Message m{};
  EXPECT_EQ(ber::Status::kTooMany, ber::DecodeMessage(buf, n, &m));
  n = ber::EncodeMessage(ber::kGetResponse, 0, "p", 1, 0, 0, binds, ber::kMaxVarBinds, buf, sizeof buf);
  EXPECT_EQ(ber::Status::kOk, ber::DecodeMessage(buf, n, &m));
  EXPECT_EQ(ber::kMaxVarBinds, m.varBindCount);
}

TEST(BerDecode, NumbersOfTheApplicationTypes) {
  struct Case {
    Bytes in;
    bool ok;
    uint64_t value;
  } cases[] = {
      {{0x00}, true, 0},
      {{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, true, 0xFFFFFFFFu},
      {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, ~0ull},
      {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0},
      {{}, false, 0},
  };
  for (const Case& c : cases) {
    uint64_t v = 0;
    Bytes copy = c.in;
    EXPECT_EQ(c.ok, ber::DecodeUnsigned({copy.data(), copy.size()}, &v));
    if (c.ok) EXPECT_EQ(c.value, v);
  }
}

}  // namespace
