// CT_OPEN_WIRELESS: the wireless set-up of the printer through the wireless module, then the TCP/IP port
// for the address the printer got, the address and port in the environment, and the next page.
#include <cstring>

#include "base/module_api.h"
#include "commands/cmd_operator.h"
#include "core/net_rules.h"
#include "env/environment.h"
#include "log/log.h"
#include "modhost/module_table.h"
#include "printer/net_printer_search.h"

// p1: the page to open after a successful set-up (a page text for CT_OPEN_DLG).
bool CCmdOperator::OpenWireless(const COMMAND_RECORD& c) {
  if (!m_env.OptionWireless()) {
    Log().Write("Wireless Option is off!!");
    return true;
  }
  CModuleTable* modules = m_env.Modules();
  char ip[module_api::kWspAddressSize] = {};
  const char* community = m_netSearch ? m_netSearch->Community() : "public";
  int rc = modules ? modules->WSP_Start(modules->WspRootDir(), m_env.Manufacturer(), m_env.Model(), m_env.LanguageAbbr(),
                                        1, community, ip, sizeof ip)
                   : 1;
  // The module's answer is an address, never anything longer than its buffer.
  ip[sizeof ip - 1] = 0;
  uint32_t parsed = 0;
  if (rc != 0 || !ip[0]) {
    Log().Write("Wireless setting was failed!!");
    return false;
  }
  Log().Write("Wireless setting was succeeded!!");
  if (!net_rules::ParseIpv4(ip, &parsed)) Log().Write("Wireless set-up: (%s) is not an IPv4 address", ip);
  std::string port = net_rules::TcpIpPortName(ip);
  if (m_netSearch) {
    m_netSearch->LoadNetworkConfig();
    m_netSearch->LoadNetMessages();
    if (!m_netSearch->CreateTcpIpPort(port.c_str(), ip, "")) {
      Log().Write("Wireless set-up: the port %s for %s was not created", port.c_str(), ip);
      return false;
    }
  } else {
    Log().Write("Wireless set-up: no network side, the port %s is not created", port.c_str());
  }
  m_env.SetPrinterIp(ip);
  m_env.SetPrinterPort(port.c_str());
  m_env.SetNetworkPort(true);
  // The next page: CT_OPEN_DLG with the command's own first parameter.
  return c.CMD_PARAM1[0] ? OpenDlg(c) : true;
}
