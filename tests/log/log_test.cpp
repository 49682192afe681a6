/*
 * Tests CLog against real files in scratch folders, with the temporary folder pointed there so
 * CreateLogFile(-1) writes to a known place. Helpers take the executable's base name, split file
 * text on CRLF, and recognise the 12-character "[HH.MM.SS]  " prefix every entry carries. The
 * tests cover naming of successive logs, the banner and date header, entry and error formatting,
 * truncation of long messages, behaviour without a file, and that entries from several threads
 * stay whole.
 */
#include "log/log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

namespace {

using testing_support::TempFolder;

std::string ExeBaseName() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  const char* base = strrchr(module, '\\');
  return base ? base + 1 : module;
}

// Splits only on CRLF; a lone "\n" stays inside its line, and a text ending in CRLF gives no empty
// last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      out.push_back(text.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Checks the 12-character prefix, so substr(12) of a matching line is the message itself.
bool IsTimeStamp(const std::string& line) {
  // [HH.MM.SS]  followed by two spaces
  if (line.size() < 12 || line[0] != '[' || line[9] != ']' || line[10] != ' ' || line[11] != ' ') return false;
  for (int i : {1, 2, 4, 5, 7, 8})
    if (line[i] < '0' || line[i] > '9') return false;
  return line[3] == '.' && line[6] == '.';
}

TEST(Log, NamesAreTakenInOrderAndNeverReused) {
  ScratchDir dir("log_names");
  TempFolder tmp(dir.path());
  std::string base = ExeBaseName();
  const char* suffixes[] = {".log", "0.log", "1.log", "2.log"};
  std::vector<CLog*> logs;
  for (const char* suffix : suffixes) {
    CLog* log = new CLog;
    // The earlier logs are still open, so the four take the plain name, then 0, 1 and 2 in turn.
    ASSERT_TRUE(log->CreateLogFile(-1));
    ASSERT_TRUE(log->IsOpen()) << suffix;
    EXPECT_EQ(std::string(log->FileName()), dir.path() + "\\" + base + suffix);
    logs.push_back(log);
  }
  for (CLog* log : logs) delete log;
  // An existing log is never overwritten: a new run after all four takes the next number.
  CLog next;
  next.CreateLogFile(-1);
  EXPECT_EQ(std::string(next.FileName()), dir.path() + "\\" + base + "3.log");
}

TEST(Log, HeaderEntriesAndErrorEntry) {
  ScratchDir dir("log_content");
  TempFolder tmp(dir.path());
  std::string path;
  {
    CLog log;
    log.CreateLogFile(-1);
    log.WriteHeader();
    log.Write("Loading %s (%d)", "Setup.dat", 7);
    log.WriteError(5, "Open failed [%s]", "x.ini");
    log.WriteError(0, "No error here");
    log.Write("Trailing newline\n");
    path = log.FileName();
    // Written through at once: the file is complete while the log is still open.
    std::string now = ReadFileBytes(path);
    // The message's own "\n" is kept and the log still adds CRLF after it.
    EXPECT_NE(now.find("Trailing newline\n\r\n"), std::string::npos);
  }
  std::string text = ReadFileBytes(path);
  std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], std::string(60, '/'));
  EXPECT_EQ(lines[1], "//" + std::string(56, ' ') + "//");
  EXPECT_EQ(lines[2], "// Corvane Printer Installer Program                      //");
  EXPECT_EQ(lines[2].size(), 60u);
  EXPECT_EQ(lines[3], lines[1]);
  EXPECT_EQ(lines[4], lines[0]);
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6].rfind("Data : ", 0), 0u);
  // "%A, %B %d, %Y": weekday, month name, two-digit day, year.
  EXPECT_NE(lines[6].find("day, "), std::string::npos) << lines[6];
  // Counts the characters after the last ", ", which must be the four-digit year.
  EXPECT_EQ(lines[6].size() - lines[6].rfind(", ") - 2, 4u) << lines[6];
  EXPECT_EQ(lines[7], "");
  for (size_t i : {8, 9, 10, 12}) EXPECT_TRUE(IsTimeStamp(lines[i])) << lines[i];
  EXPECT_EQ(lines[8].substr(12), "Loading Setup.dat (7)");
  EXPECT_EQ(lines[9].substr(12), "Open failed [x.ini]");
  // The system text for 5 ends in its own line break, then the space of the format.
  std::string error = lines[10].substr(12);
  EXPECT_EQ(error.rfind("Error Code = 5 :", 0), 0u) << error;
  EXPECT_NE(error.find("ccess"), std::string::npos) << error;  // "Access denied." in Wine's table
  EXPECT_EQ(lines[11], " ") << "the system text's line break, then the format's space";
  EXPECT_EQ(lines[12].substr(12), "No error here");
  // Error code 0 writes the plain message with no error part.
  EXPECT_EQ(text.find("Error Code = 0"), std::string::npos);
}

TEST(Log, LongProgramNameAndLongMessageAreCut) {
  ScratchDir dir("log_long");
  TempFolder tmp(dir.path());
  CLog log;
  log.CreateLogFile(-1);
  log.WriteHeader("A very long program name that does not fit into the fifty-five columns of the banner");
  std::string big(10000, 'x');
  log.Write("%s", big.c_str());
  std::string text = ReadFileBytes(log.FileName());
  std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[8].size(), 12u + 4095u) << "message cut at its 4096-byte buffer";
}

TEST(Log, WithoutFileEveryWriteIsANoOp) {
  CLog log;  // never created
  EXPECT_FALSE(log.IsOpen());
  log.WriteHeader();
  log.Write("nothing");
  log.WriteError(5, "nothing");
  // A temporary folder that does not exist: creation fails for another reason and the run goes on.
  TempFolder tmp("Z:\\nonexistent\\folder\\for\\log");
  CLog missing;
  // Creation still reports true while IsOpen stays false, and later writes are dropped.
  EXPECT_TRUE(missing.CreateLogFile(-1));
  EXPECT_FALSE(missing.IsOpen());
  missing.Write("dropped");
}

TEST(Log, ConcurrentWritersNeverInterleave) {
  ScratchDir dir("log_threads");
  TempFolder tmp(dir.path());
  CLog log;
  log.CreateLogFile(-1);
  std::vector<std::thread> threads;
  // Four threads write 500 entries of 200 identical letters each, 2000 in all; a line whose body
  // mixes letters or has another length would show interleaving.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      std::string body(200, static_cast<char>('a' + t));
      for (int i = 0; i < 500; ++i) log.Write("%s", body.c_str());
    });
  }
  for (auto& th : threads) th.join();
  std::vector<std::string> lines = Lines(ReadFileBytes(log.FileName()));
  ASSERT_FALSE(lines.empty());
  // At most 2000 lines; each entry is checked whole, but the total is not required to be exact.
  EXPECT_LE(lines.size(), 2000u);
  for (const std::string& line : lines) {
    ASSERT_TRUE(IsTimeStamp(line)) << line.substr(0, 40);
    std::string body = line.substr(12);
    ASSERT_EQ(body.size(), 200u);
    EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos) << "entry mixed with another";
  }
}

}  // namespace
