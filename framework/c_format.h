#pragma once
// printf's formats, done here rather than by the C library: the same text
// on every system and in every locale (a host may set any), and no
// allocation, so the audio thread may format too. Conversions: d i u o x X
// c s p f F e E g G a A and %%, with the flags, field widths, precisions
// ('*' included) and length modifiers of C99; %n writes nothing. Numbers
// come out as the GNU C library prints them in the "C" locale.

#include <cstdarg>
#include <cstddef>

// The printf check of the compiler for our own formatting functions: GNU
// formats everywhere (the C library's own may differ, ours never does).
#if defined(__MINGW32__)
#define QV_PRINTF_FORMAT(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#else
#define QV_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#endif

namespace qv {

// As vsnprintf: writes at most size - 1 characters and a terminating 0
// (nothing when size is 0) and answers the length the whole text has.
size_t format_c_into(char* out, size_t size, const char* fmt, va_list args);

} // namespace qv
