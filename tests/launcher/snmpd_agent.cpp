/*
 * Runs a real snmpd for the tests through the host shell. Start writes a configuration into a
 * fresh scratch folder under TEST_OUT_DIR, launches the daemon in the foreground with that folder
 * for its log, PID and persistent state, and polls those files until it is up. Stop sends SIGTERM
 * to the recorded PID and polls the log for the shutdown line. Start calls Stop first and the
 * destructor calls it too, so one object can be restarted. FreeUdpPort picks the port, and the two
 * Override helpers build configuration lines for fixed object values.
 */
#include "snmpd_agent.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>

#include "test_support.h"

namespace launcher_test {

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::WinPath;

// Binding to port 0 on loopback lets the system choose an unused port, which is read back and then
// released; 0 means the socket could not be made or bound.
int FreeUdpPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  int len = sizeof a;
  if (s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (s != INVALID_SOCKET) closesocket(s);
  // Balanced with the WSAStartup above, so each call leaves Winsock's reference count as it found
  // it.
  WSACleanup();
  return port;
}

std::string OverrideString(const char* oid, const std::string& value) {
  return std::string("override ") + oid + " octet_str \"" + value + "\"\n";
}

std::string OverrideInteger(const char* oid, long value) {
  return std::string("override ") + oid + " integer " + std::to_string(value) + "\n";
}

// Counts occurrences of "Connection from" in the log, restarting the search one character past
// each hit.
int SnmpdAgent::Requests() const {
  std::string text = ReadFileBytes(WinPath(log()));
  int count = 0;
  for (size_t at = text.find("Connection from"); at != std::string::npos; at = text.find("Connection from", at + 1))
    ++count;
  return count;
}

std::string SnmpdAgent::log() const { return dir_ + "/snmpd.log"; }

bool SnmpdAgent::Start(const std::string& tag, const std::string& config) {
  Stop();
  std::string base = testing_support::Env("TEST_OUT_DIR");
  if (base.empty()) return false;
  testing_support::OutDir("snmpd");
  // The counter plus the process ID keep folders of repeated Starts with the same tag apart, e.g.
  // "library-1234-1" then "library-1234-2".
  static int started = 0;
  dir_ = base + "/snmpd/" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++started);
  std::string winDir = WinPath(dir_);
  testing_support::RemoveTree(winDir);
  CreateDirectoryA(winDir.c_str(), nullptr);
  // A port set by Listen wins; otherwise a free one is taken, and 0 aborts the start.
  port_ = fixedPort_ ? fixedPort_ : FreeUdpPort();
  if (port_ == 0) return false;
  std::string conf = "agentaddress udp:" + address_ + ":" + std::to_string(port_) + "\n" + config;
  // Each search starts over at the front, which ends because the port number put in place never
  // contains the marker.
  for (size_t at = conf.find("%PORT%"); at != std::string::npos; at = conf.find("%PORT%"))
    conf.replace(at, 6, std::to_string(port_));
  if (!testing_support::WriteFileBytes(winDir + "\\snmpd.conf", conf)) return false;
  // Wine starts Unix programs by their Unix path but cannot wait for them: snmpd writes its PID and logs
  // its start and its shutdown, which is what the test waits for. Its standard handles go to /dev/null so
  // that it never holds the test runner's output pipe; no MIB files are needed for numeric OIDs.
  std::string cmd = "/bin/sh -c \"exec /usr/bin/env MIBS= MIBDIRS=/nonexistent SNMP_PERSISTENT_DIR=" + dir_ +
                    "/persist /usr/sbin/snmpd -f -Lf " + dir_ + "/snmpd.log -C -c " + dir_ + "/snmpd.conf -p " +
                    dir_ + "/snmpd.pid </dev/null >/dev/null 2>&1\"";
  if (RunProgram(cmd, 0) == -1) return false;
  // Up to 200 polls 50 ms apart, about ten seconds: the agent counts as ready once the PID file
  // has content and the log shows the startup banner.
  for (int i = 0; i < 200; ++i) {
    Sleep(50);
    std::string pid = ReadFileBytes(winDir + "\\snmpd.pid");
    std::string text = ReadFileBytes(winDir + "\\snmpd.log");
    if (!pid.empty() && text.find("NET-SNMP version") != std::string::npos) {
      while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
      pid_ = pid;
      return true;
    }
  }
  // Not ready in time: stop whatever started.
  pid_ = ReadFileBytes(winDir + "\\snmpd.pid");
  while (!pid_.empty() && (pid_.back() == '\n' || pid_.back() == '\r')) pid_.pop_back();
  Stop();
  return false;
}

void SnmpdAgent::Stop() {
  if (pid_.empty()) return;
  std::string winLog = WinPath(log());
  RunProgram("/bin/kill -TERM " + pid_, 0);
  // Up to 100 polls of 50 ms for the shutdown line; after that the stop goes on regardless.
  for (int i = 0; i < 100; ++i) {
    Sleep(50);
    if (ReadFileBytes(winLog).find("shutting down") != std::string::npos) break;
  }
  // Deleting the PID file and clearing pid_ make a second Stop a no-op.
  DeleteFileA(WinPath(dir_ + "/snmpd.pid").c_str());
  pid_.clear();
}

}  // namespace launcher_test
