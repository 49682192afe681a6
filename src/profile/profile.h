// Profile files: the sectioned text files that drive setup (settings, command, configure, string and data
// files).
//
//   CSectionList   (core/section_list.h) the parsed sections and lines of one file.
//   CProfile       parses one profile file plus an optional string file (for %NAME% definitions), answers
//                  typed queries and writes single values back to the file on disk (the in-memory lists
//                  keep their old values until Reload).
//   CProfileReader joins a profile file with a string file and a message file: @NAME@ messages, $NAME$
//                  installer variables (through IProfileEnvironment) and the most specific section variant
//                  BASE.os.lang.NETWORK.WIRELESS.USB.
//
// Status values are Windows error codes: 0 success, 13 section or key missing or text not parsable, 14 buffer
// too small or line too long, 87 missing or empty argument, 259 no further line, else GetLastError().
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "core/section_list.h"

class CLog;

// What the profile reader needs from the installer environment. The environment gives it to each of its
// readers (CProfileReader::SetEnvironment); a reader without one does no $NAME$ expansion, sees the
// remote-install switch off, and FindBestSection uses no OS or language suffix.
struct IProfileEnvironment {
  // Expands the installer's $NAME$ variables in text[size] (size is 16384) in place. lcid 0, or a null or
  // empty langAbbr/langDir, means "use the current one".
  virtual void ExpandVariables(char* text, size_t size, unsigned short lcid, const char* langAbbr,
                               const char* langDir) = 0;
  // True while the remote-install switch (CT_SET_REMOTE_INSTALL) is on.
  virtual bool IsRemoteInstall() = 0;
  // OS define of the running system (value of the OS_DEFINE entry); null or empty when unknown.
  virtual const char* OsString() = 0;
  // Current language abbreviation; null or empty when unknown.
  virtual const char* LanguageAbbr() = 0;
  // The NETWORK, WIRELESS and USB_ONLY options.
  virtual bool OptionNetwork() = 0;
  virtual bool OptionWireless() = 0;
  virtual bool OptionUsbOnly() = 0;

 protected:
  ~IProfileEnvironment() = default;
};

class PROFILE_EXPORT CProfile {
 public:
  CProfile();
  // Default construction followed by Create(file, stringFile, false).
  CProfile(const char* file, const char* stringFile);
  virtual ~CProfile();
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  // Loads file into the main list (recording its path and setting the loaded flag), then stringFile (if
  // any) into the string list. Failures are not returned: callers test by querying. Returns 0.
  DWORD Create(const char* file, const char* stringFile, BOOL ignored = FALSE);
  // Clears both flags and both lists, then Create(file, stringFile).
  DWORD Reload(const char* file, const char* stringFile);

  // Copies the first value of key (cut to size - 1) and expands its %NAME% definitions. 0 or 13.
  DWORD GetString(const char* section, const char* key, char* buffer, DWORD size, BOOL convertEscapes);
  // *out = StringToDword(value). 0 or 13.
  DWORD GetDword(const char* section, const char* key, DWORD* out);
  // "cx,cy": 13 key missing, 87 fewer than two fields.
  DWORD GetControl(const char* section, const char* key, SIZE* out);
  // "x,y": 87 on any failure (missing key included).
  DWORD GetControl(const char* section, const char* key, POINT* out);
  // "left,top,right,bottom": 87 on any failure (missing key included).
  DWORD GetControl(const char* section, const char* key, RECT* out);
  // "r,g,b" as r | g << 8 | b << 16 (each field modulo 256): 13 key missing, 87 fewer than three fields.
  DWORD GetControl(const char* section, const char* key, DWORD* out);
  // Every section name: nulSeparated gives a double-terminated list, otherwise names separated by single
  // spaces in a buffer filled with spaces and terminated at its last byte. 0, 13 (no sections), 14.
  DWORD GetSectionName(char* buffer, DWORD size, BOOL nulSeparated);
  // One terminated entry per line: "key = value" expanded (%NAME%, escapes) or the bare key (left out with
  // skipKeysWithoutValue). The list ends with an extra terminator. 0, 13, 14, 87.
  DWORD GetAllKey(const char* section, char* buffer, DWORD size, BOOL skipKeysWithoutValue);

  // Writes to the file on disk through WritePrivateProfileStringA: 0 or GetLastError(); 87 for a missing
  // section or key. The text form with an empty key empties the section in the file.
  DWORD SetValue(const char* section, const char* key, const char* text);
  DWORD SetValue(const char* section, const char* key, DWORD value);        // "%d"
  DWORD SetValue(const char* section, const char* key, const POINT* value); // "%d,%d"
  DWORD SetValue(const char* section, const char* key, const RECT* value);  // "%d,%d,%d,%d"
  DWORD SetValue(const char* section, const char* key, const DWORD* colour); // "%d,%d,%d" r, g, b

  // Where problems of the files loaded next are written (a line cut, a comment without end); null: nowhere.
  // Not owned.
  void SetLog(CLog* log) { m_log = log; }

  bool IsLoaded() const { return m_loaded; }
  bool IsStringLoaded() const { return m_stringLoaded; }
  const char* Path() const { return m_path; }
  const CSectionList& List() const { return m_list; }
  const CSectionList& StringList() const { return m_strings; }

