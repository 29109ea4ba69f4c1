// Document halves of "Slider", "Text Entry" and "Button": values per
// program, button snapping on both sides, normalised positions and their
// texts, bounds, the file type of the wired input and the program-name
// list; which controls the host may automate, and which of a list
// selector's changes count as the user's.

#include "panel_modules/Ctl_Combo.h"
#include "panel_modules/Ctl_PushButton.h"
#include "panel_modules/Ctl_Slider.h"
#include "panel_modules/Ctl_Text.h"

#include "document/CPlug2.h"
#include "engine/ModuleRegistry.h"
#include "engine/connector.h"
#include "engine/it_enum_list.h"
#include "engine/notification_codes.h"
#include "engine/ug_combobox.h"
#include "modules/controls/ug_slider.h"

#include "tests/document/control_fixture.h"
#include "tests/panel_modules/control_docs_fixture.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace panel_test;

namespace {

// The bounds go in as text, as a user would enter them, so a test can also pass reversed, equal or
// unreadable ones. Returns null if the registry gives no Ctl_Slider.
Ctl_Slider* add_slider(doc_rig& d, const char* appearance, const char* lo, const char* hi) {
    auto* s = dynamic_cast<Ctl_Slider*>(d.add("Slider"));
    if (!s) return nullptr;
    plug(s, "Appearance")->SetValueText(appearance);
    plug(s, "Lo Value")->SetValueText(lo);
    plug(s, "Hi Value")->SetValueText(hi);
    return s;
}

TEST(PanelControlDocs, TypesMakeTheirDocumentClasses) {
    doc_rig d;
    const struct {
        const char* id;
        const std::type_info& cls;
        int slot_type;
        bool automated; // a number the host can record; a text is none
    } types[] = {{"Slider", typeid(Ctl_Slider), SLOT_DOUBLE, true},
                 {"Text Entry", typeid(Ctl_Text), SLOT_TEXT, false},
                 {"Button", typeid(Ctl_PushButton), SLOT_DOUBLE, true},
                 {"List Entry", typeid(Ctl_Combo), SLOT_INT, true}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.id);
        CUG* m = d.add(t.id);
        ASSERT_NE(m, nullptr);
        // typeid compares the exact class of the object, so a base class made in its place would
        // fail.
        EXPECT_EQ(typeid(*m), t.cls);
        EXPECT_EQ(static_cast<CControl*>(m)->GetSlotType(), t.slot_type);
        EXPECT_EQ(static_cast<CControl*>(m)->CanBeAutomated(), t.automated);
    }
    EXPECT_TRUE(d.add("Slider")->UsesMidiControllers());
    EXPECT_FALSE(d.add("Text Entry")->UsesMidiControllers());
}

// A button appearance reads as Hi from the midpoint on and as Lo before it. Between 0 and 10 the
// midpoint is 5, so 5 gives 10 and 4.9 gives 0; between -5 and 5, -0.1 falls just short of 0 and
// gives -5. With Lo 10 and Hi 0 a stored 5 gives 0.
TEST(PanelSlider, ButtonAppearancesSnapToTheNearerBoundOnBothSides) {
    const struct {
        const char* appearance;
        const char* lo;
        const char* hi;
        double stored, want;
    } cases[] = {
        {"4", "0", "10", 5, 10},    // a tie goes to Hi
        {"4", "0", "10", 4.9, 0},   //
        {"5", "0", "10", 7, 10},    // every button appearance
        {"6", "0", "10", 12, 10},   //
        {"8", "-5", "5", -0.1, -5}, //
        {"9", "10", "0", 5, 0},     // reversed bounds: still Hi on a tie
        {"3", "0", "10", 12, 12},   // a knob keeps what is stored
        {"-1", "0", "10", 4.9, 4.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "appearance " << c.appearance << " stored " << c.stored);
        // A new rig for each case, so no slot or appearance carries over.
        doc_rig d;
        Ctl_Slider* s = add_slider(d, c.appearance, c.lo, c.hi);
        ASSERT_NE(s, nullptr);
        s->SetSlotDouble(0, c.stored);
        EXPECT_DOUBLE_EQ(s->GetSlotDouble(0), c.want);
        // Slot -1 means the current program, which is 0 in a new box.
        EXPECT_DOUBLE_EQ(s->GetControlSlots()->GetSlotDouble(-1), c.want) << "the engine's read";
        // The qualified call goes past the slider's own override and shows that snapping happens
        // on reading. The slot keeps the raw number, so turning the button back into a knob loses
        // nothing.
        EXPECT_DOUBLE_EQ(s->CControl::GetSlotDouble(0), c.stored) << "stored as given";
    }

    // A knob turned into a button snaps at once, there and in its output.
    doc_rig d;
    Ctl_Slider* s = add_slider(d, "3", "0", "10");
    s->SetSlotDouble(0, 5);
    auto* dsp = dynamic_cast<ug_slider*>(d.build(s));
    ASSERT_NE(dsp, nullptr);
    // The capture is connected before the rig is built and run, so it records from the first
    // block.
    auto* out = d.rig.add<rig_capture>();
    connect_plugs(dsp->get_plug(ug_slider::pn_signal_out), out->get_plug(0));
    d.rig.build();
    d.rig.run(16);
    EXPECT_FLOAT_EQ(out->samples.back(), 0.5f);
    plug(s, "Appearance")->SetValueText("4");
    // Nothing has been written since the 5; the same stored number now reads as 10 because it lies
    // on the midpoint.
    EXPECT_DOUBLE_EQ(s->GetControlSlots()->GetSlotDouble(0), 10.0);
    d.rig.run(16); // the new appearance reaches the engine
    // Sent only after the block above. The capture then goes from 0.5 for a value of 5 to 1.0 for
    // 10.
    s->SendValueToDsp();
    d.rig.run(32);
    EXPECT_FLOAT_EQ(out->samples.back(), 1.0f);
}

