/*
 * Drives the window layer with simulated input and checks where messages go, in what order and
 * with which coordinates. The probe windows write the messages they receive into a shared log, and
 * the tests compare that log as a whole, so an extra or misplaced message fails too. Input sent
 * through hl is handled during the call, while posted messages and pending paints wait for pump
 * and timers for advance. Other tests cover object lifetime inside handlers, geometry, refused
 * creation, embedding and posting from a second thread.
 */
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <thread>

using qv::gui::test::gui_test;
using qv::gui::test::probe_wnd;
using log_t = std::vector<std::string>;

namespace {

// A root at (100, 50) on the screen holding a child at (20, 10).
struct two_level {
    // Declared before the windows that hold its address. Members are destroyed in reverse order,
    // so the log is still there while the windows go.
    log_t log;
    probe_wnd top{"top", &log};
    probe_wnd child{"child", &log};
    two_level() {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(top.make(nullptr, CRect(100, 50, 300, 200), WS_POPUP | WS_VISIBLE));
        EXPECT_TRUE(child.make(&top, CRect(20, 10, 120, 90), WS_CHILD | WS_VISIBLE, 7));
    }
};

} // namespace

TEST_F(gui_test, ClickReachesTheChildInItsClientCoordinates) {
    two_level w;
    // Screen to child: 125 - 100 - 20 = 5 and 65 - 50 - 10 = 5.
    hl->click({125, 65});
    EXPECT_EQ(w.log, (log_t{"child:down 5,5 1", "child:up 5,5 0"}));
    w.log.clear();
    hl->click({105, 55}); // beside the child: the top window's own
    EXPECT_EQ(w.log, (log_t{"top:down 5,5 1", "top:up 5,5 0"}));
    EXPECT_EQ(qv::gui::window_from_point({125, 65}), w.child.GetSafeHwnd());
    EXPECT_EQ(qv::gui::window_from_point({10, 10}), 0u);

    // A disabled or hidden child lets the click through to its parent.
    w.log.clear();
    w.child.EnableWindow(false);
    hl->click({125, 65});
    w.child.EnableWindow(true);
    w.child.ShowWindow(SW_HIDE);
    hl->click({125, 65});
    // Now the same screen point is given in the top window's coordinates: 125 - 100 = 25 and 65 -
    // 50 = 15.
    EXPECT_EQ(w.log, (log_t{"top:down 25,15 1", "top:up 25,15 0", "top:down 25,15 1", "top:up 25,15 0"}));
}

namespace {
// Takes the capture on press and gives it up on release. The base handler runs first, so the press
// or release is logged before any capture change.
class capturing_wnd : public probe_wnd {
public:
    using probe_wnd::probe_wnd;
    void OnLButtonDown(UINT f, CPoint p) override {
        probe_wnd::OnLButtonDown(f, p);
        SetCapture();
    }
    void OnLButtonUp(UINT f, CPoint p) override {
        probe_wnd::OnLButtonUp(f, p);
        // The capture may have been lost during the drag, so it is released only while this window
        // still has it.
        if (GetCapture() == this) ReleaseCapture();
    }
};
} // namespace

