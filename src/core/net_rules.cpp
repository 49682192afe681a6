/*
 * Rules for finding printers and describing them as NET_PRINTER records. A discovery request asks
 * one SNMP agent for three objects: the name, a device ID and the MAC. ReadDiscoveryAnswer accepts
 * only a response that carries those three objects in that same order. Device IDs are checked
 * against the id strings from ParseIdStrings. MergeSameDevices folds later records with the same
 * MAC into the first one. The file also parses IPv4 target lists, filters and builds port names,
 * splits port lists and fills messages. Text fields are written through bounded copies that cut
 * each value at its field size.
 */
#include "core/net_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "core/ber.h"
#include "core/bounded.h"

namespace net_rules {

const char* const kNameOid = "1.3.6.1.2.1.1.5.0";                          // sysName
const char* const kDeviceIdOid = "1.3.6.1.4.1.64902.11.5.1.1.1.26.0";       // the maker's device-ID object
const char* const kPublicDeviceIdOid = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";  // ppmPrinterIEEE1284DeviceId.1
const char* const kMacOid = "1.3.6.1.2.1.2.2.1.6.1";                         // ifPhysAddress.1

namespace {

// A null text gives an empty string. Folding goes through toupper on each byte.
std::string Upper(const char* text) {
  std::string s(text ? text : "");
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The texts are equal only when both end at the same place after equal characters.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (toupper(static_cast<unsigned char>(*a)) != toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// N is deduced from the array, so every copy is bounded by that field's size. A null text writes
// an empty field.
template <size_t N>
void Put(char (&field)[N], const char* text) {
  bounded::Copy(field, N, text ? text : "");
}

}  // namespace

// For `"MFG:X", 'CMD:PCL',,` the result is ["MFG:X", "CMD:PCL"]. Empty pieces are dropped. Once
// kMaxIdStrings ids are kept, later pieces are not read.
std::vector<std::string> ParseIdStrings(const char* text) {
  std::vector<std::string> ids;
  if (!text) return ids;
  const char* p = text;
  while (ids.size() < kMaxIdStrings) {
    const char* end = strchr(p, ',');
    size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    size_t b = 0, e = n;
    auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    while (b < e && trimmed(p[b])) ++b;
    while (e > b && trimmed(p[e - 1])) --e;
    if (e > b) ids.emplace_back(p + b, e - b);
    if (!end) break;
    p = end + 1;
  }
  return ids;
}

// The first id not contained in the device ID (case-free) is returned as a pointer into ids, valid
// while ids lives. An empty list gives nullptr, so DeviceIdMatches holds for it.
const char* MissingIdString(const char* deviceId, const std::vector<std::string>& ids) {
  std::string id = Upper(deviceId);
  for (const std::string& s : ids)
    if (id.find(Upper(s.c_str())) == std::string::npos) return s.c_str();
  return nullptr;
}

bool DeviceIdMatches(const char* deviceId, const std::vector<std::string>& ids) {
  return MissingIdString(deviceId, ids) == nullptr;
}

void FillNetworkRecord(NET_PRINTER* rec, const char* name, const char* deviceId, const char* mac, const char* ipv4,
                       const char* ipv6, const std::vector<std::string>& ids) {
  // Zeroing first leaves every field not written here, such as hostName, empty.
  memset(rec, 0, sizeof *rec);
  Put(rec->name, name);
  Put(rec->address, ipv4);
  Put(rec->mac, mac);
  Put(rec->deviceId, deviceId);
  Put(rec->ipv6, ipv6);
  rec->network = 1;
  rec->addressTaken = 0;
  rec->supported = DeviceIdMatches(deviceId ? deviceId : "", ids) ? 1 : 0;
}

void FillLocalRecord(NET_PRINTER* rec, const char* mfg, const char* mdl, const char* port) {
  memset(rec, 0, sizeof *rec);
  // A local record's name is "<mfg> <mdl>". It is always marked supported, without any id check.
  bounded::Format(rec->name, sizeof rec->name, "%s %s", mfg ? mfg : "", mdl ? mdl : "");
  Put(rec->address, port);
  rec->supported = 1;
  rec->network = 0;
}

void MergeSameDevices(std::vector<NET_PRINTER>& list, void (*report)(void*, size_t, size_t, const char*),
                      void* ctx) {
  // The list is never resized, so the references stay valid. A zeroed record has an empty MAC, so
  // it is skipped as a and never equals a later a either.
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      NET_PRINTER& a = list[i];
      NET_PRINTER& b = list[j];
      if (!a.mac[0] || !EqualNoCase(a.mac, b.mac)) continue;
      if (report) report(ctx, i, j, a.mac);
      // addressTaken is set only when the address itself is borrowed from the duplicate. ipv6 and
      // hostName fill only empty fields.
      if (!a.address[0]) {
        Put(a.address, b.address);
        a.addressTaken = 1;
      }
      if (!a.ipv6[0]) Put(a.ipv6, b.ipv6);
      if (!a.hostName[0]) Put(a.hostName, b.hostName);
      a.network = 1;
      a.supported = (a.supported || b.supported) ? 1 : 0;
      memset(&b, 0, sizeof b);
    }
  }
}

void ReadSetIpRecord(const uint8_t* rec, SET_IP_RECORD* out) {
  // Fields are taken from fixed offsets, so rec must hold at least 65 bytes. The name is
  // terminated at index 20 even when the record has no NUL.
  memset(out, 0, sizeof *out);
  memcpy(out->name, rec + 7, 20);
  out->name[20] = 0;
  memcpy(out->mac, rec + 47, 6);
  memcpy(out->ip, rec + 53, 4);
  memcpy(out->mask, rec + 57, 4);
  memcpy(out->gateway, rec + 61, 4);
}

void FillSetIpRecord(NET_PRINTER* rec, const SET_IP_RECORD& in) {
  memset(rec, 0, sizeof *rec);
  Put(rec->name, in.name);
  bounded::Format(rec->mac, sizeof rec->mac, "%02X%02X%02X%02X%02X%02X", in.mac[0], in.mac[1], in.mac[2], in.mac[3],
                  in.mac[4], in.mac[5]);
  bounded::Format(rec->address, sizeof rec->address, "%d.%d.%d.%d", in.ip[0], in.ip[1], in.ip[2], in.ip[3]);
  // Mask and gateway are written as dotted text into deviceId at their offsets, not into fields of
  // their own.
  bounded::Format(rec->deviceId + kMaskOffset, 260, "%d.%d.%d.%d", in.mask[0], in.mask[1], in.mask[2], in.mask[3]);
  bounded::Format(rec->deviceId + kGatewayOffset, 260, "%d.%d.%d.%d", in.gateway[0], in.gateway[1], in.gateway[2],
                  in.gateway[3]);
  rec->network = 1;
  rec->addressTaken = 1;
  rec->supported = 0;
}

size_t SetIpBufferRecords(uint32_t count) {
  // For a count c not above kMaxSetIpRecords, the result is 2c + 256.
  size_t n = count > kMaxSetIpRecords ? kMaxSetIpRecords : count;
  return 2 * n + 256;
}

bool ParseIpv4(const char* text, uint32_t* out) {
  if (!text) return false;
  uint32_t value = 0;
  const char* p = text;
  for (int field = 0; field < 4; ++field) {
    if (field && *p++ != '.') return false;
    int digits = 0;
    unsigned v = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
      if (++digits > 3) return false;
      v = v * 10 + static_cast<unsigned>(*p++ - '0');
    }
    if (!digits || v > 255) return false;
    value = (value << 8) | v;
  }
  if (*p) return false;
  *out = value;
  return true;
}