// A position is (value - Lo) / (Hi - Lo), so 2.5 between 0 and 10 is 0.25. Reading it clamps to 0
// and 1, but setting it does not clamp what is stored.
TEST(PanelSlider, NormalisedPositionsAndTheirTexts) {
    doc_rig d;
    Ctl_Slider* s = add_slider(d, "3", "0", "10");
    s->SetSlotDouble(-1, 2.5);
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 0.25f);
    s->SetValueNormalised(0.5f);
    EXPECT_DOUBLE_EQ(s->GetSlotDouble(0), 5.0);
    // The current value is shown with two decimals, while the text for a given position has three.
    EXPECT_EQ(s->GetValueText(), "5.00");
    EXPECT_EQ(s->TextForNormalised(0.5f), "5.000");
    EXPECT_EQ(s->TextForNormalised(0.125f), "1.250");
    s->SetSlotDouble(-1, 12);
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 1.0f) << "shown clamped";
    s->SetSlotDouble(-1, -3);
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 0.0f);
    s->SetValueNormalised(1.5f);
    // Lo + 1.5 * (Hi - Lo) = 15, past the upper bound, and it is kept.
    EXPECT_DOUBLE_EQ(s->GetSlotDouble(0), 15.0) << "stored unclamped";

    // Reversed bounds.
    plug(s, "Lo Value")->SetValueText("10");
    plug(s, "Hi Value")->SetValueText("0");
    s->SetValueNormalised(0.0f);
    EXPECT_DOUBLE_EQ(s->GetSlotDouble(0), 10.0);
    s->SetValueNormalised(1.0f);
    EXPECT_DOUBLE_EQ(s->GetSlotDouble(0), 0.0);
    s->SetSlotDouble(-1, 7.5);
    // The formula holds with the bounds reversed: (7.5 - 10) / (0 - 10) = 0.25.
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 0.25f);

    // Equal bounds have no position: 0, and every position is the bound.
    plug(s, "Lo Value")->SetValueText("5");
    plug(s, "Hi Value")->SetValueText("5");
    // Hi - Lo is 0 here, so the position can't come from the division.
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 0.0f);
    EXPECT_EQ(s->TextForNormalised(0.7f), "5.000");

    // Not numbers: 0.
    plug(s, "Lo Value")->SetValueText("low");
    plug(s, "Hi Value")->SetValueText("20");
    EXPECT_DOUBLE_EQ(s->GetLo(), 0.0);
    // The slot still holds 7.5 from the reversed case. "low" counts as 0, so the position is 7.5 /
    // 20 = 0.375.
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 0.375f);
}

