// The panel view of a hosted plug-in on the headless display: the plug-in's
// own editor in a native child of the panel (its size, its place through
// layout and scrolling, hidden out of sight, closed with the view), the
// idle calls it brings, the refused second view, the foreign plug-in that
// gets no editor call here, and the generic table of a plug-in without an
// editor.
#include "document/ParamMsgMap.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "hosting/CControlClient_vst1.h"
#include "hosting/CControlClient_vst2.h"
#include "panel/CMyTextLabel.h"
#include "panel/CPatchSelDecorator.h"
#include "panel/ScrollDecorator.h"
#include "panel/panel_visuals.h"
#include "panel/panel_widget_factory.h"
#include "tests/document/plugs_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/panel/visual_fixture.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The nested plug-in's log of opcodes, oldest first and growing for as long as it stays loaded, so
// tests on one module compare running totals. These queries must not add to the log themselves:
// the closing test expects effEditClose to be the last entry.
std::vector<int> opcodes_seen(VST_Wrapper& w) {
    std::vector<int> ops;
    const auto n = w.VendorSpecific(nested_query::op_count, 0, nullptr, 0);
    for (VstIntPtr k = 0; k < n; ++k) ops.push_back(int(w.VendorSpecific(nested_query::op_code, k, nullptr, 0)));
    return ops;
}

int count_of(const std::vector<int>& ops, int opcode) {
    return int(std::count(ops.begin(), ops.end(), opcode));
}

// Null when there are no children, since the iterator's current item is read only after IsDone()
// has been ruled out.
CVisualOb* first_child(CVisualOb* v) {
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    it->First();
    return it->IsDone() ? nullptr : it->CurrentItem();
}

// A root window with the face tests' skin (its small knob among them).
struct skinned_root : visual_test::root_window {
    // Borrowed from the fixture's face_skin. It is null until SetUp assigns it, which happens
    // before the window is created.
    SkinInfo* skin = nullptr;
    SkinInfo* GetSkin() override { return skin; }
};

// A module of the form in a container whose document records idle clients,
// and a panel holder in a skinned root window to show its view in.
class VstEditorView : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        plug_test::register_test_types();
        install_panel_visuals();
        install_panel_widget_factory();
        // Switched on before any module is loaded, so that idles() can find every client
        // registered during a test.
        doc.app.record_idle = true;
        box = std::make_unique<plug_test::test_container>(plug_test::type("Plug Test Box"), &doc);
        root.skin = skin.skin.get();
        // 320 x 240 at (50, 50) on the screen. The holder at (10, 20) inside it is 300 x 200, the
        // size show() lays the view out to.
        ASSERT_TRUE(root.CreateIn(static_cast<CWnd*>(nullptr), CRect(50, 50, 370, 290), WS_POPUP | WS_VISIBLE));
        holder = root.add("holder", CRect(10, 20, 310, 220));
        root.Open();
    }
    void TearDown() override {
        // The view goes first, while the modules it shows still exist; then the box with its
        // modules, and last the display they were shown on.
        root.Close();
        box.reset();
        gui_test::TearDown();
    }
    Ctl_VST_Plugin* load(const std::string& library) {
        auto m = rig.made(library);
        auto* raw = m.release();
        // Ownership passes to the box, so the returned pointer is good until TearDown resets it
        // and must not be deleted by a test.
        box->adopt(raw);
        return raw;
    }
    // The view in the holder, laid out over it and open.
    CPatchSelDecorator* show(Ctl_VST_Plugin* m) {
        // Populates the holder and takes its first child as the view, so the holder must be empty
        // beforehand: with a view still in it, that older one would be returned. Null when the
        // first child is not a selector.
        m->PopulateView(holder);
        auto* selector = dynamic_cast<CPatchSelDecorator*>(first_child(holder));
        if (!selector) return nullptr;
        selector->SetRect(CRect(0, 0, 300, 200));
        selector->Open();
        qv::gui::pump();
        return selector;
    }
    static ScrollDecorator* scroller_of(CPatchSelDecorator* s) { return dynamic_cast<ScrollDecorator*>(s->GetPanel()); }
    // Follows the nesting selector, scroller, content. Null also when the content is the generic
    // table, so a test that gets a client knows the editor view was chosen.
    static CControlClient_vst2* editor_of(CPatchSelDecorator* s) {
        ScrollDecorator* sc = scroller_of(s);
        return sc ? dynamic_cast<CControlClient_vst2*>(sc->GetContent()) : nullptr;
    }
    // The client's client area in its root window's coordinates.
    static CRect in_root(CWnd* w, CWnd* top) {
        // The client rectangle starts at 0, 0, so it is moved to screen coordinates and then back
        // by the top window's corner. That gives the same frame as the in_root the headless
        // display records.
        CRect r;
        w->GetClientRect(&r);
        w->ClientToScreen(&r);
        CRect t;
        top->GetWindowRect(&t);
        r.OffsetRect(-t.left, -t.top);
        return r;
    }
    // Closes the view (the holder deletes what it holds) and opens the holder again.
    void close_view() {
        // Reopening the holder lets show() be used again on the same module.
        holder->Close();
        holder->Open();
        qv::gui::pump();
    }
    bool idles(CDocOb* m) const {
        const auto& c = doc.app.idle_clients;
        return std::find(c.begin(), c.end(), m) != c.end();
    }

    vst_document_rig rig;
    // Declared before box, which is built with its address, so it outlives the box even if
    // TearDown did not run.
    plug_test::test_doc doc;
    std::unique_ptr<plug_test::test_container> box;
    panel_module_test::face_skin skin;
    skinned_root root;
    visual_test::dummy* holder = nullptr;
};

} // namespace

