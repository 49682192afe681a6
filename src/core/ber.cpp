/*
 * Encodes SNMP v1/v2c messages into a caller's buffer and decodes received ones, without
 * allocating. Encoding goes through ReverseWriter, which fills the buffer from its end so each
 * container's length is known before its header is written. Encode writes the bindings last to
 * first and wraps them, then the PDU and then the message, and Finish moves the result to the
 * front. Decoding nests one Reader per container (message, PDU, binding list, binding), and each
 * is bounded to its parent's contents. ParseOid and FormatOid convert dotted text, and
 * OidEncodable checks every OID before it is written.
 */
#include "core/ber.h"

#include <cstring>

namespace ber {
namespace {

// ---- encoding: written back to front, so every length is known when its header is written ----

class ReverseWriter {
 public:
  // ok_ starts false for a null buffer and, once cleared by an overflow, stays false, so later
  // writes do nothing and Finish returns 0.
  ReverseWriter(uint8_t* buf, size_t size) : buf_(buf), pos_(size), ok_(buf != nullptr) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  void Byte(uint8_t b) {
    if (!ok_ || pos_ == 0) {
      ok_ = false;
      return;
    }
    buf_[--pos_] = b;
  }
  void Raw(const uint8_t* data, size_t n) {
    if (!ok_ || n > pos_) {
      ok_ = false;
      return;
    }
    pos_ -= n;
    if (n) memcpy(buf_ + pos_, data, n);
  }
  // Short form below 0x80; otherwise the big-endian length bytes, then 0x80 | count. Example 300:
  // writes 0x2C, 0x01, then 0x82, which reads forward as 82 01 2C.
  void Length(size_t n) {
    if (n < 0x80) {
      Byte(static_cast<uint8_t>(n));
      return;
    }
    int count = 0;
    while (n) {
      Byte(static_cast<uint8_t>(n & 0xFF));
      n >>= 8;
      ++count;
    }
    Byte(static_cast<uint8_t>(0x80 | count));
  }
  // Wraps everything written since `end` (a pos() taken before writing the contents) in tag and length.
  void Wrap(uint8_t tag, size_t end) {
    // After an overflow nothing more is written; the message is already lost.
    if (!ok_) return;
    Length(end - pos_);
    Byte(tag);
  }
  void Integer(int64_t v) {
    size_t end = pos_;
    // Minimal two's complement: stop when the remaining value is only sign extension of the last byte.
    do {
      uint8_t b = static_cast<uint8_t>(v & 0xFF);
      Byte(b);
      v >>= 8;  // arithmetic shift
      // Example 128: 0x80 is written and v becomes 0, but the sign bit is set, so a 0x00 follows,
      // giving 02 02 00 80. For -1 a single 0xFF is enough.
      if ((v == 0 && !(b & 0x80)) || (v == -1 && (b & 0x80))) break;
    } while (true);
    Wrap(kInteger, end);
  }
  void OctetString(const uint8_t* data, size_t n) {
    size_t end = pos_;
    Raw(data, n);
    Wrap(kOctetString, end);
  }
  // Base-128 with the low group first because of the reverse order; every group but the last on
  // the wire carries 0x80. Example 200: writes 0x48, then 0x81, which reads as 81 48.
  void Arc(uint32_t v) {
    Byte(static_cast<uint8_t>(v & 0x7F));
    v >>= 7;
    while (v) {
      Byte(static_cast<uint8_t>(0x80 | (v & 0x7F)));
      v >>= 7;
    }
  }
  void ObjectId(const Oid& oid) {
    size_t end = pos_;
    // Arcs from the last down to the third, then the first two merged as 40*a+b, so 1.3 becomes
    // 0x2B.
    for (size_t i = oid.count; i > 2; --i) Arc(oid.arcs[i - 1]);
    Arc(oid.arcs[0] * 40 + oid.arcs[1]);
    Wrap(kObjectId, end);
  }

