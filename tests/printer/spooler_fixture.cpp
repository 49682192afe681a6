/*
 * Creates and later removes printer drivers and queues through the Windows spooler API for tests,
 * and reads back what the spooler reports. AddDriver writes three files into the version-3
 * subfolder of the driver folder and registers them. AddQueue then makes a queue naming that
 * driver. Each success is recorded so that the destructor deletes the queues, including renamed
 * ones, before the drivers. FilePort registers a file path as a port so that output sent to a
 * queue on it lands in that file; Printed returns that file, and PostScriptText turns it back into
 * text.
 */
#include "spooler_fixture.h"

#include <winspool.h>

#include <algorithm>

#include "test_support.h"

namespace testing_support {

namespace {
// The driver's data file: a colour PostScript device with A4 as its only page size, one resolution
// and two fonts, each line ended by CR LF.
const char kPrinterDescription[] =
    "*PPD-Adobe: \"4.3\"\r\n*FormatVersion: \"4.3\"\r\n*FileVersion: \"1.0\"\r\n"
    "*LanguageVersion: English\r\n*LanguageEncoding: ISOLatin1\r\n*PCFileName: \"CVTEST.PPD\"\r\n"
    "*Manufacturer: \"CvModTest\"\r\n*ModelName: \"CvModTest printer\"\r\n*NickName: \"CvModTest printer\"\r\n"
    "*PSVersion: \"(3010.000) 0\"\r\n*LanguageLevel: \"3\"\r\n*ColorDevice: True\r\n"
    "*DefaultColorSpace: RGB\r\n*DefaultResolution: 300dpi\r\n"
    "*OpenUI *PageSize: PickOne\r\n*DefaultPageSize: A4\r\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\r\n*CloseUI: *PageSize\r\n"
    "*DefaultPageRegion: A4\r\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\r\n"
    "*DefaultImageableArea: A4\r\n*ImageableArea A4/A4: \"18 18 577 824\"\r\n"
    "*DefaultPaperDimension: A4\r\n*PaperDimension A4/A4: \"595 842\"\r\n"
    "*DefaultFont: Courier\r\n*Font Courier: Standard \"(002.004S)\" Standard ROM\r\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\r\n";

// Level 1 asks for the driver folder of the local machine and the current environment. Any failure
// yields "", which AddDriver treats as the spooler refusing.
std::string DriverFolder() {
  char dir[MAX_PATH] = {};
  DWORD n = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n)) return "";
  return dir;
}
}  // namespace

// Works on a copy of queues_ with renamed_ appended, so a renamed queue is tried under both its
// names. A name that no longer opens is skipped without error.
SpoolerFixture::~SpoolerFixture() {
  std::vector<std::string> all = queues_;
  all.insert(all.end(), renamed_.begin(), renamed_.end());
  for (const std::string& q : all) {
    HANDLE h = nullptr;
    // DeletePrinter needs administer rights on the handle, hence PRINTER_ALL_ACCESS instead of
    // null defaults.
    PRINTER_DEFAULTSA d = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char*>(q.c_str()), &h, &d)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }
  // Drivers are deleted only after their queues, because the spooler keeps a driver that a queue
  // still uses.
  for (const std::string& d : drivers_) DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(d.c_str()));
}

