// The steppers and the spring in the panel-module kit: a list selection
// stepped up and down on a trigger's release (with and without wrap, from
// a value the list lacks, over a repeated value, on no list at all), the
// second stepper once per change, a loaded stepper keeping its stored
// selection, and the spring putting a knob back on release.
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "panel_modules/list_step.h"
#include "panel_modules/ui_incrementor.h"
#include "panel_modules/ui_incrementor2.h"
#include "panel_modules/ui_spring.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/json.h"

#include <gtest/gtest.h>

using namespace panel_module_test;

namespace {

class Steppers : public gui_module_rig {};

template <class V> void bind_out(CUG* m, const char* plug, V& downstream) {
    m->FindPlugByName(plug)->GetFeatureControl()->Connect(&downstream);
}

} // namespace

TEST(ListStep, StepsWithinTheListsEntries) {
    const struct {
        const char* list;
        int cur;
        bool up, wrap;
        int expected;
    } rows[] = {
        {"a,b,c", 1, true, false, 2},  {"a,b,c", 2, true, false, 2}, {"a,b,c", 2, true, true, 0},
        {"a,b,c", 0, false, false, 0}, {"a,b,c", 0, false, true, 2}, {"a,b,c", 1, false, false, 0},
        {"a,b,c", 7, true, false, 0},  {"a,b,c", 7, false, false, 2}, // not in the list
        {"a=3,b=3,c=9", 3, true, false, 3}, {"a=1,b=5,c=5", 5, true, false, 5}, // repeated values
        {"a=1,b=5,c=5,d=2", 5, true, false, 5}, {"a=1,b=5,c=9,d=5", 5, false, false, 1},
        {"range 10,20", 15, true, false, 16}, {"range 10,20", 20, true, true, 10},
        {"range 10,20", 10, false, false, 10}, {"range 10,20", 3, false, false, 20},
    };
    for (const auto& r : rows)
        EXPECT_EQ(list_step(r.list, r.cur, r.up, r.wrap), r.expected)
            << r.list << " from " << r.cur << (r.up ? " up" : " down") << (r.wrap ? " wrapping" : "");
    EXPECT_FALSE(list_step("", 0, true, true).has_value()) << "a list without entries";
}

TEST_F(Steppers, IncrementStepsOnAReleasedTrigger) {
    auto* m = add_as<ui_incrementor>("Increment");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetPlugs().size(), 4u);
    variable<short, MetaData_enum> value(1);
    value.SetEnumList("a,b,c");
    variable<bool, MetaData_none> button(true);
    bind_out(m, "Value", value);
    bind_out(m, "Increment", button);
    EXPECT_EQ(value.GetValue(), 1) << "a pressed trigger does not step";
    button.SetValue(false);
    EXPECT_EQ(value.GetValue(), 2);
    button.SetValue(true);
    button.SetValue(false);
    EXPECT_EQ(value.GetValue(), 2) << "no wrap";
    set_plug(m, "Wrap", "1");
    button.SetValue(true);
    button.SetValue(false);
    EXPECT_EQ(value.GetValue(), 0);

    // Bound to a released trigger, it steps as the binding reports.
    variable<bool, MetaData_none> down(false);
    bind_out(m, "Decrement", down);
    EXPECT_EQ(value.GetValue(), 2);
}

TEST_F(Steppers, AStepperOnNoListDoesNothing) {
    auto* m = add_as<ui_incrementor2>("Increment2");
    ASSERT_NE(m, nullptr);
    m->Increment().SetValue(true);
    m->Increment().SetValue(false); // on the placeholder
    variable<short, MetaData_enum> value(4);
    bind_out(m, "Value", value);
    m->Increment().SetValue(true);
    m->Increment().SetValue(false);
    EXPECT_EQ(value.GetValue(), 4) << "an empty list";
}

TEST_F(Steppers, Increment2StepsOncePerChangeToFalse) {
    auto* m = add_as<ui_incrementor2>("Increment2");
    ASSERT_NE(m, nullptr);
    variable<short, MetaData_enum> value(0);
    value.SetEnumList("a,b,c");
    bind_out(m, "Value", value);
    m->Increment().SetValue(true);
    EXPECT_EQ(value.GetValue(), 0);
    m->Increment().SetValue(false);
    EXPECT_EQ(value.GetValue(), 1);
    m->Increment().SetValue(false);
    EXPECT_EQ(value.GetValue(), 1) << "no change, no step";
    m->Decrement().SetValue(true);
    m->Decrement().SetValue(false);
    EXPECT_EQ(value.GetValue(), 0);
}

TEST_F(Steppers, ALoadedIncrementKeepsItsListsValueAndAUsersWireSteps) {
    // Its trigger reads false: wired as an edit wires it, the patch tool's
    // module stepped once; bound again as the file is read, it must not.
    const std::string description = R"({"patch": {"modules": [{"id": "box", "type": "Container", "modules": [
        {"id": "step", "type": "Increment", "title": "Step"},
        {"id": "trigger", "type": "Increment2", "title": "Trigger"},
        {"id": "text", "type": "Text To Float", "title": "Text", "values": {"Decimal Places": "2"}}],
        "wires": [{"from": ["step", "Value"], "to": ["text", "Decimal Places"]},
                  {"from": ["step", "Increment"], "to": ["trigger", "Increment"]}]}]}})";
    qv::json::value written = qv::patch::build_description(description);
    const std::string stored = member(*find_plug_node(written, "Text", "Decimal Places"), "value").as_string();
    EXPECT_EQ(stored, "3");
    load(description);
    CUG* text = module_titled("Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->FindPlugByName("Decimal Places")->GetValueText(), stored.c_str());
    auto* again = add_as<ui_incrementor>("Increment");
    ASSERT_TRUE(wire(again, "Value", text, "Decimal Places"));
    ASSERT_TRUE(wire(again, "Increment", module_titled("Trigger"), "Decrement"));
    EXPECT_EQ(text->FindPlugByName("Decimal Places")->GetValueText(), "4") << "bound by the user, it steps";
}

TEST_F(Steppers, TheSpringPutsTheKnobBackOnRelease) {
    auto* m = add_as<ui_spring>("Spring");
    ASSERT_NE(m, nullptr);
    set_plug(m, "Reset Value", "0.5");
    variable<float, MetaData_float> position(0.9f);
    variable<bool, MetaData_none> mouse(true);
    bind_out(m, "Normalised Value", position);
    bind_out(m, "Mouse Down", mouse);
    EXPECT_FLOAT_EQ(position.GetValue(), 0.9f);
    position.SetValue(0.8f);
    mouse.SetValue(false);
    EXPECT_FLOAT_EQ(position.GetValue(), 0.5f);
    position.SetValue(0.3f);
    mouse.SetValue(true);
    EXPECT_FLOAT_EQ(position.GetValue(), 0.3f);
}
