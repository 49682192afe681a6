// The device-connect page (DEVICE_CONNECT.): asks the user to connect the printer and waits until Windows
// has set it up. USB arrivals come as device notifications; a polling thread looks for a printer on the
// parallel port every 2000 ms (not with USB_ONLY); after an arrival a PnP wait thread waits for the pending
// device installs (at most about 61 s); the page then moves on by itself. Next checks at once and, without a
// device, shows CONNECT_WARNNING_MSG (OK: check again, Cancel: go on without device).
//
// Each thread owns its state (shared with the page): a thread that does not stop within the 70-second bound
// is left running safely after the page has gone. The device check is GetDevicePort of the utility module.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "wizard/my_dialog.h"

class CMyMessageBox;

// The page's clocks; tests shorten them.
struct DeviceConnectTiming {
  DWORD pollMs = 2000;       // the polling thread's pause between checks
  DWORD pnpStepMs = 1000;    // one wait for pending device installs
  DWORD pnpMaxMs = 60000;    // MAX_WAIT_TIME: the PnP wait gives up after more than this
  DWORD stopBoundMs = 70000;  // how long stopping a thread waits for it
  // CMP_WaitNoPendingInstallEvents (null: the system's, bound at run time).
  DWORD (*waitPnP)(DWORD timeoutMs) = nullptr;
};

class CDeviceConnnectDlg : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 132;

  CDeviceConnnectDlg(CWizardContext& ctx, HWND parent, const DeviceConnectTiming& timing = DeviceConnectTiming());
  // Stops the threads (bounded) and unregisters the notification.
  ~CDeviceConnnectDlg() override;

  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;

  // The device check: GetDevicePort reports at least one port (with lpt: one whose name holds "LPT").
  bool CheckDevice(bool lpt);
  bool PollingRunning() const;
  bool PnPWaitRunning() const;
  bool Registered() const { return notify_ != nullptr; }

 protected:
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 public:
  // The state a thread shares with the page; the thread keeps it alive as long as it runs.
  struct ThreadState {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    HWND page = nullptr;
    HWND wizard = nullptr;
    CWizardContext* ctx = nullptr;
    DeviceConnectTiming timing;
    std::string mfg, mdl, vidpid;
  };

 private:
  struct Worker {
    std::shared_ptr<ThreadState> state;
    HANDLE thread = nullptr;
  };
  static DWORD WINAPI PollingMain(void* p);
  static DWORD WINAPI PnPWaitMain(void* p);
  bool StartWorker(Worker& w, LPTHREAD_START_ROUTINE main, const char* failure);
  // The stop procedure: false when the thread was still running after the bound.
  bool StopWorker(Worker& w, const char* name);
  void Register();
  void Unregister();
  void OnNext();
  // Leaving the page stops its threads.
  void OnLeavePage() override;
  void Finish(bool success);
  void CloseWarning();

  DeviceConnectTiming timing_;
  HDEVNOTIFY notify_ = nullptr;
  Worker polling_, pnp_;
  CMyMessageBox* warning_ = nullptr;
  bool arrivedDuringWarning_ = false;
  std::string warningText_;
  bool finishing_ = false;
};
