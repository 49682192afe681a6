// The ports of the printers of a model, and a port's device ID, as Windows knows them.
#pragma once
#include <string>
#include <vector>

namespace utility {

// True when text names the model: it holds mdl and, when given, mfg (without regard to case; an empty mdl
// names nothing).
bool NamesModel(const std::string& text, const std::string& mfg, const std::string& mdl);
// True for a port a printer can be attached to: LPTn:, COMn:, USBnnn, DOT4_nnn (not FILE:, network ports, ...).
bool IsDevicePort(const std::string& port);
// The device ports of the local queues whose driver names the model, or whose port reports a device ID that
// names it; each once, in enumeration order.
std::vector<std::string> ModelPorts(const std::string& mfg, const std::string& mdl);
// The IEEE 1284 device ID of the printer on a USB port, from the USB printing interface whose "Port Name" is
// the port; empty when Windows has none (no such interface, no answer).
std::string PortDeviceId(const std::string& port);

}  // namespace utility
