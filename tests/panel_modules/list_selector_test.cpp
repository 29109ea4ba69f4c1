// The list selector: the list it offers, what it tells its DSP side and
// what the driven module tells it, its eight faces on a panel and the
// rotary switch's geometry.
#include "document/CPlug2.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"
#include "engine/ug_combobox.h"
#include "framework/diagnostic_log.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyTextLabel.h"
#include "panel/MultiLine.h"
#include "panel/control_mapper_bmc_enum.h"
#include "panel_modules/Ctl_Combo.h"
#include "panel_modules/rotary_switch_layout.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace panel_module_test;

namespace {

constexpr double pi = std::numbers::pi;

// The usual order is to create and wire the selectors first, then open the panel and look up the
// widgets of their faces. Widget pointers hold for as long as the face is not rebuilt.
class ListSelector : public panel_rig {
protected:
    // A selector of that appearance, wired to that input of a lists
    // module of its own (lists then answers it).
    Ctl_Combo* selector(const char* appearance, const char* list_input, int x = 4, int y = 4) {
        auto* c = add_as<Ctl_Combo>("List Entry", x, y);
        c->FindPlugByName("Appearance")->SetValueText(appearance);
        // A null input leaves the selector unwired and lists unchanged. Each wired selector gets a
        // new lists module, so after two calls lists is the second one's.
        if (list_input) {
            lists = add(face_lists_type, 0, 0);
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that has a result.
            EXPECT_TRUE(wire(c, "Choice", lists, list_input));
        }
        return c;
    }
    int value(Ctl_Combo* c) { return c->GetSlotInt(-1); }
    // The bitmap widgets of a face with that image, in tree order.
    std::vector<CMyBmpCtrl*> images(Ctl_Combo* c, const char* name) {
        std::vector<CMyBmpCtrl*> found;
        for (CMyBmpCtrl* b : find<CMyBmpCtrl>(face_of(c)))
            if (b->GetImageName() == name) found.push_back(b);
        return found;
    }
    CUG* lists = nullptr;
};

// The button and LED images in these tests show their lit picture at offset 10.
bool lit(CMyBmpCtrl* b) {
    return b->GetFrameOffset() == 10;
}

} // namespace