bool SpoolerFixture::AddDriver(const std::string& driver) {
  std::string folder = DriverFolder();
  if (folder.empty()) return false;
  // The "3" subfolder matches cVersion = 3 below. CreateDirectoryA fails harmlessly when the
  // folder exists, so its result is ignored.
  std::string three = folder + "\\3";
  CreateDirectoryA(three.c_str(), nullptr);
  // The driver files are dummies; the data file is a small PostScript printer description, which Wine's
  // PostScript driver reads for every queue: with it the queues print (A4 at 300 dpi).
  for (const char* f : {"cvtestdrv.dll", "cvtestui.dll", "cvtest.ppd"}) {
    // CREATE_ALWAYS truncates files left from an earlier run.
    HANDLE h = CreateFileA((three + "\\" + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The two DLLs get only the two bytes "MZ"; only the data file has real content.
    const std::string content = std::string(f) == "cvtest.ppd" ? kPrinterDescription : "MZ";
    DWORD w = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &w, nullptr);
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
  // APD_COPY_NEW_FILES makes the spooler copy the named files into place. The driver name is
  // recorded for deletion only when this succeeds.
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
  // The handle is closed at once, and the name is kept for the destructor only on success.
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) return false;
  ClosePrinter(h);
  queues_.push_back(name);
  return true;
}

// Only the new name is stored; the old one is already in queues_, so the destructor tries both.
void SpoolerFixture::RememberRename(const std::string& from, const std::string& to) { renamed_.push_back(to); }

bool RenamedOnlyInTheEnumeration(const std::string& oldName, const std::string& newName) {
  // Holds when the new name does not open, yet the queue opened by the old name reports the new
  // name. For example, renaming "Q1" to "Q2": ReadQueue("Q2").exists is false and
  // ReadQueue("Q1").name is "Q2".
  return !ReadQueue(newName).exists && ReadQueue(oldName).name == newName;
}

namespace {
// Under this key each value name is a port known to the local port monitor.
const char kPortsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
}  // namespace

// The old output file is deleted first so that Printed shows only this run. The port is a value
// named by the path, whose data is one byte, the terminator. Nothing is registered when the key
// cannot be opened or created.
FilePort::FilePort(const std::string& path) : path_(path) {
  DeleteFileA(path_.c_str());
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPortsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == 0) {
    RegSetValueExA(key, path_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
  }
}

// Removes the registry value first, then the output file.
FilePort::~FilePort() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_SET_VALUE, &key) == 0) {
    RegDeleteValueA(key, path_.c_str());
    RegCloseKey(key);
  }
  DeleteFileA(path_.c_str());
}

std::string FilePort::Printed() const { return ReadFileBytes(path_); }

// For each " glyphshow", takes the name between it and the last '/' before it. "/H glyphshow"
// gives "H", "/space glyphshow" gives a blank, and "/five glyphshow" gives '5'. A longer name that
// is missing from kNames adds nothing.
std::string PostScriptText(const std::string& postscript) {
  std::string text;
  const std::string marker = " glyphshow";
  for (size_t at = postscript.find(marker); at != std::string::npos; at = postscript.find(marker, at + 1)) {
    size_t slash = postscript.rfind('/', at);
    // A marker with no '/' anywhere before it is skipped.
    if (slash == std::string::npos) continue;
    std::string glyph = postscript.substr(slash + 1, at - slash - 1);
    static const struct {
      const char* name;
      char c;
    } kNames[] = {{"space", ' '},  {"period", '.'}, {"colon", ':'},  {"slash", '/'},  {"hyphen", '-'},
                  {"comma", ','},  {"zero", '0'},   {"one", '1'},    {"two", '2'},    {"three", '3'},
                  {"four", '4'},   {"five", '5'},   {"six", '6'},    {"seven", '7'},  {"eight", '8'},
                  {"nine", '9'},   {"underscore", '_'}, {"parenleft", '('}, {"parenright", ')'}, {"quotedbl", '"'}};
    // One-character names such as "H" are the character itself.
    if (glyph.size() == 1) {
      text += glyph;
      continue;
    }
    for (const auto& n : kNames)
      if (glyph == n.name) text += n.c;
  }
  return text;
}

// The first GetPrinterA call only reports the size needed. exists stays false when the queue does
// not open or the second call fails, and every other field then stays "" or 0.
QueueFacts ReadQueue(const std::string& name) {
  QueueFacts f;
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr)) return f;
  DWORD need = 0;
  GetPrinterA(h, 2, nullptr, 0, &need);
  // At least one byte keeps data() valid when need is 0, a case the check below never reads.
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
  // The sizing call only fills need. A need of 0 means there is no local queue, and a failed
  // second call also gives an empty list.
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
  if (!need) return names;
  std::vector<BYTE> buf(need);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count)) return names;
  auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  // count comes from the second call, the one that filled buf.
  for (DWORD i = 0; i < count; ++i) names.push_back(p[i].pPrinterName ? p[i].pPrinterName : "");
  return names;
}

std::string DefaultPrinter() {
  char name[MAX_PATH] = {};
  DWORD n = sizeof name;
  // n is the buffer size in characters. Having no default printer and having a name that does not
  // fit both give "".
  return GetDefaultPrinterA(name, &n) ? name : "";
}

}  // namespace testing_support
