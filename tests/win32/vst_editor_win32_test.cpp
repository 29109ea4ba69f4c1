// Hosted plug-in editors on the system's windows, inside our editor in a
// host's window: the nested test plug-in's editor, a child window it makes
// in the window it is given, shows its colour at its place in the panel,
// moves with the panel's scrolling and hides when scrolled out of sight,
// and opening and closing it leaves no window behind.
#include "framework/gui/win32/editor_session.h"
#include "framework/gui/win32/win32_display.h"
#include "framework/gui/window_manager.h"
#include "hosting/CControlClient_vst2.h"
#include "panel/CPatchSelDecorator.h"
#include "panel/ScrollDecorator.h"
#include "panel/panel_visuals.h"
#include "panel/panel_widget_factory.h"
#include "tests/document/plugs_fixture.h"
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/panel/visual_fixture.h"
#include "tests/win32/win32_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qv::gui;
using qv::gui::test::win32_host;

namespace {

// Handed to the plug-in as its paint colour, then looked for among the pixels read from the host's
// window.
constexpr uint32_t nested_colour = 0x3366CC;

// The first child the iterator gives, or null when there is none. The iterator is the caller's to
// delete, hence the unique_ptr.
CVisualOb* first_child_in(CVisualOb* v) {
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    it->First();
    return it->IsDone() ? nullptr : it->CurrentItem();
}

// Our editor's root in a host's window, with a holder for a module's panel
// view, and a container whose document takes idle clients.
class VstEditorWin32 : public ::testing::Test {
protected:
    // The order matters: a layer an earlier test left running is stopped first, the types are
    // registered before the box looks one up, and the session is open before the root is created
    // in the host's window.
    void SetUp() override {
        if (started()) stop();
        plug_test::register_test_types();
        install_panel_visuals();
        install_panel_widget_factory();
        box = std::make_unique<plug_test::test_container>(plug_test::type("Plug Test Box"), &doc);
        parent = host.make_window(0, 0, host_size.cx, host_size.cy);
        ASSERT_TRUE(session.open(parent));
        ASSERT_TRUE(root.CreateIn(native_window(parent), CRect(CPoint(), host_size)));
        holder = root.add("holder", CRect(20, 30, host_size.cx - 20, host_size.cy - 10));
        root.Open();
        settle();
    }
    // Goes back the other way: the root's window is destroyed while the session is still open, and
    // the layer is stopped only if closing the session left it running.
    void TearDown() override {
        root.Close();
        root.DestroyWindow();
        box.reset();
        session.close();
        if (started()) stop();
    }
    // Each round runs the host's messages, then the layer's, then the module's idle work. Three
    // rounds let what one of them sets off in a later one still arrive before a test looks at the
    // windows.
    void settle(Ctl_VST_Plugin* m = nullptr) {
        for (int i = 0; i < 3; ++i) {
            host.pump();
            pump();
            if (m) m->OnIdle();
        }
    }
    // The module leaves its smart pointer here and is handed to the box, so a test keeps a plain
    // pointer and must not delete it.
    Ctl_VST_Plugin* load(const std::string& library) {
        auto* raw = rig.made(library).release();
        box->adopt(raw);
        return raw;
    }
    // Puts the module's view into the holder and opens it. The size is the holder's own: 700 - 40
    // by 500 - 40 is 660 x 460, as is the rectangle from 20, 30 to 680, 490. Null when the
    // holder's first child is no selector.
    CPatchSelDecorator* show(Ctl_VST_Plugin* m) {
        m->PopulateView(holder);
        auto* selector = dynamic_cast<CPatchSelDecorator*>(first_child_in(holder));
        if (!selector) return nullptr;
        selector->SetRect(CRect(0, 0, host_size.cx - 40, host_size.cy - 40));
        selector->Open();
        settle(m);
        return selector;
    }
    static ScrollDecorator* scroller_of(CPatchSelDecorator* s) {
        return dynamic_cast<ScrollDecorator*>(s->GetPanel());
    }
    // Follows selector, scroller and content, and gives null where a link is missing, so a test
    // needs a single check.
    static CControlClient_vst2* client_of(CPatchSelDecorator* s) {
        ScrollDecorator* scroller = s ? scroller_of(s) : nullptr;
        return scroller ? dynamic_cast<CControlClient_vst2*>(scroller->GetContent()) : nullptr;
    }
    // The client's area in the host's window (our root sits at its origin).
    static CRect place_of(CControlClient_vst2* c) {
        // These are screen coordinates; they serve as the host window's own because SetUp makes
        // that window at 0, 0.
        CRect r;
        CWnd* w = c;
        w->GetClientRect(&r);
        w->ClientToScreen(&r);
        return r;
    }
    int painted_pixels(const CRect& r) {
        int n = 0;
        for (uint32_t p : host.read(parent, r.left, r.top, r.Width(), r.Height()).pixels)
            n += p == nested_colour;
        return n;
    }
    int our_children() { return host.children_of(win32_window_of(root.GetSafeHwnd())); }

