/*
 * Checks the string class, the number parsers and the random generator through their visible
 * results: shared buffers, clamped slices, UTF-16 conversion, saturation and fixed sequences.
 */
#include "framework/CString.h"
#include "framework/number_text.h"
#include "framework/random.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(CString, CopiesShareAndWritesDetach) {
    CString a("hello");
    CString b = a;
    // Equal pointers prove that the copy shares its buffer, so SetAt must detach b or a would
    // change too.
    EXPECT_EQ(a.c_str(), b.c_str());
    b.SetAt(0, 'j');
    EXPECT_STREQ(a, "hello");
    EXPECT_STREQ(b, "jello");
    b += a;
    // Appending a string to itself has to read the old text even when the buffer grows.
    b += b;
    EXPECT_STREQ(b, "jellohellojellohello");
}

TEST(CString, SearchesAndSlices) {
    CString s("a,b=c\\d.e");
    EXPECT_EQ(s.Find(','), 1);
    EXPECT_EQ(s.Find("=c"), 3);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.ReverseFind('\\'), 5);
    EXPECT_STREQ(s.Mid(2, 3), "b=c");
    EXPECT_STREQ(s.Mid(7), ".e");
    EXPECT_STREQ(s.Mid(20), "");
    EXPECT_STREQ(s.Left(100), s);
    EXPECT_STREQ(s.Right(3), "d.e");
    EXPECT_STREQ(s.Left(-1), "");
    CString up("aBc\xc3\xa9");
    up.MakeUpper();
    EXPECT_STREQ(up, "ABC\xc3\xa9");
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("ABC").Compare("abc"), 0);
}

TEST(CString, FormatIgnoresProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that old points to.
    std::string saved = old ? old : "C";
    // Both locales write a decimal comma; where neither is installed, these checks are skipped.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_STREQ(CString::Formatted("%.2f", 1.5), "1.50");
        EXPECT_DOUBLE_EQ(qv::parse_double("2.25"), 2.25);
    }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_STREQ(CString::Formatted("%d-%s", 7, "x"), "7-x");
    std::string big(1000, 'q');
    EXPECT_EQ(CString::Formatted("%s", big.c_str()).GetLength(), 1000);
}

TEST(CString, Utf16RoundTrip) {
    CString s("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5");
    std::u16string w = s.to_utf16();
    // Three characters take one unit each and the last a surrogate pair: 3 + 2 = 5.
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[1], 0xE9);
    EXPECT_EQ(w[2], 0x20AC);
    EXPECT_EQ(CString::from_utf16(w), s);
    EXPECT_EQ(CString("\xff").to_utf16(), std::u16string(1, 0xFFFD));
}

TEST(NumberText, LongSaturatesAt32Bits) {
    EXPECT_EQ(qv::parse_long32("99999999999"), INT32_MAX);
    EXPECT_EQ(qv::parse_long32("-99999999999"), INT32_MIN);
    EXPECT_EQ(qv::parse_long32("  42abc"), 42);
    EXPECT_EQ(qv::parse_long32("abc"), 0);
    int end = -1;
    EXPECT_EQ(qv::parse_double("x", &end), 0.0);
    // An end of 0 tells "nothing parsed" from a real zero.
    EXPECT_EQ(end, 0);
}

TEST(Random, ClassicSequence) {
    qv::srand15(1);
    EXPECT_EQ(qv::rand15(), 41);
    EXPECT_EQ(qv::rand15(), 18467);
    EXPECT_EQ(qv::rand15(), 6334);
    qv::srand15(0);
    EXPECT_EQ(qv::rand15(), 38);
}
