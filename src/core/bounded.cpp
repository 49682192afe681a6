/*
 * Copies, appends and printf-formats into fixed buffers, cutting instead of overflowing and
 * terminating whenever size is at least 1.
 */
#include "core/bounded.h"

#include <cstdio>
#include <cstring>

namespace bounded {

// Stops at n bytes, at size-1 or at src's terminator, whichever comes first; a null src leaves dst
// empty.
size_t CopyN(char* dst, size_t size, const char* src, size_t n) {
  if (!dst || size == 0) return 0;
  size_t len = 0;
  if (src) {
    while (len < n && len + 1 < size && src[len]) ++len;
    memcpy(dst, src, len);
  }
  dst[len] = 0;
  return len;
}

size_t Copy(char* dst, size_t size, const char* src) { return CopyN(dst, size, src, static_cast<size_t>(-1)); }

size_t Append(char* dst, size_t size, const char* src) {
  if (!dst || size == 0) return 0;
  // strnlen keeps the scan inside dst even when it has no terminator.
  size_t used = strnlen(dst, size);
  if (used >= size) {  // unterminated: terminate at the last byte
    dst[size - 1] = 0;
    return size - 1;
  }
  return used + CopyN(dst + used, size - used, src, static_cast<size_t>(-1));
}

size_t FormatV(char* dst, size_t size, const char* fmt, va_list ap) {
  if (!dst || size == 0) return 0;
  if (!fmt) {
    dst[0] = 0;
    return 0;
  }
  int n = vsnprintf(dst, size, fmt, ap);
  dst[size - 1] = 0;
  if (n < 0) {
    dst[0] = 0;
    return 0;
  }
  // vsnprintf returns the uncut length: "hello" into 4 bytes gives n 5, then "hel" and 3.
  return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

size_t Format(char* dst, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  size_t n = FormatV(dst, size, fmt, ap);
  va_end(ap);
  return n;
}

bool Fits(const char* src, size_t size) { return src && strlen(src) < size; }

}  // namespace bounded
