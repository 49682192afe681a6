// Rules of install items that need no Windows: install-type words, parameter-switch rewriting, share
// names, model-name tokens, the lines of parameter keys, the directory order of the target search and the
// built-in directory names per Windows version, the recorded form of found paths, and the small choices
// of the item set (default printer, TALO, selection without a page). Windows-free: the native tests and
// the fuzzer call these directly; CItemInfo, CItem and CCollector (src/install) call them with the text
// they read from the CD.
//
// Texts are narrow; every result is cut at kLongText - 1 characters (a "long text" of an item record), or
// at the limit a function names. Letter case is folded for ASCII letters only.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace item_rules {

constexpr size_t kLongText = 16384;   // long text of an item record, terminator included
constexpr size_t kPathText = 260;     // path-sized field, terminator included
constexpr size_t kTargetPath = 1024;  // paths of the target search, terminator included

// ---- Install types ----------------------------------------------------------------------------------

enum InstallType {
  kTypeNo = 0,       // "NO", unknown words, empty
  kTypeAll = 1,      // "ALL"
  kTypeChk = 2,      // "CHK"
  kTypeUnchk = 3,    // "UNCHK"
  kTypeGrayChk = 4,  // "GRAYCHK"
  kTypeDevChk = -2,  // "DEVCHK": decided by the device check
};
// The type of a word (compared without regard to case, blanks and tabs around it ignored).
int InstallTypeFromWord(const char* word);
// The device check's answer as a type: no device id 3, a matching one 2, another device 0.
// probe: 0 none, 1 match, 2 mismatch (the values of sysutil::DeviceIdProbe).
int InstallTypeFromDeviceProbe(int probe);
// Whether an item of that install type is selected when no page chose (setup type 1 install, or 0 when
// not recorded): "ALL" only for an install, "CHK" and "GRAYCHK" always.
bool TypeSelects(int type, int setupType);
// The types SetPrinterInfo takes with its only-offered flag: "ALL", "CHK", "GRAYCHK".
bool TypeOffered(int type);

// ---- Parameter switches -----------------------------------------------------------------------------

// The text without the switch sw ("/I", "/O", "/U", "/P"; found without regard to case, also as the start
// of a longer switch): the text before it is kept and the text goes on from the blank in front of the next
// "/" after it, so the switch and its argument go and the blank before the following switch stays; with no
// later "/" the rest goes. A character other than a blank or tab just before that "/" (switches written
// without a blank, "/I3/X") is not carried over: the following switch starts the rest. Returns whether
// the switch was there (when not, out is the whole text).
bool RemoveSwitch(const std::string& text, const char* sw, std::string* out);
// Text trimmed of blanks, tabs and double quotes at both ends.
std::string TrimQuoted(const std::string& text);
// Driver index -1: " /O \"<printer name>\"" after the text without "/O" (unchanged when the name, trimmed,
// is empty); otherwise " /I <index>" after the text without "/I". Returns whether the text changed.
bool ModifyPrinterParameters(std::string* params, int driverIndex, const std::string& printerName);
// " /U \"<model>\"" after the text without "/U"; unchanged when the text or the model is empty.
bool ModifyScanUninstParam(std::string* params, const std::string& model);
// The install parameters for a port: the text without "/P", one blank, then "/P\"<port>\"".
std::string PortParameters(const std::string& params, const std::string& port);

// ---- Texts of an item -----------------------------------------------------------------------------------

// Share name derived from a driver name and the manufacturer (SetSharName): both upper-cased; kind 1 when
// the driver holds " PCL 6", else 2 when it holds " PS", else 0; every occurrence of the manufacturer and
// of "SERIES" removed, then every blank and "-"; VERTEX shortened to "V", OFFICEDECK to "OD". Kind 0: that
// text; kinds 1 and 2: the text from its first character that is neither a letter nor "_", at most 259
// characters.
std::string DeriveShareName(const std::string& driver, const std::string& manufacturer);
// Puts the model name into a display text: a token "%NAME%" (from a "%" to the next "%", with at least one
// character between them and no blank or tab) is replaced everywhere by the model, then every "%s".
std::string ReplaceModelToken(const std::string& text, const std::string& model);

