// A scratch CD folder for tests that run a host program the way setup runs: the host is copied in under the
// program name, beside the data file, the other files the test writes and the build files it names; it runs
// under Wine (optionally reporting another Windows version) with its temporary folder inside the CD, and the
// test reads back what it wrote (a key=value dump and its raw lines), its log, what the probe modules received,
// and the registry (test_registry.h).
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace testing_support {

class ScratchCd {
 public:
  // host: file name of the host in the build's bin folder (e.g. "envhost.exe"); dump: the file name the
  // host writes its output to, beside itself (key=value lines, and any others). The CD starts with a
  // configure file, a command file and an English string file in their default places; data is the data
  // file's text.
  ScratchCd(const char* tag, const char* host, const char* dump, const std::string& data);

  // ---- What the CD holds (written by WriteFiles and by every run) ----
  void Data(const std::string& more) { data_ += more; }
  // A file of the CD (relative name; folders are created), replacing any earlier text or build file there.
  void File(const std::string& name, const std::string& text);
  // A copy of a file of the build's bin folder (e.g. a probe module) at a relative name of the CD.
  void BinFile(const std::string& name, const std::string& binName);
  void Remove(const std::string& name);
  void NoDataFile() { noData_ = true; }
  // Writes the files and the data file (<exe>.dat), copies the build files and the host in as <exe>.exe,
  // without running it. A copy that fails is a test failure.
  void WriteFiles(const std::string& exe = "Setup");

  // ---- How the host runs ----
  // An environment variable the host gets (besides TMP and TEMP, which point at <cd>\tmp).
  void ChildEnv(const std::string& name, const std::string& value) { childEnv_[name] = value; }
  // The probe modules the host loads answer from a control file with this text (PROBE_CONTROL) and record
  // their calls (PROBE_LOG), read back after the run as Probe().
  void Probes(const std::string& control);
  // The host starts with the CD as its current folder (default: the test's).
  void StartInCd() { startInCd_ = true; }
  // Called while the host runs, with its process id (e.g. to click its windows); the run then waits for
  // the host to end. Kept for later runs until replaced (null: none).
  void WhileRunning(std::function<void(DWORD processId)> driver) { driver_ = std::move(driver); }

  // Runs the host as <exe>.exe with Wine reporting version (empty: the prefix's default) and returns the
  // key=value lines of its dump (the first of each key). The host's log (named by the dump's "log" key,
  // else the newest log of <cd>\tmp) is read and removed; so is the dump. A host that cannot start or does
  // not end within 90 s is a test failure.
  std::map<std::string, std::string> Run(const std::vector<std::string>& args = {}, const std::string& version = "",
                                         const std::string& exe = "Setup");
  // The raw command line after the program (for hosts that take setup's own switches).
  std::map<std::string, std::string> RunLine(const std::string& line, const std::string& version = "",
                                             const std::string& exe = "Setup");

  // ---- What the last run left ----
  int ExitCode() const { return exitCode_; }
  // Every line of the dump, in order.
  const std::vector<std::string>& OutputLines() const { return lines_; }
  const std::string& Log() const { return log_; }
  bool Logged(const std::string& text) const { return log_.find(text) != std::string::npos; }
  const std::string& Probe() const { return probe_; }
  const std::string& Path() const { return dir_.path(); }
  std::string FilePath(const std::string& name) const { return dir_.File(name); }

 private:
  // Starts the host with its environment, runs the driver, waits for the end and keeps the exit code.
  void Start(const std::string& commandLine, const std::string& exe);

  ScratchDir dir_;
  std::string host_;
  std::string dump_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> binFiles_;
  std::map<std::string, std::string> childEnv_;
  std::function<void(DWORD)> driver_;
  std::string data_;
  std::string log_;
  std::string probe_;
  std::vector<std::string> lines_;
  bool noData_ = false;
  bool probes_ = false;
  bool startInCd_ = false;
  int exitCode_ = 0;
};

}  // namespace testing_support
