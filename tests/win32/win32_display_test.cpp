// The layer on the system's windows (Wine's, on an X server of the test's
// own): an editor in a host's window shows exactly what the layer drew,
// pointer, keys and the wheel reach the right window, a menu reaches past
// the host's window, a nested editor's window sits at its place, opening
// and closing leaks nothing, and a window that is none is refused with one
// line.
#include "framework/gui/CMenu.h"
#include "framework/gui/native_child_window.h"
#include "framework/gui/win32/editor_session.h"
#include "framework/gui/win32/win32_display.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/win32/win32_host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace qv::gui;
using qv::gui::test::probe_wnd;
using qv::gui::test::win32_host;
using qv::gui::test::win32_picture;
using win32_log = std::vector<std::string>;

namespace {

// The log of the key test shows these in decimal: 13, 65 and 66.
constexpr unsigned vk_return = 0x0D, vk_a = 0x41, vk_b = 0x42;

// A pattern with edges, text and a line, for a child window over it.
class win32_pattern_wnd : public CWnd {
public:
    // Public so that a test can change the colour and invalidate just the rectangle the band
    // covers.
    COLORREF band = RGB(200, 40, 40);

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(r, RGB(20, 30, 40));
        // Each block lies 37 right of and 11 below the one before. The seventh, at 222, 66, falls
        // wholly under the knob the first test places at 200, 60 to 260, 110, so painting over a
        // child would show.
        for (int i = 0; i < 8; ++i)
            dc.FillSolidRect(CRect(i * 37, i * 11, i * 37 + 29, i * 11 + 7), RGB(i * 30, 255 - i * 30, 90));
        dc.FillSolidRect(CRect(10, 150, 300, 170), band);
        CFont f;
        f.CreateFont(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        dc.SelectObject(&f);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(250, 250, 210));
        dc.TextOut(12, 120, "Filter 1 kHz");
        CPen pen(PS_SOLID, 1, RGB(0, 200, 255));
        dc.SelectObject(&pen);
        // Runs from the lower left corner to the upper right. In a 320 x 200 window it is near y
        // 75 at x 200, so it too passes beneath the knob.
        dc.MoveTo(0, r.bottom - 1);
        dc.LineTo(r.right, 0);
    }
};

class win32_solid_wnd : public CWnd {
public:
    explicit win32_solid_wnd(COLORREF c) : c_(c) {}

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(r, c_);
    }

private:
    COLORREF c_;
};

// Takes the keyboard when clicked, as an edit box does.
class win32_focus_probe : public probe_wnd {
public:
    using probe_wnd::probe_wnd;
    // The base class logs the press before the focus moves, which fixes the order of the lines the
    // pointer test expects.
    void OnLButtonDown(UINT f, CPoint p) override {
        probe_wnd::OnLButtonDown(f, p);
        SetFocus();
    }
};

class Win32Display : public ::testing::Test {
protected:
    // Each test starts with the layer stopped, so a test can tell whether its own session started
    // it and whether closing that session stopped it.
    void SetUp() override {
        if (started()) stop();
        ASSERT_FALSE(started());
    }
    void TearDown() override {
        if (started()) stop();
    }
    // Dispatches and pumps as a host's loop and its idle timer would, until
    // the condition holds (a minute at most: a loaded machine is slow).
    bool pump_until(const std::function<bool()>& done, int ms = 60000) {
        // The condition is looked at after both pumps, so it sees what they just delivered.
        // Running out of time gives false, and so does a limit of 0, without the condition being
        // asked.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            host.pump();
            pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // For effects that leave no line in a log to wait for, such as painting: a fixed three rounds
    // before pixels or windows are looked at.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            host.pump();
            pump();
        }
    }

    win32_host host;
    // Collects the message boxes, so that tests can count them and compare their texts.
    qv::scoped_capture boxes;
};

// Compares pixel by pixel, sizes first. The counter is raised only on a mismatch and is zero just
// once, so the first difference is reported with its place and the rest are merely counted. A
// wrong size leaves this helper but not the test that called it.
void expect_same(const win32_picture& shown, const CBitmap& drawn, const char* what) {
    ASSERT_EQ(shown.width, drawn.GetWidth()) << what;
    ASSERT_EQ(shown.height, drawn.GetHeight()) << what;
    int differ = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != drawn.GetPixel(x, y) && !differ++)
                ADD_FAILURE() << what << ": first difference at " << x << "," << y << std::hex << " shown "
                              << shown.at(x, y) << " drawn " << drawn.GetPixel(x, y);
    EXPECT_EQ(differ, 0) << what;
}

} // namespace

