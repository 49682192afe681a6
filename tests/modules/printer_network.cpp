/*
 * Starts one snmpd agent per printer, all at a single free UDP port and each on its own loopback
 * address, from a configuration built out of the printer's community, name, MAC and optional
 * device ID. NetManSettings writes the matching settings text for the network manager.
 */
#include "printer_network.h"

namespace testing_support {

const AgentPrinter kModelPrinter = {"127.0.0.1", "public", "cv2400-front",
                                    "MFG:Corvane;CMD:PCL,PJL;MDL:CV-2400 Series;CLS:PRINTER;", "001A2B000001"};
const AgentPrinter kOtherPrinter = {"127.0.0.2", "public", "cv9000-back",
                                    "MFG:Corvane;CMD:PCL;MDL:CV-9000 Series;CLS:PRINTER;", "001A2B000002"};
const AgentPrinter kPrivatePrinter = {"127.0.0.3", "s3cret", "cv2400-lab",
                                      "MFG:Corvane;CMD:PCL,PJL;MDL:CV-2400 Series;CLS:PRINTER;", "001A2B000003"};
const char kModelId[] = "Corvane, \"CV-2400\"";

PrinterNetwork::PrinterNetwork(const std::vector<AgentPrinter>& printers) {
  port_ = launcher_test::FreeUdpPort();
  // A port of 0 means no free port was found, so no agent is started.
  ok_ = port_ != 0;
  for (const AgentPrinter& p : printers) {
    // Starting stops after the first agent that fails, and ok_ keeps the result of the last Start.
    if (!ok_) break;
    std::string config = std::string("rocommunity ") + p.community + " 127.0.0.0/8\n" + "sysName " + p.name + "\n" +
                         "override 1.3.6.1.2.1.2.2.1.6.1 octet_str 0x" + p.mac + "\n";
    // An empty device ID leaves that object out, so the agent answers without one.
    if (*p.deviceId) config += launcher_test::OverrideString("1.3.6.1.4.1.64902.11.5.1.1.1.26.0", p.deviceId);
    agents_.emplace_back(new launcher_test::SnmpdAgent);
    agents_.back()->Listen(p.address, port_);
    ok_ = agents_.back()->Start(std::string("net-") + p.address, config);
  }
}

std::string PrinterNetwork::logs() const {
  std::string text;
  for (const auto& a : agents_) text += a->log() + " ";
  return text;
}

std::string NetManSettings(const std::string& targets, int port, int timeoutMs) {
  return "[SNMP_DISCOVERY]\r\nTARGETS = " + targets + "\r\nPORT = " + std::to_string(port) +
         "\r\nTIMEOUT = " + std::to_string(timeoutMs) + "\r\n";
}

}  // namespace testing_support