 private:
  uint8_t* buf_;
  size_t pos_;
  bool ok_;
};

// Rejects what the first sub-identifier cannot express: fewer than two arcs, a first arc above 2,
// or a second arc of 40 or more under a first arc of 0 or 1, which would read back as another
// first arc.
bool OidEncodable(const Oid& oid) {
  if (oid.count < 2 || oid.count > kMaxOidArcs) return false;
  if (oid.arcs[0] > 2) return false;
  if (oid.arcs[0] < 2 && oid.arcs[1] >= 40) return false;
  return oid.arcs[1] <= 0xFFFFFFFFu - 80;  // the first sub-identifier 40*a+b must fit 32 bits
}

// The message was built at the tail of buf; memmove, since the regions may overlap, shifts the len
// bytes to the front.
size_t Finish(ReverseWriter& w, uint8_t* buf, size_t size) {
  if (!w.ok()) return 0;
  size_t len = size - w.pos();
  memmove(buf, buf + w.pos(), len);
  return len;
}

// The bindings come either from oids (requests with NULL values) or from binds (given types and
// values); binds wins when both are set.
size_t Encode(uint8_t pduType, int version, const char* community, int32_t requestId, int32_t errorStatus,
              int32_t errorIndex, const Oid* const* oids, const VarBindView* binds, size_t count, uint8_t* buf,
              size_t size) {
  if (!buf || !community || (version != kVersion1 && version != kVersion2c)) return 0;
  if (count && !oids && !binds) return 0;
  ReverseWriter w(buf, size);
  // All three ends are the same starting position: written back to front, every container ends
  // where the buffer ends, and each later Wrap covers everything written since.
  size_t msgEnd = w.pos();
  size_t pduEnd = w.pos();
  size_t listEnd = w.pos();
  // Bindings are written last to first so they come out in order; an unencodable OID, or a value
  // with a size but no data, returns 0.
  for (size_t i = count; i > 0; --i) {
    const Oid& oid = binds ? binds[i - 1].oid : *oids[i - 1];
    if (!OidEncodable(oid)) return 0;
    size_t bindEnd = w.pos();
    if (binds) {
      const VarBindView& b = binds[i - 1];
      size_t valueEnd = w.pos();
      if (b.value.size && !b.value.data) return 0;
      w.Raw(b.value.data, b.value.size);
      w.Wrap(b.type, valueEnd);
    } else {
      w.Byte(0);  // NULL, length 0
      w.Byte(kNull);
    }
    w.ObjectId(oid);
    w.Wrap(kSequence, bindEnd);
  }
  w.Wrap(kSequence, listEnd);
  // Written in reverse, so the PDU reads request id, error status, error index.
  w.Integer(errorIndex);
  w.Integer(errorStatus);
  w.Integer(requestId);
  w.Wrap(pduType, pduEnd);
  w.OctetString(reinterpret_cast<const uint8_t*>(community), strlen(community));
  w.Integer(version);
  w.Wrap(kSequence, msgEnd);
  return Finish(w, buf, size);
}

// ---- decoding ----

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }

  // Reads one tag-length header and returns the contents as a slice; the reader moves past them.
  Status Next(uint8_t* tag, Bytes* contents) {
    if (p_ == end_) return Status::kTruncated;
    uint8_t t = *p_++;
    if ((t & 0x1F) == 0x1F) return Status::kBadTag;  // multi-byte tags are not SNMP
    if (p_ == end_) return Status::kTruncated;
    size_t len = *p_++;
    // Long form: the low seven bits count the length bytes, at most four, read big-endian; 82 01
    // 2C gives 300.
    if (len & 0x80) {
      size_t n = len & 0x7F;
      if (n == 0) return Status::kBadLength;  // indefinite form is not allowed in SNMP
      if (n > 4) return Status::kBadLength;
      if (static_cast<size_t>(end_ - p_) < n) return Status::kTruncated;
      len = 0;
      for (size_t i = 0; i < n; ++i) len = (len << 8) | *p_++;
    }
    // Checked against what is left of this container only, so a nested length cannot reach into
    // its parent's other bytes.
    if (static_cast<size_t>(end_ - p_) < len) return Status::kTruncated;
    *tag = t;
    contents->data = p_;
    contents->size = len;
    p_ += len;
    return Status::kOk;
  }

  Status Expect(uint8_t tag, Bytes* contents) {
    uint8_t t = 0;
    Status s = Next(&t, contents);
    if (s != Status::kOk) return s;
    return t == tag ? Status::kOk : Status::kBadTag;
  }