 protected:
  // Reads path into list: 0, 87 (empty path), 13 (not parsable) or the failing call's GetLastError().
  DWORD LoadFile(const char* path, CSectionList* list);
  // Keeps the STRINGS section of the string file (the main file's own when it is the same file) as the
  // definitions list; false when the file cannot be read.
  bool LoadDefinitions(const char* stringFile);
  // Splits processed text into lines and fills list. Always true.
  BOOL Parsing(const char* text, CSectionList* list);
  // Copies raw[length] to out (which holds 2 * length + 1 bytes), removing comments and folding line ends.
  BOOL ProcessData(const char* raw, char* out, DWORD length);
  // One trimmed line of text into out[*size]; *size gets the bytes consumed. 0, 14 or 259.
  DWORD ReadOneLine(const char* text, char* out, DWORD* size);
  BOOL IsSection(const char* line);
  static DWORD StringToDword(const char* text);
  // Value of the %NAME% token in section STRINGS (string file first, then main file), outer double quotes
  // removed. True when found.
  BOOL GetStringValue(const char* token, char* value, DWORD size);
  // Expands %NAME% definitions in text[size]; 0, 13 (last token undefined), 14 (would not fit), 87.
  DWORD ConvertDefinedString(char* text, DWORD size, BOOL convertEscapes);
  DWORD SetData(const char* section, const char* key, const char* text);
  // Kept for the exported surface: does nothing, returns 0.
  DWORD WriteData(const char* section, const char* key, const char* text);

  CSectionList m_list;       // the profile file
  CSectionList m_strings;    // the string file (%NAME% definitions only)
  bool m_loaded = false;
  bool m_stringLoaded = false;
  char m_path[520] = {};     // main file, kept for writing back
  CLog* m_log = nullptr;
  std::set<std::string> m_gaveUp;  // "section\nkey" of values whose definitions did not expand (logged once)
};

class CProfileReader {
 public:
  static const size_t kValueSize = 16384;  // every string query's output buffer
  static const size_t kSectionNameSize = 260;

  CProfileReader();
  virtual ~CProfileReader();
  CProfileReader(const CProfileReader&) = delete;
  CProfileReader& operator=(const CProfileReader&) = delete;

  // The installer environment this reader expands $NAME$ variables with and takes the remote-install
  // switch, OS, language and options from (null: none). Not owned.
  void SetEnvironment(IProfileEnvironment* env) { m_env = env; }
  IProfileEnvironment* Environment() const { return m_env; }
  // Log of the profile and message files (see CProfile::SetLog). Not owned.
  void SetLog(CLog* log);

  // Loads the profile (with stringFile) and the message file (with the same stringFile) when their paths
  // are not empty. True when the profile loaded.
  bool Open(const char* profileFile, const char* stringFile, const char* messageFile, bool convertEscapes);

  // Value of key with %NAME% definitions, @NAME@ messages and (with expandVariables, unless the remote
  // switch is on) $NAME$ variables expanded; out holds kValueSize bytes. lcid 0 / empty texts: current.
  bool GetString(const char* section, const char* key, char* out, bool expandVariables = false,
                 unsigned short lcid = 0, const char* langAbbr = nullptr, const char* langDir = nullptr);
  bool GetDword(const char* section, const char* key, DWORD* out);
  bool GetSize(const char* section, const char* key, SIZE* out);
  bool GetPoint(const char* section, const char* key, POINT* out);
  bool GetColor(const char* section, const char* key, DWORD* out);
  bool GetRect(const char* section, const char* key, RECT* out);
  // Every line of the section as terminated entries ("key = value" or key) into out[kValueSize], expanded
  // like GetString; the list ends with an extra terminator. True when the section exists. While the remote
  // switch is on: true, out untouched.
  bool GetAllKey(const char* section, char* out, bool expandVariables = false, unsigned short lcid = 0,
                 const char* langAbbr = nullptr, const char* langDir = nullptr);
  // For the installer's own callers, the same two queries without a caller's buffer: the value as GetString
  // gives it (out emptied when absent), and the entries as GetAllKey gives them, one string each (out
  // emptied first). The same results and limits as the buffer forms.
  bool GetText(const char* section, const char* key, std::string* out, bool expandVariables = false);
  bool GetLines(const char* section, std::vector<std::string>* out, bool expandVariables = false);
  // Space-separated section names.
  bool GetSectionName(char* out, DWORD size);
  // True when a section of that name exists (case-insensitive). Looked up in the parsed list itself, so
  // a file whose names do not fit in one 16384-byte name list still answers for every section.
  bool HasSection(const char* name);
  // Most specific existing variant of baseName (BASE.os.lang.NETWORK.WIRELESS.USB ... BASE) into
  // out[kSectionNameSize], upper-cased. False when none exists or the profile has no section.
  bool FindBestSection(const char* baseName, char* out);
  // Replaces @NAME@ references in text[kValueSize] with the messages of section MESSAGES.
  void ExpandMessages(char* text);
  // Reloads the message file (with the stored string file); on failure the messages are off.
  bool ReloadMessages(const char* messageFile);
  // Reloads the profile (with the stored string file).
  bool Reload(const char* profileFile);

  bool IsLoaded() const { return m_loaded; }
  bool IsMessageLoaded() const { return m_messageLoaded; }
  CProfile& Profile() { return m_profile; }
  CProfile& Messages() { return m_messages; }

 private:
  IProfileEnvironment* m_env = nullptr;
  CLog* m_log = nullptr;
  CProfile m_profile;       // profile file + string file
  CProfile m_messages;      // message file + string file
  char m_profilePath[520] = {};
  char m_messagePath[520] = {};
  char m_stringPath[520] = {};
  bool m_loaded = false;
  bool m_messageLoaded = false;
  bool m_convertEscapes = false;
};
