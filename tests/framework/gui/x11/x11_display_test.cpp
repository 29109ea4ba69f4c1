/*
 * Runs the editor's X11 display against a real X server and checks it from outside. The fixture
 * starts the server, opens a second connection that plays the host, and installs a message sink
 * that keeps the texts. A typical test makes a host window, opens an editor_session on its id,
 * creates a framework window as a child of native_window(parent), and calls settle before it reads
 * pixels back. Input goes the other way: the host connection fakes it, and pump_until pumps until
 * the log has enough entries to compare. Where a test closes by hand, the window goes before its
 * session.
 */
#include "../gui_fixture.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/native_child_window.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"
#include "framework/gui/x11/editor_session.h"
#include "framework/message_box.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace qv::gui;
using qv::gui::test::probe_wnd;
using qv::gui::test::x_host;
using qv::gui::test::x_picture;
using log_t = std::vector<std::string>;

namespace {

// Message boxes, kept.
struct box_log : qv::message_sink {
    std::vector<std::string> lines;
    int show(const CString& text, const CString&, unsigned flags) override {
        lines.push_back(text.c_str());
        // Answers at once with the default button, so a box never waits for a user.
        return qv::default_button(flags);
    }
};

// A pattern with edges, text and a child window over it.
class pattern_wnd : public CWnd {
public:
    COLORREF band = RGB(200, 40, 40);

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(r, RGB(20, 30, 40));
        for (int i = 0; i < 8; ++i) dc.FillSolidRect(CRect(i * 37, i * 11, i * 37 + 29, i * 11 + 7), RGB(i * 30, 255 - i * 30, 90));
        // The one part that reads a member, so a test can change band and invalidate just this
        // rectangle.
        dc.FillSolidRect(CRect(10, 150, 300, 170), band);
        CFont f;
        f.CreateFont(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        dc.SelectObject(&f);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(250, 250, 210));
        dc.TextOut(12, 120, "Filter 1 kHz");
        CPen pen(PS_SOLID, 1, RGB(0, 200, 255));
        dc.SelectObject(&pen);
        dc.MoveTo(0, r.bottom - 1);
        dc.LineTo(r.right, 0);
    }
};

class solid_wnd : public CWnd {
public:
    explicit solid_wnd(COLORREF c) : c_(c) {}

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

// A window that takes the keyboard when clicked, as an edit box does.
class focus_probe : public probe_wnd {
public:
    using probe_wnd::probe_wnd;
    void OnLButtonDown(UINT f, CPoint p) override {
        // Logs the press before the focus moves, which is why the log has the down entry ahead of
        // the kill focus and set focus pair.
        probe_wnd::OnLButtonDown(f, p);
        SetFocus();
    }
};

class x11_test : public ::testing::Test {
protected:
    // The server must start before x_host is made, since x_host connects to whatever DISPLAY names
    // and start sets DISPLAY. Either skip keeps the test body from running.
    void SetUp() override {
        test::use_pinned_fonts();
        if (!server.start()) GTEST_SKIP() << "no X server (Xvfb) starts here";
        host = std::make_unique<x_host>();
        if (!host->ok()) GTEST_SKIP() << "the X server " << server.display() << " does not answer";
        old_sink = qv::set_message_sink(&boxes);
        // The options outlive a test because set_options is called on the class, so a test here
        // begins from the defaults.
        editor_session::set_options(x11_options{});
    }
    void TearDown() override {
        qv::set_message_sink(old_sink);
        // Covers a display that is still up after the body, so the next test starts with none.
        if (started()) stop();
    }

    // Pumps as a host's idle timer would, until the condition holds.
    // (A minute at most: a loaded machine may be slow to deliver.)
    bool pump_until(const std::function<bool()>& done, int ms = 60000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            // Pumped on the calling thread before each check, so done sees what that round
            // delivered.
            pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Shown and sent: what the server holds now is what the layer drew.
    void settle() {
        // The order matters: the pump lets the layer draw, and both connections are then synced so
        // that a read by the host comes after that drawing.
        pump();
        x11_sync();
        host->sync();
    }

    // Members are destroyed in reverse, so the host's connection closes before the server it talks
    // to is stopped.
    test::xvfb_server server;
    std::unique_ptr<x_host> host;
    box_log boxes;
    qv::message_sink* old_sink = nullptr;
};

void expect_same(const x_picture& shown, const CBitmap& drawn, const char* what) {
    ASSERT_EQ(shown.width, drawn.GetWidth()) << what;
    ASSERT_EQ(shown.height, drawn.GetHeight()) << what;
    int differ = 0;
    // differ counts each wrong pixel, but the post-increment lets only the first one print its
    // place and colours, so a wholly wrong picture gives two failures and not thousands.
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != drawn.GetPixel(x, y) && !differ++)
                ADD_FAILURE() << what << ": first difference at " << x << "," << y << std::hex << " shown " << shown.at(x, y)
                              << " drawn " << drawn.GetPixel(x, y);
    EXPECT_EQ(differ, 0) << what;
}

} // namespace

