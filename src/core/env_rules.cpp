/*
 * Supplies installer rules that need no Windows: a two-letter abbreviation for a language id, the
 * search for an OS string through a caller-supplied lookup callback, and filling and checking text
 * for file patterns and %NAME% or $NAME$ markers. FindOsDefine has a fixed order: 64-bit keys
 * first, then the platform key, then on NT a walk down through older versions. Each step of that
 * walk is logged through the optional LogLine callback. The text helpers never hand configured
 * text to printf and write through bounded, cut at the buffer.
 */
#include "core/env_rules.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bounded.h"

namespace env_rules {

const char* BuiltInLanguageAbbr(uint16_t langId) {
  // The low 10 bits are the primary language and the high 6 the sublanguage; only two primaries
  // look at the sublanguage, where sublanguage 1 picks the first code.
  unsigned primary = langId & 0x3FF;
  unsigned sub = langId >> 10;
  switch (primary) {
    case 1: return "AB";
    case 4: return sub == 1 ? "CT" : "CP";
    case 5: return "CZ";
    case 6: return "DN";
    case 7: return "GR";
    case 8: return "GK";
    case 10: return "SP";
    case 11: return "FI";
    case 12: return "FN";
    case 13: return "HB";
    case 14: return "HU";
    case 16: return "IT";
    case 17: return "JP";
    case 18: return "KR";
    case 19: return "DT";
    case 20: return "NR";
    case 21: return "PO";
    case 22: return sub == 1 ? "BP" : "PT";
    case 25: return "RU";
    case 29: return "SW";
    case 30: return "TI";
    case 31: return "TK";
    case 33: return "IN";
    default: return "EN";
  }
}

namespace {

void Log(LogLine log, void* ctx, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Log(LogLine log, void* ctx, const char* fmt, ...) {
  // Without a callback nothing is formatted; a line longer than 511 characters is cut.
  if (!log) return;
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  bounded::FormatV(line, sizeof line, fmt, ap);
  va_end(ap);
  log(ctx, line);
}

// Product-type suffixes tried before the bare key: workstation .PRO, domain controller .DOM then .SER,
// server .SER.
int TypeSuffixes(const OsVersion& v, const char* out[2]) {
  // Without a product type no suffixed keys are tried, only bare ones.
  if (!v.hasProductType) return 0;
  switch (v.productType) {
    case 1: out[0] = ".PRO"; return 1;
    case 2: out[0] = ".DOM"; out[1] = ".SER"; return 2;
    case 3: out[0] = ".SER"; return 1;
    default: return 0;
  }
}

}  // namespace

bool FindOsDefine(const OsVersion& v, DefineLookup lookup, void* ctx, LogLine log, void* logCtx, char* out,
                  size_t size) {
  if (!lookup || !out || size == 0) return false;
  out[0] = 0;
  char key[64];
  // Platform 2, version 5.1 gives "0X00020501".
  bounded::Format(key, sizeof key, "0X%04X%02X%02X", v.platform, v.major, v.minor);
  const char* suffixes[2] = {nullptr, nullptr};
  int nSuffixes = TypeSuffixes(v, suffixes);

  // Under WOW64 the bare ".64" key wins over its suffixed forms, and both over the plain platform
  // key.
  if (v.wow64) {
    char k64[80];
    bounded::Format(k64, sizeof k64, "%s.64", key);
    if (lookup(ctx, k64, out, size)) return true;
    for (int i = 0; i < nSuffixes; ++i) {
      char k[96];
      bounded::Format(k, sizeof k, "%s.64%s", key, suffixes[i]);
      if (lookup(ctx, k, out, size)) return true;
    }
  }
  if (v.platform == 1 && v.major == 4 && v.minor == 10 && v.windowsMe) bounded::Copy(key, "0X0001045A");
  if (lookup(ctx, key, out, size)) return true;
  // Only NT goes on to search older versions; 9x fails here.
  if (v.platform != 2) return false;

  Log(log, logCtx, "OS Define not found, so installer finds Lastest Version OS Define");
  Log(log, logCtx, "OS Major Version [0x%04x] , minor version [0x%04x], 64bit [%d]", v.major, v.minor,
      v.wow64 ? 1 : 0);
  // From 6.1 the walk tries 6.1 and 6.0, then 5.5 down to 5.0, then 4.5 down to 4.0; for each
  // version the suffixed keys come before the bare one. A major below 4 tries nothing.
  for (int major = static_cast<int>(v.major); major >= 4; --major) {
    int firstMinor = major == static_cast<int>(v.major) ? static_cast<int>(v.minor) : 5;
    for (int minor = firstMinor; minor >= 0; --minor) {
      char candidate[64];
      bounded::Format(candidate, sizeof candidate, "0X%04X%02X%02X%s", v.platform, major, minor,
                      v.wow64 ? ".64" : "");
      for (int i = 0; i < nSuffixes; ++i) {
        char k[96];
        bounded::Format(k, sizeof k, "%s%s", candidate, suffixes[i]);
        Log(log, logCtx, "Find Define ==> (%s)", k);
        if (lookup(ctx, k, out, size)) {
          Log(log, logCtx, "OS String was found ==> [%s]", out);
          return true;
        }
      }
      Log(log, logCtx, "Find Define ==> (%s)", candidate);
      if (lookup(ctx, candidate, out, size)) {
        Log(log, logCtx, "OS String was found ==> [%s]", out);
        return true;
      }
    }
  }
  // On failure out is left empty.
  out[0] = 0;
  return false;
}

int FillFilePattern(const char* pattern, const char* value, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (!pattern) return 0;
  int markers = 0;
  // All markers are counted but only the first is filled, so the caller can tell a pattern with
  // none or with more than one. "Lang_%s.str" with "EN" gives "Lang_EN.str" and returns 1.
  for (const char* p = pattern; (p = strstr(p, "%s")) != nullptr; p += 2) ++markers;
  const char* first = strstr(pattern, "%s");
  if (!first) {
    bounded::Copy(out, size, pattern);
    return 0;
  }
  bounded::CopyN(out, size, pattern, static_cast<size_t>(first - pattern));
  bounded::Append(out, size, value ? value : "");
  bounded::Append(out, size, first + 2);
  return markers;
}

bool FindUnexpandedMarker(const char* text, char* marker, size_t size) {
  if (marker && size) marker[0] = 0;
  if (!text) return false;
  auto nameChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '!';
  };
  for (const char* p = text; *p; ++p) {
    if (*p != '%' && *p != '$') continue;
    const char* q = p + 1;
    while (nameChar(*q) && q - p <= 64) ++q;
    if (*q == *p && q > p + 1) {
      if (marker && size) bounded::CopyN(marker, size, p, static_cast<size_t>(q - p + 1));
      return true;
    }
  }
  return false;
}

int ReplaceAll(char* text, size_t size, const char* token, const char* value) {
  if (!text || size == 0 || !token || !*token) return 0;
  if (!value) value = "";
  size_t tokenLen = strlen(token);
  std::string result;
  int count = 0;
  const char* p = text;
  // The search resumes after each match in the original text, so a value holding the token is not
  // scanned again and matches never overlap: "aaa" with token "aa" gives one replacement.
  while (const char* hit = strstr(p, token)) {
    result.append(p, hit);
    result.append(value);
    p = hit + tokenLen;
    ++count;
  }
  // With no match the text is left as it was.
  if (count == 0) return 0;
  result.append(p);
  bounded::Copy(text, size, result.c_str());
  return count;
}

}  // namespace env_rules
