// Discovery answers from the network and the texts of the network configuration: arbitrary bytes as an SNMP
// answer, as a target list, as identification strings, as a typed port name and as a local port list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/net_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static net_rules::DiscoveryAnswer answer;
  if (net_rules::ReadDiscoveryAnswer(data, size, &answer)) {
    if (strlen(answer.name) >= sizeof answer.name || strlen(answer.deviceId) >= sizeof answer.deviceId ||
        strlen(answer.mac) >= sizeof answer.mac)
      abort();
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  net_rules::TargetList targets = net_rules::ParseTargets(text.c_str(), 512);
  if (targets.addresses.size() > 512) abort();
  auto ids = net_rules::ParseIdStrings(text.c_str());
  if (ids.size() > net_rules::kMaxIdStrings) abort();
  net_rules::NET_PRINTER rec;
  net_rules::FillNetworkRecord(&rec, text.c_str(), text.c_str(), text.c_str(), text.c_str(), text.c_str(), ids);
  if (net_rules::FilterTypedName(text.c_str(), size & 1).size() > net_rules::kMaxTypedName) abort();
  net_rules::SplitPortList(reinterpret_cast<const char*>(data), size, static_cast<long>(size % 300));
  return 0;
}
