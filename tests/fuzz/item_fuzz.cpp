// Item sections of a data file: any bytes go through the profile parser, then every section's lines through
// the parameter join and every value through the text rules of an item (switch rewriting, share names,
// model-name tokens, recorded paths, the search order). No result may pass a long text, and the switch
// rewriting must leave exactly one new switch at the end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/item_rules.h"
#include "core/profile_text.h"
#include "core/section_list.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace item_rules;
  CSectionList list;
  profile_text::ParseProfile(reinterpret_cast<const char*>(data), size, list);
  for (const SECTION_LIST* section = list.Head(); section; section = section->next) {
    std::string entries;
    std::vector<std::string> names;
    for (const LINE_LIST* line = section->firstLine; line; line = line->next) {
      entries += line->value[0] ? std::string(line->key) + " = " + line->value : std::string(line->key);
      entries.push_back('\0');
      names.push_back(line->key);
      std::string value = line->value;
      Check(DeriveShareName(value, line->key).size() < kLongText);
      Check(ReplaceModelToken(value, line->key).size() < kLongText);
      std::string p = value;
      ModifyPrinterParameters(&p, static_cast<int>(value.size()) - 1, line->key);
      Check(p.size() < kLongText);
      if (value.size() >= 1 && p.size() < kLongText - 1)
        Check(EndsWith(p, " /I " + std::to_string(static_cast<int>(value.size()) - 1)));
      std::string u = value;
      ModifyScanUninstParam(&u, line->key);
      Check(u.size() < kLongText);
      Check(PortParameters(value, line->key).size() < kLongText);
      std::string recorded = RecordedPath(value, line->key);
      Check(recorded.size() <= value.size() + 9);
      Check(ConvertToDestination(value, line->key, section->name).size() < kLongText);
      InstallTypeFromWord(line->value);
      IsInfFile(value);
      ShortcutStartIn(value);
    }
    entries.push_back('\0');
    ParameterFields f = JoinParameterLines(entries.data(), entries.size());
    Check(f.inst.size() < kLongText && f.uninst.size() < kLongText && f.reinst.size() < kLongText);
    if (names.size() < 64) {
      std::vector<std::string> order = SearchOrder(names, section->name);
      Check(order.size() <= 7 * names.size() + 2);
    }
  }
  return 0;
}
