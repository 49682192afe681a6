// CvnSNMPR.dll: a small SNMP v1/v2c manager library (GET over UDP). Programs link it at load time and use
// its classes directly. Texts are narrow strings; every class owns its storage and is copied by value.
#pragma once

#ifdef CVNSNMPR_BUILD
#define CVNSNMPR_API __declspec(dllexport)
#else
#define CVNSNMPR_API __declspec(dllimport)
#endif

// Results of SNMPManager::get.
enum {
  SNMP_SUCCESS = 0,
  SNMP_ERROR_ARGUMENT = -1,   // no variable binding, a binding without a valid OID, no address
  SNMP_ERROR_RESOLVE = -2,    // the agent address does not resolve
  SNMP_ERROR_SOCKET = -3,     // Winsock failed (startup, socket, send)
  SNMP_ERROR_TIMEOUT = -4,    // no valid answer within the timeout on any try
  SNMP_ERROR_AGENT = -5,      // the agent answered with a non-zero error status (see ReqRespPDU)
  SNMP_ERROR_RESPONSE = -6,   // the answer does not match the request (binding count or names)
};

// Protocol versions for Target::setVersion.
enum { SNMP_VERSION_1 = 0, SNMP_VERSION_2C = 1 };

// An object identifier.
class CVNSNMPR_API OID {
 public:
  OID();
  // Parses dotted text ("1.3.6.1.2.1.1.1.0", a leading '.' allowed); an unparsable text gives an invalid OID.
  explicit OID(const char* dotted);
  OID(const OID& other);
  OID& operator=(const OID& other);
  ~OID();
  bool valid() const;
  int length() const;                // number of arcs
  unsigned long arc(int index) const;  // 0 when out of range
  void setArcs(const unsigned long* arcs, int count);  // invalid when count is not 2..128
  bool operator==(const OID& other) const;
  // Dotted text; empty for an invalid OID. Valid until the object changes.
  const char* toString() const;

 private:
  unsigned long arcs_[128];
  int count_;
  mutable char text_[1412];
};

// A value of any SNMP type: its BER tag and contents.
class CVNSNMPR_API SNMPDataType {
 public:
  SNMPDataType();
  SNMPDataType(const SNMPDataType& other);
  SNMPDataType& operator=(const SNMPDataType& other);
  virtual ~SNMPDataType();
  // The BER tag: 2 INTEGER, 4 OCTET STRING, 5 NULL, 6 OBJECT IDENTIFIER, 0x40 IpAddress, 0x41 Counter32,
  // 0x42 Gauge32, 0x43 TimeTicks, 0x44 Opaque, 0x46 Counter64, 0x80 noSuchObject, 0x81 noSuchInstance,
  // 0x82 endOfMibView.
  int getDataType() const;
  int getLength() const;
  // The contents; always followed by one zero byte that getLength does not count.
  const unsigned char* getData() const;
  void setValue(int type, const unsigned char* data, int length);
  // The numeric value of INTEGER, Counter32, Gauge32, TimeTicks and Counter64; false for other types.
  bool toInteger(long long* value) const;

 protected:
  int type_;
  int length_;
  unsigned char* data_;  // length_ + 1 bytes
};

// An OCTET STRING value.
class CVNSNMPR_API OctetString : public SNMPDataType {
 public:
  OctetString();
  explicit OctetString(const char* text);
  OctetString(const OctetString& other);
  OctetString& operator=(const OctetString& other);
  // Takes the bytes of an octet-string value; a value of another type leaves this string empty.
  OctetString& operator=(const SNMPDataType& value);
  OctetString& operator=(const char* text);
  ~OctetString();
  // The bytes as text, up to the first zero byte.
  const char* toString() const;
};

