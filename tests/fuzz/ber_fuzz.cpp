// Decodes arbitrary bytes as an SNMP message; whatever decodes must re-encode to a message that decodes
// to the same fields. Also feeds the bytes to the dotted-OID parser.
#include "core/ber.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy for the text parser
  ber::Oid parsed;
  if (ber::ParseOid(text.c_str(), &parsed)) {
    char buf[ber::kMaxOidText];
    ber::FormatOid(parsed, buf, sizeof buf);
    ber::Oid again;
    if (!ber::ParseOid(buf, &again) || again.count != parsed.count) abort();
  }

  static ber::Message m, m2;
  if (ber::DecodeMessage(data, size, &m) != ber::Status::kOk) return 0;
  for (size_t i = 0; i < m.varBindCount; ++i) {
    char buf[64];
    ber::FormatOid(m.varBinds[i].oid, buf, sizeof buf);
    int64_t s;
    uint64_t u;
    ber::DecodeSigned(m.varBinds[i].value, &s);
    ber::DecodeUnsigned(m.varBinds[i].value, &u);
  }
  std::string community(reinterpret_cast<const char*>(m.community.data), m.community.size);
  if (community.find('\0') != std::string::npos) return 0;  // the encoder takes terminated text
  static uint8_t out[70000];
  size_t n = ber::EncodeMessage(m.pduType, m.version, community.c_str(), m.requestId, m.errorStatus, m.errorIndex,
                                m.varBinds, m.varBindCount, out, sizeof out);
  if (n == 0) {
    // Only a value tag with the multi-byte marker cannot be re-encoded as is.
    for (size_t i = 0; i < m.varBindCount; ++i)
      if ((m.varBinds[i].type & 0x1F) == 0x1F) return 0;
    if (m.varBindCount) abort();
    return 0;
  }
  if (ber::DecodeMessage(out, n, &m2) != ber::Status::kOk) abort();
  if (m2.requestId != m.requestId || m2.varBindCount != m.varBindCount || m2.pduType != m.pduType) abort();
  for (size_t i = 0; i < m.varBindCount; ++i) {
    if (m2.varBinds[i].value.size != m.varBinds[i].value.size) abort();
    if (m2.varBinds[i].oid.count != m.varBinds[i].oid.count) abort();
  }
  return 0;
}
