/*
 * Implements the SNMP classes declared in CvnSNMPR.h. The OID, value, address and target holders
 * all feed SNMPManager::get. That method converts the PDU's OIDs to ber::Oid, resolves a copy of
 * the target's address and encodes a single GET request with core/ber. It then sends the request
 * over UDP and waits for replies with select. A reply is checked by sender, decode result, PDU
 * type, request id and version, then its binding names are matched against the request before its
 * values are copied into the PDU's VarBinds. Defining CVNSNMPR_BUILD before the include makes the
 * classes exported rather than imported.
 */
#define CVNSNMPR_BUILD
#include "CvnSNMPR.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ber.h"
#include "core/bounded.h"

// ---------------------------------------------------------------- OID

OID::OID() : count_(0) { text_[0] = 0; }

// count_ starts at 0, so a null or unparsable text leaves an OID that valid() rejects.
OID::OID(const char* dotted) : count_(0) {
  text_[0] = 0;
  ber::Oid parsed;
  if (dotted && ber::ParseOid(dotted, &parsed)) {
    for (size_t i = 0; i < parsed.count; ++i) arcs_[i] = parsed.arcs[i];
    count_ = static_cast<int>(parsed.count);
  }
}

// count_ is set before the assignment so the object is in a defined state when operator= runs.
OID::OID(const OID& other) : count_(0) { *this = other; }

OID& OID::operator=(const OID& other) {
  if (this != &other) {
    count_ = other.count_;
    for (int i = 0; i < count_; ++i) arcs_[i] = other.arcs_[i];
    // text_ is only a cache that toString rebuilds on every call, so it is cleared rather than
    // copied.
    text_[0] = 0;
  }
  return *this;
}

OID::~OID() {}

// An OID needs at least two arcs. ToBer relies on this, so get turns any binding with a shorter
// OID into SNMP_ERROR_ARGUMENT.
bool OID::valid() const { return count_ >= 2; }
int OID::length() const { return count_; }
// An out-of-range index gives 0, the same as a real zero arc, so callers check length() first.
unsigned long OID::arc(int index) const { return index >= 0 && index < count_ ? arcs_[index] : 0; }

void OID::setArcs(const unsigned long* arcs, int count) {
  // The old arcs are dropped before validation, so a rejected call, such as one with count 1,
  // leaves an invalid OID instead of the previous one.
  count_ = 0;
  text_[0] = 0;
  if (!arcs || count < 2 || count > 128) return;
  for (int i = 0; i < count; ++i) arcs_[i] = arcs[i];
  count_ = count;
}

// Equality compares only the arc count and values; the cached text plays no part.
bool OID::operator==(const OID& other) const {
  if (count_ != other.count_) return false;
  for (int i = 0; i < count_; ++i)
    if (arcs_[i] != other.arcs_[i]) return false;
  return true;
}

// Formats again on every call into the mutable buffer, so the returned pointer changes content
// when toString is next called on the same object.
const char* OID::toString() const {
  ber::Oid o;
  o.count = static_cast<size_t>(count_);
  for (int i = 0; i < count_; ++i) o.arcs[i] = static_cast<uint32_t>(arcs_[i]);
  ber::FormatOid(o, text_, sizeof text_);
  return text_;
}

// Converts an OID to the encoder's form for get; any OID that fails valid() is refused here.
static bool ToBer(const OID& in, ber::Oid* out) {
  if (!in.valid()) return false;
  out->count = static_cast<size_t>(in.length());
  for (int i = 0; i < in.length(); ++i) out->arcs[i] = static_cast<uint32_t>(in.arc(i));
  return true;
}

// ---------------------------------------------------------------- values

SNMPDataType::SNMPDataType() : type_(ber::kNull), length_(0), data_(new unsigned char[1]) { data_[0] = 0; }

// Delegating to the default constructor allocates data_ first, so operator= can delete it safely.
SNMPDataType::SNMPDataType(const SNMPDataType& other) : SNMPDataType() { *this = other; }

SNMPDataType& SNMPDataType::operator=(const SNMPDataType& other) {
  if (this != &other) setValue(other.type_, other.data_, other.length_);
  return *this;
}

SNMPDataType::~SNMPDataType() { delete[] data_; }

