// Test host of the command engine: starts the environment the way setup.exe does (from the folder it was
// copied to), creates a stand-in wizard window that records the private messages it receives and hands
// WM_RUN_COMMAND records to a CCmdOperator, and runs the script cmdscript.txt beside itself. What happened
// goes to cmdout.txt beside itself, one line per event:
//   log=<path>, init=<0|1>, cancelType=<n>
//   msg 0x07FA <wParam> <page text>        navigation
//   msg 0x07F8 <wParam> files=<a.out,...>  end of wait (the *.out files present at that moment); the window
//                                          is enabled again, as the wizard does
//   result <type> <0|1>                    a command ran
//   enabled=<0|1>                          state of the wizard window
//   quit | done                            the message loop ended by WM_QUIT / the script ended
// Script lines:
//   nowizard                     (first line) run without a wizard window, as a silent run does
//   run TYPE|p1|p2|p3|p4|p5      post the command to the wizard (WM_RUN_COMMAND) and let the loop run it
//   section NAME                 RunSection(NAME) directly
//   action TEXT                  RunAction(TEXT) directly
//   waitmsg <id> <ms> [n]        pump until that message arrived n times (default 1; else "timeout <id>")
//   state                        write enabled=<0|1>
//   sleep <ms>                   pump for ms
//   waitremote                   wait for the remote-install worker
//   items none|installed|nothing the item set's answer to "is anything installed" (none: no item set)
//   recordshortcut NAME          RecordShortcut(NAME); writes "record shortcut <0|1>"
//   recorddestdir                RecordDestinationDir(); writes "record destdir <0|1>"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cmd_operator.h"
#include "env/environment.h"
#include "install/installed_items.h"
#include "log/log.h"

