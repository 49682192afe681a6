/*
 * Runs ClassifyOsVersion over a table of version records, each row giving a five-value record, a
 * 64-bit flag and the expected OS type and family, and checks that every row is classified. The
 * first value of the record selects the branch of the table. The trailing text picks later
 * releases of the 4.x versions. The last value, together with the 64-bit flag, splits workstation
 * from server on 5.2 and 6.x. A record from an unlisted platform makes the call return false and
 * leaves both outputs as they were.
 */
#include "core/os_version.h"

#include <gtest/gtest.h>

namespace {

// One case: a label for failure messages, the input record, the 64-bit flag and the expected type
// and family.
struct Row {
  const char* what;
  OS_VERSION_RECORD record;
  bool is64;
  int type;
  int family;
};

TEST(OsVersion, EveryRowOfTheTable) {
  // On 4.0 a B or C in the text marks a later release, and on 4.10 an A does, with case and
  // surrounding blanks ignored; a null text counts as none. On 5.2 a last value of 1 means XP only
  // on 64-bit. On 6.x a last value of 0 is classified as a server, and major versions above 6 fall
  // back to OS_WIN2000.
  const Row rows[] = {
      {"Win32s", {0, 3, 11, "", 0}, false, OS_WIN32S, OS_FAMILY_WIN32S},
      {"Windows 95", {1, 4, 0, "", 0}, false, OS_WIN95, OS_FAMILY_WIN9X},
      {"Windows 95 B", {1, 4, 0, " B ", 0}, false, OS_WIN95_OSR2, OS_FAMILY_WIN9X},
      {"Windows 95 C", {1, 4, 0, " C ", 0}, false, OS_WIN95_OSR2, OS_FAMILY_WIN9X},
      {"Windows 95 c lower case", {1, 4, 0, "c", 0}, false, OS_WIN95_OSR2, OS_FAMILY_WIN9X},
      {"Windows 95 A is plain 95", {1, 4, 0, " A ", 0}, false, OS_WIN95, OS_FAMILY_WIN9X},
      {"Windows 95 null text", {1, 4, 0, nullptr, 0}, false, OS_WIN95, OS_FAMILY_WIN9X},
      {"Windows 98", {1, 4, 10, "", 0}, false, OS_WIN98, OS_FAMILY_WIN9X},
      {"Windows 98 A", {1, 4, 10, " A ", 0}, false, OS_WIN98_SE, OS_FAMILY_WIN9X},
      {"Windows 98 a lower case", {1, 4, 10, "a", 0}, false, OS_WIN98_SE, OS_FAMILY_WIN9X},
      {"Windows 98 B is plain 98", {1, 4, 10, " B ", 0}, false, OS_WIN98, OS_FAMILY_WIN9X},
      {"Windows Me", {1, 4, 90, "", 0}, false, OS_WINME, OS_FAMILY_WIN9X},
      {"other 4.x of the 9x family", {1, 4, 3, "", 0}, false, OS_WIN9X_OTHER, OS_FAMILY_WIN9X},
      {"other 9x major", {1, 5, 0, "", 0}, false, OS_WIN9X_OTHER, OS_FAMILY_WIN9X},
      {"NT 3.51", {2, 3, 51, "Service Pack 5", 1}, false, OS_NT3, OS_FAMILY_NT4},
      {"NT 4.0", {2, 4, 0, "Service Pack 6", 1}, false, OS_NT4, OS_FAMILY_NT4},
      {"NT 4.0 basic record", {2, 4, 0, "", 0}, false, OS_NT4, OS_FAMILY_NT4},
      {"Windows 2000", {2, 5, 0, "", 1}, false, OS_WIN2000, OS_FAMILY_NT5},
      {"Windows XP", {2, 5, 1, "Service Pack 3", 1}, false, OS_WINXP, OS_FAMILY_NT5},
      {"XP x64: 5.2 workstation on 64-bit", {2, 5, 2, "", 1}, true, OS_WINXP, OS_FAMILY_NT5},
      {"5.2 workstation on 32-bit", {2, 5, 2, "", 1}, false, OS_WIN2003, OS_FAMILY_NT5},
      {"Server 2003 on 64-bit", {2, 5, 2, "", 3}, true, OS_WIN2003, OS_FAMILY_NT5},
      {"Server 2003 on 32-bit", {2, 5, 2, "", 3}, false, OS_WIN2003, OS_FAMILY_NT5},
      {"Vista", {2, 6, 0, "", 1}, false, OS_NT6_WORKSTATION, OS_FAMILY_NT5},
      {"7 on 64-bit", {2, 6, 1, "Service Pack 1", 1}, true, OS_NT6_WORKSTATION, OS_FAMILY_NT5},
      {"Server 2008", {2, 6, 0, "", 3}, false, OS_NT6_SERVER, OS_FAMILY_NT5},
      {"Server 2008 R2 domain controller", {2, 6, 1, "", 2}, true, OS_NT6_SERVER, OS_FAMILY_NT5},
      {"6.x basic record", {2, 6, 1, "", 0}, false, OS_NT6_SERVER, OS_FAMILY_NT5},
      {"NT above 6", {2, 10, 0, "", 1}, false, OS_WIN2000, OS_FAMILY_NT5},
  };
  for (const Row& r : rows) {
    // Outputs start at -1 so that a missing write shows up as a mismatch.
    int type = -1, family = -1;
    EXPECT_TRUE(ClassifyOsVersion(r.record, r.is64, &type, &family)) << r.what;
    EXPECT_EQ(r.type, type) << r.what;
    EXPECT_EQ(r.family, family) << r.what;
  }
}

// Platform value 3 is outside the table, so the call fails and the 77 and 88 placed beforehand
// must survive.
TEST(OsVersion, UnknownPlatformLeavesOutputs) {
  OS_VERSION_RECORD ce = {3, 5, 0, "", 0};
  int type = 77, family = 88;
  EXPECT_FALSE(ClassifyOsVersion(ce, false, &type, &family));
  EXPECT_EQ(77, type);
  EXPECT_EQ(88, family);
}

}  // namespace