TEST(RotarySwitchLayout, RowsAnglesAndReachFollowTheEntriesAndTheFont) {
    const struct {
        // Up to 70 pixels of height are shared by the rows of one side. Four entries give 70 / 4 =
        // 17.5 a row; the outer rows lie 1.5 rows from the middle, 26.25, and at radius 35 that is
        // an angle of asin(26.25 / 35) = asin(0.75). Thirteen entries make six rows a side plus
        // one at the bottom, hence steps of pi / 7. A font larger than the shared height sets the
        // row height itself, up to 1000, and half a row is then the radius. A single entry has
        // step 0.
        int entries;
        double font;
        bool two_sided;
        int rows;
        double row_height, half, radius, start, step;
    } cases[] = {
        {4, 10, false, 4, 17.5, 26.25, 35, -std::asin(0.75), 2 * std::asin(0.75) / 3},
        {12, 10, true, 6, 70.0 / 6, 70.0 / 6 * 2.5, 35, -pi / 6 * 2.5, pi / 6},
        {13, 10, true, 6, 70.0 / 6, 70.0 / 6 * 2.5, 35, -pi / 7 * 2.5, pi / 7},
        // One row a side, further out than the knob reaches.
        {2, 100, true, 1, 100, 0, 50, 0, pi},
        {1, 10, false, 1, 70, 0, 35, 0, 0},
        // A font no skin has stays within reach of the panel.
        {3, 1e9, true, 1, 1000, 0, 500, 0, pi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, font " + std::to_string(c.font));
        const rotary_switch_layout l(c.entries, c.font);
        EXPECT_EQ(l.two_sided, c.two_sided);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_NEAR(l.row_height, c.row_height, 1e-9);
        EXPECT_NEAR(l.half, c.half, 1e-9);
        EXPECT_NEAR(l.radius, c.radius, 1e-9);
        EXPECT_NEAR(l.start, c.start, 1e-9);
        EXPECT_NEAR(l.step, c.step, 1e-9);
        // Entry i is drawn at start + i x step on both sides.
        EXPECT_NEAR(l.offset_turns() * 2 * pi, c.start, 1e-9);
        // The sweep covers the gaps between entries, one fewer than the entries, so a single entry
        // sweeps nothing.
        EXPECT_NEAR(l.sweep_turns() * 2 * pi, c.step * (c.entries - 1), 1e-9);
    }
}

TEST(RotarySwitchLayout, AnOddTwoSidedCountPointsItsMiddleStraightDownWithItsLabelBelow) {
    const rotary_switch_layout l(13, 10);
    // The start is -2.5 x pi / 7, and six steps further is 3.5 x pi / 7 = pi / 2. Since y grows
    // downwards, that points down.
    EXPECT_NEAR(l.angle(6), pi / 2, 1e-12);
    const rotary_switch_layout::place middle = l.entry_place(6, 9.6);
    // Exactly zero, although the cosine of a floating-point pi / 2 is not. label_origin depends on
    // this entry being recognised as centred.
    EXPECT_EQ(middle.x, 0.0);
    EXPECT_GT(middle.y, l.radius);
    ASSERT_EQ(middle.leader.size(), 2u);
    // The leader starts at the given distance 9.6, truncated to 9, and ends on the circle at 35.
    EXPECT_EQ(middle.leader[0], CPoint(0, 9));
    EXPECT_EQ(middle.leader[1], CPoint(0, 35));
    const CPoint label = rotary_switch_layout::label_origin(middle, CSize(31, 12));
    EXPECT_EQ(label.x, -15) << "centred: half of 31, truncated";
    EXPECT_EQ(label.y, static_cast<int>(middle.y + 4 - 6)) << "below the knob";
    // The others sit beside the circle: right of it first, then left.
    EXPECT_GT(rotary_switch_layout::label_origin(l.entry_place(0, 9.6), CSize(31, 12)).x, 0);
    // Beyond -31 the whole width of the label lies left of the knob's centre.
    EXPECT_LT(rotary_switch_layout::label_origin(l.entry_place(12, 9.6), CSize(31, 12)).x, -31);
}

TEST_F(ListSelector, TheKnobPointsAtEveryEntrysLeaderLine) {
    Ctl_Combo* one_side = selector("5", "List 4", 4, 4);
    // Four entries fit on one side and thirteen need two, so both ways of placing the leaders are
    // checked against the knob.
    Ctl_Combo* two_sides = selector("5", "List 13", 120, 4);
    open_panel(300, 200);
    for (Ctl_Combo* c : {one_side, two_sides}) {
        std::vector<CMyBmpCtrl*> knob = images(c, "switch_rotary");
        std::vector<MultiLine*> leaders = find<MultiLine>(face_of(c));
        std::vector<CMyTextLabel*> labels = find<CMyTextLabel>(face_of(c));
        ASSERT_EQ(knob.size(), 1u);
        const CString list = c->GetEnumList();
        it_enum_list it(list);
        ASSERT_EQ(leaders.size(), size_t(it.count()));
        // The title is the first label, so the label of entry i is found at i + 1 while its leader
        // is at i.
        ASSERT_EQ(labels.size(), size_t(it.count()) + 1) << "and the title";
        for (it.First(); !it.IsDone(); it.Next()) {
            SCOPED_TRACE(it.CurrentItem()->text.c_str());
            // The selector is set by the entry's value but the widgets are found by its index, as
            // the two need not be equal in a list.
            c->SetValueText(int_to_text(it.CurrentItem()->value));
            const std::vector<CPoint>& p = leaders[size_t(it.CurrentItem()->index)]->GetPoints();
            ASSERT_GE(p.size(), 2u);
            const double line = std::atan2(p[1].y - p[0].y, p[1].x - p[0].x);
            // Dividing the offset by 24 gives the number of the frame shown, and rotary_frames of
            // them make one full turn.
            const double frame = knob[0]->GetFrameOffset() / 24;
            const double drawn = frame * 2 * pi / face_skin::rotary_frames;
            // The remainder folds the difference into -pi..pi. An angle just under a full turn and
            // one just below zero then count as close: 6.25 becomes about -0.03.
            const double apart = std::remainder(drawn - line, 2 * pi);
            // The knob can point only where it has a frame, and the leader's ends are whole
            // pixels. One frame plus a little for rounding is the allowed error.
            EXPECT_LT(std::fabs(apart), 2 * pi / face_skin::rotary_frames + 0.05);
            EXPECT_EQ(labels[size_t(it.CurrentItem()->index) + 1]->GetText(), it.CurrentItem()->text);
            EXPECT_EQ(leaders[0]->GetColour(), face_skin::switch_label_colour);
        }
    }
    // Both sides: the first entry right of the knob, the last left of it.
    std::vector<CMyTextLabel*> labels = find<CMyTextLabel>(face_of(two_sides));
    const CRect knob = in_window(images(two_sides, "switch_rotary")[0]);
    EXPECT_GT(in_window(labels[1]).left, knob.right);
    EXPECT_LT(in_window(labels.back()).right, knob.left);
}

TEST_F(ListSelector, UnconnectedItOffersNoneAsAComboBoxOrAStackOfOneButton) {
    Ctl_Combo* box = selector("0", nullptr, 4, 4);
    Ctl_Combo* stack = selector("4", nullptr, 4, 60);
    EXPECT_EQ(box->GetEnumList(), "<none>");
    open_panel();
    auto* combo = find_one<CMyCombobox>(face_of(box));
    ASSERT_NE(combo, nullptr);
    // The placeholder is a real entry in the box, so an unwired selector shows one line and not an
    // empty list.
    ASSERT_EQ(combo->GetCount(), 1);
    CString item;
    combo->GetLBText(0, item);
    EXPECT_EQ(item, "<none>");
    std::vector<CMyBmpCtrl*> buttons = images(stack, "button_sm");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_TRUE(buttons[0]->latching);
    // The title comes first among the labels, so the last one belongs to the single button.
    EXPECT_EQ(find<CMyTextLabel>(face_of(stack)).back()->GetText(), "<none>");
}

TEST_F(ListSelector, AppearancesOutsideTheListShowOnlyTheTitleAndNonNumbersReadAsTheComboBox) {
    const struct {
        // "8" and "-1" are numbers without a face, while "x" reads as 0, the combo box.
        const char* appearance;
        size_t widgets;
    } cases[] = {{"8", 0}, {"-1", 0}, {"x", 1}};
    std::vector<Ctl_Combo*> made;
    // The position uses the size before the new selector is added, so they stand at x = 4, 74 and
    // 144.
    for (const auto& c : cases)
        made.push_back(selector(c.appearance, "List 4", 4 + 70 * int(made.size()), 4));
    open_panel();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].appearance);
        EXPECT_EQ(find<CMyCombobox>(face_of(made[i])).size(), cases[i].widgets);
        EXPECT_EQ(find<CMyTextLabel>(face_of(made[i])).size(), 1u) << "the title";
        EXPECT_TRUE(face_of(made[i])->TestFlags(VF_KEEPS_OWN_SIZE));
    }
}

