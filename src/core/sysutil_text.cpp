/*
 * Windows-free helpers for the system utilities: splitting text into tokens at any of a set of
 * separator characters, testing whether a list holds an item, matching device ids without regard
 * to ASCII case, the Plug and Play wait loop, and cutting backslash paths. The functions share no
 * state; the wait loop and the device-id probe do their Windows work only through callbacks the
 * caller passes in. Results go into caller buffers through the bounded copy helpers.
 */
#include "core/sysutil_text.h"

#include <cstring>
#include <vector>

#include "core/bounded.h"
#include "core/profile_text.h"

namespace sysutil {

namespace {

// Result the wait callback gives when the interval passed with installs still pending; any other
// result ends the wait.
const uint32_t kWaitTimeout = 258;
const uint32_t kPnPStepMs = 1000;
const uint32_t kPnPPassiveLimitMs = 60000;
const size_t kDeviceIdSize = 16384;

// ASCII only: bytes outside a-z, including multi-byte lead and trail bytes, pass unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The c test is needed because strchr also finds the terminator of separators, so a NUL would
// otherwise count as a separator and the scans would run past the end of the text.
bool IsSeparator(char c, const char* separators) { return c && strchr(separators, c) != nullptr; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Case-insensitive equality of text[0, len) with item.
bool EqualsNoCase(const char* text, size_t len, const char* item) {
  // Length is compared first, so "LPT" never matches "LPT1", and the loop never reads past either
  // text.
  if (strlen(item) != len) return false;
  for (size_t i = 0; i < len; ++i) {
    if (Upper(text[i]) != Upper(item[i])) return false;
  }
  return true;
}

// Case-insensitive substring test of the upper-cased forms.
bool ContainsNoCase(const std::vector<char>& haystackUpper, const char* needle) {
  // A null or empty needle matches, so DeviceIdContains can skip parts that are not set.
  if (!needle || !*needle) return true;
  // The needle is upper-cased together with its terminator so strstr sees a terminated text; the
  // haystack must already be upper-cased by the caller.
  std::vector<char> n(needle, needle + strlen(needle) + 1);
  for (char& c : n) c = Upper(c);
  return strstr(haystackUpper.data(), n.data()) != nullptr;
}

}  // namespace

bool GetToken(const char* text, const char* separators, int index, char* out, size_t size) {
  if (!text || !*text || !separators || !*separators || !out || size == 0 || index < 0) return false;
  const char* p = text;
  // Each pass skips a run of separators and then scans one token; tokens before index are passed
  // over. Example: "/S /L0x0409" split at "/-" with index 1: pass 0 skips "/" and scans "S " (a
  // space is not a separator), pass 1 skips "/" and copies "L0x0409".
  for (int i = 0;; ++i) {
    while (IsSeparator(*p, separators)) ++p;
    // The text ends before the index-th token: out is left untouched.
    if (!*p) return false;
    const char* start = p;
    while (*p && !IsSeparator(*p, separators)) ++p;
    if (i == index) {
      bounded::CopyN(out, size, start, static_cast<size_t>(p - start));
      return true;
    }
  }
}

bool ListContains(const char* list, const char* item, const char* separators) {
  if (!list || !*list || !item || !*item || !separators || !*separators) return false;
  const char* p = list;
  while (*p) {
    while (IsSeparator(*p, separators)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !IsSeparator(*p, separators)) ++p;
    const char* end = p;
    while (start < end && IsBlank(*start)) ++start;
    while (end > start && IsBlank(end[-1])) --end;
    // Blanks inside a token stay; only those at its ends are trimmed, so "LPT1: , FILE:" split at
    // "," contains "file:".
    if (EqualsNoCase(start, static_cast<size_t>(end - start), item)) return true;
  }
  return false;
}

uint32_t TextToNumber(const char* text) { return profile_text::StringToDword(text); }

bool DeviceIdContains(const char* deviceId, const char* manufacturer, const char* model, const char* extra) {
  if (!deviceId) return false;
  // One upper-cased copy, terminator included, serves all three searches.
  std::vector<char> id(deviceId, deviceId + strlen(deviceId) + 1);
  for (char& c : id) c = Upper(c);
  return ContainsNoCase(id, manufacturer) && ContainsNoCase(id, model) && ContainsNoCase(id, extra);
}

int ProbeDeviceId(const char* source, DeviceIdReader reader, void* context, const char* manufacturer,
                  const char* model, const char* extra) {
  if (!reader) return DEVICE_ID_NONE;
  std::vector<char> id(kDeviceIdSize, 0);
  if (!reader(source, id.data(), id.size(), context)) return DEVICE_ID_NONE;
  // A terminator is forced at the end of the buffer whatever the reader wrote, so the matching
  // below cannot run past it.
  id[kDeviceIdSize - 1] = 0;
  // A read that succeeds but yields an empty id counts as no id, not as a mismatch.
  if (!id[0]) return DEVICE_ID_NONE;
  return DeviceIdContains(id.data(), manufacturer, model, extra) ? DEVICE_ID_MATCH : DEVICE_ID_MISMATCH;
}

bool RunPnPWait(uint32_t (*wait)(uint32_t ms, void* context), void (*foreground)(void* context), void* context,
                bool active) {
  if (!wait) return false;
  // The first wait ends without a timeout: nothing is pending, so no further wait and false.
  if (wait(kPnPStepMs, context) != kWaitTimeout) return false;
  uint32_t added = 0;
  uint32_t result = wait(kPnPStepMs, context);
  // When every wait times out in passive mode, added grows by 1000 per round until it reaches
  // 60000 and the loop breaks, so there are 62 waits of 1000 ms in all. Active mode calls
  // foreground before each further wait and has no limit.
  while (result == kWaitTimeout) {
    if (active) {
      if (foreground) foreground(context);
    } else {
      if (added >= kPnPPassiveLimitMs) break;
      added += kPnPStepMs;
    }
    result = wait(kPnPStepMs, context);
  }
  // True even when the passive limit ended the loop while installs were still pending.
  return true;
}

bool ParentPath(const char* path, char* out, size_t size) {
  if (!path || !out || size == 0) return false;
  size_t len = strlen(path);
  while (len > 0 && path[len - 1] == '\\') --len;
  size_t cut = len;
  while (cut > 0 && path[cut - 1] != '\\') --cut;
  // No backslash before the last component, as in "File": false.
  if (cut == 0) return false;
  --cut;  // the backslash itself
  while (cut > 0 && path[cut - 1] == '\\') --cut;
  // cut 0 means the only backslashes start the path, as in "\File": false.
  if (cut == 0 || cut >= size) return false;
  bounded::CopyN(out, size, path, cut);
  return true;
}

bool JoinPath(char* out, size_t size, const char* a, const char* b) {
  if (!out || size == 0 || !a || !b) return false;
  size_t la = strlen(a);
  bool slash = la > 0 && a[la - 1] == '\\';
  // need counts the separator to add. Example: "C:\Tmp" and "x.dat" need 6 + 1 + 5 = 12
  // characters, so size must be at least 13 for the terminator.
  size_t need = la + (slash ? 0 : 1) + strlen(b);
  if (need >= size) return false;
  bounded::Copy(out, size, a);
  if (!slash) bounded::Append(out, size, "\\");
  bounded::Append(out, size, b);
  return true;
}

bool DriveRootOf(const char* path, char* out, size_t size) {
  if (!path || !out || size == 0) return false;
  const char* slash = strchr(path, '\\');
  if (!slash) return false;
  // The backslash is included: "C:\Windows\x" gives "C:\" (n = 3).
  size_t n = static_cast<size_t>(slash - path) + 1;
  if (n >= size) return false;
  bounded::CopyN(out, size, path, n);
  return true;
}

}  // namespace sysutil
