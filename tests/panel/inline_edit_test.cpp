// Feature-bound editing on a panel: the inline editor of a text label
// commits only typed text, whole, and goes after its commit; Enter moves
// on in one line and breaks the line in several; a list entry shows its
// entry and opens a pop-up list bound to the same variable.
#include "tests/document/fake_parameter.h"
#include "tests/panel/visual_fixture.h"
#include "tests/panel/window_widget_fixture.h"

#include "document/variable.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyEdit.h"
#include "panel/CMyEdit2.h"
#include "panel/CMyListEntry.h"
#include "panel/CMyTextLabel2.h"
#include "panel/panel_visuals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace window_widget_test;

namespace {

// Remembers every text written to it, changed or not.
struct counting_text : variable<CString, MetaData_filename> {
    using variable::variable;
    void SetValue(const CString& v) override {
        written.push_back(v.str());
        variable::SetValue(v);
    }
    std::vector<std::string> written;
};

// Stands for the panel view the editors are adopted by.
struct panel_stand_in : visual_test::dummy {
    panel_stand_in() : dummy("panel") { mouse = false; }
    panel_role PanelRole() const override { return panel_role::view; }
};

class InlineEditing : public widget_window {
protected:
    void SetUp() override {
        widget_window::SetUp();
        install_panel_visuals();
        open_root();
        panel = root->add(new panel_stand_in, CRect(0, 0, 300, 200));
        panel->SetFlags(VF_OWNED_BY_PARENT, true);
        other = new CMyEdit(DT_TEXT); // somewhere the focus can go
        other->Watch(&elsewhere);
        other->SetFlags(VF_OWNED_BY_PARENT, true);
        other->SetTabOrder(5);
        panel->AdoptChild(other, false);
        other->SetRect(other_rect);
        other->Open();
    }
    CMyTextLabel2* label_for(counting_text& text, const CRect& r) {
        auto* label = new CMyTextLabel2;
        label->Text().Connect(&text);
        label->SetTabOrder(1);
        panel->AdoptChild(label, false);
        label->SetRect(r);
        label->Open();
        return label;
    }
    void click_in(const CRect& r) { hl->click(at(r.left + 4, r.top + 4)); }
    CMyEdit2* editor() {
        for (CVisualOb* c : panel->children)
            if (auto* e = dynamic_cast<CMyEdit2*>(c)) return e;
        return nullptr;
    }

    // Outlive the widgets, which the root deletes in TearDown.
    counting_text text{"old"};
    variable<bool, MetaData_none> lines{true};
    variable<short, MetaData_enum> choice{1};
    panel_stand_in* panel = nullptr;
    fake_parameter elsewhere{DT_TEXT, ""};
    CMyEdit* other = nullptr;
    const CRect other_rect{10, 150, 110, 170};
};

} // namespace

TEST_F(InlineEditing, EditorWritesOnlyTypedTextWholeAndGoesAfterItsCommit) {
    const CRect r(10, 10, 200, 30);
    label_for(text, r);
    click_in(r);
    CMyEdit2* e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetText(), "old");
    EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(e));
    click_in(other_rect); // leaving without typing
    EXPECT_TRUE(text.written.empty());
    EXPECT_EQ(editor(), nullptr) << "one-shot";

    click_in(r);
    ASSERT_NE(editor(), nullptr);
    const std::string long_text(300, 'y');
    hl->type(long_text); // replaces the selected text
    hl->key_press(VK_RETURN, '\r'); // one line: Enter moves on
    EXPECT_EQ(text.written, std::vector<std::string>{long_text});
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(InlineEditing, EnterBreaksTheLineOfAMultiLineEditor) {
    text.SetValueSilently("");
    const CRect r(10, 10, 200, 60);
    CMyTextLabel2* label = label_for(text, r);
    label->Multiline().Connect(&lines);
    click_in(r);
    ASSERT_NE(editor(), nullptr);
    hl->type("a");
    hl->key_press(VK_RETURN, '\r');
    hl->type("b");
    ASSERT_NE(editor(), nullptr) << "still editing";
    click_in(other_rect);
    ASSERT_EQ(text.written.size(), 1u);
    EXPECT_NE(text.written[0].find('\n'), std::string::npos) << text.written[0];
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(InlineEditing, ListEntryShowsItsEntryAndOpensAListThatWritesAndGoes) {
    choice.SetEnumList("A,B,C");
    auto* entry = new CMyListEntry;
    entry->List().Connect(&choice);
    panel->AdoptChild(entry, false);
    const CRect r(10, 10, 110, 30);
    entry->SetRect(r);
    entry->Open();
    EXPECT_EQ(entry->GetEntryText(), "B");
    choice.SetValue(7);
    EXPECT_EQ(entry->GetEntryText(), "") << "a value the list lacks";
    choice.SetValue(0);

    click_in(r);
    CMyComboBox2* list = nullptr;
    for (CVisualOb* c : panel->children)
        if (auto* l = dynamic_cast<CMyComboBox2*>(c)) list = l;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetRect(), r);
    EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(list));
    hl->key_press(VK_ESCAPE, 27); // close the dropped list, keep the focus
    hl->key_press(VK_DOWN);
    EXPECT_EQ(choice.GetValue(), 1);
    EXPECT_EQ(entry->GetEntryText(), "B");
    click_in(other_rect);
    for (CVisualOb* c : panel->children) EXPECT_EQ(dynamic_cast<CMyComboBox2*>(c), nullptr) << "gone with the focus";
}
