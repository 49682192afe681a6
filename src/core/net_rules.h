// Network printer rules that need no Windows: the found-printer record and its merge by MAC address, the
// model's identification strings, SNMP target lists ("a.b.c.d" and ranges), TCP/IP port names and the
// character filter of typed names, the records of the IP-setting list, and the reading of a discovery
// answer. Windows-free; every text from the network or the configuration is copied bounded and every loop
// over it has a limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net_rules {

// One printer found on the network (or attached locally): fixed layout, narrow texts, 2083 bytes.
struct NET_PRINTER {
  char name[260];
  char address[260];   // IPv4 text; for a local printer its port
  char mac[260];
  char deviceId[780];  // IEEE 1284 device ID; IP-setting records: [260..519] mask, [520..779] gateway
  char ipv6[260];
  char hostName[260];
  uint8_t network;       // 1 network printer, 0 local
  uint8_t addressTaken;  // address from the IP-setting list, or copied from a duplicate
  uint8_t supported;     // the device ID holds every identification string
};
static_assert(sizeof(NET_PRINTER) == 2083, "NET_PRINTER is 2083 bytes");

constexpr size_t kMaskOffset = 260;     // in deviceId of an IP-setting record
constexpr size_t kGatewayOffset = 520;  // in deviceId of an IP-setting record
constexpr size_t kMaxIdStrings = 10;
constexpr size_t kMaxTargets = 4096;       // addresses of one discovery sweep
constexpr size_t kMaxFound = 1024;         // records of the found list
constexpr size_t kMaxSetIpRecords = 4096;  // records of the IP-setting list
constexpr unsigned kMaxSavedPorts = 1000;  // NumOfNetPort read back
constexpr size_t kSetIpRecordSize = 65;
constexpr size_t kMaxTypedName = 126;      // FIXED_EDIT_IP_NAME: fewer than 127 characters

// ---- identification strings ----
// Splits NET_ID_STRING at ",", trims blanks, tabs, double and single quotes from each, drops empty ones and
// keeps the first 10.
std::vector<std::string> ParseIdStrings(const char* text);
// True when the upper-cased device ID holds every string (upper-cased); no strings: true.
bool DeviceIdMatches(const char* deviceId, const std::vector<std::string>& ids);
// The first string that the device ID lacks (null when none).
const char* MissingIdString(const char* deviceId, const std::vector<std::string>& ids);

// ---- records ----
// A record of the discovery callback (texts cut to their fields; the support flag is judged on the whole
// device ID, also when it is longer than the field).
void FillNetworkRecord(NET_PRINTER* rec, const char* name, const char* deviceId, const char* mac,
                       const char* ipv4, const char* ipv6, const std::vector<std::string>& ids);
// A local printer: name "MFG MDL", address = port, supported, not network.
void FillLocalRecord(NET_PRINTER* rec, const char* mfg, const char* mdl, const char* port);
// A pair i < j with the same (case-insensitive, non-empty) MAC: i takes j's IPv4 address when it has none
// (address taken), j's IPv6 address and host name where its own are empty, is a network record, supported
// when either was; j is cleared and stays. report(i, j, mac) is told of every pair (may be null).
void MergeSameDevices(std::vector<NET_PRINTER>& list, void (*report)(void* ctx, size_t i, size_t j, const char* mac),
                      void* ctx);

// ---- the IP-setting list (65-byte records of GetNetPrinter) ----
struct SET_IP_RECORD {
  char name[21];     // first 20 bytes of the 40-byte name
  uint8_t mac[6];
  uint8_t ip[4], mask[4], gateway[4];
};
void ReadSetIpRecord(const uint8_t* rec, SET_IP_RECORD* out);
// The NET_PRINTER of an IP-setting record: name, MAC as 12 upper-case hex digits, IP, mask and gateway as
// "%d.%d.%d.%d", network 1, address taken 1, supported 0.
void FillSetIpRecord(NET_PRINTER* rec, const SET_IP_RECORD& in);
// How many records to ask for: count (bounded to kMaxSetIpRecords) times 2 plus 256.
size_t SetIpBufferRecords(uint32_t count);

// ---- addresses and target lists ----
// Strict dotted quad ("127.0.0.1"; no blanks, each field 0..255, at most three digits): host-order value.
bool ParseIpv4(const char* text, uint32_t* out);
void FormatIpv4(uint32_t address, char* buf, size_t size);
struct TargetList {
  std::vector<uint32_t> addresses;  // in the order listed, repeats removed
  uint64_t dropped = 0;             // addresses beyond the limit
  size_t bad = 0;                   // entries that are neither an address nor a range
};
// Entries separated by ",", ";", blanks or tabs: "a.b.c.d", "a.b.c.d-e.f.g.h", or "a.b.c.d-n" (last field
// up to n). At most max addresses are kept (the rest counted in dropped); a reversed range is bad.
TargetList ParseTargets(const char* text, size_t max = kMaxTargets);

// ---- port names ----
// "IP_%s".
std::string TcpIpPortName(const char* address);
// True when the name begins with the generated prefix "IP_".
bool IsGeneratedPortName(const char* name);
// The four fields of the IP address control: -1 for an empty field. Complete when all four are filled and
// the first is not 0; then address = "%d.%d.%d.%d".
bool IpFieldsComplete(const int fields[4]);
std::string IpFieldsText(const int fields[4]);
// FIXED_EDIT_IP_NAME: keeps letters, digits and ' - . _ { } (Vista and later also % / : [ ]), at most
// kMaxTypedName characters.
std::string FilterTypedName(const char* text, bool vistaOrLater);
// The first of "name", "name(1)", "name(2)", ... for which exists() is false; gives up after 1000 tries
// (then the last candidate).
std::string UniquePortName(const std::string& name, bool (*exists)(void* ctx, const char* name), void* ctx);
// A port or address text as the network manager takes it: "IP_a.b.c.d" gives "a.b.c.d".
std::string AddressOfPort(const char* text);
// The driver name of a shared printer as compared: upper-cased, " PCL 6", " PCL6" and " PS" removed,
// blanks trimmed.
std::string NormalizeDriverName(const char* name);
// Local ports of GetDevicePort: for a count of 1..255 that many NUL-terminated names from buf[size]
// (fewer when the buffer ends first); other counts give none.
std::vector<std::string> SplitPortList(const char* buf, size_t size, long count);

// ---- messages ----
// A configured message with its arguments put in: each "%s" (also with flags or a width, "%20s") takes the
// next argument, "%%" is "%", any other "%" sequence stays as written; missing arguments are empty. The
// text is never used as a format.
std::string FillMessage(const char* text, const std::vector<std::string>& args);

// ---- discovery answers ----
// OIDs asked by the network manager, in this order: printer name, device ID, MAC address.
extern const char* const kNameOid;
extern const char* const kDeviceIdOid;
extern const char* const kPublicDeviceIdOid;
extern const char* const kMacOid;
struct DiscoveryAnswer {
  int32_t requestId;
  char name[260];
  char deviceId[16384];
  char mac[260];  // 12 upper-case hex digits of a 6-byte value, else empty
};
// Reads a GET response to a request of those three OIDs (names checked, exception values give empty
// texts). False when the bytes are not such an answer.
bool ReadDiscoveryAnswer(const uint8_t* data, size_t size, DiscoveryAnswer* out);
// Encodes the GET request of the three OIDs (v2c); public: the public device-ID OID. 0 on failure.
size_t EncodeDiscoveryRequest(const char* community, int32_t requestId, bool publicOid, uint8_t* buf, size_t size);

}  // namespace net_rules
