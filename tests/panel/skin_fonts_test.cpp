/*
 * Checks how a skin's font categories turn into logical fonts, how a registry caches the fonts
 * made from them, and how a selection puts a category onto a device context and takes it off
 * again. Categories are built in memory, so no skin files are read. The cache is reached through
 * shared pointers, which lets a caller keep a font after the registry has let go of it. The
 * selection remembers the context's font, colours, background mode and alignment, and puts them
 * back on an explicit restore or when its scope ends.
 */
#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_constants.h"
#include "panel/FontCache.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinFontSelection.h"
#include "panel/SkinInfo.h"
#include "panel/SkinRegistry.h"
#include "tests/framework/gui/gui_fixture.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<SkinFontInfo> category(const char* name, const char* family, int size, uint32_t flags = 0,
                                       int32_t background = -1) {
    auto c = std::make_unique<SkinFontInfo>(name, family, size, 0x123456);
    c->flags = flags;
    c->background = background;
    return c;
}

} // namespace

TEST(SkinFonts, OneFontPerFamilyAndSizeWhateverTheStyle) {
    qv::gui::test::use_pinned_fonts();
    SkinRegistry reg;
    auto bold = category("b", "Arial", 12, SkinFontInfo::flag_bold);
    auto plain = category("p", "Arial", 12);
    // The key is family and size alone, so this bold request creates the font and the plain one
    // after it gets the same object, bold weight included.
    std::shared_ptr<FontCache> first = reg.GetFontCache(*bold);
    EXPECT_EQ(reg.GetFontCache(*plain), first);
    EXPECT_NE(reg.GetFontCache(*category("x", "arial", 12)), first); // families match exactly
    LOGFONT lf;
    ASSERT_TRUE(first->font.GetLogFont(&lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD); // the first category drawn decides
    // A negative height asks GDI for a character height of 12 rather than a cell height of 12.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_GT(first->average_width, 0);
    EXPECT_GT(first->average_height, 0);
}

TEST(SkinFonts, AtMostElevenFontsStayCachedAndAHeldOneOutlivesItsEviction) {
    qv::gui::test::use_pinned_fonts();
    SkinRegistry reg;
    std::shared_ptr<FontCache> oldest = reg.GetFontCache(*category("c", "Arial", 10));
    std::weak_ptr<FontCache> second = reg.GetFontCache(*category("c", "Arial", 11));
    // With 10 and 11 above, sizes 12 to 20 bring the cache to exactly eleven fonts. Size 21 then
    // pushes out size 10. Asking for 10 again makes a new font and pushes out 11, which only a
    // weak pointer watches, so that one is destroyed.
    for (int size = 12; size <= 20; ++size) reg.GetFontCache(*category("c", "Arial", size));
    EXPECT_EQ(reg.GetCachedFontCount(), 11);
    reg.GetFontCache(*category("c", "Arial", 21));
    EXPECT_EQ(reg.GetCachedFontCount(), 11);
    // The oldest went from the cache; its holder still draws with it.
    EXPECT_NE(reg.GetFontCache(*category("c", "Arial", 10)), oldest);
    EXPECT_FALSE(oldest->font.IsEmpty());
    EXPECT_TRUE(second.expired());
}

TEST(SkinFonts, GenericFamiliesAndStylesMakeTheLogicalFont) {
    LOGFONT lf = skin_logical_font(*category("c", "monospace", 14, SkinFontInfo::flag_bold | SkinFontInfo::flag_light |
                                                                     SkinFontInfo::flag_italic |
                                                                     SkinFontInfo::flag_underline));
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfPitchAndFamily, FF_MODERN);
    EXPECT_EQ(lf.lfWeight, FW_LIGHT); // light wins over bold
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    lf = skin_logical_font(*category("c", "A family name far longer than thirty-one bytes", 9));
    // The face name field has 32 characters with its terminator, so 31 of the name survive, ending
    // in the first letter of "thirty".
    EXPECT_EQ(std::string(lf.lfFaceName), "A family name far longer than t");
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
}

TEST(SkinFonts, SelectionSetsTheCategoryAndRestoresAlsoWhenItGoes) {
    qv::gui::test::use_pinned_fonts();
    std::vector<std::unique_ptr<SkinFontInfo>> cats;
    cats.push_back(category("heading 1", "Arial", 16, SkinFontInfo::flag_centre, 0x00FF00));
    cats.push_back(category("label", "Arial", 12, SkinFontInfo::flag_right));
    SkinInfo skin(&SkinRegistry::Instance(), "s", 0, std::move(cats));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateSection(8, 8));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    CFont before;
    dc.SelectObject(&before);
    dc.SetTextColor(0x111111);
    dc.SetBkColor(0x222222);
    dc.SetBkMode(OPAQUE);
    dc.SetTextAlign(TA_RIGHT);
    // Compares the font by address, so an equal font selected in its place would not pass.
    auto check_restored = [&] {
        EXPECT_EQ(dc.GetCurrentFont(), &before);
        EXPECT_EQ(dc.GetTextColor(), 0x111111u);
        EXPECT_EQ(dc.GetBkColor(), 0x222222u);
        EXPECT_EQ(dc.GetBkMode(), OPAQUE);
        EXPECT_EQ(dc.GetTextAlign(), TA_RIGHT);
    };
    {
        // Number 1 means the category named "heading 1", although it sits at index 0 of this
        // skin's list. With no alignment argument its centre flag decides.
        SkinFontSelection by_number(&skin, &dc, 1);
        EXPECT_EQ(dc.GetTextAlign(), TA_CENTER);
        EXPECT_EQ(dc.GetTextColor(), 0x123456u);
        EXPECT_EQ(dc.GetBkColor(), 0x00FF00u);
        EXPECT_EQ(dc.GetBkMode(), OPAQUE);
        EXPECT_NE(dc.GetCurrentFont(), &before);
    }
    check_restored();
    {
        SkinFontSelection by_name(&skin, &dc, "label");
        EXPECT_EQ(dc.GetTextAlign(), TA_LEFT); // by name, -1 is left whatever the flags
        EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
        by_name.Restore(&dc);
        check_restored();
        // Changed after the explicit restore. If the destructor restored a second time, this
        // colour would be overwritten with 0x111111.
        dc.SetTextColor(0x333333);
    }
    EXPECT_EQ(dc.GetTextColor(), 0x333333u); // restored once only
    {
        // An undefined category still gives usable settings: white text on a transparent
        // background, with the alignment passed by the caller.
        SkinFontSelection plain(&skin, &dc, 4, TA_RIGHT); // "user 1" is not defined
        EXPECT_EQ(dc.GetTextColor(), 0xFFFFFFu);
        EXPECT_EQ(dc.GetBkColor(), 0xFFFFFFu);
        EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
        EXPECT_EQ(dc.GetTextAlign(), TA_RIGHT);
    }
}