void FormatIpv4(uint32_t a, char* buf, size_t size) {
  bounded::Format(buf, size, "%u.%u.%u.%u", (a >> 24) & 255, (a >> 16) & 255, (a >> 8) & 255, a & 255);
}

// Entries are split at commas, semicolons, blanks, tabs, CR and LF. An entry longer than 31
// characters, unparsable, or a range ending below its start is counted in bad.
TargetList ParseTargets(const char* text, size_t max) {
  TargetList list;
  if (!text) return list;
  auto add = [&](uint32_t a) {
    if (list.addresses.size() >= max) {
      ++list.dropped;
      return;
    }
    list.addresses.push_back(a);
  };
  const char* p = text;
  while (*p) {
    while (*p && strchr(",; \t\r\n", *p)) ++p;
    if (!*p) break;
    const char* b = p;
    while (*p && !strchr(",; \t\r\n", *p)) ++p;
    std::string entry(b, static_cast<size_t>(p - b));
    if (entry.size() > 31) {
      ++list.bad;
      continue;
    }
    size_t dash = entry.find('-');
    uint32_t first = 0, last = 0;
    if (dash == std::string::npos) {
      if (!ParseIpv4(entry.c_str(), &first)) {
        ++list.bad;
        continue;
      }
      add(first);
      continue;
    }
    std::string from = entry.substr(0, dash), to = entry.substr(dash + 1);
    if (!ParseIpv4(from.c_str(), &first)) {
      ++list.bad;
      continue;
    }
    if (to.find('.') == std::string::npos) {
      uint32_t lastField = 0;
      if (to.empty() || to.size() > 3 || to.find_first_not_of("0123456789") != std::string::npos ||
          (lastField = static_cast<uint32_t>(atoi(to.c_str()))) > 255) {
        ++list.bad;
        continue;
      }
      last = (first & 0xFFFFFF00u) | lastField;
    } else if (!ParseIpv4(to.c_str(), &last)) {
      ++list.bad;
      continue;
    }
    if (last < first) {
      ++list.bad;
      continue;
    }
    // Counting past the limit stays cheap: the rest of a huge range is counted, not walked.
    for (uint64_t a = first; a <= last; ++a) {
      if (list.addresses.size() >= max) {
        list.dropped += last - a + 1;
        break;
      }
      add(static_cast<uint32_t>(a));
    }
  }
  // Repeats removed, first place kept (through a sorted copy: the list holds at most max addresses).
  std::vector<uint32_t> unique;
  unique.reserve(list.addresses.size());
  std::vector<uint32_t> order(list.addresses);
  std::sort(order.begin(), order.end());
  std::vector<uint8_t> used(order.size(), 0);
  for (uint32_t a : list.addresses) {
    // lower_bound gives the first slot of equal values, so each distinct address has one flag. [3,
    // 1, 3] sorts to [1, 3, 3] and gives [3, 1].
    size_t at = static_cast<size_t>(std::lower_bound(order.begin(), order.end(), a) - order.begin());
    if (used[at]) continue;
    used[at] = 1;
    unique.push_back(a);
  }
  list.addresses.swap(unique);
  return list;
}

