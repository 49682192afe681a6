// The run's log: one plain-text file per run in the temporary folder, written line by line with no
// buffering, safe to call from any thread (a line that arrives while another is being written is dropped).
// The application object owns the run's log and hands it to the objects it builds; a default-constructed
// log without a file takes every write and keeps nothing.
#pragma once
#include <windows.h>

#include <atomic>
#include <exception>
#include <new>

#include "base/scoped_handle.h"

class CLog {
 public:
  static constexpr const char* kDefaultProgramName = "Corvane Printer Installer Program";

  CLog() = default;
  virtual ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // Creates the log file: "<temp><exe>.log", or "<temp><exe>N.log" with the first N from 0 that is free.
  // attempt -1 starts with the plain name. False only when the program's own path cannot be read; any
  // other failure leaves the log without a file (every write is then a no-op).
  bool CreateLogFile(int attempt = -1);
  // Writes the header block: banner with the program name, then the date line.
  void WriteHeader(const char* programName = kDefaultProgramName);
  // One entry "[HH.MM.SS]  message" (printf rules, 4096-byte message buffer).
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Like Write; a non-zero code adds the entry "Error Code = <code> :<system text> ".
  void WriteError(DWORD code, const char* format, ...) __attribute__((format(printf, 3, 4)));

  bool IsOpen() const { return file_.valid(); }
  // Full path of the file created (empty without a file).
  const char* FileName() const { return path_; }

 private:
  void WriteEntry(const char* text);
  void WriteRaw(const char* text);

  base::ScopedFile file_;
  std::atomic<bool> busy_{false};
  char path_[MAX_PATH] = {};
};

// Runs body() at the top of a thread (or of the program): a C++ exception that would otherwise end the
// process without a word is written to log, naming what ran. True when body returned normally.
template <class F>
bool RunLoggingExceptions(CLog& log, const char* what, F&& body) noexcept {
  try {
    body();
    return true;
  } catch (const std::bad_alloc&) {
    log.Write("%s: out of memory", what);
  } catch (const std::exception& e) {
    log.Write("%s: unexpected error (%s)", what, e.what());
  } catch (...) {
    log.Write("%s: unexpected error", what);
  }
  return false;
}
