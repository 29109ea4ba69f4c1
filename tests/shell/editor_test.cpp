// The effect's editor through the host's entry, on the headless display: its
// size before any open, opening into the host's window and refusing what
// it cannot open, reopening, the idle roads, keys, tool tips, the context
// menu and its commands, and an effect closed with its editor open.
#include "tests/framework/effect_call_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/document/fake_parameter.h"
#include "tests/panel/visual_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "document/CContainer.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/CToolTipCtrl.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "panel/CMyEdit.h"
#include "panel/CMyView.h"
#include "shell/CCorvaluneViewVST.h"
#include "shell/QvVst.h"
#include "shell/corvalune_main.h"
#include "shell/qv_vst_editor.h"
#include "tools/patchbuilder/patch_builder.h"

#include <gtest/gtest.h>

#include <thread>

using visual_test::dummy;
using visual_test::event_log;

namespace {

// The tests' stand for the host: the version question gets 2400 and each other opcode gets 0 and
// leaves no trace. What an effect reports to its host therefore cannot be checked through this
// callback.
VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A panel of 600 x 400 with an about text and four programs on a selector.
std::string editor_patch(const std::string& panel = "[600, 400]") {
    // The panel text goes in unquoted as a JSON array, so a test can pass odd sizes such as
    // "[40000, -5]" and leave the rest of the patch alone.
    return R"({"version": 110000,
     "document": {"unique_id": "QvEd", "about": "Editor test patch", "programs": 4, "panel": )" +
           panel + R"(},
     "patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top",
       "modules": [{"id": "tone", "type": "1 KHz Tone"},
                   {"id": "select", "type": "Patch Select"}],
       "wires": [{"from": ["tone", "Signal Out"], "to": ["io", "Out Left"]},
                 {"from": ["io", "MIDI In"], "to": ["select", "MIDI In"]}],
       "programs": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}]}]}})";
}

// Each test starts with a loaded effect and a host window of 600 x 400, the size of the default
// panel, but with the editor still closed. The accessors below lead from the effect to its editor,
// view and panel; view() and panel() give null until an open has succeeded, so a test calls open()
// before add().
class ShellEditor : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        open_effect(editor_patch());
        host = hl->make_host_window(CRect(100, 80, 700, 480));
    }
    // The effect goes before the base class takes the display down, since closing it may still
    // have windows to close. A test that closes the effect itself must set e to null, or it would
    // be closed twice here.
    void TearDown() override {
        if (e) call(e, effClose);
        gui_test::TearDown();
    }
    // Replaces the effect, so a test may call this again with another patch. No Editor.so is ever
    // written: its path only tells the entry where to look for Editor.dat, which has to exist
    // before the call.
    void open_effect(const std::string& description) {
        if (e) call(e, effClose);
        write_file(folder.file("Editor.dat"), qv::patch::build_patch(description));
        e = corvalune_main_for(&host_callback, folder.file("Editor.so").c_str());
        ASSERT_NE(e, nullptr);
    }
    QvVst* effect() const { return static_cast<QvVst*>(AudioEffect::fromAeffect(e)); }
    qv_vst_editor* editor() const { return dynamic_cast<qv_vst_editor*>(effect()->getEditor()); }
    CCorvaluneViewVST* view() const { return editor()->GetView(); }
    CMyView* panel() const { return view() ? dynamic_cast<CMyView*>(view()->GetChild()) : nullptr; }
    // The window handle itself travels in the pointer argument, not the address of a handle. An
    // answer of 1 means opened.
    bool open() { return call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(host)) == 1; }
    // A client point of the view on the screen.
    static CPoint at(int x, int y) { return {100 + x, 80 + y}; }
    // A dummy on the panel, open.
    dummy* add(const std::string& name, const CRect& r) {
        // The panel takes the dummy over and deletes it when it goes, which the dummy writes to
        // the log; tests never delete it.
        auto* d = new dummy(name, &log);
        panel()->AdoptChild(d, true);
        d->SetRect(r);
        d->Open();
        return d;
    }

    scratch_folder folder;
    AEffect* e = nullptr;
    native_window host = 0;
    // Dummies write here even while they are being deleted. As a member of the fixture the log
    // lasts until after TearDown, by when the effect and its panel are gone.
    event_log log;
};

