#pragma once
// Number <-> text conversions that never depend on the process locale
// (hosts call setlocale). Integer parsing saturates like a 32-bit long.

#include "framework/c_format.h"

#include <cstdarg>
#include <cstdint>
#include <string>

namespace qv {

// vsnprintf in the C locale.
std::string vformat_c(const char* fmt, va_list args);
std::string format_c(const char* fmt, ...) QV_PRINTF_FORMAT(1, 2);
// The same into a caller's buffer, never allocating (audio thread): answers
// the length written, truncated to size - 1; 0 on a formatting error.
int format_c_to(char* out, int size, const char* fmt, ...) QV_PRINTF_FORMAT(3, 4);
int vformat_c_to(char* out, int size, const char* fmt, va_list args);

// strtod in the C locale; *end_offset (when given) receives the number of
// bytes consumed, 0 when no number was read.
double parse_double(const char* text, int* end_offset = nullptr);

// strtol with a 32-bit long: out-of-range values saturate to INT32_MIN/MAX.
int32_t parse_long32(const char* text, int radix = 10, int* end_offset = nullptr);

} // namespace qv
