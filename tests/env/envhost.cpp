// Test host: starts the environment the way setup.exe does (from the folder it was copied to) and writes
// what it built to envdump.txt beside itself. Arguments run further steps in order:
//   lang=<id>       SetLanguage(id, fromUser)
//   dest=<path>     SetDestination(path)
//   expand=<text>   writes "expanded=<text with variables replaced>"
//   resolve=<path>  writes "resolved=<ResolvePath(path, true)>"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "env/environment.h"
#include "log/log.h"

namespace {

// Writes one key=value line per field in a fixed format that the tests read back by key and
// compare as text. Booleans print as 0 or 1, and language ids print as 0x followed by four hex
// digits, so 9 prints as 0x0009.
void Dump(FILE* f, CEnvironment& e) {
  const InstallerOptions& o = e.Options();
  fprintf(f, "data=%s\nconfig=%s\ncommand=%s\nstring=%s\nstringName=%s\nsettings=%s\n", e.DataFile(),
          e.ConfigFile(), e.CommandFile(), e.StringFile(), e.StringFileName(), e.SettingsFile());
  fprintf(f, "source=%s\nversion=%s\nexe=%s\n", e.SourceDir(), e.Version(), e.InstallerExe());
  fprintf(f, "lang=0x%04X\nlangAbbr=%s\nlangDir=%s\norgLang=0x%04X\norgAbbr=%s\norgDir=%s\nsysAbbr=%s\n",
          e.LanguageId(), e.LanguageAbbr(), e.LanguageDir(), e.OrgLanguageId(), e.OrgLanguageAbbr(),
          e.OrgLanguageDir(), e.SystemLanguageAbbr());
  fprintf(f, "os=%s\nosDir=%s\nwow64=%d\n", e.OsString(), e.OsDir(), e.Is64BitWindows() ? 1 : 0);
  fprintf(f, "mfg=%s\nmdl=%s\nvidpid=%s\nprogram=%s\n", e.Manufacturer(), e.Model(), e.VidPid(), e.ProgramName());
  fprintf(f, "installing=%s\ninstalled=%s\nuninstallInfo=%s\n", e.InstallingKey(), e.InstalledKey(),
          e.UninstallInfoKey());
  fprintf(f, "dest=%s\ninstallDir=%s\nport=%s\n", e.Destination(), e.InstallDir(), e.PrinterPort());
  fprintf(f, "usbOnly=%d\nnetwork=%d\nwireless=%d\ndeviceInstall=%d\nrightAlign=%d\nprecreate=%d\nmainOnly=%d\n",
          o.usbOnly, o.network, o.wireless, o.deviceInstall, o.rightAlign, o.precreateDlg, o.mainOnly);
  // The cast makes the argument match %lu whatever type communitySize has.
  fprintf(f, "talo=%d\ntaloPresent=%d\nmaintenance=%d\naltitude=%d\ncommunity=%lu\n", o.talo, o.taloPresent,
          o.maintenanceOn, o.altitude, static_cast<unsigned long>(o.communitySize));
}

}  // namespace

int main(int argc, char** argv) {
  CLog log;
  log.CreateLogFile(-1);
  log.WriteHeader();
  CEnvironment env(log);
  // The steps given on the command line and the full dump run only when this returns true. A
  // failed start writes only init, log and failure.
  bool ok = env.InitEnvironment();

  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string dumpPath = module;
  // Keeps the module path up to its last backslash, so the dump lands beside the copied host
  // wherever it was copied. For example, C:\cd\envhost.exe gives C:\cd\envdump.txt.
  dumpPath = dumpPath.substr(0, dumpPath.rfind('\\')) + "\\envdump.txt";
  FILE* f = fopen(dumpPath.c_str(), "wb");
  // Exit code 2 means the dump could not be opened, which keeps it apart from 1, a failed start.
  if (!f) return 2;
  fprintf(f, "init=%d\nlog=%s\n", ok ? 1 : 0, log.FileName());
  std::string failure = env.StartFailure();
  // The failure text is flattened to one line so a line-per-key reader keeps it whole.
  for (char& c : failure)
    if (c == '\r' || c == '\n') c = ' ';
  fprintf(f, "failure=%s\n", failure.c_str());
  if (ok) {
    // Arguments run in the order given, so lang= affects a later expand= or resolve=. The dump is
    // written after all of them and shows the final state.
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // An argument without '=' makes find return npos, and npos + 1 wraps to 0. Such an argument
      // matches no prefix below and is ignored.
      std::string value = a.substr(a.find('=') + 1);
      if (a.rfind("lang=", 0) == 0) {
        // Base 0 lets strtoul take a 0x prefix, so lang=0x0407 gives 0x0407.
        env.SetLanguage(static_cast<WORD>(strtoul(value.c_str(), nullptr, 0)), true);
      } else if (a.rfind("dest=", 0) == 0) {
        env.SetDestination(value.c_str());
      } else if (a.rfind("expand=", 0) == 0) {
        char text[CProfileReader::kValueSize];
        // snprintf cuts text longer than the buffer and always terminates it.
        snprintf(text, sizeof text, "%s", value.c_str());
        env.ExpandVariables(text, sizeof text, 0, nullptr, nullptr);
        fprintf(f, "expanded=%s\n", text);
      } else if (a.rfind("resolve=", 0) == 0) {
        char out[MAX_PATH];
        env.ResolvePath(value.c_str(), true, out, sizeof out);
        fprintf(f, "resolved=%s\n", out);
      }
    }
    Dump(f, env);
  }
  fclose(f);
  // Exit code 0 means the start succeeded and 1 means it failed.
  return ok ? 0 : 1;
}
