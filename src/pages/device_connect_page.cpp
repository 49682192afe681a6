/*
 * Runs the device-connect page, which waits for the printer along three paths that all end in
 * Finish. After Register, USB arrivals reach DialogProc as WM_DEVICECHANGE. On entering the page,
 * unless USB-only is set, a polling thread looks for a port whose name holds LPT and posts
 * WM_PRINTER_ON_PARALLEL. An arrival starts the PnP wait thread, which posts WM_PNP_WAIT_DONE once
 * waitPnP stops timing out or its bound passes. Each thread gets a heap copy of a shared_ptr to
 * its ThreadState, so the state lives as long as the thread does; the page reaches a thread only
 * through the stop flag. Finish stops both workers, unregisters and runs the next command once per
 * visit.
 */
#include "pages/device_connect_page.h"

#include <dbt.h>

#include <cstring>

#include "base/module_api.h"
#include "commands/command_record.h"
#include "core/net_rules.h"
#include "core/os_version.h"
#include "env/environment.h"
#include "log/log.h"
#include "modhost/module_table.h"
#include "profile/profile.h"
#include "system/sysutil.h"

namespace {

// GUID_DEVINTERFACE_USB_DEVICE {A5DCBF10-6530-11D2-901F-00C04FB951ED}.
const GUID kUsbDevice = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// Asks the module table for the ports of the given manufacturer, model and vid/pid; without a
// table, or with a count below 1, there is no device. Without lpt any port counts. With lpt the
// list is split and each port compared upper-cased, so a port named "lpt1" matches "LPT".
bool DeviceAttached(CEnvironment& env, const std::string& mfg, const std::string& mdl, const std::string& vidpid,
                    bool lpt) {
  CModuleTable* modules = env.Modules();
  if (!modules) return false;
  char ports[MAX_PATH] = {};
  DWORD count = 0;
  modules->GetDevicePort(mfg.c_str(), mdl.c_str(), vidpid.c_str(), ports, sizeof ports, &count);
  if (static_cast<int>(count) < 1) return false;
  if (!lpt) return true;
  for (const std::string& port : net_rules::SplitPortList(ports, sizeof ports, static_cast<long>(count))) {
    std::string upper = port;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (upper.find("LPT") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

CDeviceConnnectDlg::CDeviceConnnectDlg(CWizardContext& ctx, HWND parent, const DeviceConnectTiming& timing)
    : CMyDialog(ctx, kTemplate, parent), timing_(timing) {
  // A test may pass its own waitPnP; otherwise the run-time bound system call is used, so the PnP
  // thread always has a function to call.
  if (!timing_.waitPnP) timing_.waitPnP = &dyn::CMP_WaitNoPendingInstallEvents;
}

CDeviceConnnectDlg::~CDeviceConnnectDlg() {
  // Each stop is bounded by stopBoundMs; a thread still running afterwards keeps its own
  // ThreadState alive after the page is gone.
  StopWorker(polling_, "Polling Thread");
  StopWorker(pnp_, "Pnp Wait Thread");
  Unregister();
}

void CDeviceConnnectDlg::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  std::string text;
  // A missing CONNECT_WARNNING_MSG leaves the text empty; OnNext then shows a single space
  // instead.
  warningText_ = skin_.GetString("CONNECT_WARNNING_MSG", &text) ? text : "";
}

bool CDeviceConnnectDlg::CheckDevice(bool lpt) {
  CEnvironment& env = ctx_.Environment();
  return DeviceAttached(env, env.Manufacturer(), env.Model(), env.VidPid(), lpt);
}

bool CDeviceConnnectDlg::PollingRunning() const {
  // A zero-timeout wait tells a live thread (WAIT_TIMEOUT) from an ended one; a handle already
  // cleared by StopWorker or by the done messages counts as not running.
  return polling_.thread && WaitForSingleObject(polling_.thread, 0) == WAIT_TIMEOUT;
}

bool CDeviceConnnectDlg::PnPWaitRunning() const {
  return pnp_.thread && WaitForSingleObject(pnp_.thread, 0) == WAIT_TIMEOUT;
}

void CDeviceConnnectDlg::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  // finishing_ is cleared so that a page shown again can finish again, and Next is re-enabled in
  // case OnNext left it disabled.
  finishing_ = false;
  CEnvironment& env = ctx_.Environment();
  EnableWindow(Item(IDC_BUTTON_NEXT), TRUE);
  if (!env.OptionUsbOnly() && !PollingRunning())
    StartWorker(polling_, &CDeviceConnnectDlg::PollingMain, "Create polling thread fail");
  int type = 0, family = 0;
  // On the Win9x family the two driver index files in the INF folder are deleted on every entry;
  // DeleteFileA failures are ignored.
  if (GetOsType(&type, &family) && family == OS_FAMILY_WIN9X) {
    for (const char* name : {"Drvidx.bin", "Drvdata.bin"}) {
      std::string path = std::string(env.InfDir()) + "\\" + name;
      DeleteFileA(path.c_str());
    }
  }
  Register();
}

void CDeviceConnnectDlg::Register() {
  // A second Register while a registration exists does nothing, so entering the page again keeps
  // the single registration.
  if (notify_) return;
  DEV_BROADCAST_DEVICEINTERFACE_A filter{};
  filter.dbcc_size = 32;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kUsbDevice;
  // Only USB device interface events are sent to this window. A failure is only logged; notify_
  // then stays null and DialogProc passes WM_DEVICECHANGE on.
  notify_ = dyn::RegisterDeviceNotificationA(hwnd(), &filter, 0);
  if (!notify_) ctx_.Log().WriteError(GetLastError(), "RegisterDeviceNotification");
}

void CDeviceConnnectDlg::Unregister() {
  if (notify_) dyn::UnregisterDeviceNotification(notify_);
  notify_ = nullptr;
}

bool CDeviceConnnectDlg::StartWorker(Worker& w, LPTHREAD_START_ROUTINE main, const char* failure) {
  CEnvironment& env = ctx_.Environment();
  // The state copies the identifiers and timings, so the thread reads none of the page's fields.
  auto state = std::make_shared<ThreadState>();
  state->page = hwnd();
  state->wizard = ctx_.MainWindow();
  state->ctx = &ctx_;
  state->timing = timing_;
  state->mfg = env.Manufacturer();
  state->mdl = env.Model();
  state->vidpid = env.VidPid();
  // The thread gets its own reference; it releases it when it ends.
  auto* handOver = new std::shared_ptr<ThreadState>(state);
  HANDLE h = CreateThread(nullptr, 0, main, handOver, 0, nullptr);
  // The thread never took the heap reference, so it is deleted here; the worker keeps its previous
  // handle.
  if (!h) {
    delete handOver;
    ctx_.Log().WriteError(GetLastError(), "%s", failure);
    return false;
  }
  // Callers start a worker only when it is not running, so an old handle here belongs to an ended
  // thread and is closed before being replaced.
  if (w.thread) CloseHandle(w.thread);
  w.state = state;
  w.thread = h;
  return true;
}

bool CDeviceConnnectDlg::StopWorker(Worker& w, const char* name) {
  // Sets stop and then waits while pumping messages, so the window keeps handling input. waited
  // counts rounds times 100 ms, not elapsed time, because MsgWaitForMultipleObjects returns early
  // on input. With stopBoundMs 70000 there are at most 700 rounds.
  if (!w.thread) return true;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  CLog& log = ctx_.Log();
  log.Write("Terminate Thread (%s)", name);
  HANDLE h = w.thread;
  if (w.state) w.state->stop = true;
  // The fields are cleared before the wait, so a WM_PNP_WAIT_DONE dispatched by the pump finds no
  // handle and does not close it a second time.
  w.thread = nullptr;
  w.state.reset();
  DWORD waited = 0;
  bool ended = false;
  for (;;) {
    if (WaitForSingleObject(h, 0) != WAIT_TIMEOUT) {
      ended = true;
      break;
    }
    if (waited >= timing_.stopBoundMs) {
      log.Write("Thread Waiting time is over than MAX Waiting Time");
      break;
    }
    MsgWaitForMultipleObjects(1, &h, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A WM_QUIT taken from the queue is posted again so that the outer loop still sees it, and
      // this round's pump stops.
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    waited += 100;
  }
  // The handle is closed even when the thread is still running; the thread later ends on its own,
  // with its state.
  CloseHandle(h);
  log.Write("Terminate Thread (%s) End", name);
  SetCursor(old);
  return ended;
}

DWORD WINAPI CDeviceConnnectDlg::PollingMain(void* p) {
  // Takes over the heap reference made by StartWorker and keeps a copy of it for the thread's
  // lifetime.
  std::unique_ptr<std::shared_ptr<ThreadState>> own(static_cast<std::shared_ptr<ThreadState>*>(p));
  std::shared_ptr<ThreadState> s = *own;
  CEnvironment& env = s->ctx->Environment();
  CLog& log = env.Log();
  log.Write("Check Device Connection polling Thread started!!!");
  while (!s->stop) {
    // The thread always checks with lpt set, so only a printer on a port whose name holds LPT ends
    // the loop.
    if (DeviceAttached(env, s->mfg, s->mdl, s->vidpid, true)) {
      log.Write("A printer was detected on LPT");
      break;
    }
    // The pause sleeps in 100 ms slices so that a stop is seen quickly; with pollMs 2000 that is
    // up to 20 slices.
    for (DWORD slept = 0; slept < s->timing.pollMs && !s->stop; slept += 100) Sleep(100);
  }
  if (!s->stop) {
    if (s->wizard) SetForegroundWindow(s->wizard);
    PostMessageA(s->page, WM_PRINTER_ON_PARALLEL, 0, 0);
  }
  log.Write("Check Device Connection polling Thread ended!!!");
  s->done = true;
  return 0;
}

DWORD WINAPI CDeviceConnnectDlg::PnPWaitMain(void* p) {
  std::unique_ptr<std::shared_ptr<ThreadState>> own(static_cast<std::shared_ptr<ThreadState>*>(p));
  std::shared_ptr<ThreadState> s = *own;
  CLog& log = s->ctx->Environment().Log();
  log.Write("Waiting PNP Process started !!");
  DWORD waited = 0;
  bool quiet = false;
  // Each call waits up to pnpStepMs. The loop ends on any result but WAIT_TIMEOUT, on stop, or
  // when the summed steps exceed pnpMaxMs. With 1000 and 60000, the 61st timeout makes waited
  // 61000 and ends it, after about 61 s.
  while (s->timing.waitPnP(s->timing.pnpStepMs) == WAIT_TIMEOUT) {
    if (s->stop) {
      quiet = true;
      break;
    }
    waited += s->timing.pnpStepMs;
    if (waited > s->timing.pnpMaxMs) {
      log.Write("Waiting time is over then MAX_WAIT_TIME !!");
      break;
    }
  }
  // Both a finished install and a timeout past the bound post WM_PNP_WAIT_DONE; only a stop
  // suppresses it.
  if (!quiet && !s->stop) {
    if (s->wizard) SetForegroundWindow(s->wizard);
    PostMessageA(s->page, WM_PNP_WAIT_DONE, 0, 0);
  }
  log.Write("Waiting PNP Process End !!");
  s->done = true;
  return 0;
}

void CDeviceConnnectDlg::CloseWarning() {
  if (warning_ && warning_->hwnd()) warning_->EndDialog(2);
}

void CDeviceConnnectDlg::Finish(bool success) {
  // finishing_ makes Finish run once per visit; OnEnterPage clears it.
  if (finishing_) return;
  finishing_ = true;
  StopWorker(polling_, "Polling Thread");
  StopWorker(pnp_, "Pnp Wait Thread");
  Unregister();
  EnableWindow(Item(IDC_BUTTON_NEXT), TRUE);
  RunNextCommand(success);
}

void CDeviceConnnectDlg::OnLeavePage() {
  // The search for the printer belongs to the page while it is shown.
  StopWorker(polling_, "Polling Thread");
  StopWorker(pnp_, "Pnp Wait Thread");
  CMyDialog::OnLeavePage();
}

void CDeviceConnnectDlg::OnNext() {
  // Checks for any device port at once. Without one it shows the warning: OK checks again, and any
  // other answer finishes without a device. If a USB arrival came while the warning was open, Next
  // is re-enabled and the PnP thread's message decides.
  if (!IsWindowVisible(hwnd()) || finishing_) return;
  EnableWindow(Item(IDC_BUTTON_NEXT), FALSE);
  for (int round = 0; round < 1000; ++round) {
    if (CheckDevice(false)) {
      Finish(true);
      return;
    }
    arrivedDuringWarning_ = false;
    CMyMessageBox box(ctx_, ctx_.MainWindow());
    INT_PTR answer = 2;
    if (box.Setup(warningText_.empty() ? " " : warningText_.c_str(), nullptr, MB_OKCANCEL | MB_ICONWARNING)) {
      warning_ = &box;
      answer = box.Show();
      warning_ = nullptr;
    }
    if (finishing_) return;  // the page moved on while the warning was open
    if (answer != 1) {
      Finish(false);
      return;
    }
    if (arrivedDuringWarning_) {
      // The PnP wait decides now.
      EnableWindow(Item(IDC_BUTTON_NEXT), TRUE);
      return;
    }
  }
}

bool CDeviceConnnectDlg::OnCommand(WORD id, WORD code, HWND control) {
  if (id == IDC_BUTTON_NEXT && code == BN_CLICKED) {
    OnNext();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}

INT_PTR CDeviceConnnectDlg::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_DEVICECHANGE: {
      // Without a registration the message goes to the base class.
      if (!notify_) break;
      SetMsgResult(TRUE);
      // Only an arrival for which a device is now reported is acted on; other device events are
      // answered TRUE and ignored.
      if (wp != DBT_DEVICEARRIVAL || !CheckDevice(false)) return TRUE;
      if (warning_ && warning_->hwnd()) {
        arrivedDuringWarning_ = true;
        SendMessageA(warning_->hwnd(), WM_DEVICE_ARRIVED, 0, 0);
      }
      // A PnP wait that is already running is reused; if a new one cannot start, FALSE is set as
      // the message result.
      if (!PnPWaitRunning() && !StartWorker(pnp_, &CDeviceConnnectDlg::PnPWaitMain, "Create PnP wait thread fail")) {
        SetMsgResult(FALSE);
        return TRUE;
      }
      // Once USB has arrived, the search for a parallel printer stops.
      if (PollingRunning()) StopWorker(polling_, "Polling Thread");
      return TRUE;
    }
    case WM_PNP_WAIT_DONE:
      // The thread posted this as its last act, so its handle is closed here without StopWorker's
      // wait.
      if (pnp_.thread) {
        CloseHandle(pnp_.thread);
        pnp_.thread = nullptr;
        pnp_.state.reset();
      }
      CloseWarning();
      EnableWindow(hwnd(), TRUE);
      // The device is checked again after the installs settle; without one the page stays open.
      if (CheckDevice(false)) {
        if (PollingRunning()) StopWorker(polling_, "Polling Thread");
        if (IsWindowVisible(hwnd())) Finish(true);
      }
      return TRUE;
    case WM_PRINTER_ON_PARALLEL:
      // As with the PnP message, the thread has ended by itself and only its handle and state are
      // released.
      if (polling_.thread) {
        CloseHandle(polling_.thread);
        polling_.thread = nullptr;
        polling_.state.reset();
      }
      if (PnPWaitRunning()) StopWorker(pnp_, "Pnp Wait Thread");
      CloseWarning();
      // A page that is no longer shown does not move the wizard.
      if (IsWindowVisible(hwnd())) Finish(true);
      return TRUE;
    default:
      break;
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}
