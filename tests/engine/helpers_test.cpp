/*
 * Checks small conversion and text helpers against fixed inputs and results, with the boundary
 * cases where rounding, overflow or missing characters would show. The tests share no state and
 * can run in any order. Where many inputs go through one helper, a local table holds them and a
 * loop prints the failing input.
 */
#include "engine/helpers.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

TEST(Helpers, FourCharacterCodes) {
    EXPECT_EQ(fourcc_to_int("ppca"), 0x70706361);
    EXPECT_EQ(fourcc("init"), 0x696E6974);
    EXPECT_STREQ(int_to_fourcc(0x70706361), "ppca");
    EXPECT_STREQ(int_to_fourcc(fourcc("ppc")), "ppc");
    EXPECT_EQ(text_to_fourcc(""), 0x20202020);
    // Short texts are filled up with blanks (0x20), longer ones cut after four characters.
    EXPECT_EQ(text_to_fourcc("ab"), fourcc("ab  "));
    EXPECT_EQ(text_to_fourcc("abcdef"), fourcc("abcd"));
    // The zero bytes count as characters here, and 0xFF in the top byte makes the result negative.
    EXPECT_EQ(fourcc_to_int("\xff\x00\x00\x01"), static_cast<int32_t>(0xFF000001u));
}

// The answer is true when the word already had the wanted state. Setting 0x03 in 0x0F changes
// nothing; clearing it leaves 0x0C and answers false.
TEST(Helpers, SetBitsAnswersUnchanged) {
    uint32_t w = 0x0F;
    EXPECT_TRUE(set_bits(w, 0x03, true));
    EXPECT_EQ(w, 0x0Fu);
    EXPECT_FALSE(set_bits(w, 0x03, false));
    EXPECT_EQ(w, 0x0Cu);
}

TEST(Helpers, SampleTimeConversions) {
    // Results round to the nearest millisecond: 22 samples are 0.499 ms and give 0, 23 are 0.522
    // ms and give 1. A rate of zero gives 0, and the last row's product with 1000 needs more than
    // 32 bits.
    struct {
        int samples, rate, ms;
    } to_ms[] = {
        {44100, 44100, 1000}, {22, 44100, 0}, {23, 44100, 1}, {5, 0, 0}, {2000000000, 192000, 10416667}};
    for (auto& c : to_ms) EXPECT_EQ(samples_to_ms(c.samples, c.rate), c.ms) << c.samples << "@" << c.rate;
    EXPECT_EQ(ms_to_samples(1500, 44100), 66150);
    EXPECT_EQ(ms_to_samples(100000, 48000), 4800000);
}

TEST(Helpers, NumberTexts) {
    EXPECT_STREQ(double_to_text(1.5), "1.5");
    EXPECT_STREQ(double_to_text(2.0), "2");
    EXPECT_STREQ(double_to_text(0.0), "0");
    EXPECT_STREQ(double_to_text(100.0), "100");
    EXPECT_STREQ(double_to_text(-0.5), "-0.5");
    // With -1 the size of the value picks the decimals: four at 0.05, two at 10, one at 10.5, none
    // at 250.
    struct {
        float v;
        int dec;
        const char* text;
    } ft[] = {{0.05f, -1, "0.0500"},
              {10.0f, -1, "10.00"},
              {10.5f, -1, "10.5"},
              {250.0f, -1, "250"},
              {3.14159f, 3, "3.142"}};
    for (auto& c : ft) EXPECT_STREQ(float_to_text(c.v, c.dec), c.text);
    // Leading blanks are skipped and parsing stops at the first character that cannot belong to
    // the number.
    EXPECT_EQ(text_to_int(" 12x"), 12);
    EXPECT_DOUBLE_EQ(text_to_double("  -2.5e1z"), -25.0);
    EXPECT_EQ(text_to_double("nothing"), 0.0);
    EXPECT_STREQ(capitalise_first("hELLO"), "Hello");
    EXPECT_STREQ(underscores_to_spaces("a_b_c"), "a b c");
}

TEST(Helpers, BuffersAndStrings) {
    char buf[4] = {'x', 'x', 'x', 'x'};
    copy_text_to_buffer("abcdef", buf, 4);
    EXPECT_STREQ(buf, "abc");
    copy_text_to_buffer("", buf, 4);
    EXPECT_STREQ(buf, "");
    // A size of 0 leaves no room even for a terminator, so the buffer must stay untouched.
    buf[0] = 'z';
    copy_text_to_buffer("abc", buf, 0);
    EXPECT_EQ(buf[0], 'z');
    char16_t w[4];
    // The result counts the terminator. Four letters need five units, so the call answers 0
    // instead of cutting the text.
    EXPECT_EQ(ansi_to_utf16("abc", w, 4), 4);
    EXPECT_EQ(w[3], 0);
    EXPECT_EQ(ansi_to_utf16("abcd", w, 4), 0);
    EXPECT_EQ(cstring_to_std_string(CString('a', 600)).size(), 499u);
    EXPECT_EQ(std_string_to_cstring(std::string("ab\0cd", 5)), CString("ab"));
}

TEST(Helpers, Denormals) {
    float smallest;
    uint32_t one = 1;
    // The bit pattern 1 is the smallest positive denormal float; 1.0e-30 is tiny but still normal.
    std::memcpy(&smallest, &one, 4);
    EXPECT_TRUE(is_denormal(smallest));
    EXPECT_FALSE(is_denormal(1.0e-30f));
    EXPECT_FALSE(is_denormal(0.0f));
    EXPECT_FALSE(is_denormal(INFINITY));
    EXPECT_STREQ(event_kind_name(2), "UET_MIDI");
    EXPECT_STREQ(event_kind_name(9), "UnKnowen");
    uint32_t words[2] = {0x01020304, 0xA0B0C0D0};
    swap_bytes32(words, 2);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0xD0C0B0A0u);
}

TEST(Helpers, Paths) {
    // A dot in a folder name, or one that starts the file name, does not begin an extension.
    EXPECT_STREQ(file_extension("C:\\a.b\\file"), "");
    EXPECT_STREQ(file_extension("song.MID"), "mid");
    EXPECT_STREQ(file_extension(".hidden"), "");
    EXPECT_STREQ(file_extension("x/y.z/w"), "");
    EXPECT_STREQ(strip_extension("a.b.c"), "a.b");
    EXPECT_STREQ(strip_extension("C:\\a.b\\file"), "C:\\a.b\\file");
    EXPECT_STREQ(file_name_from_path("C:\\x\\y.wav"), "y.wav");
    CString name, folder, ext;
    split_path("C:\\x\\y.WAV", name, folder, ext);
    EXPECT_STREQ(name, "y");
    EXPECT_STREQ(folder, "C:\\x\\");
    EXPECT_STREQ(ext, "wav");
    split_path("bare", name, folder, ext);
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(combine_path("", "f.txt"), "\\f.txt");
    EXPECT_STREQ(combine_path("C:\\d\\", "\\f.txt"), "C:\\d\\f.txt");
    EXPECT_STREQ(combine_path("C:\\d", "f.txt"), "C:\\d\\f.txt");
    EXPECT_FALSE(file_exists(""));
    EXPECT_FALSE(file_exists("/no/such/file/here"));
}
