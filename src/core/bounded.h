// Bounded copies into fixed buffers: every function cuts at the buffer and always terminates it
// (a zero-sized buffer is left alone). Windows-free.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace bounded {

// Copies src into dst[size]; returns the length written. Cuts when src does not fit.
size_t Copy(char* dst, size_t size, const char* src);
// Copies at most n bytes of src into dst[size].
size_t CopyN(char* dst, size_t size, const char* src, size_t n);
// Appends src to the terminated text in dst[size]; returns the new length.
size_t Append(char* dst, size_t size, const char* src);
// printf into dst[size]; returns the length written (cut output is still terminated).
size_t Format(char* dst, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
size_t FormatV(char* dst, size_t size, const char* fmt, va_list ap) __attribute__((format(printf, 3, 0)));
// True when src (length strlen) fits in a buffer of size bytes with its terminator.
bool Fits(const char* src, size_t size);

template <size_t N> size_t Copy(char (&dst)[N], const char* src) { return Copy(dst, N, src); }
template <size_t N> size_t Append(char (&dst)[N], const char* src) { return Append(dst, N, src); }

}  // namespace bounded
