/*
 * Exercises the SNMP BER codec through its public calls. OIDs are parsed from and formatted to
 * dotted text, messages are built with EncodeRequest or EncodeMessage and read back with
 * DecodeMessage, and number contents are read with DecodeSigned and DecodeUnsigned. Most tests
 * encode, decode and compare, so a fault on either side shows up. Others build bytes by hand with
 * Tlv, Cat, Msg and List to reach each decoder error path. Decoded values are views into the input
 * buffer, which the header check on value lengths relies on.
 */
#include "core/ber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the zeroed Oid even when parsing fails, because EXPECT_TRUE only records the failure and
// lets the test go on.
ber::Oid MakeOid(const char* text) {
  ber::Oid oid{};
  EXPECT_TRUE(ber::ParseOid(text, &oid)) << text;
  return oid;
}

// FormatOid is given kMaxOidText as its limit, and the terminated text is copied into the returned
// string.
std::string Text(const ber::Oid& oid) {
  char buf[ber::kMaxOidText];
  ber::FormatOid(oid, buf, sizeof buf);
  return buf;
}

// Valid texts must format back in canonical form, with a leading dot dropped. The failing rows
// cover the X.690 arc rules: first arc 0 to 2, second arc under 40 when the first is 0 or 1, and
// each arc within 32 bits. They also cover empty arcs, letters and trailing space.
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
  // 1.3 followed by 126 arcs of 1 makes 128 arcs, the count accepted here. Parsing it with a null
  // output fails, and adding one more arc fails too.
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
  // The 0xcc fill means a missing terminator cannot pass EXPECT_STREQ by chance.
  memset(buf, 0xcc, sizeof buf);
  EXPECT_EQ(7u, ber::FormatOid(oid, buf, sizeof buf));
  EXPECT_STREQ("1.3.6.1", buf);
  char one[1] = {'x'};
  // With room for only the terminator, no arc fits, so a lone NUL is written and 0 returned.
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
  // A literal version 0 gives the same length as kVersion1. An output exactly the message size is
  // enough, while one byte less makes the encoder return 0.
  EXPECT_EQ(n, ber::EncodeRequest(ber::kGetRequest, 0, "public", 0x1234, &oid, 1, exact.data(), exact.size()));
  Bytes shorter(expected.size() - 1);
  EXPECT_EQ(0u,
            ber::EncodeRequest(ber::kGetRequest, 0, "public", 0x1234, &oid, 1, shorter.data(), shorter.size()));
  // Version 3 and a null community are refused with 0 rather than encoded.
  EXPECT_EQ(0u, ber::EncodeRequest(ber::kGetRequest, 3, "public", 1, &oid, 1, buf, sizeof buf));
  EXPECT_EQ(0u, ber::EncodeRequest(ber::kGetRequest, 0, nullptr, 1, &oid, 1, buf, sizeof buf));
}

// Encodes a three-binding response and decodes it for each id in the list. The ids cover one-byte,
// two-byte (128 needs a leading 0x00) and four-byte two's complement contents.
TEST(BerRoundTrip, ResponseWithValuesAndLongLengths) {
  std::string longText(300, 'x');  // needs the two-byte length form
  ber::VarBindView binds[3]{};
  binds[0].oid = MakeOid("1.3.6.1.4.1.64902.11.5.1.1.1.26.0");
  binds[0].type = ber::kOctetString;
  binds[0].value = {reinterpret_cast<const uint8_t*>(longText.data()), longText.size()};
  // 0xFF85 read as 16-bit two's complement is 65413 - 65536 = -123, which DecodeSigned must give
  // back.
  const uint8_t intBytes[] = {0xFF, 0x85};
  binds[1].oid = MakeOid("1.3.6.1.2.1.1.3.0");
  binds[1].type = ber::kInteger;
  binds[1].value = {intBytes, sizeof intBytes};
  binds[2].oid = MakeOid("2.999.4294967295");
  // An exception type with an empty value must come back with its tag and a size of 0.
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
    // The 300-byte string travels with length bytes 0x82 0x01 0x2C, since 300 is 0x012C.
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

// Each proper prefix of a valid message, from zero bytes up to one byte short, must be refused.
// Which error is returned is not checked.
TEST(BerDecode, EveryTruncationIsRejected) {
  Bytes ok = ValidResponse();
  ber::Message m{};
  ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(ok.data(), ok.size(), &m));
  for (size_t len = 0; len < ok.size(); ++len) {
    Bytes cut(ok.begin(), ok.begin() + len);  // own allocation so ASan sees any read past the end
    EXPECT_NE(ber::Status::kOk, ber::DecodeMessage(cut.data(), cut.size(), &m)) << len;
  }
}

