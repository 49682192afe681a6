/*
 * Joins two CProfile objects, the profile file and the message file, which are loaded with the
 * same string file, and adds expansion on top of their queries. Every query fails until Open or
 * Reload has loaded the profile. GetString and GetAllKey pass each value through CProfile's %NAME%
 * expansion, then @NAME@ messages from the message file's MESSAGES section, then the environment's
 * $NAME$ variables. FindBestSection builds a suffix list from the environment and lets
 * profile_text::VisitSectionCandidates offer names to AcceptCandidate. The stored paths let Reload
 * and ReloadMessages load again with the same string file.
 */
#include <cstring>
#include <memory>
#include <new>

#include "core/bounded.h"
#include "core/profile_text.h"
#include "log/log.h"
#include "profile/profile.h"

namespace {

bool Empty(const char* s) { return !s || !s[0]; }

// Callback for profile_text::ExpandMessages. The context is the message file's CProfile, and a
// name counts as found only when its MESSAGES value was read with status 0. That value has its own
// %NAME% definitions and escapes converted.
bool LookupMessage(void* context, const char* name, char* value, size_t size) {
  auto* messages = static_cast<CProfile*>(context);
  return messages->GetString("MESSAGES", name, value, static_cast<DWORD>(size), TRUE) == 0;
}

// Context passed through VisitSectionCandidates to AcceptCandidate: the list to search and the
// caller's kSectionNameSize buffer that receives the accepted name.
struct CandidateSearch {
  const CSectionList* list;
  char* out;
};

// Accepts a candidate only when the parsed list holds a section of that name, then copies the name
// into out, bounded to kSectionNameSize; a rejected candidate leaves out alone.
bool AcceptCandidate(void* context, const char* candidate) {
  auto* search = static_cast<CandidateSearch*>(context);
  if (!search->list->FindSection(candidate)) return false;
  bounded::Copy(search->out, CProfileReader::kSectionNameSize, candidate);
  return true;
}

}  // namespace

CProfileReader::CProfileReader() = default;
CProfileReader::~CProfileReader() = default;

// Forwards the log to both profiles, so it must be set before Open for problems met while loading
// to be written.
void CProfileReader::SetLog(CLog* log) {
  m_log = log;
  m_profile.SetLog(log);
  m_messages.SetLog(log);
}

bool CProfileReader::Open(const char* profileFile, const char* stringFile, const char* messageFile,
                          bool convertEscapes) {
  // Paths are stored even when empty or when loading fails, and a null path becomes an empty one.
  // The string path stored here is what later Reload and ReloadMessages pass on.
  bounded::Copy(m_profilePath, profileFile ? profileFile : "");
  bounded::Copy(m_stringPath, stringFile ? stringFile : "");
  bounded::Copy(m_messagePath, messageFile ? messageFile : "");
  m_convertEscapes = convertEscapes;
  // Both flags drop before loading, so a failed or skipped load turns the matching queries off
  // rather than answering from the previous file.
  m_loaded = false;
  m_messageLoaded = false;
  if (!Empty(profileFile)) {
    m_profile.Reload(profileFile, stringFile);
    m_loaded = m_profile.IsLoaded();
  }
  if (!Empty(messageFile)) {
    m_messages.Reload(messageFile, stringFile);
    m_messageLoaded = m_messages.IsLoaded();
  }
  return m_loaded;
}

bool CProfileReader::GetString(const char* section, const char* key, char* out, bool expandVariables,
                               unsigned short lcid, const char* langAbbr, const char* langDir) {
  if (!m_loaded || !out) return false;
  // The 16384-byte work buffer is taken from the heap with nothrow, so an allocation failure is a
  // plain false; out is written only after every step has succeeded.
  std::unique_ptr<char[]> value(new (std::nothrow) char[kValueSize]());
  if (!value) return false;
  // Because the steps run in this order, @NAME@ and $NAME$ references that a %NAME% definition
  // brings in are expanded as well.
  if (m_profile.GetString(section, key, value.get(), kValueSize, m_convertEscapes ? TRUE : FALSE) != 0) return false;
  if (m_messageLoaded) ExpandMessages(value.get());
  // $NAME$ expansion is skipped without an environment or while the remote-install switch is on;
  // lcid, langAbbr and langDir are passed through as given.
  if (expandVariables && m_env && !m_env->IsRemoteInstall())
    m_env->ExpandVariables(value.get(), kValueSize, lcid, langAbbr, langDir);
  bounded::Copy(out, kValueSize, value.get());
  return true;
}