std::string TcpIpPortName(const char* address) { return std::string("IP_") + (address ? address : ""); }

// The prefix check here is case-sensitive, while AddressOfPort strips "IP_" in any case.
bool IsGeneratedPortName(const char* name) { return name && strncmp(name, "IP_", 3) == 0; }

bool IpFieldsComplete(const int f[4]) {
  for (int i = 0; i < 4; ++i)
    if (f[i] < 0 || f[i] > 255) return false;
  // Each field must lie in 0..255 and the first must not be 0. IpFieldsText prints negative fields
  // as 0.
  return f[0] != 0;
}

std::string IpFieldsText(const int f[4]) {
  char buf[32];
  bounded::Format(buf, sizeof buf, "%d.%d.%d.%d", f[0] < 0 ? 0 : f[0], f[1] < 0 ? 0 : f[1], f[2] < 0 ? 0 : f[2],
                  f[3] < 0 ? 0 : f[3]);
  return buf;
}

std::string FilterTypedName(const char* text, bool vistaOrLater) {
  std::string out;
  if (!text) return out;
  // Only ASCII letters and digits and ' - . _ { } are kept, plus % / : [ ] on Vista or later.
  // Other characters are dropped, and copying stops once kMaxTypedName characters are kept.
  for (const char* p = text; *p && out.size() < kMaxTypedName; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool keep = (c < 128 && isalnum(c)) || strchr("'-._{}", c) != nullptr;
    if (!keep && vistaOrLater && strchr("%/:[]", c) != nullptr) keep = true;
    if (keep && c) out += static_cast<char>(c);
  }
  return out;
}

std::string UniquePortName(const std::string& name, bool (*exists)(void*, const char*), void* ctx) {
  std::string candidate = name;
  // The candidates are name, then name(1) up to name(1000). After the last try, name(1000) is
  // returned whether it exists or not. exists must be non-null.
  for (int n = 1; n <= 1000 && exists(ctx, candidate.c_str()); ++n) {
    char buf[300];
    bounded::Format(buf, sizeof buf, "%s(%d)", name.c_str(), n);
    candidate = buf;
  }
  return candidate;
}

std::string AddressOfPort(const char* text) {
  if (!text) return std::string();
  if ((text[0] == 'I' || text[0] == 'i') && (text[1] == 'P' || text[1] == 'p') && text[2] == '_') return text + 3;
  return text;
}

