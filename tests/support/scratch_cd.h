// A scratch CD folder for tests that run a host program the way setup runs: the host is copied in under the
// program name, beside the data file and the other files the test writes; it runs under Wine (optionally
// reporting another Windows version), and the test reads back the key=value dump it wrote, its log and
// the registry (test_registry.h).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace testing_support {

class ScratchCd {
 public:
  // host: file name of the host in the build's bin folder (e.g. "envhost.exe"); dump: the file name the
  // host writes its key=value lines to, beside itself. The CD starts with a configure file, a command file
  // and an English string file in their default places; data is the data file's text.
  ScratchCd(const char* tag, const char* host, const char* dump, const std::string& data);
  void Data(const std::string& more) { data_ += more; }
  void File(const std::string& name, const std::string& text) { files_[name] = text; }
  void Remove(const std::string& name) { files_.erase(name); }
  void NoDataFile() { noData_ = true; }
  // Writes the files and the data file (<exe>.dat) and copies the host in as <exe>.exe, without running it.
  void WriteFiles(const std::string& exe = "Setup");
  // Copies a file of the build's bin folder into the CD (relative name).
  bool CopyFromBin(const std::string& binName, const std::string& cdName);

  // Runs the host as <exe>.exe with Wine reporting version (empty: the prefix's default) and returns the
  // host's dump. The host's log (named by the dump's "log" key) is read and removed.
  std::map<std::string, std::string> Run(const std::vector<std::string>& args = {}, const std::string& version = "",
                                         const std::string& exe = "Setup");
  // The raw command line after the program (for hosts that take setup's own switches).
  std::map<std::string, std::string> RunLine(const std::string& line, const std::string& version = "",
                                             const std::string& exe = "Setup");
  int ExitCode() const { return exitCode_; }
  const std::string& Log() const { return log_; }
  bool Logged(const std::string& text) const { return log_.find(text) != std::string::npos; }
  const std::string& Path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  std::string host_;
  std::string dump_;
  std::map<std::string, std::string> files_;
  std::string data_;
  std::string log_;
  bool noData_ = false;
  int exitCode_ = 0;
};

}  // namespace testing_support