// Counts the top-level windows that have a CWnd and are visible; a handle without one is skipped.
// The host's window does not count: the tests expect 1 for an open editor and 0 after its close.
int visible_roots() {
    int n = 0;
    for (HWND h : qv::gui::root_windows())
        if (CWnd* w = CWnd::FromHandle(h); w && w->IsWindowVisible()) ++n;
    return n;
}

// Counts the idle calls the application's pump makes.
struct idle_counter : CDocOb {
    int calls = 0;
    bool OnIdle() override { return ++calls, true; }
};

} // namespace

// Sizes are asked through a fresh effect per case with no editor open. The sides of an ERect are
// 16 bits wide, so 40000 comes back as 32767, while -5 and 0 are raised to 1.
TEST_F(ShellEditor, TheRectangleIsThePanelsSizeBeforeAnyOpenCutToSixteenBitsAndNeverEmpty) {
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    // An empty answer makes hosts ask the X server for a window of no size,
    // whose refusal ends them.
    for (auto [panel, right, bottom] :
         {std::tuple{"[600, 400]", 600, 400}, {"[40000, -5]", 32767, 1}, {"[0, 0]", 1, 1}}) {
        open_effect(editor_patch(panel));
        // Starting from null shows that the effect supplied the rectangle: the call receives the
        // address of this pointer and sets it.
        ERect* r = nullptr;
        EXPECT_EQ(call(e, effEditGetRect, 0, 0, &r), 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->top, 0);
        EXPECT_EQ(r->left, 0);
        EXPECT_EQ(r->bottom, bottom) << panel;
        EXPECT_EQ(r->right, right) << panel;
    }
    EXPECT_EQ(CWndOb::LivingCount(), 0) << "nothing of the panel exists before an open";
}

TEST_F(ShellEditor, OpeningRefusesWhatItCannotUseAndBuildsAFreshPanelEachTime) {
    // Collects the message boxes so that they can be counted. The null window is refused without
    // one, so the count after both refusals is 1.
    qv::scoped_capture boxes;
    EXPECT_FALSE(call(e, effEditOpen, 0, 0, nullptr));
    EXPECT_FALSE(call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x4242))));
    EXPECT_EQ(boxes.sink.count(), 1u) << "one line for the window the display does not know";
    EXPECT_FALSE(editor()->view_flag_8());
    // The display runs for this thread: another one's editor would never be
    // pumped.
    std::thread other([&] { EXPECT_FALSE(open()); });
    other.join();
    EXPECT_EQ(view(), nullptr);
    ASSERT_EQ(boxes.sink.count(), 2u);
    EXPECT_EQ(boxes.sink.last_text(),
              "The editor cannot open: the panels of this process are shown by another thread.");

    ASSERT_TRUE(open());
    ASSERT_NE(panel(), nullptr) << "the top module filled the view";
    EXPECT_TRUE(editor()->view_flag_8());
    const HWND first = view()->GetSafeHwnd();
    // The marker belongs to the first panel. Its line in the log tells a panel that was really
    // destroyed from one that was only hidden.
    add("marker", CRect(0, 0, 5, 5));
    // The view is measured in screen coordinates and matches the host's window; the panel is
    // measured within the view and so starts at 0,0.
    EXPECT_EQ(qv::gui::window_screen_rect(first), CRect(100, 80, 700, 480));
    EXPECT_EQ(panel()->GetRect(), CRect(0, 0, 600, 400));

    // A second open without a close closes the first view.
    ASSERT_TRUE(open());
    EXPECT_EQ(CWnd::FromHandle(first), nullptr);
    EXPECT_EQ(visible_roots(), 1);
    call(e, effEditClose);
    EXPECT_FALSE(editor()->view_flag_8());
    EXPECT_EQ(visible_roots(), 0);
    call(e, effEditClose); // closed: nothing

    EXPECT_EQ(log, event_log{"marker deleted"}) << "the first open's panel went";
    ASSERT_TRUE(open());
    EXPECT_NE(view()->GetSafeHwnd(), 0u);
    ASSERT_NE(panel(), nullptr) << "built again";
    // Three panels have been built by now, and only the last may be alive.
    EXPECT_EQ(CWndOb::LivingCount(), 1);
    EXPECT_EQ(boxes.sink.count(), 2u);
}

