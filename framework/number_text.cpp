/*
 * Turns numbers into text and back by fixed C-locale rules. Formatting ends in format_c_into:
 * vformat_c sizes a string to fit, vformat_c_to cuts the text to the caller's buffer. Both parsers
 * set the end offset to 0 first, then skip white space, settle the base and read digits. The
 * offset counts from the start of the text, so skipped space is included. No state is kept between
 * calls.
 */
#include "framework/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace qv {

std::string vformat_c(const char* fmt, va_list args) {
    if (!fmt) return {};
    char small[256];
    va_list copy;
    // The first pass uses up the copy, leaving args fresh for a second one.
    va_copy(copy, args);
    const size_t n = format_c_into(small, sizeof small, fmt, copy);
    va_end(copy);
    // n is the full length wanted, even when small was too short: 255 characters fit beside the
    // terminator, 256 take a second pass with 257 bytes.
    if (n < sizeof small) return std::string(small, n);
    std::vector<char> big(n + 1);
    format_c_into(big.data(), big.size(), fmt, args);
    return std::string(big.data(), n);
}

std::string format_c(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string r = vformat_c(fmt, args);
    va_end(args);
    return r;
}

int format_c_to(char* out, int size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = vformat_c_to(out, size, fmt, args);
    va_end(args);
    return n;
}

int vformat_c_to(char* out, int size, const char* fmt, va_list args) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!fmt) return 0;
    const size_t n = format_c_into(out, size_t(size), fmt, args);
    // A text of 10 characters in a buffer of 8 answers 7, the characters kept before the
    // terminator.
    return n < size_t(size) ? int(n) : size - 1;
}

namespace {

// isspace in the C locale.
bool nt_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool nt_hex_digit(char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The exponent of a number text, saturated: past this no double's digits
// could bring the value back into range, however many there are (a text is
// shorter than INT_MAX).
constexpr int64_t nt_exponent_cap = int64_t{1} << 40;

int64_t nt_exponent(const char* p, const char* end) {
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    int64_t e = 0;
    // Digits past the cap are still walked over; e stays below 2^44, far inside int64_t.
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (e < nt_exponent_cap) e = e * 10 + (*p - '0');
    return negative ? -e : e;
}

// A value beyond double's range (from_chars leaves it unset): strtod's
// infinity when the number's first significant digit lies left of the
// point, else its zero.
double nt_out_of_range(const char* digits, const char* end, bool hex) {
    int64_t whole_digits = 0, leading_zeros = 0;
    bool seen_point = false, significant = false;
    const char* p = digits;
    // In hex, e is a digit, so only p ends the mantissa there.
    for (; p < end && (*p | 0x20) != (hex ? 'p' : 'e'); ++p) {
        if (*p == '.') {
            seen_point = true;
        } else if (!seen_point) {
            if (significant || *p != '0') significant = true, ++whole_digits;
        } else if (!significant) {
            if (*p == '0') ++leading_zeros;
            else significant = true;
        }
    }
    const int64_t exponent = p < end ? nt_exponent(p + 1, end) : 0;
    // The place of the first significant digit, in digits.
    const int64_t first = whole_digits > 0 ? whole_digits - 1 : -(leading_zeros + 1);
    // A hex digit spans four binary places, the unit of a hex exponent. 1e999 gives 0 + 999, so
    // infinity; 0.001e-400 gives -3 - 400, so zero.
    return (hex ? first * 4 : first) + exponent >= 0 ? HUGE_VAL : 0.0;
}

} // namespace

double parse_double(const char* text, int* end_offset) {
    if (end_offset) *end_offset = 0;
    if (!text) return 0.0;
    const char* p = text;
    while (nt_space(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* end = p;
    while (*end) ++end;
    // A prefix needs a hex digit behind it: 0xg reads as 0 and consumes one byte. The tests stop
    // at the first mismatch, so none looks past the terminator.
    const bool hex = p[0] == '0' && (p[1] | 0x20) == 'x' && (nt_hex_digit(p[2]) || (p[2] == '.' && nt_hex_digit(p[3])));
    const char* digits = hex ? p + 2 : p;
    double v = 0.0;
    std::from_chars_result r =
        std::from_chars(digits, end, v, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ptr == digits) return 0.0; // nothing read: the offset stays 0
    if (r.ec == std::errc::result_out_of_range) v = nt_out_of_range(digits, r.ptr, hex);
    if (end_offset) *end_offset = static_cast<int>(r.ptr - text);
    return negative ? -v : v;
}

int32_t parse_long32(const char* text, int radix, int* end_offset) {
    if (end_offset) *end_offset = 0;
    if (!text || radix < 0 || radix == 1 || radix > 36) return 0;
    const char* p = text;
    while (nt_space(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if ((radix == 0 || radix == 16) && p[0] == '0' && (p[1] | 0x20) == 'x' && nt_hex_digit(p[2])) {
        p += 2;
        radix = 16;
    } else if (radix == 0) {
        // The leading 0 stays as a digit, so a lone 0 still counts as a number; 010 gives 8.
        radix = p[0] == '0' ? 8 : 10;
    }
    const char* first = p;
    long long v = 0;
    for (;; ++p) {
        const char c = static_cast<char>(*p | 0x20);
        // 99 is above every radix, so any other character, the terminator included, ends the loop.
        const int d = *p >= '0' && *p <= '9' ? *p - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
        if (d >= radix) break;
        // Past INT32's range nothing changes the answer any more.
        if (v <= INT32_MAX) v = v * radix + d;
    }
    if (p == first) return 0;
    if (end_offset) *end_offset = static_cast<int>(p - text);
    // v is wider than the result, so -2147483648 comes through exactly and larger magnitudes are
    // clamped below.
    if (negative) v = -v;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

} // namespace qv