int SNMPDataType::getDataType() const { return type_; }
int SNMPDataType::getLength() const { return length_; }
const unsigned char* SNMPDataType::getData() const { return data_; }

// A negative length, or a positive length with null data, stores an empty value of the given type.
void SNMPDataType::setValue(int type, const unsigned char* data, int length) {
  if (length < 0 || (length > 0 && !data)) length = 0;
  // The copy is made before the old buffer is freed, so passing this object's own getData() works.
  // For example, "abc" with length 3 gives 4 bytes, "abc\0", with length_ 3.
  unsigned char* copy = new unsigned char[static_cast<size_t>(length) + 1];
  if (length) memcpy(copy, data, static_cast<size_t>(length));
  copy[length] = 0;
  delete[] data_;
  data_ = copy;
  length_ = length;
  type_ = type;
}

bool SNMPDataType::toInteger(long long* value) const {
  if (!value) return false;
  ber::Bytes b{data_, static_cast<size_t>(length_)};
  if (type_ == ber::kInteger) {
    int64_t v = 0;
    if (!ber::DecodeSigned(b, &v)) return false;
    *value = v;
    return true;
  }
  // These application types are decoded as unsigned and then cast to long long. Any other tag,
  // such as OCTET STRING or NULL, gives false.
  if (type_ == ber::kCounter32 || type_ == ber::kGauge32 || type_ == ber::kTimeTicks || type_ == ber::kCounter64) {
    uint64_t v = 0;
    if (!ber::DecodeUnsigned(b, &v)) return false;
    *value = static_cast<long long>(v);
    return true;
  }
  return false;
}

// The base constructor has already allocated the single zero byte, so this starts as an empty
// string of octet-string type.
OctetString::OctetString() { type_ = ber::kOctetString; }

OctetString::OctetString(const char* text) : OctetString() { *this = text; }

OctetString::OctetString(const OctetString& other) : SNMPDataType(other) {}

OctetString& OctetString::operator=(const OctetString& other) {
  SNMPDataType::operator=(other);
  return *this;
}

// Only the bytes of another OCTET STRING are taken. An INTEGER or any other type leaves the string
// empty rather than copying foreign bytes.
OctetString& OctetString::operator=(const SNMPDataType& value) {
  if (value.getDataType() == ber::kOctetString)
    setValue(ber::kOctetString, value.getData(), value.getLength());
  else
    setValue(ber::kOctetString, nullptr, 0);
  return *this;
}

// A null text becomes an empty string. strlen excludes the terminator because setValue appends its
// own zero byte.
OctetString& OctetString::operator=(const char* text) {
  setValue(ber::kOctetString, reinterpret_cast<const unsigned char*>(text ? text : ""),
           text ? static_cast<int>(strlen(text)) : 0);
  return *this;
}

OctetString::~OctetString() {}

// Stops at the first embedded zero byte, while getLength still counts every byte.
const char* OctetString::toString() const { return reinterpret_cast<const char*>(data_); }

// ---------------------------------------------------------------- addresses

NetworkAddress::NetworkAddress() : addrLength_(0) {
  text_[0] = 0;
  numeric_[0] = 0;
}

NetworkAddress::NetworkAddress(const char* text) : NetworkAddress() { set(text); }

NetworkAddress::~NetworkAddress() {}

// Changing the text discards any earlier resolution, so a stale socket address is never reused.
void NetworkAddress::set(const char* text) {
  bounded::Copy(text_, text ? text : "");
  addrLength_ = 0;
  numeric_[0] = 0;
}

const char* NetworkAddress::toString() const { return text_; }