bool CProfileReader::GetDword(const char* section, const char* key, DWORD* out) {
  return m_loaded && m_profile.GetDword(section, key, out) == 0;
}

bool CProfileReader::GetSize(const char* section, const char* key, SIZE* out) {
  return m_loaded && m_profile.GetControl(section, key, out) == 0;
}

bool CProfileReader::GetPoint(const char* section, const char* key, POINT* out) {
  return m_loaded && m_profile.GetControl(section, key, out) == 0;
}

bool CProfileReader::GetColor(const char* section, const char* key, DWORD* out) {
  return m_loaded && m_profile.GetControl(section, key, out) == 0;
}

bool CProfileReader::GetRect(const char* section, const char* key, RECT* out) {
  return m_loaded && m_profile.GetControl(section, key, out) == 0;
}

bool CProfileReader::GetAllKey(const char* section, char* out, bool expandVariables, unsigned short lcid,
                               const char* langAbbr, const char* langDir) {
  if (!m_loaded || !out) return false;
  // While the remote switch is on, the call reports success before anything is read and leaves out
  // as the caller had it.
  if ((m_env && m_env->IsRemoteInstall())) return true;
  std::unique_ptr<char[]> list(new (std::nothrow) char[kValueSize]());
  std::unique_ptr<char[]> entry(new (std::nothrow) char[kValueSize]());
  if (!list || !entry) return false;
  DWORD status = m_profile.GetAllKey(section, list.get(), kValueSize, FALSE);
  if (status == profile_text::kOutOfMemory) {
    // The section's list is longer than one value buffer: the entries that fit are given, and the cut is
    // said (the whole list would otherwise count as a missing section).
    constexpr DWORD kLongList = 1024 * 1024;
    // The retry uses a 1 MB buffer; a list longer even than that makes the second GetAllKey fail,
    // and the call returns false.
    list.reset(new (std::nothrow) char[kLongList]());
    if (!list) return false;
    status = m_profile.GetAllKey(section, list.get(), kLongList, FALSE);
    if (m_log)
      m_log->Write("Profile %s: [%s] is longer than %u bytes as a list; the entries after the cut are ignored",
                   m_profilePath, section, static_cast<unsigned>(kValueSize - 1));
  }
  if (status != 0) return false;
  size_t used = 0;
  // Walks the double-terminated list. Each entry is copied and expanded on its own, so one entry's
  // expansion cannot run into the next.
  for (const char* p = list.get(); *p; p += strlen(p) + 1) {
    bounded::Copy(entry.get(), kValueSize, p);
    if (m_messageLoaded) ExpandMessages(entry.get());
    if (expandVariables && m_env)
      m_env->ExpandVariables(entry.get(), kValueSize, lcid, langAbbr, langDir);
    size_t len = strlen(entry.get());
    // The + 2 keeps room for this entry's terminator and the list's final one. With used 16380 and
    // len 2, the sum 16384 is not above kValueSize, so the entry fills bytes 16380 to 16382 and
    // out[16383] ends the list. The loop stops at the first entry that does not fit, so shorter
    // entries after it are dropped too.
    if (used + len + 2 > kValueSize) break;  // entries that no longer fit are left out
    memcpy(out + used, entry.get(), len + 1);
    used += len + 1;
  }
  // The final terminator ends the list, also when no entry fit.
  out[used] = 0;
  return true;
}

