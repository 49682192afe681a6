// The application's network side: the network pages and the device-connect page wired to the run's
// network search and printer table, and the message boxes and copy command that the network search asks for.
#include "pages/device_connect_page.h"
#include "pages/network_pages.h"
#include "setup/app.h"

int CSetupApp::NetMessageBox(const char* text, UINT type) {
  // A run without windows shows nothing: the text goes to the log and the run goes on as asked (/P names
  // the printer itself).
  if (m_silent || !m_wizard || !m_wizard->hwnd()) {
    m_log.Write("Message not shown (silent run): %s", text ? text : "");
    return (type & MB_YESNO) ? IDYES : IDOK;
  }
  return MessageBoxA(m_wizard->hwnd(), text ? text : "", m_env.ProgramName(), type);
}

bool CSetupApp::RunCopyFileCommand(const char* section) { return Commands().Execute("CT_COPY_FILE", section); }

// The port "IP_<address>" of a /P address: the network settings and messages, the printer checked quietly (a
// printer of another model is taken, as the run named it), the port made and recorded.
void CSetupApp::CreateNetworkPort(const char* port, const char* ip) {
  m_netSearch.LoadNetworkConfig();
  m_netSearch.LoadNetMessages();
  if (m_netSearch.SetTcpIpPort(ip, port, true))
    m_log.Write("Network port %s (%s) created", port, ip);
  else
    m_log.Write("Network port %s (%s) was not created", port, ip);
}

void CSetupApp::WireNetworkPages() {
  m_wizard->Commands().SetNetSearch(&m_netSearch);
  m_netSearch.SetInstallRecord(m_installRecord.get());
  // A cancelled run that installed nothing takes back the ports the network pages made.
  m_wizard->SetNetworkCleanup([this] {
    m_log.Write("Network clean-up: the ports made for this product are deleted");
    m_netSearch.DeleteSavedPorts();
    m_netSearch.SetCommunity("public");
  });
  m_wizard->SetPageFactory(CWizard::PageType("ADD_TCPIP_PORT."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CTcpIpPortPage(ctx, wizard, m_netSearch, m_printers);
  });
  m_wizard->SetPageFactory(CWizard::PageType("SET_IP."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CSetIpPage(ctx, wizard, m_netSearch, m_printers);
  });
  m_wizard->SetPageFactory(CWizard::PageType("SELECT_NET_PRINTER1."), [](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CSelectNetPage(ctx, wizard);
  });
  m_wizard->SetPageFactory(CWizard::PageType("DEVICE_CONNECT."), [](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CDeviceConnnectDlg(ctx, wizard);
  });
}