// Tag-length-contents in the shortest length form, for building messages by hand.
Bytes Tlv(uint8_t tag, const Bytes& contents) {
  // Lengths under 0x80 take one byte, and 0x80 to 0xFF take 0x81 plus a byte. Larger lengths take
  // 0x82 plus two big-endian bytes, so 300 gives 0x82 0x01 0x2C.
  Bytes out = {tag};
  size_t n = contents.size();
  if (n >= 0x100) out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  else if (n >= 0x80) out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
  else out.push_back(static_cast<uint8_t>(n));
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
  // Version 0 and an empty community come before the PDU, so cases only vary what lies inside it.
  // pduType lets a case put another tag there.
  return Tlv(0x30, Cat({{0x02, 0x01, 0x00}, {0x04, 0x00}, Tlv(pduType, pduContents)}));
}
const Bytes kHead = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};  // id 1, no error
// Wraps one binding's contents in its own sequence, and that sequence in the binding-list
// sequence.
Bytes List(const Bytes& binding) { return Tlv(0x30, Tlv(0x30, binding)); }

// Each hand-built message must fail with exactly the listed status, so reporting a different error
// breaks the test. A length byte 0x85 asks for five length bytes, more than the four accepted. The
// arc 0x9F 0xFF 0xFF 0xFF 0x7F holds 35 bits, with 31 times 2^28 already above 2^32. A leading
// 0x80 in an arc is padding.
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
    // The copy gives each case its own heap allocation, so any read past its end falls outside it.
    Bytes copy = c.bytes;
    ber::Message m{};
    ber::Status got = ber::DecodeMessage(copy.data(), copy.size(), &m);
    // StatusText names the status actually returned, so a failing case shows what the decoder
    // reported.
    EXPECT_EQ(c.status, got) << c.name << ": " << ber::StatusText(got);
  }
  // The builders themselves make a message that decodes.
  Bytes good = Msg(Cat({kHead, List({0x06, 0x01, 0x2B, 0x04, 0x01, 'a'})}));
  ber::Message m{};
  // Shows that Msg, List and kHead build a decodable message, so each failure above comes from
  // that case's defect.
  ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(good.data(), good.size(), &m));
  EXPECT_EQ(1u, m.varBindCount);
  EXPECT_EQ(ber::kOctetString, m.varBinds[0].type);
}

// Each length straddles a boundary of the length forms. 127 is the last short form, 128 the first
// one-byte long form, 255 its last, and 256 needs two length bytes.
TEST(BerRoundTrip, ValueLengthsAtTheEdgesOfTheLengthForms) {
  struct Row {
    size_t length;
    Bytes header;  // tag and length as written
  } rows[] = {
      {127, {0x04, 0x7F}},
      {128, {0x04, 0x81, 0x80}},
      {255, {0x04, 0x81, 0xFF}},
      {256, {0x04, 0x82, 0x01, 0x00}},
  };
  for (const Row& r : rows) {
    std::string text(r.length, 'v');
    // A different last byte makes a value that is cut or shifted by one byte compare unequal.
    text.back() = 'z';
    ber::VarBindView b{};
    b.oid = MakeOid("1.3.6.1.2.1.1.5.0");
    b.type = ber::kOctetString;
    b.value = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    uint8_t buf[1024];
    size_t n = ber::EncodeMessage(ber::kGetResponse, ber::kVersion1, "public", 1, 0, 0, &b, 1, buf, sizeof buf);
    ASSERT_GT(n, 0u) << r.length;
    Bytes encoded(buf, buf + n);  // own allocation so ASan sees any read past the end
    ber::Message m{};
    ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(encoded.data(), encoded.size(), &m)) << r.length;
    ASSERT_EQ(1u, m.varBindCount) << r.length;
    EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(m.varBinds[0].value.data), m.varBinds[0].value.size))
        << r.length;
    // The decoded value points into encoded, so the tag and length the encoder wrote sit right
    // before it.
    const uint8_t* value = m.varBinds[0].value.data;
    EXPECT_EQ(r.header, Bytes(value - r.header.size(), value)) << r.length;
  }
}

