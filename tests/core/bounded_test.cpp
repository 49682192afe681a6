// Bounded copy, append and format at the edges of their buffers: size 0, 1, exact fit and one byte short.
#include "core/bounded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Index of the first byte at or after from that no longer holds the 0xcc fill (size when none).
size_t FirstTouched(const std::vector<char>& buffer, size_t from) {
  while (from < buffer.size() && buffer[from] == '\xCC') ++from;
  return from;
}

// Four calls share one row table. kCopyN3 copies at most three source bytes, and kFormat writes
// src, a dash and 7, so "ab" becomes "ab-7".
enum class Op { kCopy, kCopyN3, kAppend, kFormat };

size_t Call(Op op, char* dst, size_t size, const char* src) {
  switch (op) {
    case Op::kCopy: return bounded::Copy(dst, size, src);
    case Op::kCopyN3: return bounded::CopyN(dst, size, src, 3);
    case Op::kAppend: return bounded::Append(dst, size, src);
    case Op::kFormat: return bounded::Format(dst, size, "%s-%d", src, 7);
  }
  return 0;
}

// Each row gives the size the call is told, and the returned count excludes the terminator.
// Appending to a buffer with no terminator within size treats it as full and puts the terminator
// on its last byte, so "abcd" with size 4 becomes "abc".
TEST(Bounded, EdgesOfTheBuffer) {
  struct Row {
    const char* name;
    Op op;
    std::string before;  // the buffer's first bytes before the call (unterminated when it fills size)
    size_t size;
    const char* src;
    std::string after;   // the buffer's first bytes afterwards; every byte behind them keeps its 0xcc
    size_t returned;
  } rows[] = {
      {"copy, size 0", Op::kCopy, "", 0, "abc", "", 0},
      {"copy, size 1", Op::kCopy, "", 1, "abc", std::string("\0", 1), 0},
      {"copy, exact", Op::kCopy, "", 4, "abc", std::string("abc\0", 4), 3},
      {"copy, one short", Op::kCopy, "", 3, "abc", std::string("ab\0", 3), 2},
      {"copy of null", Op::kCopy, "", 4, nullptr, std::string("\0", 1), 0},
      {"copy n, exact", Op::kCopyN3, "", 4, "abcdef", std::string("abc\0", 4), 3},
      {"copy n, one short", Op::kCopyN3, "", 3, "abcdef", std::string("ab\0", 3), 2},
      {"copy n, room to spare", Op::kCopyN3, "", 8, "abcdef", std::string("abc\0", 4), 3},
      {"copy n, source shorter", Op::kCopyN3, "", 4, "a", std::string("a\0", 2), 1},
      {"append, size 0", Op::kAppend, "", 0, "cd", "", 0},
      {"append, size 1", Op::kAppend, std::string("\0", 1), 1, "cd", std::string("\0", 1), 0},
      {"append, exact", Op::kAppend, std::string("ab\0", 3), 5, "cd", std::string("abcd\0", 5), 4},
      {"append, one short", Op::kAppend, std::string("ab\0", 3), 4, "cd", std::string("abc\0", 4), 3},
      {"append to a full buffer", Op::kAppend, std::string("abc\0", 4), 4, "x", std::string("abc\0", 4), 3},
      {"append to an unterminated buffer", Op::kAppend, "abcd", 4, "x", std::string("abc\0", 4), 3},
      {"append to an unterminated byte", Op::kAppend, "a", 1, "x", std::string("\0", 1), 0},
      {"format, size 0", Op::kFormat, "", 0, "ab", "", 0},
      {"format, size 1", Op::kFormat, "", 1, "ab", std::string("\0", 1), 0},
      {"format, exact", Op::kFormat, "", 5, "ab", std::string("ab-7\0", 5), 4},
      {"format, one short", Op::kFormat, "", 4, "ab", std::string("ab-\0", 4), 3},
  };
  for (const Row& r : rows) {
    // Eight extra 0xcc bytes past size let the last check catch any write beyond the size passed
    // in.
    std::vector<char> buffer(r.size + 8, '\xCC');
    std::copy(r.before.begin(), r.before.end(), buffer.begin());
    EXPECT_EQ(r.returned, Call(r.op, buffer.data(), r.size, r.src)) << r.name;
    EXPECT_EQ(r.after, std::string(buffer.data(), r.after.size())) << r.name;
    EXPECT_EQ(buffer.size(), FirstTouched(buffer, r.after.size())) << r.name << ": byte written behind the result";
  }
}

// Fits needs room for the text plus its terminator, so "abc" needs 4. A size of 0 fits nothing,
// and a null string never fits.
TEST(Bounded, Fits) {
  EXPECT_TRUE(bounded::Fits("abc", 4));
  EXPECT_FALSE(bounded::Fits("abc", 3));
  EXPECT_FALSE(bounded::Fits("", 0));
  EXPECT_FALSE(bounded::Fits(nullptr, 4));
}

}  // namespace
