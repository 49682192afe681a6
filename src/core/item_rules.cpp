/*
 * Pure text rules for install items, built from small ASCII case-folding, trimming and replacing
 * helpers. RemoveSwitch is the shared step of the three switch rewriters, which append a fresh
 * switch after the text it leaves. The share-name, model-token, parameter-line, target-search and
 * destination-path rules reuse Upper, ReplaceAllText and CutLong. No state is shared: each
 * function takes its texts and returns a new one, mostly cut to kLongText - 1 characters.
 */
#include "core/item_rules.h"

#include <cstring>

namespace item_rules {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Lengths are compared first, so "CHK" never matches "CHKX". Only ASCII letters fold, through
// UpperChar on both sides.
bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

// Removes every occurrence of part from text (both upper-cased already).
void EraseAll(std::string* text, const std::string& part) {
  // An empty part would be found at position 0 forever, so it returns at once.
  if (part.empty()) return;
  // Each search starts again from the front, so an occurrence formed by an earlier erase goes too:
  // erasing "AB" from "AABB" leaves "AB", and that goes as well, giving "".
  size_t p;
  while ((p = text->find(part)) != std::string::npos) text->erase(p, part.size());
}

// Replaces every occurrence of token, where followed by "\" or the end, without regard to case.
std::string ReplaceDirectory(const std::string& text, const std::string& dir, const std::string& value) {
  if (dir.empty()) return text;
  // The search runs on upper-cased copies, but pieces are appended from the original text. Upper
  // maps one character to one, so positions in both line up.
  std::string upperText = Upper(text), upperDir = Upper(dir);
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t p = upperText.find(upperDir, from);
    // A match not followed by "\" or the end is skipped. With dir "C:\CD", "C:\CDROM\X" is passed
    // over and "C:\CD\X" is replaced.
    while (p != std::string::npos) {
      size_t end = p + upperDir.size();
      if (end == upperText.size() || upperText[end] == '\\') break;
      // Searching again from p + 1 lets an overlapping later candidate still be tried.
      p = upperText.find(upperDir, p + 1);
    }
    if (p == std::string::npos) break;
    out.append(text, from, p - from);
    out += value;
    // The search goes on in upperText after the match, so the inserted value is never searched
    // itself.
    from = p + upperDir.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

// ---- General -------------------------------------------------------------------------------------------

std::string CutLong(std::string text) {
  // This keeps 16383 characters, leaving room for the terminator of a record's long-text field.
  if (text.size() > kLongText - 1) text.resize(kLongText - 1);
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = UpperChar(c);
  return text;
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
  return Upper(text).find(Upper(part)) != std::string::npos;
}

std::string TrimBlanks(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string TrimQuoted(const std::string& text) {
  size_t b = 0, e = text.size();
  auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
  while (b < e && trimmed(text[b])) ++b;
  while (e > b && trimmed(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Replacement is left to right and without overlap: in "aaa", token "aa" and value "b" give "ba".
// An empty token returns the text unchanged.
std::string ReplaceAllText(const std::string& text, const std::string& token, const std::string& value) {
  if (token.empty()) return text;
  std::string out;
  size_t from = 0, p;
  while ((p = text.find(token, from)) != std::string::npos) {
    out.append(text, from, p - from);
    out += value;
    from = p + token.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

// ---- Install types ----------------------------------------------------------------------------------

int InstallTypeFromWord(const char* word) {
  // A null word counts as kTypeNo. Blanks and tabs around the word are trimmed before the
  // comparisons.
  if (!word) return kTypeNo;
  std::string w = TrimBlanks(word);
  if (EqualNoCase(w, "ALL")) return kTypeAll;
  if (EqualNoCase(w, "CHK")) return kTypeChk;
  if (EqualNoCase(w, "UNCHK")) return kTypeUnchk;
  if (EqualNoCase(w, "GRAYCHK")) return kTypeGrayChk;
  if (EqualNoCase(w, "DEVCHK")) return kTypeDevChk;
  return kTypeNo;
}

int InstallTypeFromDeviceProbe(int probe) {
  // Any probe other than 1 or 2, including 0 (no device), gives kTypeUnchk.
  switch (probe) {
    case 1: return kTypeChk;
    case 2: return kTypeNo;
    default: return kTypeUnchk;
  }
}

bool TypeSelects(int type, int setupType) {
  if (type == kTypeChk || type == kTypeGrayChk) return true;
  // For example, kTypeAll with setupType 2 is not selected, but with 0 or 1 it is.
  return type == kTypeAll && (setupType == 1 || setupType == 0);
}

bool TypeOffered(int type) { return type == kTypeAll || type == kTypeChk || type == kTypeGrayChk; }

// ---- Parameter switches -----------------------------------------------------------------------------

bool RemoveSwitch(const std::string& text, const char* sw, std::string* out) {
  // Upper-casing is only used to find the position. The kept pieces come from the original text,
  // so their case stays. Only the first occurrence is removed.
  std::string upper = Upper(text);
  std::string s = Upper(sw ? sw : "");
  size_t p = s.empty() ? std::string::npos : upper.find(s);
  if (p == std::string::npos) {
    *out = text;
    return false;
  }
  std::string kept = text.substr(0, p);
  // For "/I 3 /X 1" and "/I": p is 0 and next is 5. text[4] is a blank, so the rest starts at 4
  // and the result is " /X 1".
  size_t next = text.find('/', p + s.size());
  if (next != std::string::npos) {
    // Requiring next > p + s.size() keeps the blank check from looking inside the removed switch
    // itself.
    size_t from = (next > p + s.size() && IsBlank(text[next - 1])) ? next - 1 : next;
    kept.append(text, from, std::string::npos);
  }
  *out = kept;
  return true;
}

bool ModifyPrinterParameters(std::string* params, int driverIndex, const std::string& printerName) {
  std::string kept;
  if (driverIndex == -1) {
    std::string name = TrimQuoted(printerName);
    // An empty name returns before params is touched.
    if (name.empty()) return false;
    RemoveSwitch(*params, "/O", &kept);
    kept += " /O \"" + name + "\"";
  } else {
    RemoveSwitch(*params, "/I", &kept);
    kept += " /I " + std::to_string(driverIndex);
  }
  // The cut comes after the new switch is appended, so an over-long text loses its end, which may
  // be the new switch.
  kept = CutLong(kept);
  // Re-applying the same switch reports no change: "x /I 3" with index 3 first becomes "x", then
  // "x /I 3" again, so the result is false.
  bool changed = kept != *params;
  *params = kept;
  return changed;
}

bool ModifyScanUninstParam(std::string* params, const std::string& model) {
  std::string name = TrimQuoted(model);
  // Unlike the printer rewrite, an empty parameter text is also left as it is.
  if (params->empty() || name.empty()) return false;
  std::string kept;
  RemoveSwitch(*params, "/U", &kept);
  kept = CutLong(kept + " /U \"" + name + "\"");
  bool changed = kept != *params;
  *params = kept;
  return changed;
}

std::string PortParameters(const std::string& params, const std::string& port) {
  std::string kept;
  RemoveSwitch(params, "/P", &kept);
  // The port is put in quotes straight after "/P", with no blank between them. A text without "/P"
  // still gets the switch.
  return CutLong(kept + " /P\"" + port + "\"");
}

// ---- Texts of an item -----------------------------------------------------------------------------------

std::string DeriveShareName(const std::string& driver, const std::string& manufacturer) {
  std::string d = Upper(driver);
  // The kind is taken before blanks and the manufacturer are removed, because " PCL 6" and " PS"
  // need their leading blank.
  int kind = d.find(" PCL 6") != std::string::npos ? 1 : d.find(" PS") != std::string::npos ? 2 : 0;
  EraseAll(&d, Upper(manufacturer));
  EraseAll(&d, "SERIES");
  std::string packed;
  for (char c : d)
    if (c != ' ' && c != '-') packed += c;
  packed = ReplaceAllText(packed, "VERTEX", "V");
  packed = ReplaceAllText(packed, "OFFICEDECK", "OD");
  if (kind == 0) return CutLong(packed);
  size_t from = 0;
  while (from < packed.size() && (IsLetter(packed[from]) || packed[from] == '_')) ++from;
  std::string share = packed.substr(from);
  // A path-sized field holds 259 characters plus its terminator.
  if (share.size() > kPathText - 1) share.resize(kPathText - 1);
  return share;
}

std::string ReplaceModelToken(const std::string& text, const std::string& model) {
  std::string out = text;
  // Each "%" pair is tried in turn. A pair with a blank or nothing between its signs moves on to
  // start at its closing "%", so in "50% off %M%" the pair "% off %" is rejected and "%M%" is then
  // found. Only the first valid token is replaced, but everywhere it occurs.
  size_t a = out.find('%');
  while (a != std::string::npos) {
    size_t b = out.find('%', a + 1);
    if (b == std::string::npos) break;
    // "%%" has nothing between its signs, so it is never a token.
    bool token = b > a + 1;
    for (size_t i = a + 1; token && i < b; ++i)
      if (IsBlank(out[i])) token = false;
    if (token) {
      out = ReplaceAllText(out, out.substr(a, b - a + 1), model);
      break;
    }
    a = b;
  }
  return CutLong(ReplaceAllText(out, "%s", model));
}

ParameterFields JoinParameterLines(const char* entries, size_t size) {
  ParameterFields f;
  if (!entries) return f;
  struct Field {
    const char* name;
    std::string* text;
    int* cut;
  } fields[] = {{"INST_PARAM", &f.inst, &f.cutInst},
                {"UNINST_PARAM", &f.uninst, &f.cutUninst},
                {"REINST_PARAM", &f.reinst, &f.cutReinst}};
  size_t pos = 0;
  // The list ends at an empty text. strnlen keeps a last line that has no terminator within size
  // from being read past the buffer.
  while (pos < size && entries[pos]) {
    size_t len = strnlen(entries + pos, size - pos);
    std::string line(entries + pos, len);
    pos += len + 1;
    size_t eq = line.find('=');
    if (line.size() < 12 || eq == std::string::npos) continue;
    std::string name = Upper(TrimBlanks(line.substr(0, eq)));
    std::string value = TrimBlanks(line.substr(eq + 1));
    if (value.empty()) continue;
    // The same name is checked against each of the three fields, so every line is tried for all of
    // them.
    for (Field& field : fields) {
      if (name != field.name) continue;
      // Joined as "value value ... " with one trailing blank that goes at the end.
      if (*field.cut || field.text->size() + value.size() > kLongText - 1) {
        ++*field.cut;
      } else {
        *field.text += value;
        *field.text += ' ';
      }
    }
  }
  for (Field& field : fields)
    if (!field.text->empty()) field.text->pop_back();
  return f;
}

// ---- Target search --------------------------------------------------------------------------------------

std::vector<std::string> BuiltInDirectories(int osCode, bool is64Bit) {
  // Codes 3 to 12 give names only for 32-bit systems. With is64Bit set they break out and get the
  // empty list.
  switch (osCode) {
    case 3:
    case 4:
      if (!is64Bit) return {"WIN98ME", "WIN9X", "WIN95"};
      break;
    case 6:
    case 7:
      if (!is64Bit) return {"WIN98ME", "WIN9X", "WIN98"};
      break;
    case 9:
      if (!is64Bit) return {"WIN98ME", "WIN9X", "WINME"};
      break;
    case 12:
      if (!is64Bit) return {"WINNT", "WINNT40"};
      break;
    case 13:
      if (!is64Bit) return {"WinXP_2000_VISTA_32", "WinXP_2000_VISTA", "WINXP2K", "WIN2KXP", "WIN2000"};
      break;
    case 14:
    case 16:
      if (is64Bit) return {"WinXP_VISTA_64", "WINXP_64", "WinXP_VISTA", "WINXP"};
      return {"WinXP_2000_VISTA_32", "WinXP_2000_VISTA", "WINXP2K", "WIN2KXP", "WINXP"};
    case 18:
    case 19:
      if (is64Bit) return {"WinXP_VISTA_64", "VISTA_64", "VISTA"};
      return {"VISTA", "WinXP_2000_VISTA_32", "WinXP_2000_VISTA"};
    default:
      break;
  }
  return {};
}

// With names {"A"} and language "French", the order is A, French, English, A\French, A\English,
// French\A, English\A. With language "english" in any case, English is tried only as the language.
std::vector<std::string> SearchOrder(const std::vector<std::string>& names, const std::string& language) {
  std::vector<std::string> d;
  for (const std::string& n : names)
    if (!n.empty()) d.push_back(n);
  const std::string english = "English";
  const std::string& l = language;
  bool withLanguage = !l.empty();
  bool withEnglish = withLanguage && !EqualNoCase(l, english.c_str());
  std::vector<std::string> order;
  for (const std::string& n : d) order.push_back(n);
  if (withLanguage) order.push_back(l);
  if (withEnglish) order.push_back(english);
  if (withLanguage)
    for (const std::string& n : d) order.push_back(n + "\\" + l);
  if (withEnglish)
    for (const std::string& n : d) order.push_back(n + "\\" + english);
  if (withLanguage)
    for (const std::string& n : d) order.push_back(l + "\\" + n);
  if (withEnglish)
    for (const std::string& n : d) order.push_back(english + "\\" + n);
  return order;
}

std::string RecordedPath(const std::string& found, const std::string& sourceDir) {
  std::string upper = Upper(found);
  std::string dir = Upper(sourceDir);
  // The trailing "\" of the source directory is dropped, so "D:\" and "D:" match alike.
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  // The prefix must end at "\" or at the end of the path. With source "D:\CD", "D:\CD\X.INF"
  // becomes "$SRC_DIR$\X.INF", while "D:\CDROM\X.INF" is only upper-cased.
  if (!dir.empty() && upper.compare(0, dir.size(), dir) == 0 &&
      (upper.size() == dir.size() || upper[dir.size()] == '\\')) {
    upper.replace(0, dir.size(), "$SRC_DIR$");
  }
  return upper;
}

std::string DirectoryOf(const std::string& path) {
  size_t p = path.rfind('\\');
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

bool IsInfFile(const std::string& path) {
  size_t p = path.rfind('.');
  // "A.INF" gives true, "A.INF.BAK" gives false, and a path with no "." gives false.
  return p != std::string::npos && EqualNoCase(path.substr(p + 1), "inf");
}

// ---- Item set -------------------------------------------------------------------------------------------

int ChooseDefaultPrinter(const std::vector<PrinterChoice>& printers) {
  for (size_t i = 0; i < printers.size(); ++i) {
    const PrinterChoice& p = printers[i];
    // Order decides: [PS driver, default printer] gives -1, while [PCL 6 driver, default printer]
    // gives 0.
    if (p.isDefault) return -1;
    bool pcl6 = ContainsNoCase(p.driver, " PCL 6");
    bool ps = ContainsNoCase(p.driver, " PS");
    if (pcl6 || !ps) return static_cast<int>(i);
  }
  return -1;
}

bool IsTaloDriver(const std::string& driver) { return Upper(driver).find(" PCL") != std::string::npos; }

std::string ShortcutStartIn(const std::string& target) { return DirectoryOf(TrimQuoted(target)); }

std::vector<unsigned> ItemLanguageKeys(unsigned languageId, unsigned systemLanguageId) {
  // Example: 0x0C0A & 0x3FF is 0x00A.
  return {languageId & 0xFFFF, languageId & 0x3FF, systemLanguageId & 0xFFFF, systemLanguageId & 0x3FF};
}

// ---- Paths of the destination ---------------------------------------------------------------------------

std::string ConvertToDestination(const std::string& text, const std::string& sourceDir,
                                 const std::string& destInstallDir) {
  // The marker is replaced case-sensitively first. The source directory is then replaced case-free
  // in the result.
  std::string out = ReplaceAllText(text, "$SRC_DIR$", "$DEST_INST_DIR$");
  return CutLong(ReplaceDirectory(out, sourceDir, destInstallDir));
}

}  // namespace item_rules
