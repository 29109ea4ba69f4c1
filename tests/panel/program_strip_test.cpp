// The program selector's strip: which controls a module's parameters give
// it and what they operate, the strip wrapping onto 24-pixel rows above
// the panel, a move that lays out nothing, a selector without a panel yet,
// and Tab through the strip.
#include "framework/gui/window_manager.h"
#include "panel/CGroup.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyEdit.h"
#include "panel/CMyTextButton.h"
#include "panel/CPatchSelDecorator.h"
#include "panel/control_mapper_bmc_menu.h"
#include "panel/panel_widget_factory.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/widget_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace widget_test;

namespace {

// A wedge with its point at the left: at x = 0 only y = 7 is inside, at x = 13 the rows 1 to 13
// are. Frame 0 is drawn in 0x303030 and frame 1 in 0x707070, so the frames can be told apart.
uint32_t arrow_pixel(int frame, int x, int y) {
    return std::abs(y - 7) <= x / 2 ? 0x00303030u + uint32_t(frame) * 0x00404040u : 0x00E0E0E0u;
}

// A module whose "Program", "Program Name" and "Channel" are there as asked.
struct strip_module : module_double {
    explicit strip_module(std::vector<const char*> names) {
        for (const char* n : names) {
            auto p = std::make_unique<counting_parameter>(DT_TEXT, "Warm");
            p->name = n;
            if (std::string(n) == "Channel") {
                p->datatype = DT_ENUM;
                p->list = "1,2,3,4";
                p->value = "0";
            }
            // The plain pointer has to be taken before the move below, which leaves p empty.
            parameters.push_back(p.get());
            owned.push_back(std::move(p));
        }
    }
    // Keeps the parameters alive for as long as the module; the parameters list holds plain
    // pointers to these same objects.
    std::vector<std::unique_ptr<counting_parameter>> owned;
};

// A copy of the child list in iteration order, which the tests index by position. The panel is
// among the children when there is one.
std::vector<CVisualOb*> children_of(CVisualOb* v) {
    std::vector<CVisualOb*> out;
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) out.push_back(it->CurrentItem());
    return out;
}

// What a strip control is and which menu kind it asks for.
std::string describe(CVisualOb* c) {
    auto kind = [](control_mapper_bmc* m) {
        auto* menu = dynamic_cast<control_mapper_bmc_menu*>(m);
        return menu ? " " + std::to_string(menu->GetKind()) : std::string(" ?");
    };
    if (auto* b = dynamic_cast<CMyBmpCtrl*>(c)) return std::string(b->GetImageName().c_str()) + kind(b->GetMapper());
    if (auto* t = dynamic_cast<CMyTextButton*>(c)) return "'" + std::string(t->GetText().c_str()) + "'" + kind(t->GetMapper());
    if (dynamic_cast<CMyEdit*>(c)) return "edit";
    if (dynamic_cast<CGroup*>(c)) return "group";
    return "?";
}

class ProgramStrip : public ::testing::Test {
protected:
    void SetUp() override {
        install_panel_widget_factory();
        for (const char* name : {"arrow_left", "arrow_right", "drop_down"})
            skins.strip(name, 14, 14, 2, "type button\n", arrow_pixel);
    }
    // Adopted by the root with a panel below the strip.
    CPatchSelDecorator* make(strip_module& m, visual_test::dummy** panel = nullptr) {
        auto* s = new CPatchSelDecorator(&m);
        root.AdoptChild(s, false);
        auto* p = new visual_test::dummy("panel");
        s->AddItem(p, 1, 0);
        if (panel) *panel = p;
        return s;
    }
    // Declared before root, which is built from its skin; members are destroyed in reverse, so the
    // skin also outlasts the root.
    test_skin skins;
    skin_root root{skins.skin.get()};
};

} // namespace

