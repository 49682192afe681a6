// Debian's snmpd (net-snmp) as a real SNMP agent for the tests: started on 127.0.0.1 at a free UDP port
// with its own configuration in a scratch folder, stopped by its PID.
#pragma once
#include <string>

namespace launcher_test {

// A UDP port on 127.0.0.1 that nothing listens on right now.
int FreeUdpPort();

class SnmpdAgent {
 public:
  SnmpdAgent() = default;
  ~SnmpdAgent() { Stop(); }
  SnmpdAgent(const SnmpdAgent&) = delete;
  SnmpdAgent& operator=(const SnmpdAgent&) = delete;

  // Starts snmpd with the given configuration lines (communities, override directives) and waits until it
  // answers. "%PORT%" in config stands for the agent's port (e.g. "agentaddress udp6:[::1]:%PORT%" adds
  // IPv6). tag names the scratch folder. False (with the log kept for a look) when it did not start.
  bool Start(const std::string& tag, const std::string& config);
  // Before Start: listen on another loopback address (127.x.y.z) and, when port is not 0, on that port
  // (several agents on one port at different addresses stand for printers of one network).
  void Listen(const std::string& address, int port) {
    address_ = address;
    fixedPort_ = port;
  }
  // Sends SIGTERM to the agent's PID and waits for it to log its shutdown.
  void Stop();
  int port() const { return port_; }
  // Requests the agent has logged so far ("Connection from" lines, one per datagram it read).
  int Requests() const;
  // The agent's log (Unix path) for failure messages.
  std::string log() const;

 private:
  std::string dir_;  // Unix path of the scratch folder
  int port_ = 0;
  std::string pid_;
  std::string address_ = "127.0.0.1";
  int fixedPort_ = 0;
};

// "override" directive lines for snmpd: octet string (the value is quoted) and integer.
std::string OverrideString(const char* oid, const std::string& value);
std::string OverrideInteger(const char* oid, long value);

}  // namespace launcher_test
