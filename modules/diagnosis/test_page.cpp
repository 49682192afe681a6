// The test pages of Cvdiag.dll: the standard page drawn through GDI on the printer, a metafile played onto a
// page, and a print file sent to the printer as it is.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "base/module_api.h"
#include "module_log.h"
#include "module_util.h"

#define TESTPAGE_EXPORT extern "C" __declspec(dllexport)

TESTPAGE_EXPORT int MODULE_CALL PrintTestPage(const char* printer, const char* text, const char* url,
                                              const char* resourceModule, const char* bitmap);
TESTPAGE_EXPORT int MODULE_CALL MetaTestPage(const char* printer, const char* metafile);
TESTPAGE_EXPORT int MODULE_CALL PrintPrnFile(const char* printer, const char* printFile);
static_assert(std::is_same<decltype(&PrintTestPage), PFN_PrintTestPage>::value, "PrintTestPage");
static_assert(std::is_same<decltype(&MetaTestPage), PFN_MetaTestPage>::value, "MetaTestPage");
static_assert(std::is_same<decltype(&PrintPrnFile), PFN_PrintPrnFile>::value, "PrintPrnFile");

namespace {

const modcommon::ModuleLog kLog("Cvdiag.log");
const int kFailed = -1;          // setup prints the system's own test page instead
const size_t kMaxText = 4096;    // characters of the page's text and address drawn
const size_t kMaxFile = 64u << 20;  // a metafile is read whole: at most 64 MiB
const LONG kMaxBitmapPixels = 16L << 20;

std::string Text(const char* s) { return s ? s : ""; }

// The printer named, or the user's default printer; empty when there is neither.
std::string PrinterOrDefault(const char* printer) {
  if (printer && *printer) return printer;
  char name[MAX_PATH] = "";
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) ? name : "";
}

// A printer's driver and port ("" when unknown).
void DriverAndPort(const std::string& printer, std::string* driver, std::string* port) {
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &handle, nullptr)) return;
  DWORD needed = 0;
  GetPrinterA(handle, 2, nullptr, 0, &needed);
  if (needed && needed < (1u << 20)) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterA(handle, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
      *driver = Text(info->pDriverName);
      *port = Text(info->pPortName);
    }
  }
  ClosePrinter(handle);
}

// One printed document on a printer's device context: started by Open, ended by Finish; a document that is
// not finished is aborted.
class PrintedDocument {
 public:
  ~PrintedDocument() {
    if (dc_ && started_) AbortDoc(dc_);
    if (dc_) DeleteDC(dc_);
  }
  bool Open(const std::string& printer, const char* title) {
    dc_ = CreateDCA("WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (!dc_) {
      kLog.WriteError(GetLastError(), "  the printer [%s] has no device context", printer.c_str());
      return false;
    }
    DOCINFOA doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = title;
    job_ = StartDocA(dc_, &doc);
    if (job_ <= 0) {
      kLog.WriteError(GetLastError(), "  StartDoc on [%s] failed", printer.c_str());
      return false;
    }
    started_ = true;
    if (StartPage(dc_) <= 0) {
      kLog.WriteError(GetLastError(), "  StartPage on [%s] failed", printer.c_str());
      return false;
    }
    return true;
  }
  bool Finish() {
    bool ok = EndPage(dc_) > 0 && EndDoc(dc_) > 0;
    if (!ok) kLog.WriteError(GetLastError(), "  the page could not be ended");
    started_ = !ok;
    return ok;
  }
  HDC dc() const { return dc_; }
  int job() const { return job_; }

 private:
  HDC dc_ = nullptr;
  int job_ = 0;
  bool started_ = false;
};

// A font of the given size in points for the printer; deleted with the object.
class PrinterFont {
 public:
  PrinterFont(HDC dc, int points, int weight, bool underline = false)
      : font_(CreateFontA(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, weight, FALSE, underline,
                          FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_SWISS, "Arial")),
        dc_(dc),
        old_(SelectObject(dc, font_)) {}
  ~PrinterFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  PrinterFont(const PrinterFont&) = delete;
  PrinterFont& operator=(const PrinterFont&) = delete;

