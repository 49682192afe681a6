/*
 * Tests env_rules: FindOsDefine, which asks a caller's lookup callback for OS define keys in a
 * fixed order and reports through a log callback, the built-in language abbreviation table, and
 * in-place ReplaceAll. One Defines object is the void* context for both callbacks, recording every
 * key asked and every log line so that the search order can be checked exactly.
 */
#include "core/env_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Defines {
  std::map<std::string, std::string> keys;
  // Every key asked of Lookup, in order, misses included.
  std::vector<std::string> asked;
  std::vector<std::string> log;
};

// Reports a miss as false and copies a hit with snprintf, so a value is cut to the given size.
bool Lookup(void* ctx, const char* key, char* value, size_t size) {
  auto* d = static_cast<Defines*>(ctx);
  d->asked.push_back(key);
  auto it = d->keys.find(key);
  if (it == d->keys.end()) return false;
  snprintf(value, size, "%s", it->second.c_str());
  return true;
}
void Log(void* ctx, const char* line) { static_cast<Defines*>(ctx)->log.push_back(line); }

env_rules::OsVersion Version(uint32_t platform, uint32_t major, uint32_t minor, uint8_t type, bool wow64) {
  env_rules::OsVersion v;
  v.platform = platform;
  v.major = major;
  v.minor = minor;
  // A type of 0 means no product type, as the 9x rows use.
  v.hasProductType = type != 0;
  v.productType = type;
  v.wow64 = wow64;
  return v;
}

TEST(OsDefine, ChoosesTheMostSpecificKeyPresent) {
  struct Case {
    const char* name;
    env_rules::OsVersion v;
    std::map<std::string, std::string> keys;
    const char* expected;  // nullptr: none
  } cases[] = {
      {"xp plain", Version(2, 5, 1, 1, false), {{"0X00020501", "WINXP"}}, "WINXP"},
      {"64-bit key first", Version(2, 6, 1, 1, true), {{"0X00020601.64", "W764"}, {"0X00020601", "W7"}}, "W764"},
      {"64-bit workstation", Version(2, 6, 1, 1, true), {{"0X00020601.64.PRO", "W7PRO"}, {"0X00020601", "W7"}},
       "W7PRO"},
      {"64-bit dc: DOM before SER", Version(2, 6, 1, 2, true),
       {{"0X00020601.64.SER", "SER"}, {"0X00020601.64.DOM", "DOM"}}, "DOM"},
      {"64-bit dc: SER before the bare key", Version(2, 6, 1, 2, true),
       {{"0X00020601.64.SER", "SER"}, {"0X00020601", "W7"}}, "SER"},
      {"64-bit server", Version(2, 6, 1, 3, true), {{"0X00020601.64.SER", "SER"}, {"0X00020601.64.PRO", "PRO"}},
       "SER"},
      {"64-bit falls to platform key", Version(2, 6, 1, 1, true), {{"0X00020601", "W7"}}, "W7"},
      {"older version, 64-bit workstation", Version(2, 6, 1, 1, true), {{"0X00020600.64.PRO", "VISTA64PRO"}},
       "VISTA64PRO"},
      {"older major from minor 5", Version(2, 6, 0, 1, false), {{"0X00020502", "W2003"}, {"0X00020501", "XP"}},
       "W2003"},
      {"windows me key", [] { auto v = Version(1, 4, 10, 0, false); v.windowsMe = true; return v; }(),
       {{"0X0001045A", "ME"}, {"0X0001040A", "98"}}, "ME"},
      {"windows 98", Version(1, 4, 10, 0, false), {{"0X0001045A", "ME"}, {"0X0001040A", "98"}}, "98"},
      {"9x has no older search", Version(1, 4, 90, 0, false), {{"0X0001040A", "98"}}, nullptr},
      {"nothing", Version(2, 6, 1, 1, false), {}, nullptr},
  };
  for (const Case& c : cases) {
    Defines d;
    d.keys = c.keys;
    // Prefilled so that a miss must clear the output to an empty string.
    char out[64] = "x";
    bool found = env_rules::FindOsDefine(c.v, Lookup, &d, Log, &d, out, sizeof out);
    if (c.expected) {
      EXPECT_TRUE(found) << c.name;
      EXPECT_STREQ(out, c.expected) << c.name;
    } else {
      EXPECT_FALSE(found) << c.name;
      EXPECT_STREQ(out, "") << c.name;
    }
  }
}

