// Test host: the application object's start-up steps one at a time, from the folder the host was copied to.
//   apphost select <command line>   environment, ParseCommandLine, SelectStartSection; writes the result
//   apphost items <command line>    the same after loading the item set (count and installed test written too),
//                                   then CT_WRITE_ITEM_INFO and the names the result lists show
//   apphost end                     loads the items and runs the wizard's end command of an uninstall
//   apphost info                    environment, WriteInstallInfo(true)
// Results go to appdump.txt beside the host.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "setup/app.h"

int main(int argc, char** argv) {
  CSetupApp app;
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string dump = module;
  dump = dump.substr(0, dump.rfind('\\')) + "\\appdump.txt";
  FILE* f = fopen(dump.c_str(), "wb");
  if (!f) return 2;
  bool ok = app.Environment().InitEnvironment();
  fprintf(f, "init=%d\nlog=%s\n", ok ? 1 : 0, app.Log().FileName());
  std::string what = argc > 1 ? argv[1] : "";
  std::string rest;
  for (int i = 2; i < argc; ++i) rest += std::string(i > 2 ? " " : "") + argv[i];
  bool items = what == "items";
  if (ok && items) {
    bool loaded = app.LoadItems();
    fprintf(f, "loaded=%d\ncount=%d\nanyInstalled=%d\n", loaded ? 1 : 0, app.Items().GetCount(),
            app.Items().IsthereInstalledItem() ? 1 : 0);
    what = "select";
  }
  if (ok && what == "select") {
    int mode = app.ParseCommandLine(rest.c_str());
    int final = app.SelectStartSection(mode);
    fprintf(f, "mode=%d\nfinal=%d\nsection=%s\ninstalled=%d\nsilent=%d\ndest=%s\nport=%s\nlang=%s\n", mode, final,
            app.StartSection(), app.Environment().Installed() ? 1 : 0, app.Silent() ? 1 : 0,
            app.Environment().Destination(), app.Environment().PrinterPort(), app.Environment().LanguageAbbr());
    if (items) {
      app.Commands().Execute("CT_WRITE_ITEM_INFO");
      std::string names;
      for (const std::string& n : app.Wizard()->Context().ResultListNames()) names += n + "|";
      fprintf(f, "resultList=%s\n", names.c_str());
    }
  } else if (ok && what == "end") {
    app.LoadItems();
    app.Commands().Execute("CT_SET_SETUP_TYPE", "UNINST");
    app.Wizard()->RunEndCommand();
  } else if (ok && what == "info") {
    app.WriteInstallInfo(true);
  }
  fclose(f);
  return 0;
}