// An address of an agent: host name or numeric text, resolved to a socket address on demand.
class CVNSNMPR_API NetworkAddress {
 public:
  NetworkAddress();
  explicit NetworkAddress(const char* text);
  virtual ~NetworkAddress();
  void set(const char* text);  // cut to 255 characters
  const char* toString() const;
  // Resolves the text with the given port; the first IPv4 answer wins, else the first IPv6 answer.
  virtual bool resolve(int port);
  bool isResolved() const;
  int family() const;  // AF_INET, AF_INET6, or 0 when not resolved
  const void* sockAddr() const;
  int sockAddrLength() const;
  // Numeric text of the resolved address ("127.0.0.1", "::1"); empty when not resolved.
  const char* numericHost() const;

 protected:
  bool resolveFamily(int port, int family);
  char text_[256];
  unsigned char addr_[128];
  int addrLength_;
  char numeric_[64];
};

// An address that only resolves to IPv6.
class CVNSNMPR_API IPv6Address : public NetworkAddress {
 public:
  IPv6Address();
  explicit IPv6Address(const char* text);
  bool resolve(int port) override;
};

// Where and how to ask: agent address, community, timeout (seconds per try), retries, version, port.
class CVNSNMPR_API Target {
 public:
  Target();
  ~Target();
  void setAgentAddress(const char* address);
  const NetworkAddress& getAgentAddress() const;
  void setReadCommunity(const char* community);  // cut to 255 characters; default "public"
  const char* getReadCommunity() const;
  void setTimeout(int seconds);  // per try; values below 1 count as 1; default 3
  int getTimeout() const;
  void setRetryCount(int retries);  // tries after the first; negative counts as 0; default 0
  int getRetryCount() const;
  void setVersion(int version);  // SNMP_VERSION_1 (default) or SNMP_VERSION_2C
  int getVersion() const;
  // UDP port of the agent; 0 (default) means the environment variable CVNSNMP_AGENT_PORT when it holds a
  // port number, else 161.
  void setPort(int port);
  int getPort() const;

 private:
  NetworkAddress address_;
  char community_[256];
  int timeout_;
  int retries_;
  int version_;
  int port_;
};

// One variable binding: a name and its value.
class CVNSNMPR_API VarBind {
 public:
  VarBind();
  VarBind(const VarBind& other);
  VarBind& operator=(const VarBind& other);
  ~VarBind();
  void setOID(const OID& oid);
  const OID& getOID() const;
  void setValue(const SNMPDataType& value);
  // The value; a NULL value before an answer. Never null.
  SNMPDataType* getValue();

 private:
  OID oid_;
  SNMPDataType value_;
};

// A request and, after SNMPManager::get, its response.
class CVNSNMPR_API ReqRespPDU {
 public:
  enum { MAX_VARBINDS = 16 };
  ReqRespPDU();
  ~ReqRespPDU();
  // Copies count bindings (at most MAX_VARBINDS); false when list is null or count out of range.
  bool setVarBindList(const VarBind* list, int count);
  int getVarBindCount() const;
  VarBind* getVarBind(int index);  // null when out of range
  int getErrorStatus() const;
  int getErrorIndex() const;
  void setError(int status, int index);

 private:
  ReqRespPDU(const ReqRespPDU&) = delete;
  ReqRespPDU& operator=(const ReqRespPDU&) = delete;
  VarBind binds_[MAX_VARBINDS];
  int count_;
  int errorStatus_;
  int errorIndex_;
};

// Sends requests and waits for their answers.
class CVNSNMPR_API SNMPManager {
 public:
  SNMPManager();
  ~SNMPManager();
  // GET of the PDU's bindings from the target. Returns SNMP_SUCCESS with the values stored in the PDU's
  // bindings, or one of the SNMP_ERROR_ values. Answers that do not decode, come from another address or
  // carry another request id are ignored, as a lost packet would be.
  int get(ReqRespPDU& pdu, Target& target);
  // Datagrams ignored by the last get because they did not decode or did not belong to it.
  int getIgnoredCount() const;

 private:
  SNMPManager(const SNMPManager&) = delete;
  SNMPManager& operator=(const SNMPManager&) = delete;
  bool started_;
  unsigned long nextRequestId_;
  int ignored_;
};