TEST(PanelSlider, NewBoundsMoveEveryWidgetAndAWiredRangeSetsThem) {
    doc_rig d;
    Ctl_Slider* s = add_slider(d, "3", "0", "10");
    s->SetSlotDouble(-1, 5);
    plug_test::listener heard;
    // Added after the slider is set up, so the counts below come from the bound changes alone.
    static_cast<generic_parameter*>(s)->AddListener(&heard);
    plug(s, "Hi Value")->SetValueText("20");
    ASSERT_EQ(heard.count(NOTIFY_VALUE_CHANGED), 1);
    EXPECT_EQ(heard.data.back(), 1) << "a refresh, not a new value";
    // The value stays at 5 while the range grows to 20, so the position falls from 0.5 to 0.25.
    // Raising Lo to 5 then puts the same value at 0.
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 0.25f);
    plug(s, "Lo Value")->SetValueText("5");
    EXPECT_EQ(heard.count(NOTIFY_VALUE_CHANGED), 2);
    EXPECT_FLOAT_EQ(s->GetValueNormalised(), 0.0f);
    // The listener is a local that goes out of scope before the rig does, so the slider must not
    // keep a pointer to it.
    static_cast<generic_parameter*>(s)->RemoveListener(&heard);

    pin_range range;
    range.top = 5;
    range.bottom = -5;
    // The range's bottom goes to Lo and its top to Hi, both written as text with three decimals.
    s->SetRange(range);
    EXPECT_EQ(plug(s, "Lo Value")->GetStoredValueText(), "-5.000");
    EXPECT_EQ(plug(s, "Hi Value")->GetStoredValueText(), "5.000");
}

// The listener's data tells the two cases apart: 1 for a refresh and 0 for a change by the user.
// The engine must get the value in both.
TEST(PanelListEntry, TheDrivenModulesPickReachesTheEngineAsARefreshAndTheUsersChoiceAsAChange) {
    doc_rig d;
    auto* c = dynamic_cast<Ctl_Combo*>(d.add("List Entry"));
    ASSERT_NE(c, nullptr);
    auto* dsp = dynamic_cast<ug_combobox*>(d.build(c));
    ASSERT_NE(dsp, nullptr);
    d.rig.build();
    d.rig.run(16);
    plug_test::listener heard;
    static_cast<generic_parameter*>(c)->AddListener(&heard);

    // A plug holding 3 picks, as a driven module's input does (a SoundFont
    // module following a MIDI bank select): not the user's choice, so the
    // host must not hear it as one.
    CPlug2* pick = plug(add_slider(d, "3", "0", "10"), "Appearance");
    c->QueryPlug(nullptr, pick, QUERY_VALUE_CHANGED);
    ASSERT_EQ(heard.count(NOTIFY_VALUE_CHANGED), 1);
    EXPECT_EQ(heard.data.back(), 1);
    // The engine sees the new value once it has run, so each check of the DSP side follows a run.
    d.rig.run(16);
    EXPECT_EQ(dsp->get_value(), 3) << "the engine has it all the same";

    c->SetValueText("2"); // the user's
    ASSERT_EQ(heard.count(NOTIFY_VALUE_CHANGED), 2);
    EXPECT_EQ(heard.data.back(), 0);
    d.rig.run(16);
    EXPECT_EQ(dsp->get_value(), 2);
    static_cast<generic_parameter*>(c)->RemoveListener(&heard);
}

TEST(PanelText, TheWiredInputsFileTypeDecidesTheBrowseButton) {
    doc_rig d;
    // "Control Target" is not among the types the rig registers for itself, so this must come
    // before it is added.
    control_test::register_control_types();
    auto* t = dynamic_cast<Ctl_Text*>(d.add("Text Entry"));
    CUG* target = d.box.add("Control Target");
    ASSERT_TRUE(t && target);
    EXPECT_FALSE(t->IsFileName());
    EXPECT_EQ(t->GetFileFilter(), "");
    EXPECT_EQ(t->GetFileTypeSeen(), "xxx");

    plug_test::listener parent;
    static_cast<CUG&>(d.box).AddListener(&parent);
    // Connecting is enough to pass the target's file type back to the text entry; no filter is set
    // by hand.
    ASSERT_TRUE(plug(t, "Text Out")->ConnectTo(plug(target, "Name")));
    EXPECT_TRUE(t->IsFileName());
    EXPECT_EQ(t->GetFileFilter(), "*.wav");
    EXPECT_EQ(t->GetFileTypeSeen(), "*.wav");
    // Connecting may notify more than once, so the number so far becomes the base for the exact
    // counts below.
    const int rebuilt = parent.count(NOTIFY_PLUGS_CHANGED);
    EXPECT_GE(rebuilt, 1);
    // The same type again rebuilds nothing.
    t->SetFileFilter("*.wav");
    EXPECT_EQ(parent.count(NOTIFY_PLUGS_CHANGED), rebuilt);
    // Going back to no file type is a change as well, so it causes one more rebuild.
    t->SetFileFilter("");
    EXPECT_EQ(parent.count(NOTIFY_PLUGS_CHANGED), rebuilt + 1);
    static_cast<CUG&>(d.box).RemoveListener(&parent);
}