// The three parameter fields joined from the lines of an item section (GetParameters).
struct ParameterFields {
  std::string inst, uninst, reinst;
  // Lines left out because the join would have passed kLongText - 1 characters (per field).
  int cutInst = 0, cutUninst = 0, cutReinst = 0;
};
// entries: the section's lines as "key = value" texts (each terminated, the list ended by an empty text),
// at most size bytes. A line shorter than 12 characters or without "=" is skipped; the name (before the
// first "=", trimmed of blanks and tabs, upper-cased) INST_PARAM, UNINST_PARAM or REINST_PARAM appends its
// value (trimmed; empty values skipped) to its field, the values joined with single blanks in line order.
// A value that would make its field longer than kLongText - 1 characters is left out, as is every later
// value of that field (counted in cut...).
ParameterFields JoinParameterLines(const char* entries, size_t size);

// ---- Target search --------------------------------------------------------------------------------------

// The built-in directory names for an operating-system code (3, 4, 6, 7, 9, 12, 13, 14, 16, 18, 19 of
// GetOsType) and the 64-bit flag, in search order; empty for any other code.
std::vector<std::string> BuiltInDirectories(int osCode, bool is64Bit);
// The subdirectories (relative, "\"-separated) the target search tries after the directory itself, in
// order, for the list names (empty names skipped) and the language directory name (may be empty).
// "English" is never tried twice.
std::vector<std::string> SearchOrder(const std::vector<std::string>& names, const std::string& language);
// The recorded form of a found path: upper-cased, with the upper-cased source directory at its start
// (followed by "\" or the end) replaced by "$SRC_DIR$".
std::string RecordedPath(const std::string& found, const std::string& sourceDir);
// The path up to (not including) its last "\"; empty when it has none.
std::string DirectoryOf(const std::string& path);
// True when the text after the last "." is "inf" (without regard to case).
bool IsInfFile(const std::string& path);

// ---- Item set -------------------------------------------------------------------------------------------

// One printer item as the default-printer choice sees it.
struct PrinterChoice {
  std::string driver;
  bool isDefault = false;  // DEFAULT_PRINTER given
};
// FindAndSetDefaultPrinter: walking the printers in order, stops at the first already marked default
// (no choice, -1); otherwise the first whose driver holds " PCL 6", or neither " PCL 6" nor " PS"
// (compared without regard to case). -1 when none qualifies.
int ChooseDefaultPrinter(const std::vector<PrinterChoice>& printers);
// A driver that turns the TALO option on: holds " PCL" (upper-cased comparison).
bool IsTaloDriver(const std::string& driver);
// Start-in folder of a shortcut without START_IN: the target trimmed of blanks, tabs and double quotes, up
// to (not including) its last "\"; empty when it has none.
std::string ShortcutStartIn(const std::string& target);
// The language ids the item-language section is asked for, in order: the id, its primary language
// (id & 0x3FF), the system id, the system primary language (duplicates kept: each is one lookup).
std::vector<unsigned> ItemLanguageKeys(unsigned languageId, unsigned systemLanguageId);

// ---- Paths of the destination ---------------------------------------------------------------------------

// ConvertToDestination: "$SRC_DIR$" becomes "$DEST_INST_DIR$", then the source directory (without regard
// to case, where followed by "\" or the end) becomes the destination install directory.
std::string ConvertToDestination(const std::string& text, const std::string& sourceDir,
                                 const std::string& destInstallDir);
// Every occurrence of token (case-sensitive) replaced by value.
std::string ReplaceAllText(const std::string& text, const std::string& token, const std::string& value);
// Cuts text to kLongText - 1 characters.
std::string CutLong(std::string text);
// Upper-cased ASCII letters.
std::string Upper(std::string text);
// Case-insensitive (ASCII) search.
bool ContainsNoCase(const std::string& text, const std::string& part);
// Text trimmed of blanks and tabs.
std::string TrimBlanks(const std::string& text);

}  // namespace item_rules