TEST_F(ListSelector, LedClicksChangeNothingWhileTheStepButtonWraps) {
    Ctl_Combo* c = selector("2", "List 4");
    open_panel();
    std::vector<CMyBmpCtrl*> leds = images(c, "led");
    std::vector<CMyBmpCtrl*> step = images(c, "button_sm");
    ASSERT_EQ(leds.size(), 4u);
    ASSERT_EQ(step.size(), 1u);
    EXPECT_TRUE(leds[2]->TestFlags(VF_READ_ONLY));
    // Index 3 is the third entry, because the title takes index 0.
    EXPECT_EQ(find<CMyTextLabel>(face_of(c))[3]->GetText(), "C") << "labelled";
    click(leds[2]);
    // The LED is an indicator: clicking the third one leaves the value at 0.
    EXPECT_EQ(value(c), 0);
    // Four entries, so the step after 3 returns to 0, and the last round shows that stepping goes
    // on normally from there.
    for (int expected : {1, 2, 3, 0, 1}) {
        hl->advance(300); // no double click
        click(step[0]);
        EXPECT_EQ(value(c), expected);
        EXPECT_TRUE(lit(leds[size_t(expected)]));
        EXPECT_FALSE(lit(step[0])) << "released";
    }
}

TEST_F(ListSelector, AButtonStackSelectsThePressedEntryAndKeepsIt) {
    Ctl_Combo* c = selector("4", "List 4");
    open_panel();
    std::vector<CMyBmpCtrl*> buttons = images(c, "button_sm");
    ASSERT_EQ(buttons.size(), 4u);
    // The button carries the value it selects in its tab order.
    EXPECT_EQ(buttons[3]->GetTabOrder(), 3) << "the entry's value";
    // The second round presses the button that is already lit. A plain latching button would go
    // out, but here the entry must stay selected.
    for (int press = 0; press < 2; ++press) {
        hl->advance(300);
        click(buttons[2]);
        EXPECT_EQ(value(c), 2);
        EXPECT_TRUE(lit(buttons[2]));
        EXPECT_FALSE(lit(buttons[0]));
    }
}