std::string NormalizeDriverName(const char* name) {
  std::string s = Upper(name);
  // Every occurrence is removed from the upper-cased name: "Abc 500 PCL 6" becomes "ABC 500". "
  // PS" goes even inside a longer word such as " PSX".
  for (const char* cut : {" PCL 6", " PCL6", " PS"}) {
    for (size_t at = s.find(cut); at != std::string::npos; at = s.find(cut)) s.erase(at, strlen(cut));
  }
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> SplitPortList(const char* buf, size_t size, long count) {
  std::vector<std::string> ports;
  // A count outside 1..255 gives no ports. Otherwise names are taken up to their NULs until count
  // names are read or one has no terminator within size. Consecutive NULs give empty names.
  if (!buf || count < 1 || count > 255) return ports;
  size_t at = 0;
  for (long i = 0; i < count && at < size; ++i) {
    const void* nul = memchr(buf + at, 0, size - at);
    if (!nul) break;
    size_t n = static_cast<size_t>(static_cast<const char*>(nul) - (buf + at));
    ports.emplace_back(buf + at, n);
    at += n + 1;
  }
  return ports;
}

std::string FillMessage(const char* text, const std::vector<std::string>& args) {
  std::string out;
  if (!text) return out;
  size_t next = 0;
  // This works like printf for strings only. "%%" gives "%", and "%s" with up to seven flag or
  // width characters takes the next argument. A missing argument adds nothing but still uses its
  // index. Any other "%" is copied, and the characters after it are copied normally: "%d of %s"
  // with ["x"] gives "%d of x".
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q && strchr("-+ #0123456789.", *q) && q - p < 8) ++q;
    if (*q == 's') {
      if (next < args.size()) out += args[next];
      ++next;
      p = q;
      continue;
    }
    out += '%';
  }
  return out;
}

size_t EncodeDiscoveryRequest(const char* community, int32_t requestId, bool publicOid, uint8_t* buf, size_t size) {
  ber::Oid oids[3];
  // The three objects are parsed on every call, and any failure returns 0 before encoding.
  // publicOid selects which device-ID object is asked for.
  if (!ber::ParseOid(kNameOid, &oids[0]) || !ber::ParseOid(publicOid ? kPublicDeviceIdOid : kDeviceIdOid, &oids[1]) ||
      !ber::ParseOid(kMacOid, &oids[2]))
    return 0;
  return ber::EncodeRequest(ber::kGetRequest, ber::kVersion2c, community, requestId, oids, 3, buf, size);
}

namespace {

// The text of an octet-string value (exceptions and other types: empty); NUL bytes end it.
void ValueText(const ber::VarBindView& v, char* out, size_t size) {
  // out is emptied first, so non-string values and exceptions leave an empty text. The copy stops
  // at the first NUL in the value.
  out[0] = 0;
  if (v.type != ber::kOctetString) return;
  size_t n = v.value.size;
  const void* nul = memchr(v.value.data, 0, n);
  if (nul) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - v.value.data);
  bounded::CopyN(out, size, reinterpret_cast<const char*>(v.value.data), n);
}

bool SameOid(const ber::Oid& a, const char* dotted) {
  ber::Oid b;
  // Objects are equal only when they have the same arc count and the same arcs.
  if (!ber::ParseOid(dotted, &b) || a.count != b.count) return false;
  return memcmp(a.arcs, b.arcs, a.count * sizeof a.arcs[0]) == 0;
}

}  // namespace

bool ReadDiscoveryAnswer(const uint8_t* data, size_t size, DiscoveryAnswer* out) {
  // One decode buffer per thread is reused across calls.
  static thread_local ber::Message m;
  if (!data || ber::DecodeMessage(data, size, &m) != ber::Status::kOk) return false;
  if (m.pduType != ber::kGetResponse || m.varBindCount != 3) return false;
  // The positions are fixed: name first, the device ID (either object) second, the MAC third.
  if (!SameOid(m.varBinds[0].oid, kNameOid) || !SameOid(m.varBinds[2].oid, kMacOid) ||
      !(SameOid(m.varBinds[1].oid, kDeviceIdOid) || SameOid(m.varBinds[1].oid, kPublicDeviceIdOid)))
    return false;
  out->requestId = m.requestId;
  out->name[0] = out->deviceId[0] = out->mac[0] = 0;
  if (m.errorStatus != 0) return true;  // an agent that knows none of them: an answer without values
  ValueText(m.varBinds[0], out->name, sizeof out->name);
  ValueText(m.varBinds[1], out->deviceId, sizeof out->deviceId);
  const ber::VarBindView& mac = m.varBinds[2];
  // A MAC is written as 12 hex digits only for a 6-byte octet string; otherwise it stays empty.
  if (mac.type == ber::kOctetString && mac.value.size == 6) {
    const uint8_t* b = mac.value.data;
    bounded::Format(out->mac, sizeof out->mac, "%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  }
  return true;
}

}  // namespace net_rules