TEST(OsDefine, OlderVersionSearchOrderAndLog) {
  Defines d;
  char out[64];
  EXPECT_FALSE(env_rules::FindOsDefine(Version(2, 5, 1, 1, true), Lookup, &d, Log, &d, out, sizeof out));
  // With nothing found for 2.5.1 the search walks down minor 1, then 0, then major 4 from minor 5
  // to 0, asking .64.PRO before .64 at each step, so 0X00020501.64 is asked again as the walk's
  // first step.
  std::vector<std::string> expected = {"0X00020501.64", "0X00020501.64.PRO", "0X00020501"};
  for (const char* c : {"0X00020501.64", "0X00020500.64", "0X00020405.64", "0X00020404.64", "0X00020403.64",
                        "0X00020402.64", "0X00020401.64", "0X00020400.64"}) {
    expected.push_back(std::string(c) + ".PRO");
    expected.push_back(c);
  }
  EXPECT_EQ(d.asked, expected);
  ASSERT_GE(d.log.size(), 3u);
  EXPECT_EQ(d.log[0], "OS Define not found, so installer finds Lastest Version OS Define");
  EXPECT_EQ(d.log[1], "OS Major Version [0x0005] , minor version [0x0001], 64bit [1]");
  EXPECT_EQ(d.log[2], "Find Define ==> (0X00020501.64.PRO)");
}

TEST(LanguageAbbr, BuiltInTable) {
  struct {
    uint16_t id;
    const char* abbr;
  } cases[] = {{0x0409, "EN"}, {0x0009, "EN"}, {0x040C, "FN"}, {0x0C0C, "FN"}, {0x0404, "CT"}, {0x0804, "CP"},
               {0x0416, "BP"}, {0x0816, "PT"}, {0x0411, "JP"}, {0x0407, "GR"}, {0x0419, "RU"}, {0x0421, "IN"},
               {0x0401, "AB"}, {0x041F, "TK"}, {0x0436, "EN"}};
  for (const auto& c : cases) EXPECT_STREQ(env_rules::BuiltInLanguageAbbr(c.id), c.abbr) << std::hex << c.id;
}

TEST(ReplaceAll, ReplacesEveryOccurrenceAndCutsAtTheBuffer) {
  char text[64] = "$A$-$A$-$AB$";
  // Returns the count of replacements; "$AB$" stays because it is not "$A$".
  EXPECT_EQ(env_rules::ReplaceAll(text, sizeof text, "$A$", "xy"), 2);
  EXPECT_STREQ(text, "xy-xy-$AB$");
  char small[8] = "$A$$A$";
  // Two replacements give 10 characters, cut to the 7 that fit 8 bytes, yet both are counted.
  EXPECT_EQ(env_rules::ReplaceAll(small, sizeof small, "$A$", "12345"), 2);
  EXPECT_STREQ(small, "1234512");
  char similar[64] = "$BOOL_INSTALLED$ $BOOL_!INSTALLED$";
  // The ! keeps the two tokens apart, so replacing the first leaves the second whole.
  env_rules::ReplaceAll(similar, sizeof similar, "$BOOL_INSTALLED$", "1");
  env_rules::ReplaceAll(similar, sizeof similar, "$BOOL_!INSTALLED$", "0");
  EXPECT_STREQ(similar, "1 0");
}

}  // namespace
