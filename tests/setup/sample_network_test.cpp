// The sample installed silently for a network printer: setup.exe /S /P 127.0.0.1 with the reference network
// manager, against an snmpd agent on 127.0.0.1 that answers as a printer of the model (the CD's Config.ini
// points the network manager at the agent's port). The port "IP_127.0.0.1" exists and the installed queue
// is on it; the uninstall takes the queue away, the test the port.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer_network.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

const char* const kDriver = "Corvane CV-2400 Series PCL 6";
const char* const kPort = "IP_127.0.0.1";

std::string Bin(const std::string& name) { return WinPath(Env("TEST_BIN_DIR")) + "\\" + name; }

void CopyTree(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyTree(from + "\\" + name, to + "\\" + name);
    else
      CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

bool PortListed(const char* name) {
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed + 1);
  if (!EnumPortsA(nullptr, 1, buf.data(), needed, &needed, &count)) return false;
  auto* ports = reinterpret_cast<PORT_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (lstrcmpiA(ports[i].pName, name) == 0) return true;
  return false;
}

// The queues on a port.
std::vector<std::string> QueuesOn(const char* port) {
  std::vector<std::string> queues;
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed + 1);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count)) return queues;
  auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (p[i].pPortName && lstrcmpiA(p[i].pPortName, port) == 0) queues.push_back(p[i].pPrinterName);
  return queues;
}

// A port of the Local Port monitor taken away (what Wine gave the TCP/IP port).
void DeleteLocalPort(const char* name) {
  typedef BOOL(WINAPI * XcvDataWFn)(HANDLE, LPCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);
  auto xcv = reinterpret_cast<XcvDataWFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winspool.drv"), "XcvDataW")));
  HANDLE h;
  PRINTER_DEFAULTSA access{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  if (!xcv || !OpenPrinterA(const_cast<char*>(",XcvMonitor Local Port"), &h, &access)) return;
  wchar_t wide[64];
  MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64);
  DWORD needed = 0, status = 0;
  xcv(h, L"DeletePort", reinterpret_cast<BYTE*>(wide), static_cast<DWORD>((wcslen(wide) + 1) * sizeof(wchar_t)), nullptr,
      0, &needed, &status);
  ClosePrinter(h);
}

TEST(SampleNetwork, SilentInstallWithAPrinterAddressPutsTheQueueOnItsPort) {
  PrinterNetwork network({kModelPrinter});
  ASSERT_TRUE(network.ok()) << network.logs();
  DeleteLocalPort(kPort);
  ScratchDir cd("sample_network");
  CopyTree(WinPath(Env("TEST_SOURCE_DIR")) + "\\sample", cd.path());
  for (const char* m : {"Cvrmtint.dll", "Cvdiag.dll", "Setip.dll"})
    CopyFileA(Bin(m).c_str(), cd.File(std::string("data\\") + m).c_str(), FALSE);
  for (const char* m : {"Cvrun.dll", "Cvutil.dll", "CVpre.dll", "CVDelAll.exe", "Cvopen.exe", "CvNetMan.dll"})
    CopyFileA(Bin(std::string("reference\\") + m).c_str(), cd.File(std::string("data\\") + m).c_str(), FALSE);
  CopyFileA(Bin("resource\\CVres.dll").c_str(), cd.File("CVres.dll").c_str(), FALSE);
  CopyFileA(Bin("CvInst.exe").c_str(), cd.File("data\\CvInst.exe").c_str(), FALSE);
  CopyFileA(Bin("CvInst.exe").c_str(), cd.File("Apps\\Utility\\setup.exe").c_str(), FALSE);
  ASSERT_TRUE(CopyFileA(Bin("setup.exe").c_str(), cd.File("Setup.exe").c_str(), FALSE));
  CreateDirectoryA(cd.File("tmp").c_str(), nullptr);
  // The network manager asks the agent's port on this computer.
  std::string config = ReadFileBytes(cd.File("Config.ini"));
  size_t at = config.find("PORT = 161");
  ASSERT_NE(at, std::string::npos);
  config.replace(at, 10, "PORT = " + std::to_string(network.port()));
  WriteFileBytes(cd.File("Config.ini"), config);

  int rc;
  {
    TempFolder temp(cd.File("tmp"));
    rc = RunProgram("\"" + cd.File("Setup.exe") + "\" /S /P 127.0.0.1", 180000);
  }
  std::string log = ReadFileBytes(cd.File("tmp\\Setup.exe.log"));
  EXPECT_EQ(rc, 0) << log;
  EXPECT_NE(log.find("Check IP ==> MFG:Corvane;"), std::string::npos) << log;
  EXPECT_TRUE(PortListed(kPort)) << log;
  EXPECT_NE(log.find("Network port IP_127.0.0.1 (127.0.0.1) created"), std::string::npos) << log;
  std::vector<std::string> queues = QueuesOn(kPort);
  EXPECT_EQ(queues.size(), 1u) << log;
  if (!queues.empty()) {
    EXPECT_NE(queues[0].find("CV-2400"), std::string::npos) << queues[0];
  }

  {
    TempFolder temp(cd.File("tmp"));
    RunProgram("\"" + cd.File("Setup.exe") + "\" /S /U", 180000);
  }
  // The uninstaller ends after setup and removes the rest of the product (nothing of it stays for the tests
  // that follow).
  Sleep(500);
  EXPECT_TRUE(WaitForProcessGone("CVDelAll.exe", 60000));
  EXPECT_TRUE(QueuesOn(kPort).empty());
  DeleteLocalPort(kPort);
  EXPECT_FALSE(PortListed(kPort));
}

}  // namespace