TEST_F(x11_test, TheEditorInTheHostsWindowShowsExactlyWhatTheLayerDrew) {
    // Both ways of sending pixels must give the same picture; x11_uses_shared_memory confirms
    // below that the wanted way was taken.
    for (bool shm : {true, false}) {
        SCOPED_TRACE(shm ? "shared memory" : "plain images");
        unsigned long parent = host->make_window(50, 40, 400, 300, 0x404040);
        editor_session::set_options(x11_options{shm});
        editor_session session;
        ASSERT_TRUE(session.open(parent));
        pattern_wnd editor;
        solid_wnd knob(RGB(10, 200, 120));
        ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), native_window(parent), 0));
        ASSERT_TRUE(knob.Create("", "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(200, 60, 260, 110), &editor, 1));
        settle();
        expect_same(host->read(parent, 0, 0, 320, 200), snapshot(editor.GetSafeHwnd()), "first paint");
        EXPECT_EQ(host->read(parent, 350, 250, 1, 1).at(0, 0), 0x404040u); // the host's own part untouched
        EXPECT_EQ(x11_uses_shared_memory(), shm);

        // A change sends its part only, and the whole still agrees.
        editor.band = RGB(30, 90, 250);
        CRect band(10, 150, 300, 170);
        editor.InvalidateRect(&band, false);
        settle();
        expect_same(host->read(parent, 0, 0, 320, 200), snapshot(editor.GetSafeHwnd()), "after an update");

        editor.DestroyWindow();
        session.close();
        EXPECT_FALSE(started()); // the last editor closed the display
        host->destroy_window(parent);
    }
}

TEST_F(x11_test, PointerAndKeysReachTheRightWindow) {
    unsigned long parent = host->make_window(100, 80, 400, 300);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    log_t log;
    probe_wnd editor("editor", &log);
    focus_probe field("field", &log);
    ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    ASSERT_TRUE(field.make(&editor, CRect(40, 30, 140, 60), WS_CHILD | WS_VISIBLE, 5));
    settle();

    // Screen (100+40+7, 80+30+9) is the field's client point (7, 9). The
    // press gives the editor the keys first, as a click into an editor
    // does; the field then takes them.
    host->click(147, 119);
    ASSERT_TRUE(pump_until([&] { return log.size() >= 5; }));
    EXPECT_EQ(log, (log_t{"editor:set focus from none", "field:down 7,9 1", "editor:kill focus to field",
                          "field:set focus from editor", "field:up 7,9 0"}));

    log.clear();
    host->key(XK_a);
    host->key(XK_b, true);
    host->key(XK_Return);
    // Seven entries: a gives key and char, shifted b gives key 16 for the shift, then key and
    // char, and Return gives key and char. The char follows the shift, 97 for a and 66 for B;
    // releases leave no entry.
    ASSERT_TRUE(pump_until([&] { return log.size() >= 7; }));
    EXPECT_EQ(log, (log_t{"field:key 65 x1", "field:char 97", "field:key 16 x1", "field:key 66 x1", "field:char 66",
                          "field:key 13 x1", "field:char 13"}));

    // Held down, a key repeats as presses marked as repeats, then one release.
    log.clear();
    host->hold_key(XK_Left, 150);
    // The server repeats after 40 ms and then every 20 ms, so 150 ms leaves room for about five
    // repeats. The exact count depends on timing, so only the press and two repeats are awaited.
    ASSERT_TRUE(pump_until([&] { return log.size() >= 3; }));
    ASSERT_EQ(log[0], "field:key 37 x1");
    for (size_t i = 1; i < log.size(); ++i) EXPECT_EQ(log[i], "field:key 37 x1 repeat");

    // The wheel goes to the window under the pointer, not to the focus.
    log.clear();
    host->move(250, 200); // the editor's own client point (150, 120)
    // X reports the wheel as buttons 4 and 5; a press and release make one entry of 120 or -120.
    // The field still has the focus from the click above.
    host->button(4, true);
    host->button(4, false);
    host->button(5, true);
    host->button(5, false);
    ASSERT_TRUE(pump_until([&] { return log.size() >= 2; }));
    EXPECT_EQ(log, (log_t{"editor:wheel 120 0 250,200", "editor:wheel -120 0 250,200"}));

    editor.DestroyWindow();
}