// Just one of the two idle calls pumps at a time: effIdle while the editor is closed, effEditIdle
// while it is open. The counter goes 1, 1 when closed, 1, 2 when open, and 3 after the close.
TEST_F(ShellEditor, AnOpenPanelsIdleCallPumpsAndTheEffectsIdleCallStops) {
    idle_counter client;
    effect()->GetApp().AddIdleClient(&client); // asks once whether it wants more
    client.calls = 0;
    call(e, effIdle);
    EXPECT_EQ(client.calls, 1);
    call(e, effEditIdle);
    EXPECT_EQ(client.calls, 1) << "a closed editor pumps nothing";
    ASSERT_TRUE(open());
    call(e, effIdle);
    EXPECT_EQ(client.calls, 1);
    call(e, effEditIdle);
    EXPECT_EQ(client.calls, 2);
    call(e, effEditClose);
    call(e, effIdle);
    EXPECT_EQ(client.calls, 3);
    // The client is a local and dies before TearDown closes the effect, so the application must
    // let go of it here.
    effect()->GetApp().RemoveIdleClient(&client);
}

TEST_F(ShellEditor, KeysGoToTheFocusHolderAndCharactersOnlyToAnotherOne) {
    ASSERT_TRUE(open());
    // An empty rectangle keeps this dummy out of the mouse's way; it can hear keys only as the
    // panel's key target.
    dummy* keys = add("keys", CRect(0, 0, 0, 0));
    panel()->SetKeyTarget(keys);
    fake_parameter text(DT_TEXT, "");
    auto* edit = new CMyEdit(CRect(20, 20, 120, 40), DT_TEXT);
    panel()->AdoptChild(edit, true);
    edit->Open();
    edit->Watch(&text);
    qv::gui::pump();

    // View point 30,30 lies inside the edit's rectangle, so the click gives it the focus.
    hl->click(at(30, 30));
    EXPECT_EQ(view()->GetFocusHolder(), edit);
    hl->key_press('7', '7');
    EXPECT_EQ(edit->GetText(), "7");
    EXPECT_TRUE(log.empty()) << "the view heard nothing";

    // The panel's own place takes the focus: keys reach the key target
    // through it, characters stop there.
    hl->click(at(300, 300));
    EXPECT_EQ(view()->GetFocusHolder(), panel());
    hl->key_press('8', '8');
    // 56 is the key code of '8', as 57 below is that of '9'. An entry for the character as well
    // would make the log longer and fail the comparison.
    EXPECT_EQ(log, event_log{"keys key 56"});
    EXPECT_EQ(edit->GetText(), "7");

    // The view itself holds the focus: its own handler passes keys on.
    log.clear();
    static_cast<CVisualOb*>(view())->SetFocus();
    hl->key_press('9', '9');
    EXPECT_EQ(log, event_log{"keys key 57"});
    EXPECT_EQ(edit->GetText(), "7");
}

TEST_F(ShellEditor, ToolTipsAreEmptyOverObjectsWithoutTheFlag) {
    ASSERT_TRUE(open());
    dummy* tipped = add("tipped", CRect(10, 10, 60, 60));
    tipped->SetFlags(VF_TOOL_TIP, true);
    tipped->tip = "Cutoff";
    dummy* plain = add("plain", CRect(100, 10, 160, 60));
    // Has a text but not VF_TOOL_TIP, so an empty answer can only come from the missing flag.
    plain->tip = "never shown";

    hl->move_to(at(20, 20));
    hl->advance(600);
    ASSERT_NE(qv::gui::layer_tool_tip(), nullptr);
    EXPECT_EQ(qv::gui::layer_tool_tip()->shown_text(), "Cutoff");
    EXPECT_EQ(qv::gui::layer_tool_tip()->GetMaxTipWidth(), 128);

    hl->move_to(at(120, 20));
    NMTTDISPINFO need;
    need.hdr.hwndFrom = qv::gui::layer_tool_tip()->GetSafeHwnd();
    need.hdr.code = TTN_NEEDTEXT;
    // Filled beforehand so that a notification nobody handles can be told from one answered with
    // the empty text.
    need.lpszText = "unanswered";
    view()->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&need));
    EXPECT_STREQ(need.lpszText, "") << "handled, with the empty text";

    // Brings a tip up again, so that the close below has a visible one to take away.
    hl->move_to(at(20, 20));
    hl->advance(600);
    ASSERT_TRUE(qv::gui::layer_tool_tip()->IsWindowVisible());
    call(e, effEditClose);
    EXPECT_FALSE(qv::gui::layer_tool_tip() && qv::gui::layer_tool_tip()->IsWindowVisible())
        << "the tip went with the editor";
}

