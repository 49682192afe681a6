// Profiles in a two-byte code page (Shift-JIS, code page 932): trail bytes that look like ']', '@' or '\'
// are parts of characters, never syntax. Runs with a Japanese locale; skips when Wine did not take it.
#include <gtest/gtest.h>

#include <string>

#include "profile/profile.h"
#include "test_support.h"

using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

class DbcsProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 932) GTEST_SKIP() << "code page " << GetACP() << ", not 932";
  }
  ScratchDir dir_{"profile_dbcs"};
};

}  // namespace

TEST_F(DbcsProfileTest, TrailBytesAreNotSyntax) {
  // \x81\x5D ends in ']', \x81\x40 (ideographic space) in '@', \x95\x5C in '\'.
  std::string profile = dir_.File("p.ini");
  std::string messages = dir_.File("m.ini");
  ASSERT_TRUE(WriteFileBytes(profile,
                             "[A\x81]]\r\nK=1\r\n"
                             "[B\x81]\r\nLOST=1\r\n"
                             "[T]\r\nMSG=\x81@@X@\r\nESC=\x95\\n\\n\r\nk\x83\x65=lower\r\n"));
  ASSERT_TRUE(WriteFileBytes(messages, "[MESSAGES]\r\nX=done\r\n"));
  CProfileReader reader;
  ASSERT_TRUE(reader.Open(profile.c_str(), nullptr, messages.c_str(), true));
  std::string out(CProfileReader::kValueSize, '\0');

  EXPECT_TRUE(reader.HasSection("a\x81]"));   // the name keeps its two-byte character
  EXPECT_FALSE(reader.HasSection("B\x81"));   // "[B\x81]" has no closing bracket: not a header
  EXPECT_TRUE(reader.GetString("A\x81]", "LOST", &out[0]));  // so its lines stay in the section before
  ASSERT_TRUE(reader.GetString("a\x81]", "K", &out[0]));
  EXPECT_STREQ("1", out.c_str());

  ASSERT_TRUE(reader.GetString("T", "MSG", &out[0]));
  EXPECT_STREQ("\x81@done", out.c_str());
  ASSERT_TRUE(reader.GetString("T", "ESC", &out[0]));
  EXPECT_STREQ("\x95\\n\n", out.c_str());  // the first "\n" is the trail byte of \x95\x5C and an 'n'
  ASSERT_TRUE(reader.GetString("T", "K\x83\x65", &out[0]));
  EXPECT_STREQ("lower", out.c_str());
}
