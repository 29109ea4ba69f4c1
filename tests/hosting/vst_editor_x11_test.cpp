// Hosted plug-in editors on a real X display, inside our editor in a host's
// window: the test plug-in's window (its own X connection) shows its colour
// at its place, opening and closing leaves no window behind, and real
// plug-ins' editors open, paint and close inside the panel.
#include "framework/gui/window_manager.h"
#include "framework/gui/x11/editor_session.h"
#include "framework/message_box.h"
#include "hosting/CControlClient_vst2.h"
#include "panel/CPatchSelDecorator.h"
#include "panel/ScrollDecorator.h"
#include "panel/panel_visuals.h"
#include "panel/panel_widget_factory.h"
#include "tests/document/plugs_fixture.h"
#include "tests/framework/gui/x11/xvfb_fixture.h"
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/panel/visual_fixture.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace qv::gui;
using qv::gui::test::x_host;
using qv::gui::test::x_picture;

namespace {

constexpr uint32_t painted = 0x3366CC;

CVisualOb* first_child_of(CVisualOb* v) {
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    it->First();
    return it->IsDone() ? nullptr : it->CurrentItem();
}

// Our editor's root in a host window of the test's X server, with a holder
// for a module's panel view, and a container whose document takes idle
// clients.
class VstEditorX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.start(with_glx)) GTEST_SKIP() << "no Xvfb";
        host = std::make_unique<x_host>();
        ASSERT_TRUE(host->ok());
        editor_session::set_options(x11_options{});
        plug_test::register_test_types();
        install_panel_visuals();
        install_panel_widget_factory();
        box = std::make_unique<plug_test::test_container>(plug_test::type("Plug Test Box"), &doc);
        parent = host->make_window(0, 0, host_size.cx, host_size.cy);
        ASSERT_TRUE(session.open(parent));
        ASSERT_TRUE(root.CreateIn(native_window(parent), CRect(CPoint(), host_size)));
        holder = root.add("holder", CRect(20, 30, host_size.cx - 20, host_size.cy - 10));
        root.Open();
        settle();
    }
    void TearDown() override {
        if (!host) return;
        root.Close();
        root.DestroyWindow();
        box.reset();
        session.close();
        if (started()) stop();
    }
    void settle() {
        pump();
        x11_sync();
        host->sync();
    }
    bool pump_until(const std::function<bool()>& done, Ctl_VST_Plugin* m = nullptr, int ms = 60000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pump();
            if (m) m->OnIdle();
            x11_sync();
            host->sync();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    Ctl_VST_Plugin* load(const std::string& library) {
        auto* raw = rig.made(library).release();
        box->adopt(raw);
        return raw;
    }
    CControlClient_vst2* show(Ctl_VST_Plugin* m) {
        m->PopulateView(holder);
        auto* selector = dynamic_cast<CPatchSelDecorator*>(first_child_of(holder));
        if (!selector) return nullptr;
        selector->SetRect(CRect(0, 0, host_size.cx - 40, host_size.cy - 40));
        selector->Open();
        settle();
        auto* scroller = dynamic_cast<ScrollDecorator*>(selector->GetPanel());
        return scroller ? dynamic_cast<CControlClient_vst2*>(scroller->GetContent()) : nullptr;
    }
    void close_view() {
        holder->Close();
        holder->Open();
        settle();
    }
    // The client's area in the host window (our root sits at its origin).
    CRect place_of(CControlClient_vst2* c) {
        CRect r, top;
        CWnd* w = c;
        w->GetClientRect(&r);
        w->ClientToScreen(&r);
        root.GetWindowRect(&top);
        r.OffsetRect(-top.left, -top.top);
        return r;
    }
    int our_children() { return host->children_of(x11_window_of(root.GetSafeHwnd())); }

    bool with_glx = false;
    static constexpr CSize host_size{1000, 740};
    test::xvfb_server server;
    std::unique_ptr<x_host> host;
    qv::scoped_capture boxes;
    editor_session session;
    unsigned long parent = 0;
    vst_document_rig rig;
    plug_test::test_doc doc;
    std::unique_ptr<plug_test::test_container> box;
    visual_test::root_window root;
    visual_test::dummy* holder = nullptr;
};