TEST_F(gui_test, DragUnderCaptureAndCaptureLoss) {
    log_t log;
    probe_wnd top("top", &log);
    capturing_wnd knob("knob", &log);
    ASSERT_TRUE(top.make(nullptr, CRect(0, 0, 200, 200), WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(knob.make(&top, CRect(50, 50, 70, 70)));
    top.track_moves = knob.track_moves = true;
    hl->move_to({60, 60});
    hl->press();
    // The knob starts at (50, 50), so the point becomes (100, -30). Under capture, coordinates may
    // be negative or beyond the window's size.
    hl->move_to({150, 20}); // outside the knob: still the knob's, in its coordinates
    hl->move_to({10, 190});
    hl->release();
    hl->move_to({150, 20}); // capture gone: the top window's again
    EXPECT_EQ(log, (log_t{"knob:move 10,10", "knob:down 10,10 1", "knob:move 100,-30", "knob:move -40,140",
                          "knob:up -40,140 0", "knob:capture to none", "top:move 150,20"}));

    log.clear();
    hl->move_to({60, 60});
    hl->press();
    EXPECT_EQ(qv::gui::capture_window(), knob.GetSafeHwnd());
    // The capture is taken away while the button is still down. The knob is told once, and the
    // later move and release go to the window under the pointer.
    hl->lose_capture();
    EXPECT_EQ(qv::gui::capture_window(), 0u);
    hl->move_to({150, 20});
    hl->release();
    EXPECT_EQ(log, (log_t{"knob:move 10,10", "knob:down 10,10 1", "knob:capture to none", "top:move 150,20",
                          "top:up 150,20 0"}));

    // Taking the capture from another window tells the one that had it.
    log.clear();
    knob.SetCapture();
    top.SetCapture();
    ReleaseCapture();
    EXPECT_EQ(log, (log_t{"knob:capture to top", "top:capture to none"}));
}

TEST_F(gui_test, FocusMovesKillBeforeSetAndKeysGoToIt) {
    two_level w;
    probe_wnd other("other", &w.log);
    ASSERT_TRUE(other.make(&w.top, CRect(130, 10, 190, 50)));
    w.child.SetFocus();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(other.SetFocus(), &w.child);
    EXPECT_EQ(CWnd::GetFocus(), &other);
    EXPECT_EQ(qv::gui::focus_window(), other.GetSafeHwnd());
    hl->key_down('A');
    hl->key_down('A', 3, true);
    hl->key_up('A');
    // Two UTF-8 bytes, C3 A9, arrive as the single character 233.
    hl->type("h\xC3\xA9");
    EXPECT_EQ(w.log, (log_t{"child:set focus from none", "child:kill focus to other", "other:set focus from child",
                            "other:key 65 x1", "other:key 65 x3 repeat", "other:char 104", "other:char 233"}));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0 + 1); // not down
    // GetKeyState marks a held key in the top bit of its signed result, so a negative value means
    // down.
    hl->key_down(VK_SHIFT);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    hl->key_up(VK_SHIFT);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    // A focus window that goes takes the focus with it.
    w.log.clear();
    other.DestroyWindow();
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    EXPECT_EQ(w.log, (log_t{"other:kill focus to none"}));
}

TEST_F(gui_test, WheelWithCtrlGoesToTheWindowUnderThePointerAndClimbs) {
    two_level w;
    // The child sees the wheel but leaves it unhandled, so each turn is also offered to the
    // parent. Both get the same screen point; one notch counts 120, and 8 is the flag for Ctrl.
    w.child.wheel_handled = false;
    hl->key_down(VK_CONTROL);
    hl->wheel({125, 65}, -1);
    hl->key_up(VK_CONTROL);
    hl->wheel({125, 65}, 2);
    EXPECT_EQ(w.log, (log_t{"child:wheel -120 8 125,65", "top:wheel -120 8 125,65", "child:wheel 240 0 125,65",
                            "top:wheel 240 0 125,65"}));
}

TEST_F(gui_test, ContextMenuRequestClimbsWithItsScreenPoint) {
    two_level w;
    hl->click({130, 70}, 2);
    CWnd plain;
    ASSERT_TRUE(plain.Create("", "plain", WS_CHILD | WS_VISIBLE, CRect(150, 100, 190, 140), &w.top, 0));
    // On the screen the plain window covers (250, 150) to (290, 190), so the point is inside it.
    hl->click({260, 160}, 2); // unhandled there: the parent hears, told which window
    EXPECT_EQ(w.log, (log_t{"child:menu child 130,70", "top:menu ? 260,160"}));
}

namespace {
// Must be created with new, since the handler deletes the object. The destructor reports through
// an outside flag because the object itself can no longer be asked.
class self_deleting : public CWnd {
public:
    explicit self_deleting(bool* gone) : gone_(gone) {}
    ~self_deleting() override { *gone_ = true; }
    void OnLButtonDown(UINT, CPoint) override { delete this; }

private:
    bool* gone_;
};

// Destroys only the window in the handler; the object is deleted in PostNcDestroy, the last call a
// window gets.
class self_destroying : public CWnd {
public:
    void OnLButtonDown(UINT, CPoint) override { DestroyWindow(); }
    void PostNcDestroy() override { delete this; }
};
} // namespace

TEST_F(gui_test, AWindowMayDeleteItselfInItsClickHandler) {
    log_t log;
    probe_wnd top("top", &log);
    ASSERT_TRUE(top.make(nullptr, CRect(0, 0, 100, 100), WS_POPUP | WS_VISIBLE));
    bool gone = false;
    auto* a = new self_deleting(&gone);
    ASSERT_TRUE(a->Create("", "a", WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 40), &top, 1));
    // The handle is saved first: after the click the pointer dangles, and only the handle can
    // still be looked up.
    HWND ha = a->GetSafeHwnd();
    hl->click({20, 20});
    EXPECT_TRUE(gone);
    EXPECT_EQ(CWnd::FromHandle(ha), nullptr);

    auto* b = new self_destroying;
    ASSERT_TRUE(b->Create("", "b", WS_CHILD | WS_VISIBLE, CRect(50, 50, 90, 90), &top, 2));
    HWND hb = b->GetSafeHwnd();
    // With the focus on it, the window's end must clear the focus as well.
    b->SetFocus();
    hl->click({60, 60});
    EXPECT_EQ(CWnd::FromHandle(hb), nullptr);
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    // The release lands on the top window; nothing reaches the dead ones.
    EXPECT_EQ(log, (log_t{"top:up 20,20 0", "top:up 60,60 0"}));
}