TEST_F(VstEditorView, TheEditorGetsANativeChildOfItsSizeAtItsPlace) {
    struct row {
        const char* form;
        // An editor that reports no size gets 20 x 20 as a fallback; the other gets the 300 x 200
        // it reports.
        CSize size;
    } rows[] = {{"editor_no_rect", {20, 20}}, {"editor", {300, 200}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.form);
        Ctl_VST_Plugin* m = load(nested_form(r.form));
        CPatchSelDecorator* view = show(m);
        ASSERT_NE(view, nullptr);
        CControlClient_vst2* client = editor_of(view);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(m->GetEditorClient(), client);
        EXPECT_EQ(client->GetDlgCtrlID(), 88);
        EXPECT_EQ(client->GetRect().Size(), r.size);

        // A reference to the display's live list, so later checks through it see the current state
        // without asking again.
        const auto& kids = hl->native_children();
        ASSERT_EQ(kids.size(), 1u);
        const native_window handle = kids.begin()->first;
        EXPECT_EQ(handle, client->GetNativeHandle());
        EXPECT_EQ(kids.at(handle).in_root, in_root(client, &root));
        EXPECT_EQ(kids.at(handle).in_root.Size(), r.size);
        EXPECT_TRUE(kids.at(handle).visible);

        // The window id is the editor's parent, with value 0.
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::parent, 0, nullptr, 0), VstIntPtr(handle));
        const std::vector<int> ops = opcodes_seen(m->GetWrapper());
        const auto open = std::find(ops.begin(), ops.end(), int(effEditOpen));
        ASSERT_NE(open, ops.end());
        // The search ends at the open call and returns that position when nothing is found, so
        // inequality means a size request came earlier.
        EXPECT_NE(std::find(ops.begin(), open, int(effEditGetRect)), open) << "the size is asked before";
        EXPECT_GE(std::count(open, ops.end(), int(effEditGetRect)), 1) << "and again after";
        EXPECT_TRUE(m->GetWrapper().IsEditorOpen());
        close_view();
        EXPECT_TRUE(hl->native_children().empty());
        EXPECT_EQ(m->GetEditorClient(), nullptr);
    }
}

