// Window widgets on a panel: edit boxes commit what was typed when the
// user leaves them, lists follow their parameter and its choices, a pop-up
// list lives through its own choice and goes with the focus, the browse
// button asks the application and takes its later answer, the load meter.
#include "tests/document/fake_parameter.h"
#include "tests/panel/visual_fixture.h"
#include "tests/panel/window_widget_fixture.h"

#include "document/CUG_with_patches.h"
#include "engine/InterfaceObject.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_manager.h"
#include "panel/CMyBrowseButton.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyCpuLoadWnd.h"
#include "panel/CMyEdit.h"
#include "panel/SkinFontInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace window_widget_test;

namespace {

// Remembers every text written to it.
struct counting_parameter : fake_parameter {
    using fake_parameter::fake_parameter;
    void SetValueText(const CString& t) override {
        // Recorded before the base sees it, so a write of an unchanged value is listed too. Direct
        // assignments to value bypass this list.
        written.push_back(t.str());
        fake_parameter::SetValueText(t);
    }
    std::vector<std::string> written;
};

class WindowWidgets : public widget_window {
protected:
    void SetUp() override {
        widget_window::SetUp();
        open_root();
    }
    // Watches p before the box joins the root, so it opens with the parameter's text. The root
    // owns the box.
    CMyEdit* edit(counting_parameter& p, const CRect& r, int tab) {
        auto* e = new CMyEdit(p.datatype);
        e->Watch(&p);
        e->SetTabOrder(tab);
        return root->add(e, r);
    }
    void click_in(const CRect& r) { hl->click(at(r.left + 4, r.top + 4)); }
};

} // namespace

TEST_F(WindowWidgets, EditCommitsOnLeavingAndOnlyWhatWasTyped) {
    counting_parameter a(DT_TEXT, "old"), b(DT_TEXT, "");
    const CRect ra(10, 10, 110, 30), rb(10, 40, 110, 60);
    CMyEdit* first = edit(a, ra, 0);
    CMyEdit* second = edit(b, rb, 1);
    EXPECT_EQ(first->GetText(), "old");
    click_in(ra);
    EXPECT_EQ(root->GetFocusHolder(), first);
    hl->type("new"); // at the caret the click placed
    hl->key_press(VK_TAB, '\t');
    EXPECT_EQ(root->GetFocusHolder(), second);
    // The click near the left edge put the caret before "old", so "new" lands in front of it. The
    // three typed letters arrive as one write, made when Tab takes the focus away.
    EXPECT_EQ(a.written, std::vector<std::string>{"newold"});
    EXPECT_FALSE(first->IsModified());

    click_in(ra); // Tab without typing commits nothing
    hl->key_press(VK_TAB, '\t');
    // The modified mark decides, not the loss of focus as such: without typing the count stays at
    // one.
    EXPECT_EQ(a.written.size(), 1u);
    EXPECT_TRUE(b.written.empty());

    // A long path or formula goes whole.
    const std::string text(300, 'x');
    click_in(rb);
    hl->type(text);
    // Return commits as well, without the focus having to leave the box. The text is far wider
    // than the box, so typing must not stop at its edge.
    hl->key_press(VK_RETURN, '\r');
    ASSERT_EQ(b.written.size(), 1u);
    EXPECT_EQ(b.written[0], text);
}

TEST_F(WindowWidgets, EditFollowsTheParameterAndItsEditableState) {
    counting_parameter p(DT_TEXT, "one");
    CMyEdit* e = edit(p, CRect(10, 10, 110, 30), 0);
    p.SetValueText("two");
    EXPECT_EQ(e->GetText(), "two");
    // Text that comes from the parameter is not an edit by the user. If it set the mark, leaving
    // the box would write it back.
    EXPECT_FALSE(e->IsModified());
    EXPECT_TRUE(e->TestFlags(VF_TOOL_TIP));
    p.editable = false;
    // Assigning editable tells nobody; the box follows on this notice and updates both its visual
    // flag and the edit control's own state.
    p.NotifyEditableChanged();
    EXPECT_TRUE(e->TestFlags(VF_READ_ONLY));
    EXPECT_TRUE(e->IsReadOnly());
    p.editable = true;
    p.NotifyEditableChanged();
    EXPECT_FALSE(e->IsReadOnly());
    // Without a parameter it shows and takes text, and writes nothing.
    auto* loose = root->add(new CMyEdit(DT_TEXT), CRect(10, 40, 110, 60));
    loose->SetInt(-42);
    EXPECT_EQ(loose->GetInt(), -42);
    // With no parameter watched, committing must simply do nothing.
    loose->CommitText();
}