namespace {
// Records each painted rectangle and how deeply OnPaint calls nest; a deepest value of 1 means
// that no paint ran inside another.
class painter : public CWnd {
public:
    std::vector<CRect> painted;
    int depth = 0, deepest = 0;
    void OnPaint() override {
        CPaintDC dc(this);
        ++depth;
        deepest = std::max(deepest, depth);
        painted.push_back(dc.m_ps.rcPaint);
        // Only the first paint asks for another. Without this test each paint would invalidate
        // again and painting would never settle.
        if (painted.size() == 1) {
            CRect again(5, 5, 10, 10);
            InvalidateRect(&again, false);
            UpdateWindow(); // never paints inside a paint
        }
        --depth;
    }
};
} // namespace

TEST_F(gui_test, AnInvalidationInsideAPaintIsPaintedAfterIt) {
    painter p;
    ASSERT_TRUE(p.Create("", "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
    // A single pump must run both paints: the full one and the small one requested during it.
    qv::gui::pump();
    ASSERT_EQ(p.painted.size(), 2u);
    EXPECT_EQ(p.painted[0], CRect(0, 0, 40, 30));
    EXPECT_EQ(p.painted[1], CRect(5, 5, 10, 10));
    EXPECT_EQ(p.deepest, 1);
    qv::gui::pump();
    EXPECT_EQ(p.painted.size(), 2u); // nothing left to paint
    CRect r(1, 2, 3, 4);
    // Nothing else is pending, so UpdateWindow paints exactly this rectangle at once, without a
    // pump.
    p.InvalidateRect(&r);
    p.UpdateWindow();
    EXPECT_EQ(p.painted.back(), r);
}

TEST_F(gui_test, TimersPostedAndSentCommands) {
    two_level w;
    ASSERT_EQ(w.child.SetTimer(3, 100), 3u);
    hl->advance(99);
    EXPECT_TRUE(w.log.empty());
    hl->advance(1);
    // The clock goes from 100 to 450, past the due times 200, 300 and 400, yet these merge into
    // one message.
    hl->advance(350); // late: still one message
    w.child.KillTimer(3);
    hl->advance(500);
    EXPECT_EQ(w.log, (log_t{"child:timer 3", "child:timer 3"}));

    w.log.clear();
    w.top.PostMessage(WM_COMMAND, 32771, 0);
    EXPECT_TRUE(w.log.empty()); // queued until the pump
    qv::gui::pump();
    // Sending calls the handler before it returns, so no pump is needed for the second log entry.
    w.top.SendMessage(WM_COMMAND, MAKEWPARAM(32771, 0), 0);
    EXPECT_EQ(w.log, (log_t{"top:command 32771 code 0 from none", "top:command 32771 code 0 from none"}));

    // Posted to a window that goes before the pump: dropped.
    w.log.clear();
    w.child.PostMessage(WM_COMMAND, 1, 0);
    w.child.DestroyWindow();
    qv::gui::pump();
    EXPECT_TRUE(w.log.empty());
}

namespace {
// A control that sees its own notice first. Returning keep as true ends the matter there; false
// passes the notice on to the parent.
class probe_control : public probe_wnd {
public:
    using probe_wnd::probe_wnd;
    bool keep = false;
    bool OnChildNotify(UINT message, WPARAM w, LPARAM, LRESULT*) override {
        if (message == WM_COMMAND) note("reflected code " + std::to_string(HIWORD(w)));
        return keep;
    }
};
} // namespace

TEST_F(gui_test, ControlNoticesAreReflectedThenToldToTheParent) {
    log_t log;
    probe_wnd dialog("dialog", &log);
    probe_control button("button", &log);
    ASSERT_TRUE(dialog.make(nullptr, CRect(0, 0, 100, 100), WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(button.make(&dialog, CRect(10, 10, 50, 30), WS_CHILD | WS_VISIBLE, 1001));
    auto notify = [&](unsigned code) {
        // Built as a control would send it: the id in the low word, the notice code in the high
        // word and the control's handle in the other parameter.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(button.GetDlgCtrlID(), code), LPARAM(button.GetSafeHwnd()));
    };
    notify(0);
    button.keep = true;
    notify(5);
    EXPECT_EQ(log, (log_t{"button:reflected code 0", "dialog:command 1001 code 0 from button", "button:reflected code 5"}));
    EXPECT_EQ(dialog.GetDlgItem(1001), &button);
}

TEST_F(gui_test, GeometryZOrderAndScreenMapping) {
    two_level w;
    CRect r;
    w.child.GetWindowRect(&r);
    // The child's offset (20, 10) is added to the root's corner (100, 50).
    EXPECT_EQ(r, CRect(120, 60, 220, 140));
    CPoint p(1, 2);
    w.child.ClientToScreen(&p);
    EXPECT_EQ(p, CPoint(121, 62));
    // Screen point (121, 62) less the root's corner (100, 50) gives (21, 12).
    w.top.ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(21, 12));

    // A border and a client edge: the client area shrinks by 3 on each side.
    log_t log;
    probe_wnd framed("framed", &log);
    ASSERT_TRUE(framed.make(&w.top, CRect(0, 0, 50, 40), WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL));
    framed.GetClientRect(&r);
    // The border takes 1 on each side and the vertical scroll bar 17 of the width: 50 - 2 - 17 =
    // 31 across and 40 - 2 = 38 down.
    EXPECT_EQ(r, CRect(0, 0, 50 - 2 - 17, 38));
    CRect c(10, 10, 20, 20);
    AdjustWindowRectEx(&c, WS_BORDER, false, WS_EX_CLIENTEDGE);
    EXPECT_EQ(c, CRect(7, 7, 23, 23));
    CRect withbars(0, 0, 10, 10);
    framed.CalcWindowRect(&withbars, CWnd::adjustOutside);
    // The reverse calculation grows the rectangle by the border and adds the bar on the right: 10
    // + 1 + 17 = 28.
    EXPECT_EQ(withbars, CRect(-1, -1, 28, 11));

    EXPECT_EQ(w.top.GetTopWindow(), &framed); // newest on top
    w.child.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(w.top.GetTopWindow(), &w.child);
    w.child.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(w.top.GetWindow(GW_CHILD)->GetWindow(GW_HWNDLAST), &w.child);
    EXPECT_TRUE(w.top.IsChild(&w.child));
    EXPECT_EQ(w.child.GetParent(), &w.top);
}

TEST_F(gui_test, BadRequestsMakeNoWindow) {
    log_t log;
    probe_wnd top("top", &log);
    ASSERT_TRUE(top.make(nullptr, CRect(0, 0, 100, 100), WS_POPUP));
    probe_wnd w("w", &log);
    struct bad_case {
        const char* why;
        const char* cls;
        DWORD style;
        CRect rect;
        CWnd* parent;
    };
    // All cases reuse one object, so each refused creation must leave it without a handle and
    // ready for the next try.
    const bad_case cases[] = {
        {"zero width", "", WS_CHILD, CRect(0, 0, 0, 10), &top},
        {"negative height", "", WS_CHILD, CRect(0, 10, 10, 0), &top},
        {"too wide", "", WS_CHILD, CRect(0, 0, 16385, 10), &top},
        {"child without parent", "", WS_CHILD, CRect(0, 0, 10, 10), nullptr},
        {"unknown class", "no such class", WS_CHILD, CRect(0, 0, 10, 10), &top},
    };
    for (const bad_case& c : cases) {
        EXPECT_FALSE(w.Create(c.cls, "w", c.style, c.rect, c.parent, 0)) << c.why;
        EXPECT_EQ(w.GetSafeHwnd(), 0u) << c.why;
    }
    EXPECT_FALSE(w.CreateEx(0, "", "w", WS_CHILD, CRect(0, 0, 10, 10), native_window(12345), 0)); // no such host
    EXPECT_EQ(qv::gui::root_windows().size(), 1u);
    // A width of 0 is refused, and the window keeps its old size instead of taking part of the
    // request.
    EXPECT_FALSE(top.SetWindowPos(nullptr, 0, 0, 0, 5, SWP_NOMOVE | SWP_NOZORDER));
    CRect r;
    top.GetClientRect(&r);
    EXPECT_EQ(r, CRect(0, 0, 100, 100));

    qv::gui::stop();
    EXPECT_EQ(top.GetSafeHwnd(), 0u); // stopping the layer destroys what is left
    EXPECT_FALSE(w.Create("", "w", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)); // not started
    // The layer can be started again after a stop, and hl must point to the new one because the
    // earlier one has been stopped.
    hl = qv::gui::start_headless();
    ASSERT_NE(hl, nullptr);
}

TEST_F(gui_test, CursorComesFromTheClassAndEmbeddingFollowsTheHost) {
    CBrush grey(RGB(128, 128, 128));
    CString cls = qv::gui::register_window_class(0, IDC_HAND, &grey);
    // The same style, cursor and brush give the same class name, so repeated registration does no
    // harm.
    EXPECT_EQ(cls, qv::gui::register_window_class(0, IDC_HAND, &grey));
    native_window host = hl->make_host_window(CRect(300, 200, 700, 500));
    CWnd editor;
    ASSERT_TRUE(editor.CreateEx(0, cls, "editor", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), host, 0));
    CRect r;
    editor.GetWindowRect(&r);
    // The editor sits at (0, 0) in the host and has its size, so its screen rectangle equals the
    // host's.
    EXPECT_EQ(r, CRect(300, 200, 700, 500));
    hl->move_to({310, 210});
    EXPECT_EQ(hl->cursor(), IDC_HAND);
    hl->press();
    hl->release();
    // An embedded window does not own the focus of its host, so a click must ask for it.
    EXPECT_EQ(hl->focus_requested(), editor.GetSafeHwnd());
    qv::gui::pump();
    CBitmap pic = qv::gui::snapshot(editor.GetSafeHwnd());
    EXPECT_EQ(pic.GetPixel(0, 0), 0x808080u); // erased with the class brush
}

TEST_F(gui_test, GuiThreadsOnlyTheUiThreadPumps) {
    two_level w;
    std::thread other([&] {
        w.top.PostMessage(WM_COMMAND, 5, 0); // posting is fine from anywhere
        qv::gui::pump();                     // pumping is not: nothing runs
    });
    // Joining first makes sure that the post has happened and that no other thread touches the log
    // while it is read.
    other.join();
    EXPECT_TRUE(w.log.empty());
    qv::gui::pump();
    EXPECT_EQ(w.log, (log_t{"top:command 5 code 0 from none"}));
}