TEST_F(ListSelector, TheSelectorsStepForwardAndTheLeftArrowWrapsAtTheFirstEntry) {
    Ctl_Combo* stepper = selector("3", "List 4", 4, 4);
    Ctl_Combo* arrows = selector("7", "List 4", 4, 60);
    open_panel();
    // The label is looked up once and read again after the clicks, so the face has to update this
    // widget in place.
    CMyTextLabel* shown = find<CMyTextLabel>(face_of(arrows)).back();
    EXPECT_EQ(shown->GetText(), "A");
    click(images(arrows, "arrow_left")[0]);
    // From the first entry, 0, the left arrow goes round to the last, 3. The right arrow then
    // crosses the same border the other way.
    EXPECT_EQ(value(arrows), 3);
    EXPECT_EQ(shown->GetText(), "D");
    hl->advance(300);
    click(images(arrows, "arrow_right")[0]);
    EXPECT_EQ(value(arrows), 0);

    click(images(stepper, "button_sm")[0]);
    EXPECT_EQ(value(stepper), 1);
    EXPECT_EQ(find<CMyTextLabel>(face_of(stepper)).back()->GetText(), "B");
}

TEST_F(ListSelector, AChangedPeerListRebuildsAStackAndRefillsAComboBox) {
    // Two peers whose lists name the wires into their duplicating input.
    CUG* peers[] = {add("Plug Test", 0, 0), add("Plug Test", 0, 0)};
    CUG* source = add("Plug Test", 0, 0);
    Ctl_Combo* stack = selector("4", nullptr, 4, 4);
    Ctl_Combo* box = selector("0", nullptr, 80, 4);
    ASSERT_TRUE(wire(stack, "Choice", peers[0], "Auto"));
    ASSERT_TRUE(wire(box, "Choice", peers[1], "Auto"));
    open_panel();
    // These pointers are kept to tell later whether the list change replaced the face or the box
    // or merely their contents.
    CPaintObject* stack_face = face_of(stack);
    auto* combo = find_one<CMyCombobox>(face_of(box));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(images(stack, "button_sm").size(), 1u) << "<none>";
    ASSERT_EQ(combo->GetCount(), 1);
    // Each new wire tells the selectors through their input.
    for (CUG* peer : peers) {
        ASSERT_TRUE(wire(source, "Audio Out", peer, "Spare"));
        // The same wire is made twice on purpose. The input duplicates itself, so each peer ends
        // up with two wires and its list with two entries.
        ASSERT_TRUE(wire(source, "Audio Out", peer, "Spare"));
    }
    ASSERT_EQ(face_of(stack), stack_face);
    // The buttons are searched for again and not reused, since the stack replaces them when its
    // list changes.
    EXPECT_EQ(images(stack, "button_sm").size(), 2u);
    EXPECT_EQ(find_one<CMyCombobox>(face_of(box)), combo) << "refilled, not rebuilt";
    // Reading through the old pointer is valid because the line above showed that the box is still
    // the same one.
    EXPECT_EQ(combo->GetCount(), 2);
}

