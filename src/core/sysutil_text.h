// Text, path and loop helpers of the system utilities that need no Windows call. Windows-free.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sysutil {

// Copies the index-th (0-based) token of text split at any of the separator characters into out[size]
// (cut to size - 1). Runs of separators count as one, and separators at the start are skipped, so
// "/S /L0x0409" split at "/-" gives "S " and "L0x0409". False when the token does not exist, or for empty
// text, separators or out, a negative index or size 0.
bool GetToken(const char* text, const char* separators, int index, char* out, size_t size);

// True when any token of list (split at the separators, each trimmed of spaces and tabs) equals item
// without regard to case. Empty or missing arguments: false.
bool ListContains(const char* list, const char* item, const char* separators);

// Number from text by the profile files' StringToDword rules: hexadecimal when the upper-cased text contains "0X" (every "0X" removed, the last at
// most 8 characters read from the end, A-F as 10-15, digits as themselves, anything else as 0); otherwise
// decimal with leading blanks and a sign, stopping at the first non-digit (out-of-range values are clamped
// to the 32-bit signed range). Null: 0.
uint32_t TextToNumber(const char* text);

// True when the upper-cased device id contains the upper-cased manufacturer, model and extra text (null
// or empty parts always match). A null device id never matches.
bool DeviceIdContains(const char* deviceId, const char* manufacturer, const char* model, const char* extra);

// Result of the port-probing device-id checks.
enum DeviceIdProbe {
  DEVICE_ID_NONE = 0,      // no device id could be read
  DEVICE_ID_MATCH = 1,
  DEVICE_ID_MISMATCH = 2,
};
// Reads a device id from source (a port name or an address) into out[size]; true when one was read.
typedef bool (*DeviceIdReader)(const char* source, char* out, size_t size, void* context);
// Reads the device id of source with reader (into a 16384-byte buffer) and matches it as DeviceIdContains.
// A missing reader, a failed read or an empty device id: DEVICE_ID_NONE.
int ProbeDeviceId(const char* source, DeviceIdReader reader, void* context, const char* manufacturer,
                  const char* model, const char* extra);

// The Plug and Play wait: wait(ms, context) is CMP_WaitNoPendingInstallEvents, foreground(context) the
// utility module's MySetForegroundNHWdDialog (may be null). Waits 1000 ms; nothing pending: false. Then
// waits 1000 ms more and, while that times out (258): active calls foreground and waits another 1000 ms
// without limit; passive waits another 1000 ms until 60000 ms have been added. True when it had to wait.
bool RunPnPWait(uint32_t (*wait)(uint32_t ms, void* context), void (*foreground)(void* context), void* context,
                bool active);

// Parent of a backslash path (trailing backslashes ignored) into out[size]; false when the path holds no
// backslash before its last component or the parent does not fit.
bool ParentPath(const char* path, char* out, size_t size);
// a "\" b into out[size] without doubling a trailing backslash of a; false when it does not fit.
bool JoinPath(char* out, size_t size, const char* a, const char* b);
// The text of path up to and including its first backslash into out[size]; false when there is none.
bool DriveRootOf(const char* path, char* out, size_t size);

}  // namespace sysutil