TEST_F(VstEditorView, AnEditorThatKnowsItsSizeOnlyOnceOpenIsResizedToIt) {
    Ctl_VST_Plugin* m = load(nested_form("editor"));
    // ERect runs top, left, bottom, right, so later is 240 wide and 150 high. The first rectangle
    // is what the plug-in reports before opening, the second from then on; both must be set before
    // show() opens the editor.
    ERect none{0, 0, 0, 0}, later{0, 0, 150, 240};
    m->GetWrapper().VendorSpecific(nested_query::set_rect, 0, &none, 0);
    m->GetWrapper().VendorSpecific(nested_query::open_rect, 0, &later, 0);
    CPatchSelDecorator* view = show(m);
    ASSERT_NE(view, nullptr);
    CControlClient_vst2* client = editor_of(view);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetRect().Size(), CSize(240, 150));
    m->OnIdle();
    const auto& kids = hl->native_children();
    ASSERT_EQ(kids.count(client->GetNativeHandle()), 1u);
    EXPECT_EQ(kids.at(client->GetNativeHandle()).in_root.Size(), CSize(240, 150));
    EXPECT_EQ(kids.at(client->GetNativeHandle()).in_root, in_root(client, &root));
    // 200 is narrower than the editor's 240, so a horizontal bar is needed. Had the scroller kept
    // the first, smaller size, there would be none.
    view->SetRect(CRect(0, 0, 200, 160));
    EXPECT_TRUE(scroller_of(view)->GetBar(SB_HORZ).in_use) << "the scroller's range follows";
}

TEST_F(VstEditorView, TheNativeChildFollowsScrollingAndHidesOutOfSight) {
    Ctl_VST_Plugin* m = load(nested_form("editor"));
    m->GetWrapper().VendorSpecific(nested_query::set_rect, 0, nullptr, 0);
    CPatchSelDecorator* view = show(m);
    ASSERT_NE(view, nullptr);
    ScrollDecorator* scroller = scroller_of(view);
    CControlClient_vst2* client = editor_of(view);
    ASSERT_NE(client, nullptr);
    // 300 x 200 in a smaller scroller: it scrolls.
    view->SetRect(CRect(0, 0, 150, 120));
    qv::gui::pump();
    m->OnIdle(); // the scroller moved inside the selector: the child follows at idle time
    EXPECT_TRUE(scroller->GetBar(SB_HORZ).in_use);
    EXPECT_TRUE(scroller->GetBar(SB_VERT).in_use);
    const auto& kids = hl->native_children();
    const native_window h = client->GetNativeHandle();
    ASSERT_EQ(kids.count(h), 1u);
    // A copy, because the entry in the list changes when the view scrolls.
    const CRect before = kids.at(h).in_root;
    scroller->ScrollTo(30, 20);
    qv::gui::pump();
    ASSERT_EQ(scroller->GetScrollPosition(), CPoint(30, 20));
    // The child moves against the scroll, by -30 and -20, and keeps its full size rather than
    // being cut to the visible part. No idle call is needed here, unlike after a layout change.
    EXPECT_EQ(kids.at(h).in_root, CRect(before.left - 30, before.top - 20, before.right - 30, before.bottom - 20));
    EXPECT_EQ(kids.at(h).in_root, in_root(client, &root));
    EXPECT_TRUE(kids.at(h).visible);

    // Laid out beyond the root's client area: out of sight. An ancestor's
    // move reaches the child at the next idle call.
    view->SetRect(CRect(0, 400, 150, 520));
    m->OnIdle();
    EXPECT_FALSE(kids.at(h).visible);
    view->SetRect(CRect(0, 0, 150, 120));
    m->OnIdle();
    EXPECT_TRUE(kids.at(h).visible);
    // Hiding the root changes no rectangle, so the child's visibility has to depend on its
    // ancestors being shown as well as on its place.
    root.ShowWindow(SW_HIDE);
    m->OnIdle();
    EXPECT_FALSE(kids.at(h).visible);
    root.ShowWindow(SW_SHOW);
    m->OnIdle();
    EXPECT_TRUE(kids.at(h).visible);
}

