/*
 * Splits command-section lines, registry lines and navigation page texts into fields, and maps
 * ITEM_TYPE values and object-section keys to flags and parameter numbers. The results go to
 * records, caller buffers or strings.
 */
#include "core/command_text.h"

#include <cstring>

#include "core/bounded.h"
#include "core/text.h"

namespace command_text {

namespace {
constexpr size_t kField = COMMAND_RECORD::kFieldSize;
}  // namespace

int SplitCommandLine(const char* line, COMMAND_RECORD* out, int* dropped) {
  if (dropped) *dropped = 0;
  if (!out) return 0;
  ClearCommand(out);
  if (!line) return 0;
  // Only the first '=' separates the type; any later ones stay inside the parameters.
  const char* eq = strchr(line, '=');
  if (!eq) {
    text::CopyTrimmed(out->CMD_TYPE, kField, line, strlen(line));
    return 0;
  }
  text::CopyTrimmed(out->CMD_TYPE, kField, line, static_cast<size_t>(eq - line));
  int count = 0;
  const char* p = eq + 1;
  for (;;) {
    const char* comma = strchr(p, ',');
    size_t n = comma ? static_cast<size_t>(comma - p) : strlen(p);
    const char* b = p;
    size_t m = n;
    while (m > 0 && text::IsBlank(*b)) {
      ++b;
      --m;
    }
    while (m > 0 && text::IsBlank(b[m - 1])) --m;
    // Example "COPY = a, , b ,c,d": the type is COPY and the parameters are a, b and c; the blank
    // field is not counted, and d adds 1 to *dropped.
    if (m > 0) {
      if (count < 3) {
        bounded::CopyN(out->Field(1 + count), kField, b, m);
        ++count;
      } else if (dropped) {
        ++*dropped;
      }
    }
    if (!comma) break;
    p = comma + 1;
  }
  return count;
}

bool SplitRegistryValue(const char* value, char* type, size_t typeSize, char* name, size_t nameSize, char* data,
                        size_t dataSize) {
  // Every output with room starts empty, so a false return still leaves terminated buffers.
  if (typeSize) type[0] = 0;
  if (nameSize) name[0] = 0;
  if (dataSize) data[0] = 0;
  if (!value) return false;
  const char* c1 = strchr(value, ',');
  if (!c1) {
    text::CopyTrimmed(type, typeSize, value, strlen(value));
    return false;
  }
  text::CopyTrimmed(type, typeSize, value, static_cast<size_t>(c1 - value));
  const char* rest = c1 + 1;
  // Only the first two commas separate: "DWORD, Name, 1,2" gives the data "1,2".
  const char* c2 = strchr(rest, ',');
  if (!c2) {
    text::CopyTrimmed(name, nameSize, rest, strlen(rest));
  } else {
    text::CopyTrimmed(name, nameSize, rest, static_cast<size_t>(c2 - rest));
    text::CopyTrimmed(data, dataSize, c2 + 1, strlen(c2 + 1));
  }
  return nameSize && name[0] != 0;
}

void SplitPageText(const char* page, std::string* name, std::string* parameter) {
  std::string t = page ? page : "";
  // Only the first '-' splits: a quoted SETUP followed by " - 3" gives the name SETUP and the
  // parameter 3.
  size_t dash = t.find('-');
  if (dash != std::string::npos) {
    *name = text::Trimmed(t.substr(0, dash), " \t\"");
    *parameter = text::Trimmed(t.substr(dash + 1), " \t");
  } else {
    *name = text::Trimmed(t, " \t");
    parameter->clear();
  }
}

uint32_t ParseItemType(const char* value) {
  if (!value) return 0;
  std::string v = text::Upper(value);
  auto has = [&](const char* t) { return v.find(t) != std::string::npos; };
  uint32_t flags = 0;
  // Longer names are tested first because the shorter ones are contained in them: NOT_INST
  // contains INST and UNCHK contains CHK.
  if (has("NORMAL")) flags = 0;
  else if (has("NOT_INST")) flags = 2;
  else if (has("INST")) flags = 1;
  else if (has("ALL")) flags = 3;
  if (has("UNCHK")) flags += 0x10;
  else if (has("CHK")) flags += 0x20;
  if (has("TYPE_INST")) flags += 0;
  else if (has("TYPE_UNIN")) flags += 0x100;
  else if (has("TYPE_REIN")) flags += 0x200;
  return flags;
}

int CommandParamOfKey(const char* key, bool* only64) {
  if (only64) *only64 = false;
  // CMD_PARAM3.64 gives 3 with *only64 set; CMD_PARAM6 and CMD_PARAM3X give 0.
  if (!key || strncmp(key, "CMD_PARAM", 9) != 0 || key[9] < '1' || key[9] > '5') return 0;
  if (key[10] == 0) return key[9] - '0';
  if (strcmp(key + 10, ".64") != 0) return 0;
  if (only64) *only64 = true;
  return key[9] - '0';
}

}  // namespace command_text
