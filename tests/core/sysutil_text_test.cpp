/*
 * Tests the text and path helpers: token splitting, list lookup, number parsing, device-id
 * matching, a device-id probe, a pending-install wait loop, and parent, join and drive-root path
 * building. The probe and the wait loop take callbacks plus a context pointer. Here, fake context
 * structs record the source asked for, the buffer size, every timeout and the call counts, so each
 * test checks how a helper drove its callback as well as its result. The path tests prefill output
 * with 0xcc to catch writes past the result.
 */
#include "core/sysutil_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace sysutil;

namespace {

// Index of the first byte at or after from that no longer holds the 0xcc fill (size when none).
size_t FirstTouched(const std::vector<char>& buffer, size_t from) {
  while (from < buffer.size() && buffer[from] == '\xCC') ++from;
  return from;
}

// Any character in seps separates, and runs of separators yield no empty tokens, so "a,,b" #1 is
// "b". Spaces are kept, as in "S ". A negative index, empty text or empty seps fails.
TEST(GetToken, Table) {
  struct Row {
    const char* text;
    const char* seps;
    int index;
    bool ok;
    const char* token;
  } rows[] = {
      {"/S /L0x0409", "/-", 0, true, "S "},
      {"/S /L0x0409", "/-", 1, true, "L0x0409"},
      {"/S /L0x0409", "/-", 2, false, ""},
      {"-U-A c:\\x y", "/-", 1, true, "A c:\\x y"},
      {"a,,b", ",", 1, true, "b"},
      {"a,b,", ",", 2, false, ""},
      {",,,", ",", 0, false, ""},
      {"abc", ",", 0, true, "abc"},
      {"abc", ",", -1, false, ""},
      {"", ",", 0, false, ""},
      {"abc", "", 0, false, ""},
  };
  for (const Row& r : rows) {
    char out[32];
    memset(out, 0xcc, sizeof out);
    // The leading terminator keeps out a valid string before the call, while the 0xcc behind it
    // exposes any missing terminator on success.
    out[0] = 0;
    EXPECT_EQ(r.ok, GetToken(r.text, r.seps, r.index, out, sizeof out)) << r.text << " #" << r.index;
    if (r.ok) EXPECT_STREQ(r.token, out) << r.text << " #" << r.index;
  }
  EXPECT_FALSE(GetToken(nullptr, ",", 0, nullptr, 0));
}

// A token longer than the buffer still succeeds, cut to size-1 characters plus a terminator. A
// size of 0 fails and leaves the buffer unchanged.
TEST(GetToken, CutsAtTheBuffer) {
  char out[5];
  memset(out, 0xcc, sizeof out);
  ASSERT_TRUE(GetToken("x,abcdefgh", ",", 1, out, sizeof out));
  EXPECT_STREQ("abcd", out);
  char small[8] = "keep";
  EXPECT_FALSE(GetToken("abc", ",", 0, small, 0));
  EXPECT_STREQ("keep", small);
}

// Items are trimmed of spaces and tabs and compared whole and case-insensitively, so "0x0002060"
// does not match by prefix. Only characters in seps split the list.
TEST(ListContains, Table) {
  struct Row {
    const char* list;
    const char* item;
    const char* seps;
    bool found;
  } rows[] = {
      {"0X00020501, 0X00020600", "0x00020600", ",", true},
      {"0X00020501, 0X00020600", "0x00020501", ",", true},
      {"0X00020501, 0X00020600", "0x0002060", ",", false},
      {" \tJPN ,\tENG\t", "eng", ",", true},
      {"JPN;ENG", "ENG", ",", false},
      {"JPN;ENG", "ENG", ",;", true},
      {"", "ENG", ",", false},
      {"ENG", "", ",", false},
      {"ENG", "ENG", "", false},
  };
  for (const Row& r : rows) EXPECT_EQ(r.found, ListContains(r.list, r.item, r.seps)) << r.list << " / " << r.item;
  EXPECT_FALSE(ListContains(nullptr, "a", ","));
}

// A 0x prefix selects hex, and hex past 32 bits keeps the low bits. Decimal overflow instead
// clamps to 0x7FFFFFFF or 0x80000000, and a negative value comes back in two's complement (-5
// gives 0xFFFFFFFB).
TEST(TextToNumber, Table) {
  struct Row {
    const char* text;
    uint32_t value;
  } rows[] = {
      {"0x1F", 31},
      {"0X1f", 31},
      {"31", 31},
      {"0x123456789", 0x23456789u},
      {"abc", 0},
      {"  -5", 0xFFFFFFFBu},
      {"+12abc", 12},
      {"0x1G", 0x10},
      {"10x5", 0x15},          // every 0X removed: "15"
      {"0x0x10", 0x10},
      {"0x", 0},
      {"99999999999", 0x7FFFFFFFu},
      {"-99999999999", 0x80000000u},
      {"", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(r.value, TextToNumber(r.text)) << r.text;
  EXPECT_EQ(0u, TextToNumber(nullptr));
}

// Each non-empty piece must occur in the id, compared case-insensitively. Null or empty pieces are
// not checked, and a null id never matches.
TEST(DeviceId, Contains) {
  const char* id = "MFG:Corvane;CMD:PCL;MDL:CV-1200 Series;CLS:PRINTER;";
  EXPECT_TRUE(DeviceIdContains(id, "CORVANE", "CV-1200", ""));
  EXPECT_TRUE(DeviceIdContains(id, "Corvane", "cv-1200", "series"));
  EXPECT_FALSE(DeviceIdContains(id, "Corvane", "CV-1300", nullptr));
  EXPECT_FALSE(DeviceIdContains(id, "Corvane", "CV-1200", "PS"));
  EXPECT_TRUE(DeviceIdContains(id, nullptr, nullptr, nullptr));
  EXPECT_FALSE(DeviceIdContains(nullptr, "", "", ""));
}

struct FakePort {
  bool readable;
  const char* id;
  std::string asked;
  bool fillsEveryByte = false;  // writes size bytes: the id at the very end, no terminator
  size_t size = 0;              // the buffer size it was given
};

// In the normal mode strncpy copies at most size-1 bytes. The fillsEveryByte mode writes all size
// bytes with the id at the end, so the prober must set the terminator itself.
bool ReadFake(const char* source, char* out, size_t size, void* context) {
  FakePort* port = static_cast<FakePort*>(context);
  port->asked = source ? source : "";
  port->size = size;
  if (!port->readable) return false;
  if (port->fillsEveryByte) {
    size_t len = strlen(port->id);
    // size - len assumes the id fits the buffer. For the 23-byte id, 16361 x bytes come first.
    memset(out, 'x', size - len);
    memcpy(out + size - len, port->id, len);
    return true;
  }
  strncpy(out, port->id, size - 1);
  return true;
}

// Unreadable ports, empty ids and a null reader all give DEVICE_ID_NONE.
TEST(DeviceId, ProbeResults) {
  // The longest id that fits the 16384-byte buffer, with the model in its last characters.
  const std::string longest = "MFG:CORVANE;" + std::string(16383 - 12 - 11, 'x') + "MDL:CV-1200";
  // 12 + 16360 + 11 bytes, leaving exactly one byte of the 16384 for the terminator.
  ASSERT_EQ(16383u, longest.size());
  struct Row {
    bool readable;
    const char* id;
    int result;
    bool fillsEveryByte;
  } rows[] = {
      {false, "", DEVICE_ID_NONE, false},
      {true, "", DEVICE_ID_NONE, false},
      {true, "MFG:CORVANE;MDL:CV-1200;", DEVICE_ID_MATCH, false},
      {true, "MFG:OTHER;MDL:X;", DEVICE_ID_MISMATCH, false},
      {true, longest.c_str(), DEVICE_ID_MATCH, false},
      // Every byte written: the last one gives way to the terminator, and with it the model's last character.
      {true, "MFG:CORVANE;MDL:CV-1200", DEVICE_ID_MISMATCH, true},
      {true, "MFG:CORVANE;MDL:CV-1200;", DEVICE_ID_MATCH, true},
  };
  for (const Row& r : rows) {
    FakePort port{r.readable, r.id, ""};
    port.fillsEveryByte = r.fillsEveryByte;
    std::string what = std::string(r.id).substr(0, 40) + (r.fillsEveryByte ? " (every byte)" : "");
    EXPECT_EQ(r.result, ProbeDeviceId("USB001", ReadFake, &port, "Corvane", "CV-1200", "")) << what;
    EXPECT_EQ("USB001", port.asked);
    // The reader is always given a 16384-byte buffer.
    EXPECT_EQ(16384u, port.size) << what;
  }
  EXPECT_EQ(DEVICE_ID_NONE, ProbeDeviceId("USB001", nullptr, nullptr, "a", "b", "c"));
}

// Scripted CMP_WaitNoPendingInstallEvents: answers from a list (the last answer repeats).
struct FakePnP {
  std::vector<uint32_t> answers;
  size_t calls = 0;
  size_t foregroundCalls = 0;
  std::vector<uint32_t> timeouts;
};

// Once the script runs out, the last answer repeats, so answers must not be empty, or size()-1
// wraps.
uint32_t FakeWait(uint32_t ms, void* context) {
  FakePnP* f = static_cast<FakePnP*>(context);
  f->timeouts.push_back(ms);
  size_t i = f->calls < f->answers.size() ? f->calls : f->answers.size() - 1;
  ++f->calls;
  return f->answers[i];
}

void FakeForeground(void* context) { ++static_cast<FakePnP*>(context)->foregroundCalls; }

// A first answer of 0, or of 0xFFFFFFFF, ends the loop at once with false after a single 1000 ms
// wait.
TEST(PnPWait, NothingPendingIsFalse) {
  for (bool active : {false, true}) {
    FakePnP f;
    f.answers = {0};
    EXPECT_FALSE(RunPnPWait(FakeWait, FakeForeground, &f, active));
    EXPECT_EQ(1u, f.calls);
    EXPECT_EQ(1000u, f.timeouts[0]);
    FakePnP failed;
    failed.answers = {0xFFFFFFFFu};
    EXPECT_FALSE(RunPnPWait(FakeWait, FakeForeground, &failed, active));
  }
  EXPECT_FALSE(RunPnPWait(nullptr, nullptr, nullptr, true));
}

// Three answers of 258 and then 0 take four calls. In active mode the foreground hook runs after
// each 258 but the first, which gives 2 calls here.
TEST(PnPWait, WaitsUntilDone) {
  for (bool active : {false, true}) {
    FakePnP f;
    f.answers = {258, 258, 258, 0};
    EXPECT_TRUE(RunPnPWait(FakeWait, FakeForeground, &f, active));
    EXPECT_EQ(4u, f.calls);
    EXPECT_EQ(active ? 2u : 0u, f.foregroundCalls);
    for (uint32_t ms : f.timeouts) EXPECT_EQ(1000u, ms);
  }
}

// Giving up while still pending also returns true, the same as finishing.
TEST(PnPWait, PassiveGivesUpAfterSixtySeconds) {
  FakePnP f;
  f.answers = {258};
  EXPECT_TRUE(RunPnPWait(FakeWait, nullptr, &f, false));
  EXPECT_EQ(2u + 60u, f.calls);  // the first two waits, then 60 more of 1000 ms
}

// Active mode has no 60-wait limit: 500 pending answers take 501 calls and 499 hook calls. A null
// hook is accepted.
TEST(PnPWait, ActiveKeepsCallingTheForegroundFunction) {
  FakePnP f;
  f.answers.assign(500, 258);
  f.answers.push_back(0);
  EXPECT_TRUE(RunPnPWait(FakeWait, FakeForeground, &f, true));
  EXPECT_EQ(501u, f.calls);
  EXPECT_EQ(499u, f.foregroundCalls);
  FakePnP noHook;
  noHook.answers = {258, 258, 0};
  EXPECT_TRUE(RunPnPWait(FakeWait, nullptr, &noHook, true));
}

// The last component and every backslash before it are dropped, trailing ones first, so
// "Software\\A\\B\\" gives "Software\\A". A path without a component before a backslash fails, and
// size must exceed the parent's length.
TEST(Paths, Parent) {
  struct Row {
    const char* path;
    bool ok;
    const char* parent;
    size_t size = 64;  // of the output buffer
  } rows[] = {
      {"Software\\A\\B\\C", true, "Software\\A\\B"},
      {"Software\\A", true, "Software"},
      {"Software", false, ""},
      {"Software\\A\\B\\", true, "Software\\A"},
      {"C:\\a\\b", true, "C:\\a"},
      {"C:\\a", true, "C:"},
      {"\\a", false, ""},
      {"", false, ""},
      {"Software\\A", false, "", 8},       // the parent's length: no room for the terminator
      {"Software\\A", true, "Software", 9},  // one more
      {"Software\\\\A", true, "Software", 9},
  };
  for (const Row& r : rows) {
    // The function is told only r.size, so the 8 extra 0xcc bytes catch writes past that limit.
    std::vector<char> out(r.size + 8, '\xCC');
    std::string what = std::string(r.path) + " into " + std::to_string(r.size);
    bool ok = ParentPath(r.path, out.data(), r.size);
    EXPECT_EQ(r.ok, ok) << what;
    // On failure written is 0, so FirstTouched must reach the end: a failed call writes no byte at
    // all.
    size_t written = r.ok ? strlen(r.parent) + 1 : 0;
    if (r.ok && ok) EXPECT_STREQ(r.parent, out.data()) << what;
    EXPECT_EQ(out.size(), FirstTouched(out, written)) << what << ": byte written behind the result";
  }
  char tiny[4];
  EXPECT_FALSE(ParentPath("Software\\A", tiny, sizeof tiny));
}

// One backslash is added unless the base already ends with one. "0123456789" + "\\" + "abcde" is
// 16 characters and needs 17 bytes, so it fails, while "abcd" fits exactly in 16.
TEST(Paths, JoinAndDriveRoot) {
  char out[16];
  ASSERT_TRUE(JoinPath(out, sizeof out, "Soft\\A", "B"));
  EXPECT_STREQ("Soft\\A\\B", out);
  ASSERT_TRUE(JoinPath(out, sizeof out, "Soft\\A\\", "B"));
  EXPECT_STREQ("Soft\\A\\B", out);
  EXPECT_FALSE(JoinPath(out, sizeof out, "0123456789", "abcde"));
  ASSERT_TRUE(JoinPath(out, sizeof out, "0123456789", "abcd"));

  // A drive path yields its "X:\\" root and a UNC path yields "\\", while a bare file name has no
  // root.
  ASSERT_TRUE(DriveRootOf("C:\\Program Files\\x", out, sizeof out));
  EXPECT_STREQ("C:\\", out);
  ASSERT_TRUE(DriveRootOf("\\\\server\\share", out, sizeof out));
  EXPECT_STREQ("\\", out);
  EXPECT_FALSE(DriveRootOf("setup.exe", out, sizeof out));
  EXPECT_FALSE(DriveRootOf("C:\\x", out, 3));  // the root C:\ and its terminator need 4 bytes
  ASSERT_TRUE(DriveRootOf("C:\\x", out, 4));
  EXPECT_STREQ("C:\\", out);
}

}  // namespace