TEST_F(ShellEditor, PanelCommandsReachTheMenusObjectThroughTheUndoFront) {
    ASSERT_TRUE(open());
    dummy* knob = add("knob", CRect(40, 50, 90, 100));
    hl->click(at(300, 300), 2);
    ASSERT_NE(qv::gui::open_menu(), 0u) << "the panel's menu (About...)";

    // While that menu is up another request is ignored.
    const HWND menu = qv::gui::open_menu();
    // The point lies on the knob, so a request that was not ignored would ask for a menu of
    // another object.
    view()->SendMessage(WM_CONTEXTMENU, 0, point_to_lparam(at(60, 70)));
    EXPECT_EQ(qv::gui::open_menu(), menu);
    log.clear();

    struct {
        int id;
        bool delivered;
    } cases[] = {{34909, true}, {34912, true}, {34913, false}, {34915, true}, {34924, true}, {34925, false},
                 {34927, true}, {35127, true}, {35128, false}, {35300, false}};
    for (auto c : cases) {
        // Set anew in each round, because a delivered command clears the target and an undelivered
        // one leaves it.
        view()->State().menu_target = knob;
        // The knob receives the point relative to its own corner: 45,60 less 40,50 gives the 5,10
        // expected in the log.
        view()->SetDragPoint(CPoint(45, 60));
        log.clear();
        view()->SendMessage(WM_COMMAND, WPARAM(c.id), 0);
        const event_log want = c.delivered ? event_log{"knob command " + std::to_string(c.id) + " at 5,10"} : event_log{};
        EXPECT_EQ(log, want) << c.id;
        EXPECT_EQ(view()->State().menu_target == nullptr, c.delivered) << c.id;
    }
}

TEST_F(ShellEditor, TheAboutItemAndTheSnapGridComeFromTheShell) {
    ASSERT_TRUE(open());
    CMenu menu;
    menu.CreatePopupMenu();
    panel()->FillContextMenu(&menu, 10, 10);
    CString item;
    ASSERT_EQ(menu.GetMenuItemCount(), 1);
    menu.GetMenuString(0, item, MF_BYPOSITION);
    EXPECT_EQ(item, "About...");

    EXPECT_EQ(panel()->GetGridSize(), 8);
    effect()->GetApp().SetSnapToGrid(false);
    // Without snapping the grid falls from 8 to 1, so positions move by single units.
    EXPECT_EQ(panel()->GetGridSize(), 1);
}

TEST_F(ShellEditor, TheAboutCommandShowsThePatchsTextOverThePanelUntilTheEditorCloses) {
    ASSERT_TRUE(open());
    for (int i = 0; i < 2; ++i) {
        // Delivery clears the target, so the second round needs it again; otherwise only one box
        // would open.
        view()->State().menu_target = panel();
        view()->SendMessage(WM_COMMAND, WPARAM(CMyView::about_command), 0);
    }
    EXPECT_EQ(visible_roots(), 3) << "the view and two boxes";
    call(e, effEditClose);
    EXPECT_EQ(visible_roots(), 0) << "the boxes closed with the editor";
}

TEST_F(ShellEditor, AnEffectClosedWithItsEditorOpenClosesTheEditorFirst) {
    ASSERT_TRUE(open());
    // Leaves a menu up as well, so that closing the effect has to remove both it and the view.
    hl->click(at(300, 300), 2);
    ASSERT_NE(qv::gui::open_menu(), 0u);
    call(e, effClose);
    // Keeps TearDown from closing the effect a second time.
    e = nullptr;
    EXPECT_EQ(visible_roots(), 0) << "view and menu gone";
    EXPECT_EQ(CWndOb::LivingCount(), 0);
}