TEST_F(ListSelector, ListsTooLongToDrawShowAsAComboBoxOfBoundedLength) {
    // The capture must exist before the panel opens, because building the face is what writes the
    // lines checked below.
    qv::scoped_log_capture log;
    Ctl_Combo* stack = selector("4", "Long List");
    open_panel();
    // A stack would need a button for each entry. Past its limit the face falls back to a box,
    // which in turn stops at max_items.
    EXPECT_TRUE(images(stack, "button_sm").empty());
    auto* combo = find_one<CMyCombobox>(face_of(stack));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), CMyCombobox::max_items);
    ASSERT_EQ(log.count(), 2u) << "one line each";
    // The order matters too: the line naming 1024 comes before the one naming 16384. The count is
    // asserted first so that both can be read.
    EXPECT_NE(std::string(log.at(0).c_str()).find("1024"), std::string::npos) << log.at(0).c_str();
    EXPECT_NE(std::string(log.at(1).c_str()).find("16384"), std::string::npos) << log.at(1).c_str();
}

TEST_F(ListSelector, ItsDspSideGetsTheListAndTheDrivenModulePicksTheEntry) {
    Ctl_Combo* c = selector("0", "List 12");
    EXPECT_EQ(c->GetEnumList(), lists->FindPlugByName("List 12")->GetEnumList());
    ug_base* dsp = c->CreateDspObject();
    auto* box = dynamic_cast<ug_combobox*>(dsp);
    ASSERT_NE(box, nullptr);
    // The engine half gets its list from the selector when it is created, so the two agree from
    // the start.
    EXPECT_EQ(box->get_list_text(), c->GetEnumList());
    // The selector drops its reference first, so that it is not left pointing at the deleted
    // object.
    c->ForgetDspObject();
    delete dsp;

    CPlug2* driven = lists->FindPlugByName("List 12");
    driven->SetValueText("7");
    // Setting the text alone does not stand for the announcement. The query passes the change back
    // along the wire, and the selector then moves to entry 7.
    driven->Query(driven, QUERY_VALUE_CHANGED);
    EXPECT_EQ(value(c), 7);
}

TEST_F(ListSelector, APanelOfListSelectorFaces) {
    // Appearance 5, the rotary switch, is left out of the row because it needs more room. It is
    // placed below twice, with twelve entries and with four, to show both layouts.
    const char* appearances[] = {"0", "1", "2", "3", "4", "6", "7"};
    int x = 4;
    for (const char* a : appearances) {
        Ctl_Combo* c = selector(a, "List 4", x, 4);
        // Entry 1 is chosen so that the picture shows a selection other than the default.
        c->SetValueText("1");
        // The drop-down list keeps the size its box was given.
        if (a[0] == '0') c->SetRect(VIEW_PANEL, CRect(x, 4, x + 44, 40));
        // The box is 44 wide and gets 50, leaving a gap of 6. The other faces are spaced by 40.
        x += a[0] == '0' ? 50 : 40;
    }
    selector("5", "List 12", 4, 100)->SetValueText("4");
    selector("5", "List 4", 150, 100)->SetValueText("2");
    open_panel(320, 220);
    qv::gui::test::expect_golden(snapshot(), "list_selector_faces");
}

TEST_F(ListSelector, AStoredSelectorKeepsItsClassValueAndFace) {
    load(R"({"patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top",
       "modules": [
         {"id": "pick", "type": "List Entry", "title": "Pick", "value": "2", "values": {"Appearance": "4"}},
         {"id": "lists", "type": "Face Test Lists"}
       ],
       "wires": [{"from": ["pick", "Choice"], "to": ["lists", "List 4"]}]}
    ]}})");
    auto* pick = dynamic_cast<Ctl_Combo*>(module_titled("Pick"));
    ASSERT_NE(pick, nullptr);
    // The module's type is named "List Entry", but the class behind it must keep the name
    // Ctl_Combo.
    EXPECT_STREQ(pick->GetRuntimeClass()->m_lpszClassName, "Ctl_Combo");
    EXPECT_EQ(pick->GetSlotInt(0), 2);
    // The single stored value is given to the first and the last program alike.
    EXPECT_EQ(pick->GetSlotInt(127), 2);
    EXPECT_EQ(pick->GetEnumList(), "A,B,C,D");
    open_panel();
    std::vector<CMyBmpCtrl*> buttons = images(pick, "button_sm");
    ASSERT_EQ(buttons.size(), 4u);
    // The stored value lights the third button as soon as the panel opens, without a click.
    EXPECT_TRUE(lit(buttons[2]));
}