TEST_F(WindowWidgets, EditWidthInCharactersByValueKind) {
    const CSize c = skin->GetFontInfo("control_edit").GetCharSize();
    struct {
        int kind, width_chars, chars;
    } cases[] = {{DT_TEXT, -1, 6}, {DT_ENUM, -1, 4}, {DT_DOUBLE, -1, 4}, {DT_TEXT, 10, 10}};
    for (auto k : cases) {
        counting_parameter p(k.kind, "");
        // Constructed with a type other than the parameter's, so the expected width comes out only
        // if Watch replaces it.
        CMyEdit e(k.kind == DT_TEXT ? DT_ENUM : DT_TEXT); // the parameter's type wins
        e.Watch(&p);
        e.SetWidthInChars(k.width_chars);
        // The box joins the root while it is measured, because the root supplies the skin and its
        // font. It lives on the stack, so it is added without adoption and removed before it goes
        // out of scope.
        root->AddChild(&e, false);
        // A width of -1 chooses the default, six characters for text and four for the others; a
        // given width such as 10 replaces it. Two pixels are added to the characters.
        EXPECT_EQ(e.GetPreferredSize(), CSize(k.chars * c.cx + 2, c.cy)) << k.kind << " " << k.width_chars;
        root->RemoveChild(&e);
    }
    EXPECT_TRUE(CMyEdit(DT_TEXT).TestFlags(VF_FILL_CELL_WIDTH));
    EXPECT_FALSE(CMyEdit(DT_ENUM).TestFlags(VF_FILL_CELL_WIDTH));
}

TEST_F(WindowWidgets, ComboKeepsItsValueThroughNewChoicesAndWritesDecimals) {
    counting_parameter p(DT_ENUM, "2", "A=1,B=2,C=3");
    auto* c = new CMyCombobox;
    c->Watch(&p);
    root->add(c, CRect(10, 10, 110, 30));
    ASSERT_EQ(c->GetCount(), 3);
    EXPECT_EQ(c->SelectedValue(), 2);
    p.list = "Z=0,B=2,C=3,D=9";
    p.NotifyChoicesChanged();
    EXPECT_EQ(c->GetCount(), 4);
    // The choice is kept by value, not by name or position, while the list is rebuilt around it.
    EXPECT_EQ(c->SelectedValue(), 2);
    // Set directly, so written stays empty; showing the first item instead must not write anything
    // back to the parameter.
    p.value = "7"; // not in the list: the first item
    p.NotifyValueChanged();
    EXPECT_EQ(c->GetCurSel(), 0);
    p.value = "junk";
    p.NotifyValueChanged();
    EXPECT_EQ(c->GetCurSel(), 0);

    hl->click(at(14, 14)); // opens the list; Escape closes it
    hl->key_press(VK_ESCAPE, 27);
    EXPECT_EQ(root->GetFocusHolder(), c);
    hl->key_press(VK_DOWN);
    // Down moves from the first item Z to B and writes B's value 2 as decimal text, not its index
    // 1 or its name. The single entry also shows that opening and closing the list wrote nothing.
    EXPECT_EQ(p.written, std::vector<std::string>{"2"});
    // The window is made with room for the list below the field.
    auto made_height = [&] {
        CRect w;
        c->GetWindowRect(&w);
        // The two parts are added because the display may report the field and the room for its
        // list separately.
        return w.Height() + c->dropped_height();
    };
    EXPECT_EQ(made_height(), 20 + combo_widget::list_height);
    c->SetRect(CRect(10, 10, 110, 40));
    // Resizing keeps the full room for the list: the sum grows just by the 10 pixels of the taller
    // field.
    EXPECT_EQ(made_height(), 30 + combo_widget::list_height);
    const CSize ch = skin->GetFontInfo("control_edit").GetCharSize();
    c->SetWidthInChars(5);
    EXPECT_EQ(c->GetPreferredSize(), CSize(5 * ch.cx, ch.cy + GetSystemMetrics(SM_CYEDGE)));
}

namespace {
// Moves the focus away when the list's value changes, as a panel handler might.
struct focus_thief : has_features {
    control_addin<short, MetaData_enum> end{this};
    CWnd* elsewhere = nullptr;
    void OnControlChanged(generic_control*) override {
        // Acts at value 2 alone, so the first step of the list to 1 passes undisturbed.
        if (elsewhere && end.GetValue() == 2) elsewhere->SetFocus();
    }
};
} // namespace