    static constexpr CSize host_size{700, 500};
    // Declared ahead of the session and the root, so it is destroyed after both of them.
    win32_host host;
    editor_session session;
    uintptr_t parent = 0;
    vst_document_rig rig;
    plug_test::test_doc doc;
    std::unique_ptr<plug_test::test_container> box;
    visual_test::root_window root;
    visual_test::dummy* holder = nullptr;
};

} // namespace

TEST_F(VstEditorWin32, TheTestEditorsColourShowsAtItsPlaceAndTwentyOpeningsLeaveNoWindow) {
    Ctl_VST_Plugin* m = load(nested_form("editor"));
    m->GetWrapper().VendorSpecific(nested_query::paint, nested_colour, nullptr, 0);
    // Counted with the module loaded but not yet shown, as the base for the counts in each round.
    const int before = our_children();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        CControlClient_vst2* client = client_of(show(m));
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->IsEditorOpen());
        const native_window inner = client->GetNativeHandle();
        EXPECT_TRUE(win32_is_window(inner));
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::parent, 0, nullptr, 0), VstIntPtr(inner));
        EXPECT_EQ(host.children_of(inner), 1) << "the plug-in's window inside the one it was given";
        const CRect at = place_of(client);
        ASSERT_EQ(at.Size(), CSize(300, 200));
        if (i == 0) {
            // 300 x 200 makes 60000 pixels of the exact colour. The strips checked next, one pixel
            // wide on the left and one high below, must have none of it.
            EXPECT_EQ(painted_pixels(at), at.Width() * at.Height())
                << "the plug-in's window covers its place";
            EXPECT_EQ(painted_pixels(CRect(at.left - 1, at.top, at.left, at.bottom)), 0) << "and no more";
            EXPECT_EQ(painted_pixels(CRect(at.left, at.bottom, at.right, at.bottom + 1)), 0);
        }
        EXPECT_EQ(our_children(), before + 1);
        // Closing the holder has to end the plug-in's editor. After the reopening the plug-in must
        // report no editor, and the window it was given must be gone, before the next round shows
        // it again.
        holder->Close();
        holder->Open();
        settle(m);
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::editor_open, 0, nullptr, 0), 0);
        EXPECT_EQ(our_children(), before);
        EXPECT_FALSE(win32_is_window(inner));
    }
}

TEST_F(VstEditorWin32, TheEditorsWindowMovesWithScrollingAndHidesOutOfSight) {
    Ctl_VST_Plugin* m = load(nested_form("editor"));
    m->GetWrapper().VendorSpecific(nested_query::paint, nested_colour, nullptr, 0);
    CPatchSelDecorator* view = show(m);
    CControlClient_vst2* client = client_of(view);
    ASSERT_NE(client, nullptr);
    // 300 x 200 in a smaller scroller: it scrolls.
    view->SetRect(CRect(0, 0, 150, 120));
    settle(m);
    ScrollDecorator* scroller = scroller_of(view);
    // Without a bar in use the ScrollTo below would have nothing to scroll, and the test would
    // prove nothing.
    ASSERT_TRUE(scroller->GetBar(SB_VERT).in_use);
    const native_window inner = client->GetNativeHandle();
    int placed[4] = {};
    ASSERT_TRUE(host.screen_rect(inner, placed));
    const CRect before(placed[0], placed[1], placed[2], placed[3]);
    EXPECT_EQ(before, place_of(client));
    EXPECT_EQ(host.read(parent, before.left + 5, before.top + 5, 1, 1).at(0, 0), nested_colour);

    scroller->ScrollTo(30, 20);
    settle(m);
    ASSERT_EQ(scroller->GetScrollPosition(), CPoint(30, 20));
    ASSERT_TRUE(host.screen_rect(inner, placed));
    // Scrolling by 30, 20 moves the window as far left and up; its size stays, though part of it
    // is now cut off.
    EXPECT_EQ(CRect(placed[0], placed[1], placed[2], placed[3]),
              CRect(before.left - 30, before.top - 20, before.right - 30, before.bottom - 20));
    EXPECT_TRUE(host.is_visible(inner));
    const CRect shown = place_of(client);
    EXPECT_EQ(host.read(parent, shown.CenterPoint().x, shown.CenterPoint().y, 1, 1).at(0, 0), nested_colour);

    // Laid out beyond our window's client area: out of sight, and back.
    view->SetRect(CRect(0, 600, 150, 720));
    settle(m);
    // A top of 600 is past the 500 high host window even before the holder's own offset of 30 is
    // added.
    EXPECT_FALSE(host.is_visible(inner));
    view->SetRect(CRect(0, 0, 150, 120));
    settle(m);
    // The same handle as before: the window was hidden and shown again, not made anew.
    EXPECT_TRUE(host.is_visible(inner));
}