// Real plug-ins draw their editors with OpenGL.
class VstEditorX11Peers : public VstEditorX11 {
protected:
    VstEditorX11Peers() { with_glx = true; }
};

} // namespace

TEST_F(VstEditorX11, TheTestEditorsColourShowsAtItsPlaceAndTwentyOpeningsLeaveNoWindow) {
    Ctl_VST_Plugin* m = load(nested_form("editor"));
    m->GetWrapper().VendorSpecific(nested_query::paint, painted, nullptr, 0);
    const int before = our_children();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        CControlClient_vst2* client = show(m);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->IsEditorOpen());
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::editor_open, 0, nullptr, 0), 1);
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::parent, 0, nullptr, 0),
                  VstIntPtr(client->GetNativeHandle()));
        const CRect at = place_of(client);
        ASSERT_EQ(at.Size(), CSize(300, 200));
        if (i == 0) {
            const x_picture inside = host->read(parent, at.left, at.top, at.Width(), at.Height());
            int off = 0;
            for (uint32_t p : inside.pixels) off += p != painted;
            EXPECT_EQ(off, 0) << "the plug-in's window covers its place";
            EXPECT_NE(host->read(parent, at.left - 1, at.top, 1, 1).at(0, 0), painted) << "and no more";
            EXPECT_NE(host->read(parent, at.right, at.bottom - 1, 1, 1).at(0, 0), painted);
        }
        EXPECT_EQ(our_children(), before + 1);
        close_view();
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::editor_open, 0, nullptr, 0), 0);
        EXPECT_EQ(our_children(), before);
        EXPECT_NE(host->read(parent, at.left + 5, at.top + 5, 1, 1).at(0, 0), painted);
    }
}

// Real plug-ins' editors and our own, inside the outer panel: they make a window in the
// one they are given, paint something other than its black, and close.
TEST_F(VstEditorX11Peers, RealPluginEditorsOpenPaintAndCloseInsideThePanel) {
    // Our own editor plug-in too: a second copy of this system, with an X
    // connection of its own, in this process.
    const char* libraries[] = {"/usr/lib/vst/PingPongPan-vst.so", "/usr/lib/vst/Nekobi-vst.so",
                               "/usr/lib/lxvst/DragonflyRoomReverb-vst.so", QV_CORVALUNE_EDITOR};
    int tried = 0;
    for (const char* library : libraries) {
        if (!std::filesystem::exists(library)) continue;
        SCOPED_TRACE(library);
        ++tried;
        Ctl_VST_Plugin* m = load(library);
        ASSERT_TRUE(m->IsPluginLoaded());
        const int before = our_children();
        CControlClient_vst2* client = show(m);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->IsEditorOpen());
        const native_window inner = client->GetNativeHandle();
        EXPECT_TRUE(pump_until([&] { return host->children_of(inner) > 0; }, m)) << "its window inside ours";
        // What of it the host's window shows.
        CRect at = place_of(client);
        EXPECT_GT(at.Width(), 20);
        at.IntersectRect(at, CRect(CPoint(), host_size));
        ASSERT_FALSE(at.IsRectEmpty());
        EXPECT_TRUE(pump_until(
            [&] {
                const x_picture p = host->read(parent, at.left, at.top, at.Width(), at.Height());
                int lit = 0;
                for (uint32_t px : p.pixels) lit += px != 0;
                return lit > int(p.pixels.size() / 4);
            },
            m))
            << "it paints";
        close_view();
        EXPECT_FALSE(m->GetWrapper().IsEditorOpen());
        EXPECT_EQ(our_children(), before);
        EXPECT_FALSE(host->window_exists(inner));
    }
    if (!tried) GTEST_SKIP() << "none of the real plug-ins is installed";
}
