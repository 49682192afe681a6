/*
 * Keeps one run's log file in the temporary folder, named after the program. CreateLogFile picks
 * the first free name and keeps the handle; WriteHeader adds a framed title and the date, and
 * Write and WriteError add time-stamped lines. Every writer does nothing until a file exists.
 * busy_ lets one entry be written at a time: an entry arriving meanwhile is dropped, not waited
 * for.
 */
#include "log/log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/bounded.h"

namespace {

constexpr size_t kMessageSize = 4096;
constexpr int kMaxLogNumber = 100000;  // bound on the search for a free name

// The local date ("%A, %B %d, %Y") or time of day ("%H.%M.%S"); an empty text when the clock cannot be read.
enum class Clock { kDate, kTime };
void FormatNow(char* out, size_t size, Clock what) {
  out[0] = 0;
  time_t now = time(nullptr);
  struct tm* local = localtime(&now);
  size_t n = 0;
  // strftime returns 0 when the text does not fit size, and that case, like a failed localtime,
  // leaves an empty text.
  if (local) n = what == Clock::kDate ? strftime(out, size, "%A, %B %d, %Y", local) : strftime(out, size, "%H.%M.%S", local);
  if (n == 0) out[0] = 0;
}

}  // namespace

CLog::~CLog() = default;

bool CLog::CreateLogFile(int attempt) {
  char module[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  if (n == 0 || n >= sizeof module) return false;
  const char* base = strrchr(module, '\\');
  base = base ? base + 1 : module;

  char dir[MAX_PATH] = {};
  DWORD d = GetTempPathA(sizeof dir, dir);
  // With no temporary path, dir stays empty and the names are relative to the current directory.
  if (d == 0 || d >= sizeof dir) dir[0] = 0;

  // With attempt -1 and program setup.exe in C:\Temp\, it tries C:\Temp\setup.exe.log, then
  // setup.exe0.log, setup.exe1.log and so on; CREATE_NEW never reuses an existing file.
  for (int i = attempt; i < kMaxLogNumber; ++i) {
    char name[MAX_PATH];
    size_t len = i < 0 ? bounded::Format(name, sizeof name, "%s%s.log", dir, base)
                       : bounded::Format(name, sizeof name, "%s%s%d.log", dir, base, i);
    if (len >= sizeof name - 1) return true;  // the name does not fit a path: run without a log
    base::ScopedFile h(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h) {
      file_ = std::move(h);
      bounded::Copy(path_, name);
      return true;
    }
    DWORD err = GetLastError();
    // Any error other than an existing name ends the search; only an unreadable program path
    // returns false.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return true;
  }
  return true;
}

void CLog::WriteRaw(const char* text) {
  if (!file_) return;
  // Seeking to the end before each write appends, wherever the file pointer was left.
  SetFilePointer(file_.get(), 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file_.get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

void CLog::WriteHeader(const char* programName) {
  if (!file_) return;
  if (busy_.exchange(true)) return;
  const char* slashes = "////////////////////////////////////////////////////////////\r\n";
  const char* blank = "//                                                        //\r\n";
  char line[512];
  char date[128];
  FormatNow(date, sizeof date, Clock::kDate);
  WriteRaw(slashes);
  WriteRaw(blank);
  // "// " (3) plus the name padded to 55 plus "//" (2) makes 60 columns, matching the frame lines;
  // a longer name pushes the right border out.
  bounded::Format(line, sizeof line, "// %-55s//\r\n", programName ? programName : kDefaultProgramName);
  WriteRaw(line);
  WriteRaw(blank);
  WriteRaw(slashes);
  WriteRaw("\r\n");
  bounded::Format(line, sizeof line, "Data : %s\r\n", date);
  WriteRaw(line);
  WriteRaw("\r\n");
  busy_.store(false);
}

void CLog::WriteEntry(const char* text) {
  if (!file_) return;
  if (busy_.exchange(true)) return;  // another entry is being written: drop this one
  char stamp[32];
  FormatNow(stamp, sizeof stamp, Clock::kTime);
  // thread_local gives each thread its own buffer, which keeps this large buffer off the stack.
  static thread_local char entry[kMessageSize + 64];
  bounded::Format(entry, sizeof entry, "[%s]  %s\r\n", stamp, text);
  WriteRaw(entry);
  busy_.store(false);
}

void CLog::Write(const char* format, ...) {
  if (!file_) return;
  char message[kMessageSize];
  va_list ap;
  va_start(ap, format);
  bounded::FormatV(message, sizeof message, format, ap);
  va_end(ap);
  WriteEntry(message);
}

void CLog::WriteError(DWORD code, const char* format, ...) {
  if (!file_) return;
  char message[kMessageSize];
  va_list ap;
  va_start(ap, format);
  bounded::FormatV(message, sizeof message, format, ap);
  va_end(ap);
  WriteEntry(message);
  // A non-zero code adds a second entry with the system's text for it, and a code without system
  // text adds nothing.
  if (code == 0) return;
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<char*>(&text), 0, nullptr);
  if (n == 0 || !text) return;  // no system text: only the first entry
  bounded::Format(message, sizeof message, "Error Code = %d :%s ", static_cast<int>(code), text);
  LocalFree(text);
  WriteEntry(message);
}
