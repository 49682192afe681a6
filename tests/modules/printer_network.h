// Printers on a loopback network for the tests: Debian's snmpd agents on 127.0.0.x at one UDP port, each
// answering the name, device ID and MAC objects of a network printer; started and stopped by the test.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "snmpd_agent.h"

namespace testing_support {

struct AgentPrinter {
  const char* address;    // 127.0.0.x
  const char* community;  // the one community it answers
  const char* name;       // sysName
  const char* deviceId;   // empty: no device-ID object
  const char* mac;        // 12 hex digits
};

// The printers of the network tests: one of the model (CV-2400), one of another model (CV-9000), one of the
// model that answers only the community "s3cret".
extern const AgentPrinter kModelPrinter, kOtherPrinter, kPrivatePrinter;
extern const char kModelId[];  // NET_ID_STRING that matches the model's device ID only

class PrinterNetwork {
 public:
  // Starts one agent per printer at one free port; ok() tells whether all answer.
  explicit PrinterNetwork(const std::vector<AgentPrinter>& printers);
  bool ok() const { return ok_; }
  int port() const { return port_; }
  std::string logs() const;

 private:
  std::vector<std::unique_ptr<launcher_test::SnmpdAgent>> agents_;
  int port_ = 0;
  bool ok_ = false;
};

// CvNetMan.ini for the reference network manager: its targets, port and timeout.
std::string NetManSettings(const std::string& targets, int port, int timeoutMs);

}  // namespace testing_support