TEST_F(ProgramStrip, TheModulesParametersChooseTheControls) {
    // FILE and COPY are there whatever the module has. "Program" brings the two arrows, "Program
    // Name" the edit field and the drop-down, and "Channel" the group, in this order from left to
    // right.
    struct row {
        std::vector<const char*> parameters;
        std::vector<std::string> strip;
    } rows[] = {
        {{}, {"'FILE' 2", "' COPY' 7"}},
        {{"Program"}, {"arrow_left 3", "arrow_right 4", "'FILE' 2", "' COPY' 7"}},
        {{"Program", "Program Name", "Channel"},
         {"arrow_left 3", "arrow_right 4", "edit", "drop_down 1", "group", "'FILE' 2", "' COPY' 7"}},
    };
    for (const row& r : rows) {
        strip_module m(r.parameters);
        CPatchSelDecorator* s = make(m);
        std::vector<std::string> got;
        int order = 0;
        for (CVisualOb* c : children_of(s)) {
            // The panel is a child as well, but takes no number in the strip's tab order, which
            // must run from 1 without a gap.
            if (c == s->GetPanel()) continue;
            got.push_back(describe(c));
            EXPECT_EQ(c->GetTabOrder(), ++order);
            EXPECT_TRUE(c->TestFlags(VF_OWNED_BY_PARENT));
            if (auto* t = dynamic_cast<CMyTextButton*>(c)) {
                // A COLORREF has red in its lowest byte, so this is red 100, green 100 and no
                // blue.
                EXPECT_EQ(t->GetTextColor(), COLORREF(0x6464));
                EXPECT_TRUE(t->GetLabelFlags() & CMyTextLabel::label_transparent);
            }
        }
        EXPECT_EQ(got, r.strip);
        EXPECT_EQ(s->GetTabOrder(), 1);
        // The selector was built with a pointer to m, which ends with this pass, so it is deleted
        // first.
        root.DeleteChild(s);
    }

    // The name at 15 characters; the channel's label and its own control.
    strip_module m({"Program Name", "Channel"});
    CPatchSelDecorator* s = make(m);
    const std::vector<CVisualOb*> strip = children_of(s);
    CMyEdit fifteen(DT_TEXT);
    fifteen.SetWidthInChars(15);
    // Put under the same root so that both fields are measured in the same surroundings. It lives
    // on the stack and is added, not adopted, so it has to be removed again before the test ends.
    root.AddChild(&fifteen, false);
    EXPECT_EQ(strip[0]->GetPreferredSize(), fifteen.GetPreferredSize());
    root.RemoveChild(&fifteen);
    const std::vector<CVisualOb*> chan = children_of(strip[2]);
    ASSERT_EQ(chan.size(), 2u);
    auto* label = dynamic_cast<CMyTextLabel*>(chan[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "Chan");
    EXPECT_EQ(label->GetTextColor(), COLORREF(0));
    EXPECT_TRUE(chan[1]->TestFlags(VF_DEFAULT_CONTROL));
}

TEST_F(ProgramStrip, ANarrowPanelWrapsTheStripAndSitsBelowIt) {
    strip_module m({"Program"});
    visual_test::dummy* panel = nullptr;
    CPatchSelDecorator* s = make(m, &panel);
    const std::vector<CVisualOb*> strip = children_of(s); // left, right, FILE, COPY, panel
    ASSERT_EQ(strip.size(), 5u);
    const CSize left = strip[0]->GetPreferredSize(), right = strip[1]->GetPreferredSize(),
                file = strip[2]->GetPreferredSize();
    // One pixel short of what the first three controls need side by side.
    const int width = left.cx + right.cx + file.cx - 1; // FILE does not fit on the first row
    s->SetRect(CRect(10, 20, 10 + width, 220));
    s->Open();
    // Each control is centred in its 24-pixel row: one 14 high would start at (24 - 14) / 2 = 5.
    // The positions are relative to the selector, so its own offset of 10, 20 does not appear in
    // them.
    EXPECT_EQ(strip[0]->GetRect(), CRect(CPoint(0, (24 - left.cy) / 2), left));
    EXPECT_EQ(strip[1]->GetRect(), CRect(CPoint(left.cx, (24 - right.cy) / 2), right));
    EXPECT_EQ(strip[2]->GetRect(), CRect(CPoint(0, 24 + (24 - file.cy) / 2), file));
    int strip_bottom = 0;
    // The four controls only; index 4 is the panel. The panel starts at the lowest control's edge,
    // which can lie above the end of the second row at 48, and takes the rest of the 200 pixels of
    // height.
    for (int i = 0; i < 4; ++i) strip_bottom = std::max(strip_bottom, int(strip[i]->GetRect().bottom));
    EXPECT_GT(strip_bottom, 24);
    EXPECT_EQ(panel->GetRect(), CRect(0, strip_bottom, width, 200));

    // The same size again only moves: nothing inside is laid out anew.
    panel->SetRect(CRect(1, 2, 3, 4));
    const CRect file_at = strip[2]->GetRect();
    s->SetRect(CRect(50, 60, 50 + width, 260));
    EXPECT_EQ(s->GetRect(), CRect(50, 60, 50 + width, 260));
    EXPECT_EQ(panel->GetRect(), CRect(1, 2, 3, 4));
    EXPECT_EQ(strip[2]->GetRect(), file_at);

    // Wide enough: one row, the panel right below it.
    s->SetRect(CRect(0, 0, 1000, 300));
    // COPY, the last control, is centred in the first row, so nothing wrapped.
    EXPECT_EQ(strip[3]->GetRect().top, (24 - strip[3]->GetPreferredSize().cy) / 2);
    EXPECT_LE(panel->GetRect().top, 24);
    // The strip has no say in the preferred width; that comes from the panel alone.
    EXPECT_EQ(s->GetPreferredSize().cx, panel->GetPreferredSize().cx);
}

TEST_F(ProgramStrip, WithoutAPanelYetTheStripIsMeasuredAsForAnEmptyOne) {
    strip_module m({"Program"});
    auto* s = new CPatchSelDecorator(&m);
    root.AdoptChild(s, false);
    EXPECT_EQ(s->GetPanel(), nullptr);
    const CSize size = s->GetPreferredSize();
    // With no panel the width is 0, so each of the four controls wraps onto its own row. The
    // height ends within the fourth row, above 72 and at most 96, since the last control need not
    // fill its row.
    EXPECT_EQ(size.cx, 0);
    EXPECT_GT(size.cy, 3 * 24) << "every control on a row of its own";
    EXPECT_LE(size.cy, 4 * 24);
    s->SetRect(CRect(0, 0, 300, 100));
    s->Open();
    EXPECT_TRUE(s->IsOpen());
}

namespace {

// Uses a real window in place of the bare root, because the Tab keys have to arrive as key
// presses.
class ProgramStripKeys : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        install_panel_widget_factory();
        for (const char* name : {"arrow_left", "arrow_right", "drop_down"})
            skins.strip(name, 14, 14, 2, "type button\n", arrow_pixel);
        // The window gets its skin before it is created and opened.
        w.skin = skins.skin.get();
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 500, 200), WS_POPUP | WS_VISIBLE));
        w.Open();
    }
    void TearDown() override {
        // The window is closed while the base fixture's set-up still stands, the reverse of the
        // order in SetUp.
        w.Close();
        gui_test::TearDown();
    }
    test_skin skins;
    skin_window w;
};

} // namespace

TEST_F(ProgramStripKeys, TabFromTheLeftArrowVisitsTheStripInOrder) {
    strip_module m({"Program", "Program Name"});
    auto* s = new CPatchSelDecorator(&m);
    s->AddItem(new visual_test::dummy("panel"), 1, 0);
    w.host(s, CRect(0, 0, 400, 100));
    const std::vector<CVisualOb*> strip = children_of(s);
    // The window takes the keyboard focus first, then the left arrow within it, so the first Tab
    // sets out from there.
    static_cast<CWnd&>(w).SetFocus();
    strip[0]->SetFocus();
    std::vector<std::string> visited;
    // Six presses for six controls: the sixth comes round to the left arrow again, and the panel
    // is never a stop on the way.
    for (int i = 0; i < 6; ++i) {
        hl->key_press(VK_TAB, '\t');
        visited.push_back(describe(s->GetFocusHolder()));
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"arrow_right 4", "edit", "drop_down 1", "'FILE' 2", "' COPY' 7",
                                                 "arrow_left 3"}));
}
