// Our printf formats and number parsing: the texts the C library gives in
// the "C" locale, on every system and whatever locale the host set.

#include "framework/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Formats the compiler's check would refuse.
std::string unchecked(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string r = qv::vformat_c(fmt, args);
    va_end(args);
    return r;
}

TEST(CFormat, ConversionsPrintAsTheGnuCLibraryDoes) {
    // Read at run time, so the compiler's format check lets the null pass.
    const char* volatile null_text = nullptr;
    // Rounding follows the stored binary value: 2.5 and 1.25 are exact ties and go to the even
    // digit, while 2.675 is held slightly low and gives 2.67. %hhd narrows first, so 300 prints
    // 300 - 256 = 44. %.3s of null prints nothing, as "(null)" does not fit the precision.
    // Infinities pad with blanks despite the 0 flag.
    struct { std::string got, want; } cases[] = {
        {qv::format_c("%d|%5d|%-5d|%05d|%+d|% d|%.3d|%.0d", 42, 42, 42, -42, 42, 42, 7, 0), "42|   42|42   |-0042|+42| 42|007|"},
        {qv::format_c("%u %x %X %#x %#o %o %#.0o", 4000000000u, 255u, 255u, 255u, 8u, 0u, 0u), "4000000000 ff FF 0xff 010 0 0"},
        {qv::format_c("%lld %llu %zu %2zu %016llx", -9223372036854775807LL - 1, 18446744073709551615ULL, size_t(7),
                      size_t(3), 0xABCULL),
         "-9223372036854775808 18446744073709551615 7  3 0000000000000abc"},
        {qv::format_c("%hhd %hd %ld %lx", 300, 70000, -5L, 0xFFUL), "44 4464 -5 ff"},
        {qv::format_c("%f %.2f %.0f %#.0f %10.3f %-10.1f|", 3.14159, 2.675, 2.5, 2.0, -1.5, 1.25),
         "3.141590 2.67 2 2.     -1.500 1.2       |"},
        {qv::format_c("%e %.3E %g %G %.3g %.10g %g %g", 12345.678, 0.000123, 0.0001, 1e-5, 1234567.0, 1.0 / 3, 100000.0,
                      1e6),
         "1.234568e+04 1.230E-04 0.0001 1E-05 1.23e+06 0.3333333333 100000 1e+06"},
        {qv::format_c("%#g %#.3g %a %A %.2a", 1.0, 0.0001, 1.0, 0.5, 1.0), "1.00000 0.000100 0x1p+0 0X1P-1 0x1.00p+0"},
        {qv::format_c("%f %e %g %F %5.1f %05.1f", INFINITY, -INFINITY, NAN, INFINITY, NAN, -INFINITY),
         "inf -inf nan INF   nan  -inf"},
        {qv::format_c("%08.3f %+.1e % g %-+6.0f|", -3.14159, 0.0, 2.0, 7.0), "-003.142 +0.0e+00  2 +7    |"},
        {qv::format_c("%s|%.3s|%8s|%-8s|%c|%%|%5c", "text", "abcdef", "right", "left", 'x', 'y'),
         "text|abc|   right|left    |x|%|    y"},
        {qv::format_c("%*d|%-*d|%.*f|%.*s", 5, 1, 4, 2, 2, 3.14159, 2, "xyz"), "    1|2   |3.14|xy"},
        {qv::format_c("%s %.3s %p", null_text, null_text, static_cast<void*>(nullptr)),
         "(null)  (nil)"},
        {qv::format_c("%.1f %.2f %.3f %.1f", 0.05, 0.125, 1.0005, 0.25), "0.1 0.12 1.000 0.2"},
        {qv::format_c("%g %g %g", DBL_MAX, DBL_MIN, 5e-324), "1.79769e+308 2.22507e-308 4.94066e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CFormat, TheFixedBufferFormCutsAndCountsAsVsnprintfDoes) {
    char small[6];
    // The answer counts the characters kept, not those wanted: "12345-tail" has ten, and six bytes
    // hold five and the NUL.
    EXPECT_EQ(qv::format_c_to(small, sizeof small, "%d-%s", 12345, "tail"), 5);
    EXPECT_STREQ(small, "12345");
    char one[1] = {'x'};
    // A size of one has room for the NUL alone, so the x is overwritten and the count is 0.
    EXPECT_EQ(qv::format_c_to(one, 1, "%d", 7), 0);
    EXPECT_STREQ(one, "");
    // A conversion the formats do not know stays as it stands; %n writes nothing.
    int untouched = 5;
    EXPECT_EQ(unchecked("a%yb%nc", &untouched), "a%ybc");
    EXPECT_EQ(untouched, 5);
    const std::string wide = qv::format_c("%.400f", 1.0);
    EXPECT_EQ(wide.size(), 402u);
    EXPECT_EQ(qv::format_c("%5000d", 1).size(), 5000u);
}

TEST(CFormat, ParsingTakesWhatStrtodAndStrtolTake) {
    // used counts the characters consumed, leading blanks included: "  -1.5e3x" takes 2 + 6 = 8
    // and stops at the x. An incomplete tail is given back, so "1e" uses 1 and "0x" only its 0.
    struct { const char* text; double value; int used; } doubles[] = {
        {"2.25", 2.25, 4},        {"  -1.5e3x", -1500.0, 8}, {"+.5", 0.5, 3},     {"5.", 5.0, 2},
        {"1e", 1.0, 1},           {"0x1.8p1", 3.0, 7},       {"0x", 0.0, 1},     {"inf", INFINITY, 3},
        {"-Infinity", -INFINITY, 9}, {"1e400", HUGE_VAL, 5},  {"-1e-400", -0.0, 7}, {"x", 0.0, 0},
        {"", 0.0, 0},             {".", 0.0, 0},             {"1,5", 1.0, 1},
    };
    for (const auto& c : doubles) {
        // No case expects -1, so a parser that never sets used fails even where 0 is expected.
        int used = -1;
        const double v = qv::parse_double(c.text, &used);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // Any exponent and any number of digits: strtod's answer, no overflow
    // of our own on the way.
    const std::string many(400, '0');
    // The digits can push an exponent past the 64-bit limit: 100e9223372036854775807 is
    // 1e(INT64_MAX + 2). Long digit runs leave the double range by themselves: 1 and 400 zeros is
    // 1e400.
    const struct { std::string text; double value; } extreme[] = {
        {"100e9223372036854775807", HUGE_VAL},   {"1e-9223372036854775808", 0.0},
        {"0.001e99999999999999999999", HUGE_VAL}, {"1e-99999999999999999999", 0.0},
        {"0x1p9223372036854775807", HUGE_VAL},   {"0x1p-99999999999999999999", 0.0},
        {"1" + many, HUGE_VAL},                  {"0." + many + "1", 0.0},
        {"1" + many + "e-9223372036854775807", 0.0}, {"0." + many + "1e99999999999", HUGE_VAL},
    };
    for (const auto& c : extreme) {
        int used = -1;
        EXPECT_EQ(qv::parse_double(c.text.c_str(), &used), c.value) << c.text;
        EXPECT_EQ(used, static_cast<int>(c.text.size())) << c.text;
    }
    int used = -1;
    EXPECT_TRUE(std::isnan(qv::parse_double("nan(1)", &used)));
    EXPECT_EQ(used, 6);
    // Radix 0 takes the base from the prefix, so 017 is octal 15. Values clamp to int32 but all
    // digits are consumed: -2147483649 gives INT32_MIN and uses 11. Radix 1 is no valid base and
    // uses nothing.
    struct { const char* text; int radix; int32_t value; int used; } longs[] = {
        {" 42abc", 10, 42, 3},         {"-17", 10, -17, 3},     {"0x1F", 16, 31, 4},
        {"0x", 16, 0, 1},              {"0x1f", 0, 31, 4},      {"017", 0, 15, 3},
        {"99999999999", 10, INT32_MAX, 11}, {"-2147483648", 10, INT32_MIN, 11}, {"-2147483649", 10, INT32_MIN, 11},
        {"zz", 36, 1295, 2},           {"abc", 10, 0, 0},       {"12", 1, 0, 0},
    };
    for (const auto& c : longs) {
        int n = -1;
        EXPECT_EQ(qv::parse_long32(c.text, c.radix, &n), c.value) << c.text;
        EXPECT_EQ(n, c.used) << c.text;
    }
}

#if defined(__GLIBC__)
// Random values and formats against the C library itself.
TEST(CFormat, RandomValuesPrintAndParseAsTheCLibraryDoes) {
    std::mt19937_64 random(17);
    const char* formats[] = {"%g", "%.3g", "%.10g", "%f", "%.1f", "%.6f", "%e", "%.2e", "%a", "%12.4f", "%-+9.2g",
                             "%#.4g", "%.17g", "%.0e", "%08.2f"};
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double v;
        static_assert(sizeof v == sizeof bits);
        std::memcpy(&v, &bits, sizeof v);
        // Even rounds keep the raw bits, which can be huge, subnormal, infinite or NaN. Odd rounds
        // turn 53 bits into a fraction in [0, 1) and scale it by 2^-40 to 2^39. The 15 formats are
        // an odd count, so each meets both kinds.
        if (i % 2) v = std::ldexp(double(int64_t(bits >> 11)) / 9007199254740992.0, int(bits % 80) - 40);
        const char* f = formats[i % std::size(formats)];
        char want[2048];
        std::snprintf(want, sizeof want, f, v);
        ASSERT_EQ(qv::format_c(f, v), want) << f << " of " << bits;
        if (!std::isfinite(v)) continue;
        char* end = nullptr;
        const double back = std::strtod(want, &end);
        int used = 0;
        // Compared with strtod's reading of the same text, not with v, because short formats round
        // v. For %-+9.2g both must stop before the trailing padding.
        ASSERT_EQ(qv::parse_double(want, &used), back) << want;
        ASSERT_EQ(used, end - want) << want;
    }
}
#endif

TEST(CFormat, AHostsLocaleChangesNothing) {
    // Copied at once, because a later setlocale call may overwrite the text behind the pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Names are tried until one is accepted. A refused name leaves the locale unchanged, so the
    // skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") &&
        !std::setlocale(LC_ALL, "German"))
        GTEST_SKIP() << "no locale with a decimal comma here";
    EXPECT_EQ(qv::format_c("%.2f %g", 2.5, 0.125), "2.50 0.125");
    EXPECT_EQ(qv::parse_double("2.25"), 2.25);
    // The locale is process-wide and would affect later tests. EXPECT failures do not return, so
    // this line is still reached.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