TEST_F(Win32Display, TheEditorInTheHostsWindowShowsExactlyWhatTheLayerDrew) {
    const uintptr_t parent = host.make_window(50, 40, 400, 300, 0x404040);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    win32_pattern_wnd editor;
    win32_solid_wnd knob(RGB(10, 200, 120));
    ASSERT_TRUE(
        editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), native_window(parent), 0));
    // A child of the editor within the layer, not a window of the system, which is why the host's
    // window below still counts one child.
    ASSERT_TRUE(knob.Create("", "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(200, 60, 260, 110), &editor, 1));
    settle();
    EXPECT_EQ(host.children_of(parent), 1) << "the editor is a child of the host's window";
    expect_same(host.read(parent, 0, 0, 320, 200), snapshot(editor.GetSafeHwnd()), "first paint");
    // The editor ends at 320, 200, so 350, 250 is the host's own background.
    EXPECT_EQ(host.read(parent, 350, 250, 1, 1).at(0, 0), 0x404040u) << "the host's own part untouched";
    const uintptr_t ours = win32_window_of(editor.GetSafeHwnd());
    // The same picture by a second way: the editor's window is asked to print itself instead of
    // being read from the host's window.
    expect_same(host.print_client(ours, 320, 200), snapshot(editor.GetSafeHwnd()), "printed");
    // The system's window a module library is told its visuals show in
    // (the knob is drawn inside the editor's).
    EXPECT_NE(ours, 0u);
    EXPECT_EQ(display_window_of(editor.GetSafeHwnd()), ours);
    EXPECT_EQ(display_window_of(knob.GetSafeHwnd()), ours);

    // A change shows its part, and the whole still agrees.
    editor.band = RGB(30, 90, 250);
    // Must be the rectangle OnPaint fills with the band. The repaint is limited to it, and the
    // comparison of the whole window then shows that nothing else changed.
    CRect band(10, 150, 300, 170);
    editor.InvalidateRect(&band, false);
    settle();
    expect_same(host.read(parent, 0, 0, 320, 200), snapshot(editor.GetSafeHwnd()), "after an update");

    editor.DestroyWindow();
    session.close();
    EXPECT_FALSE(started()) << "the last editor stopped the layer";
    EXPECT_EQ(host.children_of(parent), 0);
    EXPECT_EQ(boxes.sink.count(), 0u);
}

TEST_F(Win32Display, PointerKeysAndTheWheelReachTheRightWindow) {
    const uintptr_t parent = host.make_window(100, 80, 400, 300);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    win32_log log;
    probe_wnd editor("editor", &log);
    win32_focus_probe field("field", &log);
    ASSERT_TRUE(
        editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    ASSERT_TRUE(field.make(&editor, CRect(40, 30, 140, 60), WS_CHILD | WS_VISIBLE, 5));
    settle();

    // Screen (100+40+7, 80+30+9) is the field's client point (7, 9). The
    // press gives the editor the keys first, as a click into an editor
    // does; the field then takes them.
    host.click(147, 119);
    // Waits for as many lines as are expected, since input arrives some time after it is sent; the
    // comparison then checks their text and order.
    ASSERT_TRUE(pump_until([&] { return log.size() >= 5; }));
    EXPECT_EQ(log, (win32_log{"editor:set focus from none", "field:down 7,9 1", "editor:kill focus to field",
                              "field:set focus from editor", "field:up 7,9 0"}));

    log.clear();
    host.key(vk_a);
    host.key(vk_b, true);
    host.key(vk_return);
    ASSERT_TRUE(pump_until([&] { return log.size() >= 7; }));
    // Holding shift gives a key line of its own, 16, with no character. It also turns the second
    // letter into 66, a capital B, where the first came as 97, a small a.
    EXPECT_EQ(log, (win32_log{"field:key 65 x1", "field:char 97", "field:key 16 x1", "field:key 66 x1",
                              "field:char 66", "field:key 13 x1", "field:char 13"}));

    // The wheel goes to the window under the pointer, not to the focus.
    log.clear();
    host.move(250, 200); // the editor's own client point (150, 120)
    host.wheel(1);
    host.wheel(-1);
    ASSERT_TRUE(pump_until([&] { return log.size() >= 2; }));
    // The wheel's lines carry screen coordinates, 250,200, unlike the press above, which was
    // logged in the field's own. One notch is 120, negative when turned back.
    EXPECT_EQ(log, (win32_log{"editor:wheel 120 0 250,200", "editor:wheel -120 0 250,200"}));

    // A press holds the pointer for its window until another takes it.
    log.clear();
    host.move(147, 119);
    host.button(1, true);
    // The press has to arrive before the field takes the capture, and its line is then cleared, so
    // that the log holds nothing but the loss of the capture.
    ASSERT_TRUE(pump_until([&] { return !log.empty(); }));
    field.SetCapture();
    log.clear();
    host.take_capture();
    ASSERT_TRUE(pump_until([&] { return !log.empty(); }));
    EXPECT_EQ(log, (win32_log{"field:capture to none"}));
    // The button is still down from the press above and is let go before the editor closes.
    host.button(1, false);
    settle();

    editor.DestroyWindow();
}

TEST_F(Win32Display, AMenuNearTheRightEdgeOpensOutsideTheHostsWindowAndDeliversTheItemClicked) {
    const uintptr_t parent = host.make_window(100, 80, 300, 200);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    win32_log log;
    probe_wnd editor("editor", &log);
    ASSERT_TRUE(
        editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 41, "Learn controller");
    menu.AppendMenu(MF_STRING, 42, "Forget controller");
    // The window spans 100 to 400 on the screen and this point lies at 390, so a left-aligned menu
    // wider than 10 pixels reaches past its edge.
    CPoint at(290, 50);
    editor.ClientToScreen(&at);
    EXPECT_EQ(at, CPoint(390, 130));
    // Returns with the menu still open; the choice comes later, as a command to the editor.
    ASSERT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, &editor));
    settle();
    const HWND open = open_menu();
    ASSERT_NE(open, 0u);
    const CRect shown = window_screen_rect(open);
    EXPECT_GT(shown.right, 400) << "past the host window's right edge";
    int placed[4] = {};
    // Asks the system where the menu's window is, to compare with where the layer believes it to
    // be.
    ASSERT_TRUE(host.screen_rect(win32_window_of(open), placed));
    EXPECT_EQ(CRect(placed[0], placed[1], placed[2], placed[3]), shown)
        << "a window of its own on the screen";
    expect_same(host.read_screen(shown.left, shown.top, shown.Width(), shown.Height()), snapshot(open),
                "the menu");

    CRect item;
    ASSERT_TRUE(open_menu_item_rect(42, item));
    // Makes sure that the click below lands outside the host's window, where a menu drawn inside
    // the editor could not receive it.
    EXPECT_GE(item.CenterPoint().x, 400);
    host.click(item.CenterPoint().x, item.CenterPoint().y);
    // Both are waited for, as the command and the menu's closing need not come in the same round.
    ASSERT_TRUE(pump_until([&] { return !log.empty() && open_menu() == 0; }));
    EXPECT_EQ(log, (win32_log{"editor:command 42 code 0 from none"}));
    editor.DestroyWindow();
}

