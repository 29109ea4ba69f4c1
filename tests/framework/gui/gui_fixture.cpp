/*
 * Shared helpers for the window tests: starting and stopping the headless display, logging what a
 * window hears, clicking menu items and comparing pictures. gui_test starts a new backend for each
 * test and stops it afterwards. The probe_wnd handlers turn each message into one line of text, so
 * a test can compare whole sequences. Pictures are compared by colour only, with the top byte of
 * each file pixel masked off.
 */
#include "gui_fixture.h"

#include "framework/gui/CMenu.h"
#include "framework/gui/font_system.h"
#include "framework/gui/png_codec.h"
#include "framework/gui/window_manager.h"
#include "test_paths.h"

#include <cstdlib>

namespace qv::gui::test {

void use_pinned_fonts() { set_fontconfig_file(QV_PINNED_FONTS); }

void gui_test::SetUp() {
    // Fonts are chosen before the backend starts, so that text is drawn with the pinned ones from
    // the beginning.
    use_pinned_fonts();
    hl = start_headless();
    ASSERT_NE(hl, nullptr);
}

void gui_test::TearDown() { stop(); }

bool probe_wnd::make(CWnd* parent, const CRect& r, DWORD style, UINT id) {
    return Create("", name_.c_str(), style, r, parent, id);
}

// Gives "none" for null and "?" for a window that is not a probe.
std::string name_of(CWnd* w) {
    auto* p = dynamic_cast<probe_wnd*>(w);
    return w ? (p ? p->name() : "?") : "none";
}

namespace {
std::string pt(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
} // namespace

void probe_wnd::OnLButtonDown(UINT flags, CPoint p) { note("down " + pt(p) + " " + std::to_string(flags)); }
void probe_wnd::OnLButtonUp(UINT flags, CPoint p) { note("up " + pt(p) + " " + std::to_string(flags)); }
void probe_wnd::OnMouseMove(UINT, CPoint p) {
    if (track_moves) note("move " + pt(p));
}
// Notes the wheel even when it is not handled; then the base class decides the result.
bool probe_wnd::OnMouseWheel(UINT flags, short delta, CPoint p) {
    note("wheel " + std::to_string(delta) + " " + std::to_string(flags) + " " + pt(p));
    return wheel_handled ? true : CWnd::OnMouseWheel(flags, delta, p);
}
void probe_wnd::OnContextMenu(CWnd* w, CPoint p) { note("menu " + name_of(w) + " " + pt(p)); }
void probe_wnd::OnSetFocus(CWnd* old) { note("set focus from " + name_of(old)); }
void probe_wnd::OnKillFocus(CWnd* next) { note("kill focus to " + name_of(next)); }
void probe_wnd::OnCaptureChanged(CWnd* next) { note("capture to " + name_of(next)); }
void probe_wnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    note("key " + std::to_string(key) + " x" + std::to_string(repeat) + ((flags & KF_REPEAT) ? " repeat" : ""));
}
void probe_wnd::OnChar(UINT ch, UINT, UINT) { note("char " + std::to_string(ch)); }
void probe_wnd::OnTimer(UINT_PTR id) { note("timer " + std::to_string(id)); }
// A menu choice of item 102 reads "command 102 code 0 from none", since it carries no control
// handle.
bool probe_wnd::OnCommand(WPARAM w, LPARAM l) {
    note("command " + std::to_string(LOWORD(w)) + " code " + std::to_string(HIWORD(w)) + " from " +
         name_of(CWnd::FromHandle(HWND(l))));
    return true;
}

// True means the item was found and clicked, not that it was chosen: a greyed item also gives
// true.
bool choose_menu_item(headless_backend* hl, UINT_PTR id) {
    CRect r;
    if (!open_menu_item_rect(id, r)) return false;
    hl->click(r.CenterPoint());
    return true;
}

CBitmap screen_part(headless_backend* hl, const CRect& r) {
    return picture_part(hl->snapshot_screen(), r);
}

// r is in the picture's coordinates, and its top left corner becomes pixel 0,0 of the part.
CBitmap picture_part(const CBitmap& picture, const CRect& r) {
    CBitmap part;
    part.CreateSection(r.Width(), r.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) part.SetPixel(x, y, picture.GetPixel(r.left + x, r.top + y));
    return part;
}

CBitmap read_picture(const std::string& path) {
    rgba_image image;
    CBitmap b;
    if (!read_png_file(path.c_str(), image)) return b;
    b.CreateSection(image.width, image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) b.GetBits()[i] = image.pixels[i] & 0xFFFFFF;
    return b;
}

void expect_golden(const CBitmap& picture, const char* name) {
    std::string path = std::string(QV_SOURCE_DIR) + "/tests/framework/gui/golden/" + name + ".png";
    // Any value of the variable, even an empty one, rewrites the golden picture and compares
    // nothing.
    if (std::getenv("QV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(write_png_file(picture, path.c_str())) << path;
        return;
    }
    rgba_image golden;
    // A fatal assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(read_png_file(path.c_str(), golden)) << "no golden picture " << path << " (QV_UPDATE_GOLDEN=1 makes it)";
    ASSERT_EQ(golden.width, picture.GetWidth());
    ASSERT_EQ(golden.height, picture.GetHeight());
    int differ = 0;
    std::string first;
    for (int y = 0; y < golden.height; ++y)
        for (int x = 0; x < golden.width; ++x)
            if ((golden.pixels[size_t(y) * golden.width + x] & 0xFFFFFF) != picture.GetPixel(x, y)) {
                // Rows are scanned from the top, so this keeps the topmost difference, leftmost in
                // its row.
                if (!differ++) first = std::to_string(x) + "," + std::to_string(y);
            }
    if (differ) {
        // The differing picture goes to the build folder, leaving the golden one untouched.
        std::string out = std::string(QV_BINARY_DIR) + "/" + name + ".actual.png";
        write_png_file(picture, out.c_str());
        ADD_FAILURE() << name << ": " << differ << " pixels differ, first at " << first << "; this run's picture is " << out;
    }
}

} // namespace qv::gui::test
