/*
 * Builds the small skin and the root window that widget tests share. A test calls open_root after
 * SetUp, adds widgets to the root, and reads colours back through pixel, which first lets pending
 * paints run. TearDown destroys the root before the base fixture goes.
 */
#include "tests/panel/window_widget_fixture.h"

#include "framework/gui/window_manager.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinRegistry.h"

namespace window_widget_test {

std::unique_ptr<SkinInfo> make_skin() {
    std::vector<std::unique_ptr<SkinFontInfo>> c;
    c.push_back(std::make_unique<SkinFontInfo>("control_label", "Arial", 12, int32_t(label_colour)));
    c.push_back(std::make_unique<SkinFontInfo>("control_edit", "Arial", 11, 0));
    c.push_back(std::make_unique<SkinFontInfo>("normal", "Arial", 12, int32_t(normal_colour)));
    auto h = std::make_unique<SkinFontInfo>("heading 1", "Arial", 14, 0x0000FF);
    h->flags = SkinFontInfo::flag_centre;
    h->background = 0xC0C0C0;
    c.push_back(std::move(h));
    return std::make_unique<SkinInfo>(&SkinRegistry::Instance(), "widgets", 0, std::move(c));
}

void stripes::Paint(CDC* dc) {
    const CRect r = GetClientRect();
    // Stripes alternate from the left edge: with r.left at 0, x = 0 to 3 is b and x = 4 to 7 is a.
    for (int x = r.left; x < r.right; x += 4) dc->FillSolidRect(CRect(x, r.top, x + 4, r.bottom), (x / 4) % 2 ? a : b);
}

void widget_window::SetUp() {
    gui_test::SetUp();
}

void widget_window::open_root(int view_kind) {
    root = std::make_unique<widget_root>(view_kind);
    // Set before the window is created and opened, so the skin is there when widgets ask for it.
    // The root only borrows it from the fixture.
    root->skin = skin.get();
    ASSERT_TRUE(root->CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 420, 300), WS_POPUP | WS_VISIBLE));
    root->Open();
    static_cast<CWnd&>(*root).SetFocus();
}

void widget_window::TearDown() {
    root.reset();
    gui_test::TearDown();
}

COLORREF widget_window::pixel(int x, int y) {
    qv::gui::pump();
    const CBitmap shot = qv::gui::snapshot(root->GetSafeHwnd());
    return qv::gui::colour_from_pixel(shot.GetPixel(x, y));
}

} // namespace window_widget_test