TEST_F(Win32Display, ANativeChildIsARealWindowAtItsPlaceInTheEditor) {
    const uintptr_t parent = host.make_window(0, 0, 300, 200);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    win32_solid_wnd editor(RGB(50, 50, 50));
    ASSERT_TRUE(
        editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    win32_solid_wnd area(RGB(80, 80, 80));
    ASSERT_TRUE(area.Create("", "", WS_CHILD | WS_VISIBLE, CRect(20, 30, 220, 180), &editor, 3));
    native_child_window nested;
    // The rectangle is in the area's coordinates. With the area at 20, 30 the nested window covers
    // 25, 35 to 125, 95 of the editor.
    ASSERT_TRUE(nested.create(&area, CRect(5, 5, 105, 65)));
    settle();
    EXPECT_TRUE(win32_is_window(nested.handle()));
    EXPECT_FALSE(host.is_visible(nested.handle())) << "hidden until shown";
    // 30, 40 lies within the nested window's place, yet still shows the area's grey, 80 or 0x50 in
    // each channel.
    EXPECT_EQ(host.read(parent, 30, 40, 1, 1).at(0, 0), 0x505050u);
    nested.show(true);
    settle();
    // Black, at (20+5, 30+5) in the editor; the layer's pixels keep out of it.
    EXPECT_EQ(host.read(parent, 25, 35, 1, 1).at(0, 0), 0u);
    // One pixel to the left of the nested window the area shows again.
    EXPECT_EQ(host.read(parent, 24, 35, 1, 1).at(0, 0), 0x505050u);
    editor.Invalidate();
    settle();
    EXPECT_EQ(host.read(parent, 25, 35, 1, 1).at(0, 0), 0u) << "a repaint of the editor leaves it";
    nested.move(CRect(50, 5, 150, 65));
    settle();
    // The window now covers 70 to 170 across, so 25 is the area's once more and 75 is black.
    EXPECT_EQ(host.read(parent, 25, 35, 1, 1).at(0, 0), 0x505050u);
    EXPECT_EQ(host.read(parent, 75, 35, 1, 1).at(0, 0), 0u);
    // Noted before destroy(), so that the system can still be asked about the old window
    // afterwards.
    const uintptr_t child = nested.handle();
    nested.destroy();
    EXPECT_FALSE(win32_is_window(child));
    editor.DestroyWindow();
}

TEST_F(Win32Display, OpeningAndClosingTheEditorFiftyTimesLeaksNothing) {
    const uintptr_t parent = host.make_window(0, 0, 400, 300);
    // One opening and closing with a nested window and a menu. A failed ASSERT in here ends just
    // this cycle, and the loop goes on.
    auto cycle = [&] {
        editor_session session;
        ASSERT_TRUE(session.open(parent));
        win32_pattern_wnd editor;
        ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200),
                                    native_window(parent), 0));
        native_child_window nested;
        ASSERT_TRUE(nested.create(&editor, CRect(10, 10, 60, 40)));
        nested.show(true);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 41, "Learn controller");
        ASSERT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 300, 100, &editor));
        settle();
        EXPECT_TRUE(win32_window_class_registered());
        // The nested window and the menu have not been closed by the test at this point; neither
        // may outlast the cycle.
        editor.DestroyWindow();
        session.close();
    };
    // Done before the first count: objects counted at the start but released during the cycles
    // would upset the comparison.
    win32_release_text(); // what earlier tests' text left
    const win32_handle_counts start = win32_live_handles();
    for (int i = 0; i < 50; ++i) cycle();
    settle();
    const win32_handle_counts end = win32_live_handles();
    EXPECT_EQ(end.windows, start.windows);
    EXPECT_EQ(end.gdi_objects, start.gdi_objects);
    EXPECT_EQ(host.children_of(parent), 0);
    const std::vector<uintptr_t> windows = win32_windows_made(), objects = win32_gdi_objects_made();
    // These lower bounds show that the lists really recorded the cycles. With empty lists the
    // count of living handles below would be 0 whatever had leaked.
    EXPECT_GE(windows.size(), 150u) << "top window, menu and nested window, 50 times";
    EXPECT_GE(objects.size(), 100u) << "the text engine's DC, section and font, 50 times";
    int alive = 0;
    // Each handle is asked about singly, which finds a survivor even where the totals happen to
    // agree.
    for (uintptr_t w : windows) alive += win32_is_window(w);
    for (uintptr_t o : objects) alive += win32_gdi_object_exists(o);
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(win32_window_class_registered()) << win32_window_class().c_str();
}