TEST_F(VstEditorView, ClosingTheViewClosesTheEditorAndEndsIdleCallsUnlessThePluginAskedForThem) {
    // One library of a form per folder: the second view is the second case.
    Ctl_VST_Plugin* m = load(nested_form("editor"));
    int cycle = 0;
    // Not asked must come first: a request for idle calls outlasts the closing of the view, so the
    // module would still be an idle client in the other case. Both rounds use one plug-in, hence
    // totals compared with cycle.
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "the plug-in asked for idle calls" : "it did not");
        ++cycle;
        ASSERT_NE(show(m), nullptr);
        EXPECT_TRUE(idles(m));
        const VstIntPtr before = m->GetWrapper().VendorSpecific(nested_query::idle_calls, 0, nullptr, 0);
        // With the editor open this brings one effEditIdle per round. In the first round
        // idle_calls must not rise from it, as the last check shows, so the two are separate kinds
        // of idle call.
        m->OnIdle();
        std::vector<int> ops = opcodes_seen(m->GetWrapper());
        EXPECT_EQ(count_of(ops, effEditIdle), cycle);
        // Asked while the view is open, so that closing it has a request to respect.
        if (asked) m->GetWrapper().VendorSpecific(nested_query::need_idle, 0, nullptr, 0);
        close_view();
        ops = opcodes_seen(m->GetWrapper());
        EXPECT_EQ(count_of(ops, effEditClose), cycle);
        EXPECT_EQ(ops.back(), int(effEditClose));
        EXPECT_FALSE(m->GetWrapper().IsEditorOpen());
        EXPECT_EQ(idles(m), asked);
        // The view is closed by now: the editor must get nothing more, while a plug-in that asked
        // still has its own idle call counted.
        m->OnIdle();
        EXPECT_EQ(count_of(opcodes_seen(m->GetWrapper()), effEditIdle), cycle) << "no editor idle once closed";
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::idle_calls, 0, nullptr, 0) > before, asked);
    }
}

TEST_F(VstEditorView, ASecondViewIsRefusedWhileTheFirstIsOpen) {
    Ctl_VST_Plugin* m = load(nested_form("editor"));
    ASSERT_NE(show(m), nullptr);
    // Has to be in place before the second PopulateView, to catch the message box that call
    // raises.
    qv::scoped_capture boxes;
    m->PopulateView(holder);
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.last_text(), "Can't open VST Panel twice");
    std::unique_ptr<it_visual_ob> it(holder->CreateChildIterator());
    int n = 0;
    // One child means the refused view left nothing behind in the holder; the single effEditOpen
    // means the plug-in did not notice the attempt.
    for (it->First(); !it->IsDone(); it->Next()) ++n;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(count_of(opcodes_seen(m->GetWrapper()), effEditOpen), 1);

    close_view();
    ASSERT_NE(show(m), nullptr) << "closed, it opens again";
    EXPECT_EQ(count_of(opcodes_seen(m->GetWrapper()), effEditOpen), 2);
}

TEST_F(VstEditorView, AForeignPluginOnTheHeadlessDisplayGetsNoEditorCall) {
    Ctl_VST_Plugin* m = load(nested_form("foreign_editor"));
    CPatchSelDecorator* view = show(m);
    ASSERT_NE(view, nullptr);
    CControlClient_vst2* client = editor_of(view);
    ASSERT_NE(client, nullptr);
    // The client is still made, at the fallback size, but without a native child.
    EXPECT_EQ(client->GetRect().Size(), CSize(20, 20));
    EXPECT_TRUE(hl->native_children().empty());
    // Idle and close are both run so that the loop below covers all four editor calls, not just
    // those made on opening.
    m->OnIdle();
    close_view();
    for (int op : {effEditGetRect, effEditOpen, effEditIdle, effEditClose})
        EXPECT_EQ(count_of(opcodes_seen(m->GetWrapper()), op), 0) << op;
}

