#include "spooler_fixture.h"

#include <winspool.h>

#include <algorithm>

namespace testing_support {

namespace {
std::string DriverFolder() {
  char dir[MAX_PATH] = {};
  DWORD n = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n)) return "";
  return dir;
}
}  // namespace

SpoolerFixture::~SpoolerFixture() {
  std::vector<std::string> all = queues_;
  all.insert(all.end(), renamed_.begin(), renamed_.end());
  for (const std::string& q : all) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA d = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char*>(q.c_str()), &h, &d)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }
  for (const std::string& d : drivers_) DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(d.c_str()));
}

bool SpoolerFixture::AddDriver(const std::string& driver) {
  std::string folder = DriverFolder();
  if (folder.empty()) return false;
  std::string three = folder + "\\3";
  CreateDirectoryA(three.c_str(), nullptr);
  for (const char* f : {"cvtestdrv.dll", "cvtestui.dll", "cvtest.ppd"}) {
    HANDLE h = CreateFileA((three + "\\" + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD w = 0;
    WriteFile(h, "MZ", 2, &w, nullptr);
    CloseHandle(h);
  }
  DRIVER_INFO_3A info = {};
  info.cVersion = 3;
  info.pName = const_cast<char*>(driver.c_str());
  info.pEnvironment = nullptr;
  std::string path = three + "\\cvtestdrv.dll", data = three + "\\cvtest.ppd", ui = three + "\\cvtestui.dll";
  info.pDriverPath = const_cast<char*>(path.c_str());
  info.pDataFile = const_cast<char*>(data.c_str());
  info.pConfigFile = const_cast<char*>(ui.c_str());
  if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES)) return false;
  drivers_.push_back(driver);
  return true;
}

bool SpoolerFixture::AddQueue(const std::string& name, const std::string& driver, const std::string& port) {
  PRINTER_INFO_2A info = {};
  info.pPrinterName = const_cast<char*>(name.c_str());
  info.pDriverName = const_cast<char*>(driver.c_str());
  info.pPortName = const_cast<char*>(port.c_str());
  info.pPrintProcessor = const_cast<char*>("WinPrint");
  info.pDatatype = const_cast<char*>("RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) return false;
  ClosePrinter(h);
  queues_.push_back(name);
  return true;
}

void SpoolerFixture::RememberRename(const std::string& from, const std::string& to) { renamed_.push_back(to); }

bool RenamedOnlyInTheEnumeration(const std::string& oldName, const std::string& newName) {
  return !ReadQueue(newName).exists && ReadQueue(oldName).name == newName;
}

QueueFacts ReadQueue(const std::string& name) {
  QueueFacts f;
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr)) return f;
  DWORD need = 0;
  GetPrinterA(h, 2, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 1);
  if (need && GetPrinterA(h, 2, buf.data(), need, &need)) {
    auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
    f.exists = true;
    f.name = p->pPrinterName ? p->pPrinterName : "";
    f.port = p->pPortName ? p->pPortName : "";
    f.share = p->pShareName ? p->pShareName : "";
    f.driver = p->pDriverName ? p->pDriverName : "";
    f.attributes = p->Attributes;
  }
  ClosePrinter(h);
  return f;
}

std::vector<std::string> LocalQueues() {
  std::vector<std::string> names;
  DWORD need = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
  if (!need) return names;
  std::vector<BYTE> buf(need);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count)) return names;
  auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  for (DWORD i = 0; i < count; ++i) names.push_back(p[i].pPrinterName ? p[i].pPrinterName : "");
  return names;
}

std::string DefaultPrinter() {
  char name[MAX_PATH] = {};
  DWORD n = sizeof name;
  return GetDefaultPrinterA(name, &n) ? name : "";
}

}  // namespace testing_support