TEST_F(x11_test, APopupReachesBeyondTheHostsWindowAndTakesClicks) {
    unsigned long parent = host->make_window(100, 80, 300, 200);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    log_t log;
    probe_wnd editor("editor", &log);
    ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    // A list opened at the editor's right edge, as a menu would be.
    CPoint at(280, 20);
    editor.ClientToScreen(&at);
    EXPECT_EQ(at, CPoint(380, 100));
    probe_wnd popup("popup", &log);
    // Without a parent the rectangle is in screen coordinates: it spans x 380 to 500, while the
    // host's window ends at 400.
    ASSERT_TRUE(popup.make(nullptr, CRect(at.x, at.y, at.x + 120, at.y + 90), WS_POPUP | WS_VISIBLE));
    settle();
    x_picture outside = host->read_screen(at.x, at.y, 120, 90);
    expect_same(outside, snapshot(popup.GetSafeHwnd()), "the popup on the screen");

    host->click(at.x + 100, at.y + 10); // beyond the host's window
    ASSERT_TRUE(pump_until([&] { return log.size() >= 2; }));
    EXPECT_EQ(log, (log_t{"popup:down 100,10 1", "popup:up 100,10 0"}));

    // While it holds the pointer a click anywhere reaches it.
    log.clear();
    popup.SetCapture();
    current_backend()->pointer_grab(popup.GetSafeHwnd(), true);
    host->click(700, 600);
    ASSERT_TRUE(pump_until([&] { return log.size() >= 2; }));
    // The point is still given from the popup's corner: (700 - 380, 600 - 100) is (320, 500), far
    // outside its 120 by 90.
    EXPECT_EQ(log[0], "popup:down " + std::to_string(700 - at.x) + "," + std::to_string(600 - at.y) + " 1");
    current_backend()->pointer_grab(popup.GetSafeHwnd(), false);
    ReleaseCapture();
    popup.DestroyWindow();
    editor.DestroyWindow();
}

TEST_F(x11_test, OpeningAndClosingTheEditorLeaksNothing) {
    unsigned long parent = host->make_window(0, 0, 400, 300);
    // One editor stays open, so the connection and what it holds can be counted.
    unsigned long other = host->make_window(500, 0, 100, 100);
    editor_session keeper;
    ASSERT_TRUE(keeper.open(other));
    solid_wnd kept(RGB(1, 2, 3));
    ASSERT_TRUE(kept.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), native_window(other), 0));
    settle();
    // Any window of the editor's connection will do to find its client on the server; this one
    // lives through the counted rounds.
    unsigned long ours = x11_window_of(kept.GetSafeHwnd());
    ASSERT_NE(ours, 0u);

    // One whole life of an editor with a native child in it. The child is not destroyed by hand,
    // so the counts also cover its going down with the editor.
    auto cycle = [&] {
        editor_session session;
        ASSERT_TRUE(session.open(parent));
        pattern_wnd editor;
        ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), native_window(parent), 0));
        native_child_window nested;
        ASSERT_TRUE(nested.create(&editor, CRect(10, 10, 60, 40)));
        nested.show(true);
        settle();
        editor.DestroyWindow();
        session.close();
    };
    cycle(); // what the first use sets up for good (cursors, the input method)
    long resources = host->client_resources(ours), pixmaps = host->client_pixmaps(ours);
    int fds = test::open_descriptors(), segments = test::shared_memory_segments();
    for (int i = 0; i < 50; ++i) cycle();
    settle();
    EXPECT_EQ(host->children_of(parent), 0);
    EXPECT_EQ(host->client_resources(ours), resources);
    EXPECT_EQ(host->client_pixmaps(ours), pixmaps);
    EXPECT_EQ(test::shared_memory_segments(), segments);
    EXPECT_EQ(test::open_descriptors(), fds);

    // Without the keeper every close is the last: the connection goes each time.
    kept.DestroyWindow();
    // The connection ends here, so ours no longer names a client and only the process's own counts
    // are checked.
    keeper.close();
    EXPECT_FALSE(started());
    for (int i = 0; i < 50; ++i) cycle();
    EXPECT_FALSE(started());
    // The keeper's connection and its picture's segment were counted before.
    EXPECT_EQ(test::open_descriptors(), fds - 1);
    EXPECT_EQ(test::shared_memory_segments(), segments - 1);
}

