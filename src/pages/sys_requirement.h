// CSysRequirement: the free-space, operating-system and USB check that guards the start of an
// installation, with its three messages. Reads the data file's section whose name contains
// SYSTEM_REQUIREMENT once, when it is constructed (FREE_SPACE in megabytes, UNSUPPORTED_OS, the message
// texts MSG_NO_FREE_SPACE, MSG_NOT_SUPPORTED_OS, MSG_USB_NOT_AVAILABLE). Without such a section every check
// passes. Start-up calls Check; pages call CheckFreeSpace when the destination changes.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

class CEnvironment;
class CProfileReader;

class CSysRequirement {
 public:
  enum Message { kFreeSpace = 1, kOs = 2, kUsb = 3 };
  // What the check asks of the machine; each one left empty takes the utility module's answer (free
  // space: GetDiskFreeSpaceCV in megabytes, 0 when unknown; USB: the port count of GetDevicePort, -1 when
  // no USB device can be used) and a system message box without owner.
  struct Probes {
    std::function<DWORD(const char* path)> freeSpaceMb;
    std::function<int()> usbPortCount;
    std::function<void(const char* text)> show;
  };

  explicit CSysRequirement(CEnvironment& env, Probes probes = Probes());
  // The same with the requirement read from another data file than the environment's.
  CSysRequirement(CEnvironment& env, CProfileReader& data, Probes probes = Probes());

  bool Present() const { return present_; }
  const std::string& Section() const { return section_; }
  DWORD RequiredMb() const { return freeSpace_; }

  // True when the installation may go on; a failure has shown its message.
  bool Check(bool needUsb, bool skipUsb);
  // The free-space test for a folder (empty: the module's default drive).
  bool CheckFreeSpace(const char* path, bool showMessage);
  void ShowMessage(int kind);
  // The text ShowMessage shows for a kind (kind 1 with the required space in place of its "%s").
  std::string MessageText(int kind) const;

 private:
  void Read(CProfileReader& data);
  CEnvironment& env_;
  Probes probes_;
  bool present_ = false;
  std::string section_;
  DWORD freeSpace_ = 0;
  std::string unsupportedOs_;
  std::string msgOs_, msgSpace_, msgUsb_;
};