bool CProfileReader::GetText(const char* section, const char* key, std::string* out, bool expandVariables) {
  if (!out) return false;
  // Cleared first, so out is empty whenever the call returns false.
  out->clear();
  std::unique_ptr<char[]> value(new (std::nothrow) char[kValueSize]());
  // Only expandVariables is passed on; lcid and the language texts take GetString's defaults,
  // which mean the current ones.
  if (!value || !GetString(section, key, value.get(), expandVariables)) return false;
  out->assign(value.get());
  return true;
}

bool CProfileReader::GetLines(const char* section, std::vector<std::string>* out, bool expandVariables) {
  if (!out) return false;
  out->clear();
  std::unique_ptr<char[]> list(new (std::nothrow) char[kValueSize]());
  if (!list || !GetAllKey(section, list.get(), expandVariables)) return false;
  // Each terminated entry becomes one string.
  for (const char* p = list.get(); *p; p += strlen(p) + 1) out->emplace_back(p);
  return true;
}

bool CProfileReader::GetSectionName(char* out, DWORD size) {
  // FALSE asks CProfile for space-separated names; a buffer that is too small gives a nonzero
  // status and so false.
  return m_loaded && m_profile.GetSectionName(out, size, FALSE) == 0;
}

bool CProfileReader::HasSection(const char* name) {
  // Looked up in the list itself: a name list cut at 16384 bytes would hide the sections behind the cut.
  return m_loaded && !Empty(name) && m_profile.List().FindSection(name) != nullptr;
}

bool CProfileReader::FindBestSection(const char* baseName, char* out) {
  if (!m_loaded || Empty(baseName) || !out) return false;
  // A profile without sections cannot match any candidate, so the visit is skipped.
  if (!m_profile.List().Head()) return false;
  const char* suffixes[profile_text::kMaxSuffixes];
  size_t count = 0;
  // Suffixes are gathered in the order os, language, NETWORK, WIRELESS, USB, and each is left out
  // when empty or off; WIRELESS counts only when NETWORK is on. Without an environment, count
  // stays 0 and the visit gets no suffix.
  if (m_env) {
    const char* os = m_env->OsString();
    const char* lang = m_env->LanguageAbbr();
    bool network = m_env->OptionNetwork();
    if (!Empty(os)) suffixes[count++] = os;
    if (!Empty(lang)) suffixes[count++] = lang;
    if (network) suffixes[count++] = "NETWORK";
    if (network && m_env->OptionWireless()) suffixes[count++] = "WIRELESS";
    if (m_env->OptionUsbOnly()) suffixes[count++] = "USB";
  }
  // out is written only by AcceptCandidate, and only for a candidate found in the list.
  CandidateSearch search{&m_profile.List(), out};
  return profile_text::VisitSectionCandidates(baseName, suffixes, count, kSectionNameSize, &AcceptCandidate,
                                              &search);
}

void CProfileReader::ExpandMessages(char* text) {
  // Does nothing when the message file is not loaded; text is treated as kValueSize bytes.
  if (!m_messageLoaded || !text) return;
  profile_text::ExpandMessages(text, kValueSize, &LookupMessage, &m_messages);
}

// Uses the string path from Open. The message path is replaced only on success, but the flag
// follows the latest attempt, so a failed reload turns messages off.
bool CProfileReader::ReloadMessages(const char* messageFile) {
  m_messages.Reload(messageFile, m_stringPath);
  m_messageLoaded = m_messages.IsLoaded();
  if (m_messageLoaded) bounded::Copy(m_messagePath, messageFile);
  return m_messageLoaded;
}

bool CProfileReader::Reload(const char* profileFile) {
  // Uses the string path from Open. The flag follows this attempt, and the profile path is
  // replaced only when loading succeeds.
  m_profile.Reload(profileFile, m_stringPath);
  m_loaded = m_profile.IsLoaded();
  if (m_loaded) bounded::Copy(m_profilePath, profileFile);
  return m_loaded;
}