// The dangerous moment is a focus loss in the middle of the list's own choice: closing at once
// would destroy the list while its handler is still running.
TEST_F(WindowWidgets, PopUpListLivesThroughItsChoiceAndGoesWithTheFocus) {
    variable<short, MetaData_enum> choice;
    choice.SetEnumList("A,B,C");
    focus_thief thief;
    // thief listens to the same variable as the list, so its handler runs inside the list's write.
    thief.end.Connect(&choice);
    counting_parameter p(DT_TEXT, "");
    CMyEdit* other = edit(p, CRect(10, 60, 110, 80), 1);
    auto* list = new CMyComboBox2;
    list->List().Connect(&choice);
    list->SetCloseOnFocusLoss(true);
    root->add(list, CRect(10, 10, 110, 30));
    EXPECT_EQ(list->GetCount(), 3);
    static_cast<CWnd*>(list)->SetFocus();
    hl->key_press(VK_DOWN);
    EXPECT_EQ(choice.GetValue(), 1);
    thief.elsewhere = other;
    hl->key_press(VK_DOWN); // the handler takes the focus during the choice
    EXPECT_EQ(choice.GetValue(), 2);
    // Both the edit and the list are still children of the root, and the list has the focus again
    // although the handler gave it away.
    ASSERT_EQ(root->children.size(), 2u) << "still there";
    EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(list));
    // Disarmed, so the next loss of focus comes from the user's click alone. After that click list
    // is destroyed and the pointer must not be used.
    thief.elsewhere = nullptr;
    hl->click(at(14, 64));
    EXPECT_EQ(root->children.size(), 1u) << "gone with the focus";
    EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(other));
}

namespace {
struct file_double : fx_file_services {
    struct call {
        bool reading;
        CString kind, start;
        answer done;
    };
    std::vector<call> calls;
    void BrowseForFile(bool reading, const CString& kind, const CString& start, answer done) override {
        // Keeps the answer function instead of calling it, so a test decides when, and with what
        // result, the user's choice arrives.
        calls.push_back({reading, kind, start, std::move(done)});
    }
    CString MakeFullPath(const CString& path, const CString&) override { return path; }
};
struct app_double : application_services {
    file_double files;
    void AddIdleClient(CDocOb*) override {}
    void RemoveIdleClient(CDocOb*) override {}
    void ShowHelp(const CString&) override {}
    fx_file_services* GetFileServices() override { return &files; }
};
struct doc_with_app : visual_test::doc_double {
    app_double app;
    application_services* GetApplication() override { return &app; }
};
} // namespace

TEST_F(WindowWidgets, BrowseButtonAsksTheApplicationAndTakesItsLaterAnswer) {
    doc_with_app doc;
    visual_test::shown_doc shown;
    // The button reaches the file services through its document object, this doc and the
    // application behind it, so the chain must be complete before the click.
    shown.doc = &doc;
    counting_parameter p(DT_TEXT, "drums.wav");
    p.filter = "wav";
    auto* b = new CMyBrowseButton;
    b->SetDocOb(&shown);
    b->Watch(&p);
    root->add(b, CRect(10, 10, 30, 30));
    EXPECT_FALSE(b->m_bitmap.IsEmpty()) << "the face from the library's pictures";
    hl->click(at(15, 15));
    auto& calls = doc.app.files.calls;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].reading);
    EXPECT_EQ(calls[0].kind, "wav");
    EXPECT_EQ(calls[0].start, "drums.wav");
    // false means that the user cancelled; the name passed along is ignored and nothing is
    // written.
    calls[0].done(false, "ignored.wav");
    EXPECT_TRUE(p.written.empty());
    calls[0].done(true, "bass.wav");
    EXPECT_EQ(p.written, std::vector<std::string>{"bass.wav"});
    EXPECT_EQ(b->GetFileName(), "bass.wav");
    // An answer that comes after the button went is dropped.
    hl->advance(1000);
    hl->click(at(15, 15));
    ASSERT_EQ(calls.size(), 2u);
    root->DeleteChild(b);
    // The stored answer outlives the button, so calling it must find out that the button is gone
    // and leave the parameter alone.
    calls[1].done(true, "late.wav");
    EXPECT_EQ(p.written.size(), 1u);
}

TEST_F(WindowWidgets, LoadMeterBarAndChannel) {
    // Declared in the test, so the meter is destroyed before TearDown takes away its parent
    // window.
    CMyCpuLoadWnd meter;
    ASSERT_TRUE(meter.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 22), root.get(), 5));
    meter.SetLoad(40.0f);
    qv::gui::pump();
    const CBitmap shot = qv::gui::snapshot(meter.GetSafeHwnd());
    auto at_px = [&](int x, int y) { return qv::gui::colour_from_pixel(shot.GetPixel(x, y)); };
    EXPECT_EQ(at_px(10, 10), RGB(195, 175, 0));
    // One pixel stands for one percent: a load of 40 colours the bar up to x = 39, x = 40 stays in
    // the face colour, and the black channel runs from 41 to 99.
    EXPECT_EQ(at_px(39, 14), RGB(195, 175, 0));
    EXPECT_EQ(at_px(40, 10), GetSysColor(COLOR_BTNFACE)) << "one pixel between bar and channel";
    EXPECT_EQ(at_px(41, 10), RGB(0, 0, 0));
    EXPECT_EQ(at_px(99, 10), RGB(0, 0, 0));
    EXPECT_EQ(at_px(100, 10), GetSysColor(COLOR_BTNFACE));
    // Row 5 lies above the bar, which shows that the bar does not fill the whole height of 22.
    EXPECT_EQ(at_px(10, 5), GetSysColor(COLOR_BTNFACE));
}