TEST_F(x11_test, AWindowTheServerNeverLearnsOfGivesOneLineAfterTheWaitAndALaterOpenWorks) {
    editor_session::set_options(x11_options{true, 150, 5});
    editor_session session;
    EXPECT_FALSE(session.open(0));
    EXPECT_FALSE(started());
    // No such window, yet: the host may still send it.
    EXPECT_TRUE(session.open(0x3fffffff));
    EXPECT_TRUE(session.waiting());
    EXPECT_FALSE(session.is_open());
    ASSERT_EQ(boxes.lines.size(), 1u);
    EXPECT_EQ(boxes.lines[0], "The editor cannot open: the host gave no window.");
    // attach is false both while waiting and after giving up; waiting() tells the two apart, which
    // is why the condition below asks both.
    EXPECT_FALSE(session.attach());
    EXPECT_TRUE(session.waiting()) << "within the wait";
    ASSERT_TRUE(pump_until([&] { return !session.attach() && !session.waiting(); }, 2000));
    EXPECT_FALSE(session.is_open());
    EXPECT_FALSE(started()) << "the display it started went with it";
    ASSERT_EQ(boxes.lines.size(), 2u);
    EXPECT_EQ(boxes.lines[1], "The editor cannot open: the host's window 0x3fffffff is not a window.");

    unsigned long parent = host->make_window(0, 0, 200, 100);
    EXPECT_TRUE(session.open(parent));
    EXPECT_TRUE(session.is_open());
    // The host's window goes before the editor's: closing still works.
    solid_wnd editor(RGB(9, 9, 9));
    ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), native_window(parent), 0));
    settle();
    // The server destroys a window's children with it, so the editor's own window is already gone
    // when DestroyWindow runs.
    host->destroy_window(parent);
    pump();
    editor.DestroyWindow();
    session.close();
    EXPECT_FALSE(started());
    EXPECT_EQ(boxes.lines.size(), 2u);
}

TEST_F(x11_test, AHostWindowSentAfterTheOpenIsTakenAtTheNextAttach) {
    editor_session::set_options(x11_options{true, 2000, 5});
    // Made on the host's connection and not sent yet.
    unsigned long parent = host->make_window(30, 20, 300, 200, 0x404040, false);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    ASSERT_TRUE(session.waiting());
    EXPECT_FALSE(session.attach());
    // Nothing before this may sync the host's connection, or the window would be sent early and
    // the first attach would have nothing to wait for.
    host->flush();
    ASSERT_TRUE(pump_until([&] { return session.attach(); }));
    EXPECT_TRUE(session.is_open());
    EXPECT_FALSE(session.waiting());
    pattern_wnd editor;
    ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    settle();
    expect_same(host->read(parent, 0, 0, 300, 200), snapshot(editor.GetSafeHwnd()), "the editor in the late window");
    EXPECT_TRUE(boxes.lines.empty());
    editor.DestroyWindow();
    session.close();
    EXPECT_FALSE(started());
    host->destroy_window(parent);
}

TEST(X11Display, WithoutADisplayTheEditorFailsWithOneLine) {
    const char* old = std::getenv("DISPLAY");
    // Copied because unsetenv may invalidate what getenv returned.
    std::string keep = old ? old : "";
    unsetenv("DISPLAY");
    box_log boxes;
    qv::message_sink* was = qv::set_message_sink(&boxes);
    editor_session session;
    EXPECT_FALSE(session.open(0x1234));
    EXPECT_FALSE(started());
    // Both are put back before the ASSERT below can leave the test; the sink is a local and must
    // not stay installed after it.
    qv::set_message_sink(was);
    if (old) setenv("DISPLAY", keep.c_str(), 1);
    ASSERT_EQ(boxes.lines.size(), 1u);
    EXPECT_EQ(boxes.lines[0], "The editor cannot open: no X display (DISPLAY is not set).");
}