namespace {

FILE* g_out = nullptr;
std::string g_dir;
CCmdOperator* g_operator = nullptr;
std::vector<UINT> g_seen;
bool g_quit = false;

void Out(const std::string& line) {
  fprintf(g_out, "%s\n", line.c_str());
  fflush(g_out);
}

std::string OutFiles() {
  std::string list;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((g_dir + "\\*.out").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return list;
  do {
    if (!list.empty()) list += ",";
    list += fd.cFileName;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return list;
}

LRESULT CALLBACK WizardProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  char line[1024];
  switch (msg) {
    case WM_RUN_COMMAND: {
      if (!lp) return 0;
      static COMMAND_RECORD copy;
      memcpy(&copy, reinterpret_cast<const COMMAND_RECORD*>(lp), sizeof copy);
      bool ok = g_operator->Execute(&copy);
      snprintf(line, sizeof line, "result %s %d", copy.CMD_TYPE, ok ? 1 : 0);
      Out(line);
      g_seen.push_back(msg);
      return 0;
    }
    case WM_NAVIGATE:
      snprintf(line, sizeof line, "msg 0x07FA %d %s", static_cast<int>(wp),
               lp ? reinterpret_cast<const char*>(lp) : "-");
      Out(line);
      g_seen.push_back(msg);
      return 0;
    case WM_END_WAIT:
      snprintf(line, sizeof line, "msg 0x07F8 %d files=%s", static_cast<int>(wp), OutFiles().c_str());
      Out(line);
      EnableWindow(hwnd, TRUE);
      g_seen.push_back(msg);
      return 0;
    case WM_CANCEL_REQUEST:
      Out("msg 0x07F7");
      g_seen.push_back(msg);
      return 0;
    case WM_CLOSE:
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Pumps until until() holds (true) or ms passed (false); stops at WM_QUIT.
template <class F>
bool Pump(DWORD ms, F until) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        g_quit = true;
        return false;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (until()) return true;
    if (GetTickCount() - start >= ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// The engine's host: the stand-in wizard window (or none) and the wizard's one posting record.
class StandInHost : public ICommandHost {
 public:
  explicit StandInHost(HWND wizard) : wizard_(wizard) {}
  HWND WizardWindow() override { return wizard_; }
  bool Post(const COMMAND_RECORD& r) {
    memcpy(&posted_, &r, sizeof posted_);
    return wizard_ && PostMessageA(wizard_, WM_RUN_COMMAND, 0, reinterpret_cast<LPARAM>(&posted_));
  }

 private:
  HWND wizard_;
  COMMAND_RECORD posted_;
};

// A stand-in item set that gives a fixed answer.
class FixedItems : public IInstalledItems {
 public:
  bool installed = false;
  bool IsthereInstalledItem() override { return installed; }
};

size_t Seen(UINT id) {
  size_t n = 0;
  for (UINT s : g_seen)
    if (s == id) ++n;
  return n;
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace

int main() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  g_dir = module;
  g_dir = g_dir.substr(0, g_dir.rfind('\\'));
  g_out = fopen((g_dir + "\\cmdout.txt").c_str(), "wb");
  if (!g_out) return 2;

  CLog log;
  log.CreateLogFile(-1);
  log.WriteHeader();
  Out(std::string("log=") + log.FileName());
  CEnvironment env(log);
  bool ok = env.InitEnvironment();
  Out(ok ? "init=1" : "init=0");
  if (!ok) return 1;

  std::vector<std::string> script;
  {
    FILE* f = fopen((g_dir + "\\cmdscript.txt").c_str(), "rb");
    if (!f) return 3;
    char buf[20000];
    while (fgets(buf, sizeof buf, f)) {
      std::string l = buf;
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (!l.empty()) script.push_back(l);
    }
    fclose(f);
  }

  bool wizard = script.empty() || script[0] != "nowizard";
  HWND hwnd = nullptr;
  if (wizard) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WizardProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CmdHostWizard";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "CmdHostWizard", "Command host", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                           nullptr, wc.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
  }
  // The stand-in wizard window is the engine's wizard; commands reach it as the wizard's posting record.
  StandInHost host(hwnd);
  CCmdOperator op(env, &host);
  g_operator = &op;
  FixedItems items;
  op.Prepare();
  Out("cancelType=" + std::to_string(op.GetCancelType()));

  for (const std::string& l : script) {
    if (g_quit) break;
    size_t space = l.find(' ');
    std::string verb = l.substr(0, space);
    std::string arg = space == std::string::npos ? "" : l.substr(space + 1);
    if (verb == "run") {
      std::vector<std::string> f = Split(arg, '|');
      f.resize(6);
      COMMAND_RECORD* rec = new COMMAND_RECORD;
      SetCommand(rec, f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str());
      if (wizard) {
        size_t before = g_seen.size();
        host.Post(*rec);
        Pump(60000, [&] {
          for (size_t i = before; i < g_seen.size(); ++i)
            if (g_seen[i] == WM_RUN_COMMAND) return true;
          return false;
        });
      } else {
        bool r = op.Execute(rec);
        Out("result " + f[0] + " " + (r ? "1" : "0"));
      }
      delete rec;
      Pump(50, [] { return false; });
    } else if (verb == "section") {
      bool r = op.RunSection(arg.c_str());
      Out("section " + arg + " " + (r ? "1" : "0"));
      Pump(50, [] { return false; });
    } else if (verb == "action") {
      bool r = op.RunAction(arg.c_str());
      Out("action " + arg + " " + (r ? "1" : "0"));
      Pump(50, [] { return false; });
    } else if (verb == "waitmsg") {
      std::vector<std::string> f = Split(arg, ' ');
      UINT id = static_cast<UINT>(strtoul(f[0].c_str(), nullptr, 0));
      DWORD ms = f.size() > 1 ? strtoul(f[1].c_str(), nullptr, 10) : 20000;
      size_t n = f.size() > 2 ? strtoul(f[2].c_str(), nullptr, 10) : 1;
      if (!Pump(ms, [&] { return Seen(id) >= n; }) && !g_quit) Out("timeout " + f[0]);
    } else if (verb == "state") {
      Out(std::string("enabled=") + (hwnd && IsWindowEnabled(hwnd) ? "1" : "0"));
    } else if (verb == "sleep") {
      Pump(strtoul(arg.c_str(), nullptr, 10), [] { return false; });
    } else if (verb == "items") {
      items.installed = arg == "installed";
      op.SetInstalledItems(arg == "none" ? nullptr : &items);
    } else if (verb == "recordshortcut") {
      Out(std::string("record shortcut ") + (op.RecordShortcut(arg.c_str()) ? "1" : "0"));
    } else if (verb == "recorddestdir") {
      Out(std::string("record destdir ") + (op.RecordDestinationDir() ? "1" : "0"));
    } else if (verb == "waitremote") {
      Out(op.WaitRemoteInstall(20000) ? "remote ended" : "remote running");
    }
  }
  Out(g_quit ? "quit" : "done");
  if (hwnd) DestroyWindow(hwnd);
  fclose(g_out);
  return 0;
}
