// The panel's widget factory: every kind of default-widget description
// becomes the widget it names, bound to the parameter, and parameters'
// default controls come out as real widgets laid out in their groups.
#include "tests/document/fake_parameter.h"
#include "tests/panel/window_widget_fixture.h"

#include "document/ParamMsgMap.h"
#include "engine/InterfaceObject.h"
#include "panel/CGroup.h"
#include "panel/CMyBmpCtrlTinted.h"
#include "panel/CMyButton.h"
#include "panel/CMyTextLabel2.h"
#include "panel/MyBmpCtrl_Joystick.h"
#include "panel/CMyListEntry.h"
#include "panel/create_panel_control.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyBrowseButton.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyEdit.h"
#include "panel/CMySpinButtonCtrl.h"
#include "panel/CMyTextLabel.h"
#include "panel/panel_widget_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace window_widget_test;

namespace {

// Lists the direct children in the order of the iterator. The caller owns the iterator, hence the
// unique_ptr, while the visuals in the result stay with their parent.
std::vector<CVisualOb*> children_of(CVisualOb* v) {
    std::vector<CVisualOb*> out;
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) out.push_back(it->CurrentItem());
    return out;
}

class WidgetFactory : public widget_window {
protected:
    void SetUp() override {
        widget_window::SetUp();
        // From here on CreateDefaultControl of a parameter builds panel widgets. The tests that
        // call it depend on this step.
        install_panel_widget_factory();
        open_root();
    }
};

} // namespace

// Calls the factory directly, one description per kind, and checks the type made, the flags passed
// on and the parameter bound.
TEST_F(WidgetFactory, EveryKindBuildsItsWidget) {
    panel_widget_factory f;
    fake_parameter p(DT_ENUM, "1", "A,B,C");
    struct row {
        widget_layout::kind_t kind;
        // A lambda without captures converts to this plain function pointer, so a row can carry
        // its own type test.
        bool (*is)(CVisualOb*);
    } rows[] = {
        {widget_layout::edit, [](CVisualOb* v) { return dynamic_cast<CMyEdit*>(v) != nullptr; }},
        {widget_layout::spin_button, [](CVisualOb* v) { return dynamic_cast<CMySpinButtonCtrl*>(v) != nullptr; }},
        {widget_layout::combobox, [](CVisualOb* v) { return dynamic_cast<CMyCombobox*>(v) != nullptr; }},
        {widget_layout::bmp_ctrl, [](CVisualOb* v) { return dynamic_cast<CMyBmpCtrl*>(v) != nullptr; }},
        {widget_layout::browse_button, [](CVisualOb* v) { return dynamic_cast<CMyBrowseButton*>(v) != nullptr; }},
        {widget_layout::text_label, [](CVisualOb* v) { return dynamic_cast<CMyTextLabel*>(v) != nullptr; }},
        {widget_layout::param_msg_map, [](CVisualOb* v) { return dynamic_cast<ParamMsgMap*>(v) != nullptr; }},
        {widget_layout::group, [](CVisualOb* v) { return dynamic_cast<CGroup*>(v) != nullptr; }},
    };
    for (const row& r : rows) {
        // A new description for every row keeps settings of one kind from leaking into the next.
        // map_kind is filled in throughout although the kind it selects belongs to the message
        // map.
        widget_layout l;
        l.kind = r.kind;
        l.flags = VF_TOOL_TIP;
        l.map_kind = MAP_DISPLAY_TEXT;
        // create hands over ownership. The widget goes at the end of each round, before p, which
        // it may be watching.
        std::unique_ptr<CVisualOb> w(f.create(l, p));
        ASSERT_NE(w, nullptr) << r.kind;
        EXPECT_TRUE(r.is(w.get())) << r.kind;
        EXPECT_TRUE(w->TestFlags(VF_TOOL_TIP)) << r.kind;
        // Not every kind has to watch a parameter; for a widget that is no ParamWatcher the cast
        // gives null and the binding is not checked.
        if (auto* watcher = dynamic_cast<ParamWatcher*>(w.get())) {
            EXPECT_EQ(watcher->GetWatched(), &p) << r.kind;
        }
    }
}

TEST_F(WidgetFactory, DefaultControlsAreRealWidgets) {
    fake_parameter text(DT_TEXT, "hello"), list(DT_ENUM, "2", "Off=0,Slow=2"), shown(DT_TEXT, "fixed");
    // The choice of control is made inside CreateDefaultControl, so editable has to be cleared
    // before that call: the same text type then gives a label instead of an edit box.
    shown.editable = false;
    // The widgets are declared after the parameters and so are destroyed first, while what they
    // watch still exists.
    std::unique_ptr<CVisualOb> edit(text.CreateDefaultControl());
    auto* e = dynamic_cast<CMyEdit*>(edit.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetWatched(), &text);
    std::unique_ptr<CVisualOb> combo(list.CreateDefaultControl());
    EXPECT_NE(dynamic_cast<CMyCombobox*>(combo.get()), nullptr);
    std::unique_ptr<CVisualOb> label(shown.CreateDefaultControl());
    auto* l = dynamic_cast<CMyTextLabel*>(label.get());
    ASSERT_NE(l, nullptr);
    // The label shows the parameter's value without any change notice having been sent.
    EXPECT_EQ(l->GetText(), "fixed");
}