TEST_F(x11_test, ANativeChildSitsAtItsPlaceInTheEditor) {
    unsigned long parent = host->make_window(0, 0, 300, 200);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    solid_wnd editor(RGB(50, 50, 50));
    ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    solid_wnd area(RGB(80, 80, 80));
    ASSERT_TRUE(area.Create("", "", WS_CHILD | WS_VISIBLE, CRect(20, 30, 220, 180), &editor, 3));
    native_child_window nested;
    ASSERT_TRUE(nested.create(&area, CRect(5, 5, 105, 65)));
    settle();
    // (30, 40) lies inside the rectangle the child will take, x 25 to 125 and y 35 to 95; it still
    // shows the area's own RGB(80, 80, 80), which is 0x505050.
    EXPECT_EQ(host->read(parent, 30, 40, 1, 1).at(0, 0), 0x505050u); // hidden until shown
    nested.show(true);
    settle();
    // A window of the server, black, at (20+5, 30+5) in the editor.
    EXPECT_EQ(host->read(parent, 25, 35, 1, 1).at(0, 0), 0u);
    EXPECT_EQ(host->read(parent, 24, 35, 1, 1).at(0, 0), 0x505050u);
    EXPECT_TRUE(host->window_exists(nested.handle()));
    // Now it starts at x 20 + 50 = 70, so (25, 35) has to show the area's colour again.
    nested.move(CRect(50, 5, 150, 65));
    settle();
    EXPECT_EQ(host->read(parent, 25, 35, 1, 1).at(0, 0), 0x505050u);
    nested.destroy();
    settle();
    editor.DestroyWindow();
}

TEST_F(x11_test, EventsAreReadOnlyOnThePumpingThreadThreads) {
    unsigned long parent = host->make_window(0, 0, 300, 200);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    log_t log;
    probe_wnd editor("editor", &log);
    ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    settle();
    // Sent before the other threads start and not pumped here until they have ended, so the events
    // are waiting while those threads try to read.
    host->click(10, 10);
    // Other threads pump too, as a host's audio or worker thread might.
    std::atomic<bool> stop_others{false};
    std::vector<std::thread> others;
    for (int i = 0; i < 2; ++i)
        others.emplace_back([&] {
            while (!stop_others) {
                pump();
                // The handler drops what it gets, so an event read on this thread would be missing
                // from the log checked at the end.
                current_backend()->read_events([](const input_event&) {});
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop_others = true;
    // The log has no lock, so it is looked at only once the other threads are done.
    for (auto& t : others) t.join();
    EXPECT_TRUE(log.empty());
    EXPECT_GT(x11_reads_off_thread(), 0); // tried, and read nothing
    ASSERT_TRUE(pump_until([&] { return log.size() >= 3; }));
    EXPECT_EQ(log, (log_t{"editor:set focus from none", "editor:down 10,10 1", "editor:up 10,10 0"}));
    editor.DestroyWindow();
}

TEST_F(x11_test, AMenuNearTheRightEdgeOpensOutsideTheHostsWindow) {
    unsigned long parent = host->make_window(100, 80, 300, 200);
    editor_session session;
    ASSERT_TRUE(session.open(parent));
    log_t log;
    probe_wnd editor("editor", &log);
    ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), native_window(parent), 0));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 41, "Learn controller");
    menu.AppendMenu(MF_STRING, 42, "Forget controller");
    // On the screen this is (390, 130), 10 pixels short of the host window's right edge at 400.
    CPoint at(290, 50);
    editor.ClientToScreen(&at);
    // Returns with the menu still open, so the test itself can find it, compare it and click in
    // it.
    ASSERT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, &editor));
    settle();
    HWND open = open_menu();
    ASSERT_NE(open, 0u);
    CRect shown = window_screen_rect(open);
    EXPECT_GT(shown.right, 400); // past the host window's right edge
    expect_same(host->read_screen(shown.left, shown.top, shown.Width(), shown.Height()), snapshot(open), "the menu");

    CRect item;
    ASSERT_TRUE(open_menu_item_rect(42, item));
    EXPECT_GE(item.CenterPoint().x, 400);
    host->click(item.CenterPoint().x, item.CenterPoint().y);
    // The command and the closing are both awaited, since the log alone does not show that the
    // menu went away.
    ASSERT_TRUE(pump_until([&] { return !log.empty() && open_menu() == 0; }));
    EXPECT_EQ(log, (log_t{"editor:command 42 code 0 from none"}));
    editor.DestroyWindow();
}