// The list is one text in which a comma ends an entry and an equals sign gives it a value. Both
// are replaced inside names, by a semicolon and a hyphen, so a name can neither split an entry nor
// renumber it.
TEST(PanelText, ProgramNameListNamesEveryProgramWithItsNumber) {
    doc_rig d;
    auto* t = dynamic_cast<Ctl_Text*>(d.add("Text Entry"));
    ASSERT_NE(t, nullptr);
    t->SetSlotText(0, "Init");
    t->SetSlotText(1, "Bass, warm");
    t->SetSlotText(2, "Lead=3");
    EXPECT_EQ(t->GetEnumList(), "") << "only under its special title";

    t->SetTitle("Program Name");
    EXPECT_EQ(t->GetEnumHighValue(), 127);
    it_enum_list it(t->GetEnumList());
    int n = 0;
    for (it.First(); !it.IsDone(); it.Next()) {
        // Entries come in program order from 0 to 127, and programs without a name are listed too.
        EXPECT_EQ(it.CurrentItem()->value, n);
        ++n;
    }
    EXPECT_EQ(n, 128) << "a name adds no entries";
    ASSERT_TRUE(it.find_index(1));
    EXPECT_EQ(it.CurrentItem()->text, "Bass; warm");
    ASSERT_TRUE(it.find_index(2));
    EXPECT_EQ(it.CurrentItem()->text, "Lead-3");
    // Left as it was, "Lead=3" would have given this entry the value 3 in place of its program
    // number 2.
    EXPECT_EQ(it.CurrentItem()->value, 2);

    // A first name that would read as a range, or an empty one.
    for (const char* first : {"range 1,5", ""}) {
        // "range 1,5" at the front could turn the whole list into a numeric range, and an empty
        // name could drop an entry and shift those after it. Both must still give 128 entries in
        // their places.
        SCOPED_TRACE(first);
        t->SetSlotText(0, first);
        it_enum_list list(t->GetEnumList());
        EXPECT_FALSE(list.is_range());
        EXPECT_EQ(list.count(), 128);
        ASSERT_TRUE(list.find_index(1));
        EXPECT_EQ(list.CurrentItem()->value, 1);
    }

    // One slot when program changes are ignored: one name.
    plug(t, "Ignore Program Change")->SetValueText("1");
    EXPECT_EQ(t->GetEnumHighValue(), 0);
}

// Goes through each way of writing a slot used here (one slot, a copy, a parsed value, all at
// once) and reads back through the interface the engine uses, so a write that forgets to publish
// shows up.
TEST(PanelText, TheEngineReadsEachProgramsTextFromTheCopiesPublished) {
    doc_rig d;
    auto* t = dynamic_cast<Ctl_Text*>(d.add("Text Entry"));
    dsp_control_slots* slots = t->GetControlSlots();
    t->SetSlotText(0, "a.wav");
    t->SetSlotText(3, "b.wav");
    EXPECT_EQ(slots->GetSlotText(-1), "a.wav");
    EXPECT_EQ(slots->GetSlotText(3), "b.wav");
    EXPECT_EQ(slots->GetSlotText(500), "a.wav") << "outside the slots: slot 0, as the UI reads it";
    // Copies slot 3 into slots 4 to 6, with the last one included.
    t->CopySlot(3, 4, 6);
    EXPECT_EQ(slots->GetSlotText(6), "b.wav");
    t->ParseSlotValue(0, "c.wav");
    EXPECT_EQ(slots->GetSlotText(0), "c.wav");
    t->SetAllSlotsText("d.wav");
    // 127 is the last slot, so the write has to cover the whole set.
    EXPECT_EQ(slots->GetSlotText(127), "d.wav");
}

} // namespace