TEST_F(WidgetFactory, RangeListsGetAnEditWithItsSpinInOneGroup) {
    fake_parameter p(DT_ENUM, "5", "range 0,99");
    // The group comes back without an owner; root adopts it below and deletes it in its
    // destructor.
    auto* g = dynamic_cast<CGroup*>(p.CreateDefaultControl());
    ASSERT_NE(g, nullptr);
    // The group has to be placed and opened under the root before the row and column checks, which
    // read the result of its layout.
    root->add(g, CRect(0, 0, 120, 30));
    const std::vector<CVisualOb*> c = children_of(g);
    // The count must hold before c[0] and c[1] are read, which is why it is an ASSERT: it ends the
    // test instead of going on.
    ASSERT_EQ(c.size(), 2u);
    auto* edit = dynamic_cast<CMyEdit*>(c[0]);
    auto* spin = dynamic_cast<CMySpinButtonCtrl*>(c[1]);
    ASSERT_TRUE(edit && spin);
    EXPECT_EQ(spin->GetBuddyEdit(), edit);
    // The spin knows its partner both as an edit and as a window. The cast turns the edit into its
    // window base so that like pointers are compared.
    EXPECT_EQ(spin->GetBuddy(), static_cast<CWnd*>(edit));
    EXPECT_EQ(edit->GetText(), "5");
    EXPECT_EQ(g->GetRowCount(), 1);
    EXPECT_LT(edit->GetRect().left, spin->GetRect().left) << "columns 0 and 1";
    // A top edge above the height of row 0 means that the widget starts in the first row; together
    // with the row count of 1 this rules out stacking.
    EXPECT_LT(edit->GetRect().top, g->GetRowHeight(0)) << "one row";
    EXPECT_LT(spin->GetRect().top, g->GetRowHeight(0));
}

// A plug-in parameter gets a bitmap knob and a message map side by side. The map has to point at
// the same parameter and show its text.
TEST_F(WidgetFactory, KnobAndLearnPairShareRowZero) {
    fake_parameter p(DT_VST_PARAM, "0");
    auto* g = dynamic_cast<CGroup*>(p.CreateDefaultControl());
    ASSERT_NE(g, nullptr);
    root->add(g, CRect(0, 0, 120, 60));
    const std::vector<CVisualOb*> c = children_of(g);
    ASSERT_EQ(c.size(), 2u);
    auto* knob = dynamic_cast<CMyBmpCtrl*>(c[0]);
    auto* learn = dynamic_cast<ParamMsgMap*>(c[1]);
    ASSERT_TRUE(knob && learn);
    EXPECT_EQ(learn->GetTarget(), &p);
    EXPECT_EQ(learn->GetKind(), MAP_DISPLAY_TEXT);
    EXPECT_EQ(g->GetRowCount(), 1);
    EXPECT_EQ(knob->GetRect().TopLeft(), CPoint(0, 0));
    // Column 0 is exactly as wide as the knob, so the learn field cannot have widened it and must
    // lie in another column.
    EXPECT_EQ(g->GetColumnWidth(0), knob->GetRect().Width());
}

TEST_F(WidgetFactory, FileNamesGetABrowseButtonBesideTheirEdit) {
    fake_parameter p(DT_TEXT, "a.wav");
    // This flag turns an ordinary text parameter into one with a browse button; filter then
    // reaches the button as its file type.
    p.file_name = true;
    p.filter = "wav";
    // The group is not put under the root, so the test owns it and looks at its children but not
    // at their positions.
    std::unique_ptr<CVisualOb> g(p.CreateDefaultControl());
    const std::vector<CVisualOb*> c = children_of(g.get());
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NE(dynamic_cast<CMyEdit*>(c[0]), nullptr);
    auto* b = dynamic_cast<CMyBrowseButton*>(c[1]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetFileType(), "wav");
}

// The numbers 1 to 5 choose a control class. The caller owns what create_panel_control returns.
TEST_F(WidgetFactory, PanelControlsByKind) {
    struct row {
        int kind;
        bool (*is)(CVisualOb*);
    } rows[] = {
        {1, [](CVisualOb* v) { return dynamic_cast<CMyButton*>(v) != nullptr; }},
        {2, [](CVisualOb* v) { return dynamic_cast<CMyBmpCtrlTinted*>(v) != nullptr; }},
        {3, [](CVisualOb* v) { return dynamic_cast<MyBmpCtrl_Joystick*>(v) != nullptr; }},
        {4, [](CVisualOb* v) { return dynamic_cast<CMyTextLabel2*>(v) != nullptr; }},
        {5, [](CVisualOb* v) { return dynamic_cast<CMyListEntry*>(v) != nullptr; }},
    };
    for (const row& r : rows) {
        std::unique_ptr<CVisualOb> c(create_panel_control(r.kind));
        ASSERT_NE(c, nullptr) << r.kind;
        EXPECT_TRUE(r.is(c.get())) << r.kind;
    }
    std::unique_ptr<CVisualOb> button(create_panel_control(1));
    // A new button already has a rectangle of 2 x 2 before anybody places it.
    EXPECT_EQ(button->GetRect(), CRect(0, 0, 2, 2));
    // 0 and 6 are the neighbours just outside the valid range, and -1 stands for negative numbers;
    // each gives null and no fallback control.
    for (int kind : {0, 6, -1}) EXPECT_EQ(create_panel_control(kind), nullptr) << kind;
}
