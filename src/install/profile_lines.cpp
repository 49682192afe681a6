/*
 * Turns each line of a profile section into one text the way the reader's GetAllKey builds it:
 * "key = value" with %NAME% definitions resolved, or the bare key when the line has no value, then
 * @NAME@ messages and, on request, $NAME$ variables. ReadSectionLines walks the section's lines in
 * file order and hands LookupDefinition to the text converter as a callback, with a Definitions
 * context. JoinEntries packs the resulting vector back into the terminated-list form.
 */
#include "install/profile_lines.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/bounded.h"
#include "core/profile_text.h"
#include "profile/profile.h"

namespace {

// Lookup context: the string file's list is searched before the file's own, so the file's own
// STRINGS serves only as a fallback.
struct Definitions {
  const CSectionList* strings;  // null when the string file is not loaded
  const CSectionList* main;
};

// %NAME% definitions: section STRINGS of the string file, then of the file itself, outer quotes removed
// (as the profile does for its own lines).
bool LookupDefinition(void* context, const char* token, char* value, size_t size) {
  auto* d = static_cast<Definitions*>(context);
  for (const CSectionList* list : {d->strings, d->main}) {
    if (!list || !list->GetValue("STRINGS", token, value, size)) continue;
    // Outer quotes go from both ends: "\"abc\"" gives start 1 and len 4, so "abc" is moved to the
    // front; a value made only of quotes ends up empty.
    size_t start = 0, len = strlen(value);
    while (start < len && value[start] == '"') ++start;
    while (len > start && value[len - 1] == '"') --len;
    memmove(value, value + start, len - start);
    value[len - start] = 0;
    return true;
  }
  return false;
}

}  // namespace

bool ReadSectionLines(CProfileReader& reader, const char* section, bool expandVariables, std::vector<std::string>* out,
                      size_t budget, size_t* left) {
  out->clear();
  if (left) *left = 0;
  if (!reader.IsLoaded() || !section || !*section) return false;
  IProfileEnvironment* env = reader.Environment();
  // A remote install yields success with an empty list, matching GetAllKey.
  if (env && env->IsRemoteInstall()) return true;
  CProfile& profile = reader.Profile();
  const SECTION_LIST* s = profile.List().FindSection(section);
  if (!s) return false;
  std::unique_ptr<char[]> entry(new (std::nothrow) char[profile_text::kEntrySize]);
  std::unique_ptr<char[]> text(new (std::nothrow) char[CProfileReader::kValueSize]);
  // A failed allocation reports false, the same as a missing section.
  if (!entry || !text) return false;
  Definitions defs{profile.IsStringLoaded() ? &profile.StringList() : nullptr, &profile.List()};
  // Example with budget 10: "a = b" (5) brings used to 7, "cd" (2) gives 7+3 = 10, which still
  // fits, and the next line "x" (10+2 > 10) stops the read.
  size_t used = 1;  // the closing terminator
  for (const LINE_LIST* line = s->firstLine; line; line = line->next) {
    if (line->value[0]) {
      bounded::Format(entry.get(), profile_text::kEntrySize, "%s = %s", line->key, line->value);
      profile_text::ConvertDefinedString(entry.get(), profile_text::kEntrySize, true, &LookupDefinition, &defs);
    } else {
      bounded::Copy(entry.get(), profile_text::kEntrySize, line->key);
    }
    // The converted entry is cut to the reader's value size before messages and variables are
    // expanded.
    bounded::Copy(text.get(), CProfileReader::kValueSize, entry.get());
    reader.ExpandMessages(text.get());
    if (expandVariables && env) env->ExpandVariables(text.get(), CProfileReader::kValueSize, 0, nullptr, nullptr);
    size_t len = strlen(text.get());
    // A budget of 0 means no limit.
    if (budget && used + len + 1 > budget) {
      if (left)
        for (const LINE_LIST* l = line; l; l = l->next) ++*left;
      break;
    }
    used += len + 1;
    out->emplace_back(text.get(), len);
  }
  return true;
}

std::string JoinEntries(const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& l : lines) {
    list += l;
    list.push_back('\0');
  }
  // List end mark: an empty vector gives a one-byte list holding only this zero.
  list.push_back('\0');
  return list;
}