// Asks for every family, then picks the answer. With AF_UNSPEC the first pass looks for IPv4 and
// falls through to an IPv6 pass. With AF_INET6 only the second pass runs.
bool NetworkAddress::resolveFamily(int port, int family) {
  addrLength_ = 0;
  numeric_[0] = 0;
  if (!text_[0]) return false;
  char service[16];
  // The port travels to getaddrinfo as a decimal service string.
  bounded::Format(service, sizeof service, "%d", port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  if (getaddrinfo(text_, service, &hints, &list) != 0 || !list) return false;
  const addrinfo* pick = nullptr;
  if (family == AF_UNSPEC) {
    for (const addrinfo* a = list; a && !pick; a = a->ai_next)
      if (a->ai_family == AF_INET) pick = a;
    family = AF_INET6;
  }
  for (const addrinfo* a = list; a && !pick; a = a->ai_next)
    if (a->ai_family == family) pick = a;
  // An answer too large for addr_ leaves the address unresolved. A failing getnameinfo only
  // empties numeric_ and still counts as resolved.
  if (pick && pick->ai_addrlen <= sizeof addr_) {
    memcpy(addr_, pick->ai_addr, pick->ai_addrlen);
    addrLength_ = static_cast<int>(pick->ai_addrlen);
    if (getnameinfo(pick->ai_addr, static_cast<int>(pick->ai_addrlen), numeric_, sizeof numeric_, nullptr, 0,
                    NI_NUMERICHOST) != 0)
      numeric_[0] = 0;
  }
  freeaddrinfo(list);
  return addrLength_ > 0;
}

bool NetworkAddress::resolve(int port) { return resolveFamily(port, AF_UNSPEC); }
bool NetworkAddress::isResolved() const { return addrLength_ > 0; }
int NetworkAddress::family() const {
  return addrLength_ > 0 ? reinterpret_cast<const sockaddr*>(addr_)->sa_family : 0;
}
const void* NetworkAddress::sockAddr() const { return addr_; }
int NetworkAddress::sockAddrLength() const { return addrLength_; }
const char* NetworkAddress::numericHost() const { return numeric_; }

IPv6Address::IPv6Address() {}
IPv6Address::IPv6Address(const char* text) : NetworkAddress(text) {}
bool IPv6Address::resolve(int port) { return resolveFamily(port, AF_INET6); }

// ---------------------------------------------------------------- target, bindings, PDU

Target::Target() : timeout_(3), retries_(0), version_(SNMP_VERSION_1), port_(0) {
  bounded::Copy(community_, "public");
}
Target::~Target() {}
void Target::setAgentAddress(const char* address) { address_.set(address); }
const NetworkAddress& Target::getAgentAddress() const { return address_; }
void Target::setReadCommunity(const char* community) { bounded::Copy(community_, community ? community : ""); }
const char* Target::getReadCommunity() const { return community_; }
// Timeout and retries are clamped here, so get can use them without further checks.
void Target::setTimeout(int seconds) { timeout_ = seconds < 1 ? 1 : seconds; }
int Target::getTimeout() const { return timeout_; }
void Target::setRetryCount(int retries) { retries_ = retries < 0 ? 0 : retries; }
int Target::getRetryCount() const { return retries_; }
// Any value other than SNMP_VERSION_2C selects version 1.
void Target::setVersion(int version) {
  version_ = version == SNMP_VERSION_2C ? SNMP_VERSION_2C : SNMP_VERSION_1;
}
int Target::getVersion() const { return version_; }
// Out-of-range ports become 0, which makes getPort fall back to the environment or 161.
void Target::setPort(int port) { port_ = port > 0 && port < 65536 ? port : 0; }

int Target::getPort() const {
  if (port_) return port_;
  char buf[16];
  // The variable is read on every call. A value that does not fit buf, or that strtol does not
  // consume entirely, is ignored. For example, "1610" gives 1610, while "16x" and "70000" give
  // 161.
  DWORD n = GetEnvironmentVariableA("CVNSNMP_AGENT_PORT", buf, sizeof buf);
  if (n > 0 && n < sizeof buf) {
    char* end = nullptr;
    long v = strtol(buf, &end, 10);
    if (end && *end == 0 && v > 0 && v < 65536) return static_cast<int>(v);
  }
  return 161;
}

VarBind::VarBind() {}
VarBind::VarBind(const VarBind& other) : oid_(other.oid_), value_(other.value_) {}
VarBind& VarBind::operator=(const VarBind& other) {
  oid_ = other.oid_;
  value_ = other.value_;
  return *this;
}
VarBind::~VarBind() {}
void VarBind::setOID(const OID& oid) { oid_ = oid; }
const OID& VarBind::getOID() const { return oid_; }
void VarBind::setValue(const SNMPDataType& value) { value_ = value; }
// Returns a pointer into the binding; get stores each answer value through it.
SNMPDataType* VarBind::getValue() { return &value_; }

ReqRespPDU::ReqRespPDU() : count_(0), errorStatus_(0), errorIndex_(0) {}
ReqRespPDU::~ReqRespPDU() {}

// A count of 0 is accepted here, although get rejects it. Slots beyond count keep older bindings
// but getVarBind cannot reach them.
bool ReqRespPDU::setVarBindList(const VarBind* list, int count) {
  if (!list || count < 0 || count > MAX_VARBINDS) return false;
  for (int i = 0; i < count; ++i) binds_[i] = list[i];
  count_ = count;
  errorStatus_ = errorIndex_ = 0;
  return true;
}

int ReqRespPDU::getVarBindCount() const { return count_; }
VarBind* ReqRespPDU::getVarBind(int index) { return index >= 0 && index < count_ ? &binds_[index] : nullptr; }
int ReqRespPDU::getErrorStatus() const { return errorStatus_; }
int ReqRespPDU::getErrorIndex() const { return errorIndex_; }
void ReqRespPDU::setError(int status, int index) {
  errorStatus_ = status;
  errorIndex_ = index;
}

// ---------------------------------------------------------------- manager

namespace {

// Closes the socket on every return path out of get.
struct Socket {
  SOCKET s = INVALID_SOCKET;
  ~Socket() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};

// Matches family, port and address only; for IPv6 the scope id and flow info are not compared. Any
// other family never matches, so such a reply is ignored.
bool SameAddress(const sockaddr* a, const void* bRaw) {
  const sockaddr* b = static_cast<const sockaddr*>(bRaw);
  if (a->sa_family != b->sa_family) return false;
  if (a->sa_family == AF_INET) {
    const sockaddr_in* x = reinterpret_cast<const sockaddr_in*>(a);
    const sockaddr_in* y = reinterpret_cast<const sockaddr_in*>(b);
    return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a->sa_family == AF_INET6) {
    const sockaddr_in6* x = reinterpret_cast<const sockaddr_in6*>(a);
    const sockaddr_in6* y = reinterpret_cast<const sockaddr_in6*>(b);
    return x->sin6_port == y->sin6_port && memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
  }
  return false;
}

}  // namespace

SNMPManager::SNMPManager() : started_(false), nextRequestId_(0), ignored_(0) {
  WSADATA data;
  // A failed startup is remembered: get then returns SNMP_ERROR_SOCKET, and the destructor skips
  // WSACleanup.
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  // The seed is masked below 2^30 so that the incremented id, masked to 31 bits in get, stays a
  // non-negative int32.
  nextRequestId_ = (GetTickCount() ^ (GetCurrentProcessId() << 16)) & 0x3FFFFFFF;
}

SNMPManager::~SNMPManager() {
  if (started_) WSACleanup();
}

int SNMPManager::getIgnoredCount() const { return ignored_; }

int SNMPManager::get(ReqRespPDU& pdu, Target& target) {
  // The count covers this call only.
  ignored_ = 0;
  int count = pdu.getVarBindCount();
  if (count < 1) return SNMP_ERROR_ARGUMENT;
  ber::Oid oids[ReqRespPDU::MAX_VARBINDS];
  for (int i = 0; i < count; ++i)
    if (!ToBer(pdu.getVarBind(i)->getOID(), &oids[i])) return SNMP_ERROR_ARGUMENT;
  if (!started_) return SNMP_ERROR_SOCKET;

  // The address is copied because resolve modifies it, and the target only hands out a const
  // reference.
  NetworkAddress address = target.getAgentAddress();
  if (!address.toString()[0]) return SNMP_ERROR_ARGUMENT;
  if (!address.resolve(target.getPort())) return SNMP_ERROR_RESOLVE;

  int32_t requestId = static_cast<int32_t>(++nextRequestId_ & 0x7FFFFFFF);
  std::vector<uint8_t> request(65536);
  size_t requestLength = ber::EncodeRequest(ber::kGetRequest, target.getVersion(), target.getReadCommunity(),
                                            requestId, oids, static_cast<size_t>(count), request.data(),
                                            request.size());
  // A zero length means the encoder could not build the request into the buffer.
  if (requestLength == 0) return SNMP_ERROR_ARGUMENT;

  Socket sock;
  sock.s = socket(address.family(), SOCK_DGRAM, IPPROTO_UDP);
  if (sock.s == INVALID_SOCKET) return SNMP_ERROR_SOCKET;

  std::vector<uint8_t> answer(65536);
  std::unique_ptr<ber::Message> message(new ber::Message);
  int result = SNMP_ERROR_TIMEOUT;
  // Runs retries+1 tries and stops as soon as the result is anything but a timeout. Each try
  // resends the same bytes with the same id, so a late answer to an earlier send is accepted too.
  for (int attempt = 0; attempt <= target.getRetryCount() && result == SNMP_ERROR_TIMEOUT; ++attempt) {
    if (sendto(sock.s, reinterpret_cast<const char*>(request.data()), static_cast<int>(requestLength), 0,
               static_cast<const sockaddr*>(address.sockAddr()), address.sockAddrLength()) == SOCKET_ERROR) {
      result = SNMP_ERROR_SOCKET;
      break;
    }
    DWORD deadline = GetTickCount() + static_cast<DWORD>(target.getTimeout()) * 1000;
    while (true) {
      // The unsigned difference cast to LONG stays correct across GetTickCount wraparound. For
      // example, with a 3 s timeout and 1200 ms elapsed, left is 1800 and tv becomes {1, 800000}.
      LONG left = static_cast<LONG>(deadline - GetTickCount());
      if (left <= 0) break;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(sock.s, &readable);
      timeval tv{left / 1000, (left % 1000) * 1000};
      int ready = select(0, &readable, nullptr, nullptr, &tv);
      if (ready <= 0) break;  // timeout (or select failure): this try is over
      sockaddr_storage from{};
      int fromLength = sizeof from;
      int n = recvfrom(sock.s, reinterpret_cast<char*>(answer.data()), static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                       &fromLength);
      if (n == SOCKET_ERROR) {
        // An ICMP "port unreachable" for an earlier datagram shows up here: nobody listens, so this try ends.
        if (WSAGetLastError() == WSAECONNRESET) break;
        ++ignored_;
        continue;
      }
      // A datagram that fails any of these checks is counted and skipped, and waiting continues
      // until the same deadline.
      if (!SameAddress(reinterpret_cast<const sockaddr*>(&from), address.sockAddr()) ||
          ber::DecodeMessage(answer.data(), static_cast<size_t>(n), message.get()) != ber::Status::kOk ||
          message->pduType != ber::kGetResponse || message->requestId != requestId ||
          message->version != target.getVersion()) {
        ++ignored_;
        continue;
      }
      // The answer to this request.
      if (message->errorStatus != 0) {
        // The agent's status and index are kept in the PDU, and the binding values stay untouched.
        pdu.setError(message->errorStatus, message->errorIndex);
        result = SNMP_ERROR_AGENT;
        break;
      }
      if (message->varBindCount != static_cast<size_t>(count)) {
        result = SNMP_ERROR_RESPONSE;
        break;
      }
      result = SNMP_SUCCESS;
      // Names must match in order. All are checked before any value is stored, so a mismatching
      // answer leaves the PDU's values unchanged.
      for (int i = 0; i < count; ++i) {
        const ber::VarBindView& vb = message->varBinds[i];
        if (vb.oid.count != oids[i].count ||
            memcmp(vb.oid.arcs, oids[i].arcs, vb.oid.count * sizeof vb.oid.arcs[0]) != 0) {
          result = SNMP_ERROR_RESPONSE;
          break;
        }
      }
      if (result == SNMP_SUCCESS) {
        for (int i = 0; i < count; ++i) {
          const ber::VarBindView& vb = message->varBinds[i];
          SNMPDataType value;
          value.setValue(vb.type, vb.value.data, static_cast<int>(vb.value.size));
          pdu.getVarBind(i)->setValue(value);
        }
        // Clears any error status left by an earlier request on this PDU.
        pdu.setError(0, 0);
      }
      // Leaves the wait loop; because result is no longer a timeout, the retry loop ends too.
      break;
    }
  }
  return result;
}