TEST_F(VstEditorView, APluginWithoutAnEditorShowsAHeaderRowAndARowPerParameter) {
    Ctl_VST_Plugin* m = load(nested_form("plain"));
    CPatchSelDecorator* view = show(m);
    ASSERT_NE(view, nullptr);
    auto* table = dynamic_cast<CControlClient_vst1*>(scroller_of(view)->GetContent());
    ASSERT_NE(table, nullptr);
    // One header row and three parameters.
    EXPECT_EQ(table->GetRowCount(), 4);

    // Labels by column: the header's, then the units of each row.
    std::map<int, std::vector<std::string>> by_column;
    int maps = 0;
    std::unique_ptr<it_visual_ob> it(table->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        if (auto* l = dynamic_cast<CMyTextLabel*>(it->CurrentItem())) {
            // The table's children come as one flat list, so labels are grouped by their left
            // edge, which the labels of a column share. Within a group they keep child order,
            // header first.
            by_column[l->GetRect().left].push_back(l->GetText().c_str());
            if (l->GetText() == "Units" || l->GetText() == "dB") {
                EXPECT_EQ(l->GetTextColor(), 0u);
            }
        }
        if (auto* map = dynamic_cast<ParamMsgMap*>(it->CurrentItem())) {
            EXPECT_EQ(map->GetKind(), MAP_NAME);
            ++maps;
        }
    }
    EXPECT_EQ(maps, 3);
    // The column is found by its header text rather than by position, so moving or widening
    // columns does not break the test.
    std::vector<std::string> units;
    for (auto& [x, texts] : by_column)
        if (!texts.empty() && texts[0] == "Units") units = texts;
    EXPECT_EQ(units, (std::vector<std::string>{"Units", "dB", "dB", "dB"}));
    EXPECT_TRUE(hl->native_children().empty());
    EXPECT_EQ(count_of(opcodes_seen(m->GetWrapper()), effEditOpen), 0);
}

TEST_F(VstEditorView, KarsWithoutAnEditorShowsItsThreeParametersInTheTable) {
    const char* library = "/usr/lib/vst/Kars-vst.so";
    if (!std::filesystem::exists(library)) GTEST_SKIP() << "Kars is not installed";
    Ctl_VST_Plugin* m = load(library);
    ASSERT_TRUE(m->IsPluginLoaded());
    // The table is shown only for a plug-in without the editor flag, so this is checked before the
    // view is made.
    ASSERT_EQ(m->GetWrapper().GetFlags() & effFlagsHasEditor, 0);
    CPatchSelDecorator* view = show(m);
    ASSERT_NE(view, nullptr);
    auto* table = dynamic_cast<CControlClient_vst1*>(scroller_of(view)->GetContent());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 4);
    std::vector<std::string> units_column;
    // Stays -1 until the header label is met. Labels are collected from then on, so this relies on
    // the header coming before the parameter rows among the children.
    int units_left = -1;
    std::unique_ptr<it_visual_ob> it(table->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (auto* l = dynamic_cast<CMyTextLabel*>(it->CurrentItem())) {
            if (l->GetText() == "Units") units_left = l->GetRect().left;
            if (units_left >= 0 && l->GetRect().left == units_left) units_column.push_back(l->GetText().c_str());
        }
    ASSERT_EQ(units_column.size(), 4u);
    // Entry 0 is the header, so parameter i is compared with entry i + 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(units_column[size_t(i) + 1], m->GetWrapper().GetParameterLabel(i).c_str());
    // The view's area: the program strip above the scrolled table.
    qv::gui::pump();
    // The holder on the screen: the root's corner (50, 50) plus (10, 20) gives (60, 70), and 300 x
    // 200 from there ends at (360, 270). Moving either in SetUp means changing this rectangle too.
    qv::gui::test::expect_golden(qv::gui::test::screen_part(hl, CRect(60, 70, 360, 270)), "kars_generic_table");
}