 private:
  HFONT font_;
  HDC dc_;
  HGDIOBJ old_;
};

// Draws text inside the rectangle's width from its top, word-wrapped; returns the height used.
int DrawLines(HDC dc, const std::string& text, RECT area, COLORREF colour = RGB(0, 0, 0)) {
  std::string shown = text.substr(0, kMaxText);
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  RECT measured = area;
  DrawTextA(dc, shown.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  DrawTextA(dc, shown.c_str(), -1, &area, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  return measured.bottom - measured.top;
}

// The bitmap to print: a bitmap file, else a bitmap resource of that name in the resource module. Null when
// neither holds it (logged).
HBITMAP LoadPageBitmap(const std::string& bitmap, const std::string& resourceModule) {
  if (bitmap.empty()) return nullptr;
  if (modcommon::FileExists(bitmap)) {
    HANDLE image = LoadImageA(nullptr, bitmap.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!image) kLog.Write("  the bitmap file [%s] cannot be read", bitmap.c_str());
    return static_cast<HBITMAP>(image);
  }
  HMODULE module = resourceModule.empty() ? nullptr
                                          : LoadLibraryExA(resourceModule.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HANDLE image = module ? LoadImageA(module, bitmap.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION) : nullptr;
  if (module) FreeLibrary(module);
  if (!image) kLog.Write("  the bitmap [%s] is neither a file nor in the resource module [%s]", bitmap.c_str(),
                         resourceModule.c_str());
  return static_cast<HBITMAP>(image);
}

// Draws the bitmap into the box, keeping its proportions; returns the height used.
int DrawBitmap(HDC dc, HBITMAP bitmap, RECT box) {
  BITMAP info = {};
  if (!GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight == 0) return 0;
  const LONG width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  if (height == 0 || width > kMaxBitmapPixels / height) return 0;
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = -height;  // top-down
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows <= 0) return 0;
  // Magenta is the transparent colour of the product's bitmaps: on the page it is paper white.
  for (DWORD& pixel : pixels)
    if ((pixel & 0x00FFFFFF) == 0x00FF00FF) pixel = 0x00FFFFFF;
  const LONG boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  LONG w = boxWidth, h = MulDiv(boxWidth, height, width);
  if (h > boxHeight) {
    h = boxHeight;
    w = MulDiv(boxHeight, width, height);
  }
  StretchDIBits(dc, box.left, box.top, w, h, 0, 0, width, height, pixels.data(), &header, DIB_RGB_COLORS, SRCCOPY);
  return h;
}

// The page: a frame, the title, what the printer is, the setup's text and address, the bitmap and a row of
// colour fields that show whether every colour prints.
void DrawStandardPage(HDC dc, const std::string& printer, const std::string& text, const std::string& url,
                      HBITMAP bitmap) {
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  const int margin = dpiX / 2;
  RECT frame = {margin / 2, margin / 2, width - margin / 2, height - margin / 2};
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HPEN pen = CreatePen(PS_SOLID, std::max(1, dpiX / 100), RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);

  RECT area = {margin, margin, width - margin, height - margin};
  if (bitmap) {  // top right, two inches wide at most
    RECT box = {area.right - 2 * dpiX, area.top, area.right, area.top + 2 * dpiY};
    DrawBitmap(dc, bitmap, box);
    area.right = box.left - dpiX / 4;
  }
  {
    PrinterFont font(dc, 24, FW_BOLD);
    area.top += DrawLines(dc, "Printer test page", area) + dpiY / 6;
  }
  std::string driver, port;
  DriverAndPort(printer, &driver, &port);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[64];
  wsprintfA(date, "%04u-%02u-%02u %02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
  {
    PrinterFont font(dc, 11, FW_NORMAL);
    std::string facts = "Printer: " + printer + "\r\nDriver: " + driver + "\r\nPort: " + port + "\r\nPrinted: " + date;
    area.top += DrawLines(dc, facts, area) + dpiY / 3;
  }
  area.right = width - margin;
  if (!text.empty()) {
    PrinterFont font(dc, 14, FW_NORMAL);
    area.top += DrawLines(dc, text, area) + dpiY / 6;
  }
  if (!url.empty()) {
    PrinterFont font(dc, 11, FW_NORMAL, true);
    area.top += DrawLines(dc, url, area, RGB(0, 0, 192)) + dpiY / 6;
  }
  {
    PrinterFont font(dc, 11, FW_NORMAL);
    area.top += dpiY / 6;
    area.top += DrawLines(dc,
                          "This page shows that the printer is installed and prints. The grey steps below should "
                          "get darker evenly from left to right, and each colour field should be even and clean.",
                          area) +
                dpiY / 6;
  }
  static const COLORREF kColours[] = {RGB(0, 0, 0),   RGB(128, 128, 128), RGB(0, 255, 255), RGB(255, 0, 255),
                                      RGB(255, 255, 0), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255)};
  const int count = static_cast<int>(sizeof kColours / sizeof kColours[0]);
  const int field = (area.right - area.left) / count;
  const int top = std::max<int>(area.top + dpiY, area.bottom - dpiY);
  const int steps = 10, step = (area.right - area.left) / steps;
  for (int i = 0; i < steps; ++i) {  // grey steps from light grey to black, above the colours
    const BYTE level = static_cast<BYTE>(230 - 230 * i / (steps - 1));
    HBRUSH brush = CreateSolidBrush(RGB(level, level, level));
    RECT r = {area.left + i * step, top - dpiY * 3 / 4, area.left + (i + 1) * step, top - dpiY / 4};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  for (int i = 0; i < count; ++i) {
    HBRUSH brush = CreateSolidBrush(kColours[i]);
    RECT r = {area.left + i * field, top, area.left + (i + 1) * field, top + dpiY / 2};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
}

// One page on the printer, drawn by draw(dc): 1 when it was printed (logged with its job), -1 when not.
template <class Draw>
int PrintOnePage(const std::string& printer, const char* title, const char* what, Draw draw) {
  PrintedDocument document;
  if (!document.Open(printer, title)) return kFailed;
  draw(document.dc());
  if (!document.Finish()) return kFailed;
  kLog.Write("  %s printed as job %d", what, document.job());
  return 1;
}

// A metafile as an enhanced metafile: an EMF file, or a Windows metafile (placeable or plain) converted.
HENHMETAFILE LoadAnyMetafile(const std::string& path) {
  if (HENHMETAFILE emf = GetEnhMetaFileA(path.c_str())) return emf;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size = {};
  std::vector<BYTE> bytes;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<unsigned long long>(size.QuadPart) <= kMaxFile) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
      bytes.clear();
  }
  CloseHandle(file);
  size_t skip = 0;
  const DWORD kPlaceableKey = 0x9AC6CDD7;
  if (bytes.size() >= 22 && *reinterpret_cast<const DWORD*>(bytes.data()) == kPlaceableKey) skip = 22;
  if (bytes.size() < skip + 18) return nullptr;  // no room for a metafile header
  return SetWinMetaFileBits(static_cast<UINT>(bytes.size() - skip), bytes.data() + skip, nullptr, nullptr);
}

}  // namespace

// The standard test page. 1 when the page went to the printer, -1 when it could not be printed.
int MODULE_CALL PrintTestPage(const char* printer, const char* text, const char* url, const char* resourceModule,
                              const char* bitmap) {
  try {
    const std::string name = PrinterOrDefault(printer);
    kLog.Write("PrintTestPage: printer [%s], text [%s], address [%s], bitmap [%s]", name.c_str(), Text(text).c_str(),
               Text(url).c_str(), Text(bitmap).c_str());
    if (name.empty()) {
      kLog.Write("  no printer given and no default printer");
      return kFailed;
    }
    HBITMAP image = LoadPageBitmap(Text(bitmap), Text(resourceModule));
    // An address may come written in double quotes, as configure files write them.
    const std::string address = modcommon::Unquoted(Text(url));
    int result = PrintOnePage(name, "Test page", "test page",
                              [&](HDC dc) { DrawStandardPage(dc, name, Text(text), address, image); });
    if (image) DeleteObject(image);
    return result;
  } catch (...) {
    kLog.Write("PrintTestPage: out of memory");
    return kFailed;
  }
}

// A metafile (EMF, or WMF with or without the placeable header) played onto one page, as large as the
// printable area allows in its own proportions. 1 when printed, -1 when not.
int MODULE_CALL MetaTestPage(const char* printer, const char* metafile) {
  try {
    const std::string name = PrinterOrDefault(printer);
    kLog.Write("MetaTestPage: printer [%s], metafile [%s]", name.c_str(), Text(metafile).c_str());
    if (name.empty()) {
      kLog.Write("  no printer given and no default printer");
      return kFailed;
    }
    HENHMETAFILE emf = LoadAnyMetafile(Text(metafile));
    if (!emf) {
      kLog.Write("  [%s] is not a metafile that can be read", Text(metafile).c_str());
      return kFailed;
    }
    ENHMETAHEADER header = {};
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    int result = PrintOnePage(name, "Test page (metafile)", "metafile test page", [&](HDC dc) {
      const int margin = GetDeviceCaps(dc, LOGPIXELSX) / 2;
      const int width = GetDeviceCaps(dc, HORZRES) - 2 * margin, height = GetDeviceCaps(dc, VERTRES) - 2 * margin;
      LONG frameW = header.rclFrame.right - header.rclFrame.left, frameH = header.rclFrame.bottom - header.rclFrame.top;
      if (frameW <= 0 || frameH <= 0) frameW = frameH = 1;
      int w = width, h = MulDiv(width, frameH, frameW);
      if (h > height) {
        h = height;
        w = MulDiv(height, frameW, frameH);
      }
      RECT place = {margin, margin, margin + w, margin + h};
      if (!PlayEnhMetaFile(dc, emf, &place)) kLog.WriteError(GetLastError(), "  the metafile did not play whole");
    });
    DeleteEnhMetaFile(emf);
    return result;
  } catch (...) {
    kLog.Write("MetaTestPage: out of memory");
    return kFailed;
  }
}

// A print file (already in the printer's language) sent to the printer unchanged, as a RAW job. 1 when
// sent, -1 when not.
int MODULE_CALL PrintPrnFile(const char* printer, const char* printFile) try {
  const std::string name = PrinterOrDefault(printer);
  kLog.Write("PrintPrnFile: printer [%s], print file [%s]", name.c_str(), Text(printFile).c_str());
  std::vector<char> chunk(64 * 1024);
  HANDLE file = CreateFileA(Text(printFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    kLog.WriteError(GetLastError(), "  the print file cannot be opened");
    return kFailed;
  }
  HANDLE handle = nullptr;
  if (name.empty() || !OpenPrinterA(const_cast<char*>(name.c_str()), &handle, nullptr)) {
    kLog.WriteError(GetLastError(), "  the printer cannot be opened");
    CloseHandle(file);
    return kFailed;
  }
  DOC_INFO_1A doc = {};
  doc.pDocName = const_cast<char*>("Test page (print file)");
  doc.pDatatype = const_cast<char*>("RAW");
  DWORD job = StartDocPrinterA(handle, 1, reinterpret_cast<BYTE*>(&doc));
  bool ok = job != 0 && StartPagePrinter(handle);
  unsigned long long sent = 0;
  DWORD read = 0;
  while (ok && ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) && read > 0) {
    DWORD written = 0;
    ok = WritePrinter(handle, chunk.data(), read, &written) && written == read;
    sent += written;
  }
  if (!ok) kLog.WriteError(GetLastError(), "  the print file could not be sent");
  if (job) {
    EndPagePrinter(handle);
    if (ok) {
      EndDocPrinter(handle);
    } else {
      SetJob(handle, job, 0, nullptr, JOB_CONTROL_DELETE);
      EndDocPrinter(handle);
    }
  }
  ClosePrinter(handle);
  CloseHandle(file);
  if (!ok) return kFailed;
  kLog.Write("  %llu bytes sent as job %lu", sent, static_cast<unsigned long>(job));
  return 1;
} catch (...) {
  kLog.Write("PrintPrnFile: out of memory");
  return kFailed;
}