  // Accepts INTEGER contents from INT32_MIN up to UINT32_MAX and keeps the low 32 bits, so 00 FF
  // FF FF FF (4294967295) is stored as -1.
  Status Int32(int32_t* out) {
    Bytes b;
    Status s = Expect(kInteger, &b);
    if (s != Status::kOk) return s;
    int64_t v = 0;
    if (!DecodeSigned(b, &v)) return Status::kBadValue;
    // Request ids and error fields are Integer32; agents that send them as unsigned 32-bit still fit.
    if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) return Status::kBadValue;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return Status::kOk;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Base-128 groups collect until a byte without 0x80; the first value is split into two arcs: below
// 40 gives 0.v, below 80 gives 1.(v-40), otherwise 2.(v-80). Example 81 48 is 200, hence 2.120.
Status DecodeOid(Bytes b, Oid* out) {
  if (b.size == 0) return Status::kBadValue;
  out->count = 0;
  uint64_t v = 0;
  bool inArc = false;
  for (size_t i = 0; i < b.size; ++i) {
    uint8_t c = b.data[i];
    if (!inArc && c == 0x80) return Status::kBadValue;  // non-minimal sub-identifier
    v = (v << 7) | (c & 0x7F);
    // Stops before a 33rd bit, so every arc fits uint32_t.
    if (v > 0xFFFFFFFFull) return Status::kBadValue;
    inArc = true;
    if (c & 0x80) continue;
    if (out->count == 0) {
      uint32_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
      out->arcs[0] = first;
      out->arcs[1] = static_cast<uint32_t>(v - first * 40);
      out->count = 2;
    } else {
      if (out->count >= kMaxOidArcs) return Status::kTooMany;
      out->arcs[out->count++] = static_cast<uint32_t>(v);
    }
    v = 0;
    inArc = false;
  }
  return inArc ? Status::kTruncated : Status::kOk;  // last byte still had its continuation bit
}

}  // namespace

// A value outside the enum gives "?".
const char* StatusText(Status s) {
  switch (s) {
    case Status::kOk: return "ok";
    case Status::kTruncated: return "truncated";
    case Status::kBadTag: return "unexpected tag";
    case Status::kBadLength: return "bad length";
    case Status::kBadValue: return "bad value";
    case Status::kTooMany: return "too many elements";
    case Status::kTrailing: return "trailing bytes";
  }
  return "?";
}

// Every arc must start with a digit, so an empty arc, a doubled or trailing '.', or a sign fails;
// each arc is checked against 32 bits while its digits accumulate.
bool ParseOid(const char* text, Oid* out) {
  if (!text || !out) return false;
  const char* p = text;
  if (*p == '.') ++p;
  size_t count = 0;
  while (true) {
    if (*p < '0' || *p > '9') return false;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p - '0');
      if (v > 0xFFFFFFFFull) return false;
      ++p;
    }
    if (count >= kMaxOidArcs) return false;
    out->arcs[count++] = static_cast<uint32_t>(v);
    if (*p == 0) break;
    if (*p != '.') return false;
    ++p;
  }
  out->count = count;
  return OidEncodable(*out);
}

