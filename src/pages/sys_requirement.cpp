/*
 * Decides from one data-file section whether an installation may start. Read runs once from either
 * constructor: it finds the section, takes the required megabytes and the unsupported-system list,
 * and replaces a default message only with a non-empty text. Check then tests free space, then the
 * system name against the list, then USB when asked, and stops at the first failure after logging
 * it and showing its message. Each probe set in Probes replaces the module-table query or the
 * message box, so the checks can run without either.
 */
#include "pages/sys_requirement.h"

#include <cstring>
#include <memory>

#include "core/section_list.h"
#include "core/text.h"
#include "env/environment.h"
#include "log/log.h"
#include "modhost/module_table.h"
#include "profile/profile.h"

namespace {

const char kDefaultOs[] = "This Windows Version is not supported.\r\nThe Setup program will be terminated.";
const char kDefaultSpace[] =
    "The available Disk space is not enough. Please increase available disk space about \"%s\" and try again.";
const char kDefaultUsb[] =
    "USB Devic is not available. Please check the configuration of system and BIOS then USB device as available "
    "status and try again.";

}  // namespace

CSysRequirement::CSysRequirement(CEnvironment& env, Probes probes) : env_(env), probes_(std::move(probes)) {
  Read(env_.DataReader());
}

CSysRequirement::CSysRequirement(CEnvironment& env, CProfileReader& data, Probes probes)
    : env_(env), probes_(std::move(probes)) {
  Read(data);
}

void CSysRequirement::Read(CProfileReader& data) {
  msgOs_ = kDefaultOs;
  msgSpace_ = kDefaultSpace;
  msgUsb_ = kDefaultUsb;
  // The first section whose upper-cased name contains SYSTEM_REQUIREMENT is used, so
  // "My_System_Requirement" also matches and any later match is ignored.
  for (const SECTION_LIST* s = data.Profile().List().Head(); s; s = s->next) {
    if (text::Upper(s->name).find("SYSTEM_REQUIREMENT") != std::string::npos) {
      section_ = s->name;
      present_ = true;
      break;
    }
  }
  // Without the section, present_ stays false, freeSpace_ stays 0 and each check returns true at
  // once.
  if (!present_) return;
  DWORD d = 0;
  if (data.GetDword(section_.c_str(), "FREE_SPACE", &d)) freeSpace_ = d;
  std::string v;
  // UNSUPPORTED_OS is kept even when empty; an empty list matches no system.
  if (data.GetText(section_.c_str(), "UNSUPPORTED_OS", &v, true)) unsupportedOs_ = v;
  if (data.GetText(section_.c_str(), "MSG_NOT_SUPPORTED_OS", &v, true) && !v.empty()) msgOs_ = v;
  if (data.GetText(section_.c_str(), "MSG_NO_FREE_SPACE", &v, true) && !v.empty()) msgSpace_ = v;
  if (data.GetText(section_.c_str(), "MSG_USB_NOT_AVAILABLE", &v, true) && !v.empty()) msgUsb_ = v;
}

bool CSysRequirement::CheckFreeSpace(const char* path, bool showMessage) {
  if (!present_) return true;
  DWORD mb = 0;
  // A probe takes precedence over the module table; with neither, mb stays 0.
  if (probes_.freeSpaceMb)
    mb = probes_.freeSpaceMb(path ? path : "");
  else if (CModuleTable* m = env_.Modules())
    mb = m->GetDiskFreeSpaceCV(path ? path : "");
  // Zero means the free space is unknown and passes, so only a known amount below FREE_SPACE
  // fails: 300 against 500 fails, 0 against 500 passes.
  if (mb != 0 && mb < freeSpace_) {
    env_.Log().Write("Free space %lu MB is less than the required %lu MB", static_cast<unsigned long>(mb),
                     static_cast<unsigned long>(freeSpace_));
    if (showMessage) ShowMessage(kFreeSpace);
    return false;
  }
  return true;
}

bool CSysRequirement::Check(bool needUsb, bool skipUsb) {
  if (!present_) return true;
  // The message is shown here, not by CheckFreeSpace, so a free-space failure shows exactly one
  // box.
  if (!CheckFreeSpace("", false)) {
    ShowMessage(kFreeSpace);
    return false;
  }
  const std::string os = text::Upper(env_.OsString());
  const std::string list = text::Upper(unsupportedOs_);
  size_t start = 0;
  // Using <= lets the last token, after the final comma, be read. For "A,B" (size 3), A covers
  // 0..1 and B covers 2..3, and then start becomes 4, which ends the loop.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    // Spaces, tabs and double quotes are trimmed from both ends, so ` "WINME"` matches WINME.
    // Empty tokens, as from ",," are skipped.
    std::string token = text::Trimmed(list.substr(start, comma - start), " \"\t");
    if (!token.empty() && token == os) {
      env_.Log().Write("This operating system [%s] is not supported", os.c_str());
      ShowMessage(kOs);
      return false;
    }
    start = comma + 1;
  }
  if (needUsb && !skipUsb) {
    int ports = 0;
    if (probes_.usbPortCount) {
      ports = probes_.usbPortCount();
    } else if (CModuleTable* m = env_.Modules()) {
      std::unique_ptr<char[]> names(new char[CProfileReader::kValueSize]());
      DWORD count = 0;
      int rc = m->GetDevicePort(env_.Manufacturer(), env_.Model(), env_.VidPid(), names.get(),
                                CProfileReader::kValueSize, &count);
      // An rc of -1, or a count of all one bits, gives -1, the only value that fails; zero ports
      // still passes.
      ports = (rc == -1 || count == static_cast<DWORD>(-1)) ? -1 : static_cast<int>(count);
    }
    if (ports == -1) {
      env_.Log().Write("USB is not available");
      ShowMessage(kUsb);
      return false;
    }
  }
  return true;
}

std::string CSysRequirement::MessageText(int kind) const {
  // Each kind other than kOs and kUsb gets the free-space text.
  if (kind == kOs) return msgOs_;
  if (kind == kUsb) return msgUsb_;
  char size[32];
  // The required size goes in as "<n>MB", so 500 gives "500MB", and only the first "%s" in the
  // text is replaced.
  wsprintfA(size, "%dMB", static_cast<int>(freeSpace_));
  std::string t = msgSpace_;
  size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, size);
  return t;
}

void CSysRequirement::ShowMessage(int kind) {
  const std::string t = MessageText(kind);
  // The show probe replaces the message box entirely.
  if (probes_.show) {
    probes_.show(t.c_str());
    return;
  }
  UINT type = MB_OK;
  // The right-align option adds right-to-left reading and right alignment to the box.
  if (env_.Options().rightAlign) type |= MB_RTLREADING | MB_RIGHT;
  MessageBoxA(nullptr, t.c_str(), env_.ProgramName(), type);
}
