#include "framework/number_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace qv {
namespace {
locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the C locale for one call.
struct CLocaleScope {
    locale_t old;
    CLocaleScope() : old(uselocale(c_locale())) {}
    ~CLocaleScope() { uselocale(old); }
};
} // namespace

std::string vformat_c(const char* fmt, va_list args) {
    if (!fmt) return {};
    CLocaleScope scope;
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), static_cast<size_t>(n));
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
    CLocaleScope scope;
    int n = std::vsnprintf(out, static_cast<size_t>(size), fmt, args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n < size ? n : size - 1;
}

double parse_double(const char* text, int* end_offset) {
    if (end_offset) *end_offset = 0;
    if (!text) return 0.0;
    char* end = nullptr;
    double v = strtod_l(text, &end, c_locale());
    if (end_offset) *end_offset = static_cast<int>(end - text);
    return end == text ? 0.0 : v;
}

int32_t parse_long32(const char* text, int radix, int* end_offset) {
    if (end_offset) *end_offset = 0;
    if (!text) return 0;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll_l(text, &end, radix, c_locale());
    if (end_offset) *end_offset = static_cast<int>(end - text);
    if (end == text) return 0;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace qv
