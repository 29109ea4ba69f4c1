/*
 * Feeds style text to the font file reader and checks the categories it builds. A FONT_CATEGORY
 * line starts a category with default values, and the lines after it change that category until
 * the next one starts. Each line is first cut into tokens, where quotes, separators and the ';'
 * comment are dealt with. The installed font families come from a callback that the reader calls
 * only when it needs them.
 */
#include "panel/SkinFontInfo.h"
#include "panel/skin_font_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each call uses a fresh reader, so nothing carries over between texts. The callback stands in for
// the system's font list with two families and counts its calls when given a counter.
std::vector<std::unique_ptr<SkinFontInfo>> read(const std::string& text, int* listed = nullptr) {
    skin_font_file_reader r([listed] {
        if (listed) ++*listed;
        return std::vector<CString>{"Arial", "Courier New"};
    });
    r.text(text);
    return r.take();
}

} // namespace

TEST(SkinFontFile, LinesBuildTheCategories) {
    struct kase {
        const char* what;
        const char* text; // the last category is checked
        const char* name;
        const char* family;
        int size;
        int32_t colour, background;
        uint32_t flags;
    };
    // Names are stored in lower case, while a family takes the spelling of the installed one.
    // Numbers stop at the first other character, so 14px is 14 and px is 0. Flags add up: light
    // 0x100 and then bold 0x80 give 0x180. Keys are case-sensitive, so Font-size changes nothing,
    // and font-size followed by a tab and 20 is one unknown word, which leaves the 16 of the next
    // line.
    const kase cases[] = {
        {"a blank ends an unquoted name", "FONT_CATEGORY Heading 1", "heading", "Arial", 12, 0xFFFFFF, -1, 0},
        {"double quotes keep it", "FONT_CATEGORY \"Heading 1\"", "heading 1", "Arial", 12, 0xFFFFFF, -1, 0},
        {"single quotes too", "FONT_CATEGORY 'Heading 1', more", "heading 1", "Arial", 12, 0xFFFFFF, -1, 0},
        {"an open quote runs to the end", "FONT_CATEGORY 'A b,c", "a b,c", "Arial", 12, 0xFFFFFF, -1, 0},
        {"hex colours read blue first, ';' ends the line",
         "FONT_CATEGORY x\nfont-color #0000FF ; font-size 30", "x", "Arial", 12, 0xFF, -1, 0},
        {"decimal colours and a background", "FONT_CATEGORY x\nfont-color 65280\nbackground-color #FF0000",
         "x", "Arial", 12, 0xFF00, 0xFF0000, 0},
        {"leading digits only", "FONT_CATEGORY x\nfont-size 14px\nbackground-color px", "x", "Arial", 14,
         0xFFFFFF, 0, 0},
        {"weight 700 is bold", "FONT_CATEGORY x\nfont-weight 700", "x", "Arial", 12, 0xFFFFFF, -1, 0x80},
        {"weight 400 is nothing", "FONT_CATEGORY x\nfont-weight 400", "x", "Arial", 12, 0xFFFFFF, -1, 0},
        {"a word with l is light", "FONT_CATEGORY x\nfont-weight lighter", "x", "Arial", 12, 0xFFFFFF, -1, 0x100},
        {"weight 200 is light, bold adds", "FONT_CATEGORY x\nfont-weight 200\nfont-weight Bold", "x", "Arial",
         12, 0xFFFFFF, -1, 0x180},
        {"align, decoration, style", "FONT_CATEGORY x\ntext-align Right\ntext-align center\ntext-decoration "
         "underline\nfont-style italic", "x", "Arial", 12, 0xFFFFFF, -1, 0x258},
        {"an uninstalled family, then Arial", "FONT_CATEGORY x\nfont-family Nosuch, arial", "x", "Arial", 12,
         0xFFFFFF, -1, 0},
        {"no installed family keeps the family", "FONT_CATEGORY x\nfont-family Nosuch", "x", "Arial", 12,
         0xFFFFFF, -1, 0},
        {"quoted family with a blank", "FONT_CATEGORY x\nfont-family \"courier new\"", "x", "Courier New", 12,
         0xFFFFFF, -1, 0},
        {"a tab is no separator", "FONT_CATEGORY x\nfont-size\t20\n  font-size 16\r", "x", "Arial", 16,
         0xFFFFFF, -1, 0},
        {"unknown keys and short lines", "FONT_CATEGORY x\nfont-colour 5\nfont-size\nFont-size 9", "x", "Arial",
         12, 0xFFFFFF, -1, 0},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        auto cats = read(c.text);
        ASSERT_FALSE(cats.empty());
        // Earlier lines may only set the scene, so the newest category is the one compared.
        const SkinFontInfo& f = *cats.back();
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.family, c.family);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.colour, c.colour);
        EXPECT_EQ(f.background, c.background);
        EXPECT_EQ(f.flags, c.flags);
    }
}

TEST(SkinFontFile, KeysBeforeTheFirstCategoryAreLostAndFamiliesAreListedOnceWhenNeeded) {
    int listed = 0;
    auto cats = read("font-size 40\nfont-family Courier New\n; a comment\nFONT_CATEGORY a\nFONT_CATEGORY b\n"
                     "font-family x, courier\nfont-family Arial\n",
                     &listed);
    ASSERT_EQ(cats.size(), 2u);
    // The size of 40 came before any category and is not handed on to the first one, which has the
    // default of 12.
    EXPECT_EQ(cats[0]->size, 12);
    EXPECT_EQ(cats[0]->family, "Arial");
    EXPECT_EQ(cats[1]->family, "Arial");
    // The text has several font-family lines, but the list is fetched once and kept for the rest.
    EXPECT_EQ(listed, 1);
    read("FONT_CATEGORY a\nfont-size 3\n", &listed);
    // The second text names no family, so its reader never asks for the list and the count stays
    // at 1.
    EXPECT_EQ(listed, 1);
}

TEST(SkinFontFile, TokensDropQuotesSeparatorsAndEmptyPieces) {
    auto t = font_file_tokens("  key ,, \"a, b\"c d 'e' \"\" ;rest");
    std::vector<std::string> got(t.begin(), t.end());
    // The quote after b is followed by c and not by a separator, so it does not end the token and
    // stays in it. The empty quotes and the doubled comma give no token, and everything from ';'
    // on is dropped.
    EXPECT_EQ(got, (std::vector<std::string>{"key", "a, b\"c", "d", "e"}));
}
