/*
 * Checks that Parse splits a line into switches, each an upper-cased letter after a slash or dash
 * with an optional argument. Render shows them as letter[argument]. A dash inside an argument
 * starts a new switch, quotes are removed, and text before any marker still yields a switch.
 */
#include "core/cmdline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Render(const char* text) {
  cmdline::Switch s[16];
  size_t n = cmdline::Parse(text, s, 16);
  std::string out;
  for (size_t i = 0; i < n; ++i) out += std::string(1, s[i].letter) + "[" + s[i].argument + "]";
  return out;
}

TEST(CommandLine, Switches) {
  struct {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"/U", "U[]"},
      {"/r", "R[]"},
      {"-D", "D[]"},
      {"/S /L0x0407", "S[]L[0x0407]"},
      {"/A \"C:\\Program Files\\Corvane\"", "A[C:\\Program Files\\Corvane]"},
      {"/A C:\\My-Folder\\x", "A[C:\\My]F[older\\x]"},  // the hyphen cuts the folder
      {"/P 192.168.0.9 /S", "P[192.168.0.9]S[]"},
      {"/P LPT2:", "P[LPT2:]"},
      {"//S--U", "S[]U[]"},
      {"", ""},
      {"   ", ""},
      {"/ /S", "S[]"},
      {"x/S", "X[]S[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.text), c.parsed) << c.text;
}

TEST(CommandLine, LongArgumentIsCutAndCountIsBounded) {
  std::string text = "/A" + std::string(1000, 'x');
  cmdline::Switch s[2];
  ASSERT_EQ(cmdline::Parse(text.c_str(), s, 2), 1u);
  // The argument is cut to its buffer less the terminator.
  EXPECT_EQ(std::string(s[0].argument).size(), sizeof s[0].argument - 1);
  EXPECT_EQ(cmdline::Parse("/a/b/c/d", s, 2), 2u);
  EXPECT_EQ(cmdline::Parse(nullptr, s, 2), 0u);
}

}  // namespace
