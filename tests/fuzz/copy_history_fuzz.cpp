// Copy and delete section lines and install-history entries: any bytes, line by line, go through the path
// rules of the copy engine and the entry rules of the install history (with a two-byte code page when the
// first byte is odd). Results must stay inside their buffers and inside the text they point into.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/copy_rules.h"
#include "core/history_rules.h"
#include "core/profile_text.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void OneLine(const std::string& line) {
  const char* text = line.c_str();
  // A section line: key = value.
  size_t eq = line.find('=');
  std::string key = eq == std::string::npos ? line : line.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  for (bool forDelete : {false, true}) {
    copy_rules::COPY_LINE out;
    copy_rules::CopyLineStatus st = copy_rules::ParseCopyLine(key.c_str(), value.c_str(), forDelete, &out);
    Check(strnlen(out.source, sizeof out.source) < sizeof out.source);
    Check(strnlen(out.destination, sizeof out.destination) < sizeof out.destination);
    if (st == copy_rules::kLineOk) Check(out.source[0] && (forDelete || out.destination[0]));
  }
  // Paths.
  size_t ends[64];
  size_t n = copy_rules::DirectoryLevels(text, ends, 64);
  for (size_t i = 0; i < n; ++i) Check(ends[i] <= line.size() + 1 && (i == 0 || ends[i] > ends[i - 1]));
  char buf[copy_rules::kPathSize];
  if (copy_rules::ParentDir(text, buf, sizeof buf)) Check(strlen(buf) < line.size());
  copy_rules::TempPrefix(text, buf, 7);
  Check(strlen(buf) <= 6 && buf[0]);
  copy_rules::FileLine(text, text, buf, sizeof buf);
  Check(strlen(buf) < sizeof buf);
  const char* name = copy_rules::FileName(text);
  Check(name >= text && name <= text + line.size());
  copy_rules::WininitRenameEntry(key.c_str(), value.c_str());
  char formatted[64];
  copy_rules::FormatWithText(key.c_str(), value.c_str(), formatted, sizeof formatted);
  Check(strlen(formatted) < sizeof formatted);
  // History entries.
  history::RegEntry e;
  if (history::SplitValueEntry(text, &e)) {
    Check(e.key > text && e.key + e.keyLength < e.value && e.value <= text + line.size());
    Check(e.keyLength > 0);
  }
  if (history::SplitKeyEntry(text, &e)) Check(e.key > text && e.key + e.keyLength == text + line.size());
  std::string upper = line;
  history::Wow64FileEntry(&upper[0]);
  Check(strlen(upper.c_str()) == strlen(text));
  history::IsInfFile(text);
  uint32_t number;
  for (int k = -1; k <= history::kKinds; ++k) history::ParseEntryName(k, text, &number);
  const char* dirs[] = {text, "C:\\windows"};
  history::IsProtectedTree(text, dirs, 2);
  Check(history::IsProtectedTree(text, dirs, 1));  // a folder is its own protected tree
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  profile_text::CharTable table = profile_text::Chars();
  profile_text::CharTable ascii = table;
  for (bool& lead : ascii.lead) lead = false;
  profile_text::CharTable dbcs = ascii;
  for (int c = 0x81; c <= 0xFE; ++c) dbcs.lead[c] = c <= 0x9F || c >= 0xE0;
  profile_text::SetCharTable(size && (data[0] & 1) ? dbcs : ascii);
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    line = line.c_str();  // the rules take terminated texts
    OneLine(line);
    start = end + 1;
  }
  profile_text::SetCharTable(table);
  return 0;
}