// Each id must get minimal two's complement contents. 128 gains a leading 0x00 to stay positive,
// -129 gains 0xFF, and INT32_MIN and INT32_MAX fill four bytes.
TEST(BerRoundTrip, RequestIdsAtTheByteEdges) {
  struct Row {
    int32_t id;
    Bytes contents;  // minimal two's complement
  } rows[] = {
      {127, {0x7F}},
      {128, {0x00, 0x80}},
      {-128, {0x80}},
      {-129, {0xFF, 0x7F}},
      {-32768, {0x80, 0x00}},
      {-32769, {0xFF, 0x7F, 0xFF}},
      {INT32_MIN, {0x80, 0x00, 0x00, 0x00}},
      {INT32_MAX, {0x7F, 0xFF, 0xFF, 0xFF}},
  };
  for (const Row& r : rows) {
    uint8_t buf[64];
    size_t n = ber::EncodeRequest(ber::kGetRequest, ber::kVersion1, "p", r.id, nullptr, 0, buf, sizeof buf);
    // 30 len | 02 01 00 | 04 01 'p' | A0 len | 02 len id...
    ASSERT_GT(n, 12u) << r.id;
    // With a one-byte community and no bindings, every length is short. The id tag therefore sits
    // at offset 10 (0x30, length, three version bytes, three community bytes, 0xA0, length), and
    // its length at 11.
    EXPECT_EQ(0x02, buf[10]) << r.id;
    EXPECT_EQ(r.contents, Bytes(buf + 12, buf + 12 + buf[11])) << r.id;
    ber::Message m{};
    ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(buf, n, &m)) << r.id;
    EXPECT_EQ(r.id, m.requestId) << r.id;
  }
  // Agents that send the id as unsigned 32-bit: the largest still decodes, one more does not.
  const Bytes tail = {0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x00};
  // The five content bytes 0x00 0xFF 0xFF 0xFF 0xFF are 4294967295 unsigned. That value is
  // accepted and stored as the int32_t with the same bits, while 0x01 followed by four zeros,
  // 2^32, is refused.
  Bytes largest = Msg(Cat({{0x02, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, tail}));
  ber::Message m{};
  ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(largest.data(), largest.size(), &m));
  EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(m.requestId));
  Bytes over = Msg(Cat({{0x02, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}, tail}));
  EXPECT_EQ(ber::Status::kBadValue, ber::DecodeMessage(over.data(), over.size(), &m));
}

TEST(BerRoundTrip, OidArcsAtTheEdges) {
  struct Row {
    const char* text;
    Bytes contents;  // as written
  } rows[] = {
      {"1.3.127", {0x2B, 0x7F}},
      {"1.3.128", {0x2B, 0x81, 0x00}},
      {"1.3.16383", {0x2B, 0xFF, 0x7F}},
      {"1.3.16384", {0x2B, 0x81, 0x80, 0x00}},  // a 0x80 byte in the middle of an arc
      {"1.0", {0x28}},  // the first byte's edges between the first arcs 0, 1 and 2
      {"2.0", {0x50}},
      {"2.47", {0x7F}},
      {"2.48", {0x81, 0x00}},
  };
  for (const Row& r : rows) {
    ber::Oid oid = MakeOid(r.text);
    uint8_t buf[128];
    size_t n = ber::EncodeRequest(ber::kGetRequest, ber::kVersion1, "p", 1, &oid, 1, buf, sizeof buf);
    ASSERT_GT(n, 0u) << r.text;
    Bytes encoded(buf, buf + n);
    Bytes tlv = Tlv(ber::kObjectId, r.contents);
    // Searches the whole request for tag, length and contents, so the check does not depend on
    // where the encoder places the OID.
    EXPECT_NE(encoded.end(), std::search(encoded.begin(), encoded.end(), tlv.begin(), tlv.end())) << r.text;
    ber::Message m{};
    ASSERT_EQ(ber::Status::kOk, ber::DecodeMessage(encoded.data(), encoded.size(), &m)) << r.text;
    EXPECT_EQ(r.text, Text(m.varBinds[0].oid)) << r.text;
  }
  // 128 arcs decode (and round trip); 129 do not fit.
  for (size_t arcs : {size_t{128}, size_t{129}}) {
    // 0x2B stands for the two arcs 1.3 and each later 0x01 for one arc, so arcs - 1 bytes hold
    // that many arcs, e.g. 127 bytes for 128.
    Bytes contents(arcs - 1, 0x01);
    contents[0] = 0x2B;
    Bytes bytes = Msg(Cat({kHead, List(Cat({Tlv(ber::kObjectId, contents), {0x05, 0x00}}))}));
    ber::Message m{};
    ber::Status status = ber::DecodeMessage(bytes.data(), bytes.size(), &m);
    // An arc count over kMaxOidArcs must be refused with kTooMany, not cut.
    if (arcs > ber::kMaxOidArcs) {
      EXPECT_EQ(ber::Status::kTooMany, status) << arcs;
      continue;
    }
    ASSERT_EQ(ber::Status::kOk, status) << arcs;
    EXPECT_EQ(arcs, m.varBinds[0].oid.count);
    uint8_t buf[512];
    // Re-encoding the decoded 128-arc OID must reproduce the same contents bytes.
    size_t n = ber::EncodeRequest(ber::kGetRequest, ber::kVersion1, "p", 1, &m.varBinds[0].oid, 1, buf, sizeof buf);
    ASSERT_GT(n, 0u) << arcs;
    Bytes tlv = Tlv(ber::kObjectId, contents);
    EXPECT_NE(buf + n, std::search(buf, buf + n, tlv.begin(), tlv.end())) << arcs;
  }
}

// The encoder accepts one binding over kMaxVarBinds, which lets the test build a message the
// decoder must refuse. Exactly kMaxVarBinds decodes in full.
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

// Nine content bytes are accepted only when the first is 0x00, the padding that keeps a value with
// its top bit set from reading as negative. Nine bytes starting with 0x01 exceed 64 bits, and an
// empty value is refused.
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