size_t FormatOid(const Oid& oid, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  size_t len = 0;
  buf[0] = 0;
  size_t count = oid.count > kMaxOidArcs ? kMaxOidArcs : oid.count;
  for (size_t i = 0; i < count; ++i) {
    char part[12];
    size_t n = 0;
    uint32_t v = oid.arcs[i];
    char rev[11];
    do {
      rev[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    size_t k = 0;
    if (i) part[k++] = '.';
    while (n) part[k++] = rev[--n];
    if (len + k + 1 > size) break;  // cut at a whole arc
    memcpy(buf + len, part, k);
    len += k;
    buf[len] = 0;
  }
  return len;
}

// The pointer list lives on the stack, so more than kMaxVarBinds OIDs are refused; error status
// and index are written as 0.
size_t EncodeRequest(uint8_t pduType, int version, const char* community, int32_t requestId, const Oid* oids,
                     size_t oidCount, uint8_t* buf, size_t size) {
  if (oidCount > kMaxVarBinds || (oidCount && !oids)) return 0;
  const Oid* list[kMaxVarBinds];
  for (size_t i = 0; i < oidCount; ++i) list[i] = &oids[i];
  return Encode(pduType, version, community, requestId, 0, 0, list, nullptr, oidCount, buf, size);
}

size_t EncodeMessage(uint8_t pduType, int version, const char* community, int32_t requestId, int32_t errorStatus,
                     int32_t errorIndex, const VarBindView* binds, size_t count, uint8_t* buf, size_t size) {
  if (count && !binds) return 0;
  return Encode(pduType, version, community, requestId, errorStatus, errorIndex, nullptr, binds, count, buf,
                size);
}

// Sign-extends from the top bit of the first byte: FF 7F gives -129.
bool DecodeSigned(Bytes b, int64_t* out) {
  if (!b.data || b.size == 0 || b.size > 8) return false;
  uint64_t v = (b.data[0] & 0x80) ? ~0ull : 0;
  for (size_t i = 0; i < b.size; ++i) v = (v << 8) | b.data[i];
  *out = static_cast<int64_t>(v);
  return true;
}

// A ninth byte only leaves room for a leading zero, as in 00 and eight FF for a Counter64 of
// 2^64-1; shifting it out keeps the other eight.
bool DecodeUnsigned(Bytes b, uint64_t* out) {
  if (!b.data || b.size == 0 || b.size > 9) return false;
  if (b.size == 9 && b.data[0] != 0) return false;  // only a leading zero may make it 9 bytes
  uint64_t v = 0;
  for (size_t i = 0; i < b.size; ++i) v = (v << 8) | b.data[i];
  *out = v;
  return true;
}

Status DecodeMessage(const uint8_t* data, size_t size, Message* out) {
  if (!data || !out) return Status::kTruncated;
  Reader top(data, size);
  Bytes msg;
  Status s = top.Expect(kSequence, &msg);
  if (s != Status::kOk) return s;
  // The whole datagram must be exactly one SEQUENCE.
  if (!top.empty()) return Status::kTrailing;

  Reader m(msg.data, msg.size);
  int32_t version = 0;
  if ((s = m.Int32(&version)) != Status::kOk) return s;
  if (version != kVersion1 && version != kVersion2c) return Status::kBadValue;
  out->version = version;
  if ((s = m.Expect(kOctetString, &out->community)) != Status::kOk) return s;

  uint8_t pduType = 0;
  Bytes pdu;
  if ((s = m.Next(&pduType, &pdu)) != Status::kOk) return s;
  if (!m.empty()) return Status::kTrailing;
  // PDUs are constructed context-class tags; the v1 trap (0xA4) has another layout and is not decoded here.
  if ((pduType & 0xE0) != 0xA0 || pduType == 0xA4 || pduType > kReport) return Status::kBadTag;
  out->pduType = pduType;

  Reader p(pdu.data, pdu.size);
  if ((s = p.Int32(&out->requestId)) != Status::kOk) return s;
  if ((s = p.Int32(&out->errorStatus)) != Status::kOk) return s;
  if ((s = p.Int32(&out->errorIndex)) != Status::kOk) return s;
  Bytes list;
  if ((s = p.Expect(kSequence, &list)) != Status::kOk) return s;
  if (!p.empty()) return Status::kTrailing;

  Reader l(list.data, list.size);
  out->varBindCount = 0;
  // varBindCount grows only after a binding decodes fully; a message with more than kMaxVarBinds
  // bindings is rejected, not cut.
  while (!l.empty()) {
    if (out->varBindCount >= kMaxVarBinds) return Status::kTooMany;
    Bytes bind;
    if ((s = l.Expect(kSequence, &bind)) != Status::kOk) return s;
    Reader b(bind.data, bind.size);
    VarBindView& vb = out->varBinds[out->varBindCount];
    Bytes oid;
    if ((s = b.Expect(kObjectId, &oid)) != Status::kOk) return s;
    if ((s = DecodeOid(oid, &vb.oid)) != Status::kOk) return s;
    // The value is kept as a tag and a slice, whatever its type; callers decode it.
    if ((s = b.Next(&vb.type, &vb.value)) != Status::kOk) return s;
    if (!b.empty()) return Status::kTrailing;
    ++out->varBindCount;
  }
  return Status::kOk;
}

}  // namespace ber
