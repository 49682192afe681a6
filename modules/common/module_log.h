// The log of a companion module: one time-stamped line per event, appended to "<temporary folder>\<name>"
// (for example Cvrun.log). The file is opened for each line and closed again, so several threads and
// processes may write to it.
#pragma once

namespace modcommon {

class ModuleLog {
 public:
  // fileName: the log's file name in the temporary folder.
  explicit ModuleLog(const char* fileName) : fileName_(fileName) {}
  // Appends "[HH.MM.SS]  <text>" and CR LF. Texts from records and command lines go in as %s arguments.
  void Write(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Write, followed by " Error Code = <error>" and the system's text for it.
  void WriteError(unsigned long error, const char* format, ...) const __attribute__((format(printf, 3, 4)));

 private:
  const char* fileName_;
};

}  // namespace modcommon