TEST_F(Win32Display, AWindowOfNoneOrOneThatIsNoWindowIsRefusedWithOneLine) {
    editor_session session;
    EXPECT_FALSE(session.open(0));
    EXPECT_FALSE(session.open(0x3ffff0));
    EXPECT_FALSE(started()) << "the layer it started went with it";
    EXPECT_FALSE(win32_window_class_registered());
    // One box for each of the two refusals, in the order of the calls.
    ASSERT_EQ(boxes.sink.count(), 2u);
    EXPECT_EQ(boxes.sink.at(0).text, "The editor cannot open: the host gave no window.");
    EXPECT_EQ(boxes.sink.at(1).text, "The editor cannot open: the host's window 0x3ffff0 is not a window.");

    // A later open works; the host's window going first leaves a close that works.
    const uintptr_t parent = host.make_passive_window(0, 0, 200, 100);
    // The same session object that was refused twice is used again, so a refusal must leave it fit
    // to open.
    ASSERT_TRUE(session.open(parent));
    win32_solid_wnd editor(RGB(9, 9, 9));
    ASSERT_TRUE(
        editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), native_window(parent), 0));
    settle();
    const uintptr_t ours = win32_window_of(editor.GetSafeHwnd());
    // The system destroys child windows along with their parent, so the editor's window goes while
    // its object lives on.
    host.destroy_window(parent);
    EXPECT_FALSE(win32_is_window(ours));
    pump();
    // The editor and the session are closed after their window has gone; this must still stop the
    // layer, leave no window counted and add no box to the two above.
    editor.DestroyWindow();
    session.close();
    EXPECT_FALSE(started());
    EXPECT_EQ(win32_live_handles().windows, 0);
    EXPECT_EQ(boxes.sink.count(), 2u);
}
