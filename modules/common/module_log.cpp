/*
 * Writes the companion modules' log lines. Write and WriteError format the text into a bounded
 * buffer, and Append stamps it with the local time and appends it to the file.
 */
#include "module_log.h"

#include <windows.h>

#include <cstdarg>

#include "base/scoped_handle.h"
#include "core/bounded.h"

namespace modcommon {

namespace {

void Append(const char* fileName, const char* text) {
  char temp[MAX_PATH], path[MAX_PATH + 64];
  DWORD n = GetTempPathA(sizeof temp, temp);
  // Gives up when the temporary path is missing or did not fit the buffer.
  if (n == 0 || n >= sizeof temp) return;
  bounded::Format(path, sizeof path, "%s%s", temp, fileName);
  base::ScopedFile file(
      CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!file) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char line[4800];  // room for the stamp and the longest text (4695 bytes)
  bounded::Format(line, sizeof line, "[%02u.%02u.%02u]  %s\r\n", now.wHour, now.wMinute, now.wSecond, text);
  DWORD written = 0;
  WriteFile(file.get(), line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
}

}  // namespace

void ModuleLog::Write(const char* format, ...) const {
  char text[4096];
  va_list ap;
  va_start(ap, format);
  bounded::FormatV(text, sizeof text, format, ap);
  va_end(ap);
  Append(fileName_, text);
}

void ModuleLog::WriteError(unsigned long error, const char* format, ...) const {
  char text[4096];
  va_list ap;
  va_start(ap, format);
  bounded::FormatV(text, sizeof text, format, ap);
  va_end(ap);
  char system[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, system,
                 sizeof system, nullptr);
  // The system text ends in CR LF; the line breaks become spaces so the entry stays one log line.
  for (char* p = system; *p; ++p)
    if (*p == '\r' || *p == '\n') *p = ' ';
  char line[4096 + 600];
  bounded::Format(line, sizeof line, "%s Error Code = %lu :%s", text, error, system);
  Append(fileName_, line);
}

}  // namespace modcommon
