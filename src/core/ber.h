// BER codec for SNMP v1/v2c messages: object identifiers, request encoding and response decoding.
// Windows-free; never allocates; every read is checked against the bytes given, so any input from the
// network either decodes or is rejected with a status.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ber {

// ASN.1 and SNMP tags used by the codec.
enum : uint8_t {
  kInteger = 0x02,
  kOctetString = 0x04,
  kNull = 0x05,
  kObjectId = 0x06,
  kSequence = 0x30,
  kIpAddress = 0x40,
  kCounter32 = 0x41,
  kGauge32 = 0x42,
  kTimeTicks = 0x43,
  kOpaque = 0x44,
  kCounter64 = 0x46,
  kNoSuchObject = 0x80,
  kNoSuchInstance = 0x81,
  kEndOfMibView = 0x82,
  kGetRequest = 0xA0,
  kGetNextRequest = 0xA1,
  kGetResponse = 0xA2,
  kSetRequest = 0xA3,
  kGetBulkRequest = 0xA5,
  kReport = 0xA8,
};

// SNMP message versions on the wire.
enum : int { kVersion1 = 0, kVersion2c = 1 };

constexpr size_t kMaxOidArcs = 128;  // the SNMP limit on sub-identifiers
constexpr size_t kMaxVarBinds = 16;  // variable bindings kept from one message
constexpr size_t kMaxOidText = kMaxOidArcs * 11 + 1;

struct Oid {
  uint32_t arcs[kMaxOidArcs];
  size_t count;
};

// A slice of the decoded input; valid while the input is.
struct Bytes {
  const uint8_t* data;
  size_t size;
};

struct VarBindView {
  Oid oid;
  uint8_t type;  // tag of the value
  Bytes value;   // contents of the value (without tag and length)
};

struct Message {
  int version;
  Bytes community;
  uint8_t pduType;
  int32_t requestId;
  int32_t errorStatus;
  int32_t errorIndex;
  size_t varBindCount;
  VarBindView varBinds[kMaxVarBinds];
};

enum class Status {
  kOk,
  kTruncated,     // a length runs past the end of its container
  kBadTag,        // unexpected tag, or a multi-byte tag
  kBadLength,     // indefinite, oversized or non-minimal length form
  kBadValue,      // integer out of range, malformed OID, unknown version
  kTooMany,       // more variable bindings or OID arcs than kept
  kTrailing,      // bytes left after the message
};

const char* StatusText(Status s);

// Parses dotted text ("1.3.6.1.2.1.1.1.0", a leading '.' allowed) into arcs. At least two arcs; the first
// 0..2, the second below 40 unless the first is 2; each arc fits 32 bits. False on anything else.
bool ParseOid(const char* text, Oid* out);
// Writes the dotted text of oid into buf[size] (cut and terminated); returns the length written.
size_t FormatOid(const Oid& oid, char* buf, size_t size);

// Encodes a request message (pduType kGetRequest, kGetNextRequest...) whose variable bindings carry the
// given OIDs with NULL values. Returns the number of bytes written to buf, or 0 when the arguments are bad
// (version other than v1/v2c, no community, an OID the wire cannot carry) or buf is too small.
size_t EncodeRequest(uint8_t pduType, int version, const char* community, int32_t requestId, const Oid* oids,
                     size_t oidCount, uint8_t* buf, size_t size);
// Same with a response PDU and values, for agents and tests: values[i] holds the type and contents.
size_t EncodeMessage(uint8_t pduType, int version, const char* community, int32_t requestId, int32_t errorStatus,
                     int32_t errorIndex, const VarBindView* binds, size_t count, uint8_t* buf, size_t size);

// Decodes one whole SNMP v1/v2c message (any PDU type except the v1 trap). On kOk every field of out is
// set and its slices point into data; on failure the contents of out are undefined.
Status DecodeMessage(const uint8_t* data, size_t size, Message* out);

// Reads an INTEGER-like contents (INTEGER, Counter32, Gauge32, TimeTicks, Counter64): two's complement
// for INTEGER, unsigned for the application types. False when empty or longer than 9 bytes.
bool DecodeSigned(Bytes contents, int64_t* out);
bool DecodeUnsigned(Bytes contents, uint64_t* out);

}  // namespace ber
