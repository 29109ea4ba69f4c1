// The list and bool fans in the panel-module kit: a splitter following its
// input both ways over its grown outputs, "Bools to List" keeping one input
// per list entry (and its wired ones) and selecting by them, "List To
// Bools" moving its true output, and a read patch keeping its inputs.
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "document/CPlugFeature.h"
#include "panel_modules/ui_bool_splitter.h"
#include "panel_modules/ui_bools_to_enum.h"
#include "panel_modules/ui_enum_to_bools.h"
#include "panel_modules/ui_incrementor2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// The sinks give an output something to drive: a test reads what arrived through Increment(), and
// sets it to send a value back up the wire.
class Fans : public gui_module_rig {
protected:
    // Modules with a bool input ("Increment") to wire outputs to.
    std::vector<ui_incrementor2*> sinks(int n) {
        std::vector<ui_incrementor2*> out;
        for (int i = 0; i < n; ++i) out.push_back(add_as<ui_incrementor2>("Increment2"));
        return out;
    }
};

variable_base<bool, MetaData_none>* bool_of(CPlug2* p) {
    // Null for a missing plug and for one whose variable is not a bool. Setting the result drives
    // an input without a wire.
    return p ? dynamic_cast<variable_base<bool, MetaData_none>*>(p->GetFeatureVariable()) : nullptr;
}

std::string names(CUG* m) {
    std::string s;
    // Every name is followed by ";", the last one too, so the expected strings end in one.
    for (CPlug2* p : m->GetPlugs()) s += std::string(p->GetName().c_str()) + ";";
    return s;
}

} // namespace

TEST_F(Fans, ASplitterFollowsItsInputBothWays) {
    auto* s = add_as<ui_bool_splitter>("Bool Splitter");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(names(s), "In;Spare;");
    auto to = sinks(3);
    // Each wire uses up the spare, which takes the name "Increment", and a new "Spare" follows it,
    // so the same name works for all three.
    for (ui_incrementor2* t : to) ASSERT_TRUE(wire(s, "Spare", t, "Increment"));
    EXPECT_EQ(names(s), "In;Increment;Increment;Increment;Spare;");
    s->In().SetValue(true);
    for (ui_incrementor2* t : to) EXPECT_TRUE(t->Increment().GetValue());
    // The change enters at one output, goes back to the input and from there out to the other
    // sinks.
    to[1]->Increment().SetValue(false);
    EXPECT_FALSE(s->In().GetValue());
    for (ui_incrementor2* t : to) EXPECT_FALSE(t->Increment().GetValue());
}

TEST_F(Fans, BoolsToListKeepsAnInputPerEntryAndSelectsByThem) {
    auto* m = add_as<ui_bools_to_enum>("Bools to List");
    ASSERT_NE(m, nullptr);
    variable<short, MetaData_enum> list;
    list.SetEnumList("a,b,c");
    // Connecting the list is what gives the module its inputs, one for each entry.
    m->FindPlugByName("Value")->GetFeatureControl()->Connect(&list);
    ASSERT_EQ(names(m), "Value;a;b;c;");
    bool_of(m->GetPlugAt(1))->SetValue(true);
    EXPECT_EQ(list.GetValue(), 0);
    // Plug 0 is "Value", so entry i has plug i + 1: plug 3 selects entry 2, and the input that was
    // true before is cleared.
    bool_of(m->GetPlugAt(3))->SetValue(true);
    EXPECT_EQ(list.GetValue(), 2);
    EXPECT_FALSE(bool_of(m->GetPlugAt(1))->GetValue());
    EXPECT_FALSE(bool_of(m->GetPlugAt(2))->GetValue());
    EXPECT_TRUE(bool_of(m->GetPlugAt(3))->GetValue());

    list.SetEnumList("a,b");
    EXPECT_EQ(names(m), "Value;a;b;") << "the unwired third input went";
    list.SetEnumList("a,b,c");
    EXPECT_EQ(names(m), "Value;a;b;c;");
    auto* s = add_as<ui_bool_splitter>("Bool Splitter");
    // From here the third input is wired, which changes what the next shorter list does to it.
    ASSERT_TRUE(wire(s, "Spare", m, "c"));
    list.SetEnumList("a,b");
    EXPECT_EQ(names(m), "Value;a;b;c;") << "a wired input stays";
    // With three entries again the existing inputs are reused: a and b become x and y, and the
    // wired c stays in place.
    list.SetEnumList("x,y,c");
    bool_of(m->GetPlugAt(1))->SetValue(true);
    EXPECT_EQ(names(m), "Value;x;y;c;") << "renamed after the entries";
}

TEST_F(Fans, ListToBoolsMovesTheTrueOutput) {
    auto* m = add_as<ui_enum_to_bools>("List To Bools");
    ASSERT_NE(m, nullptr);
    auto to = sinks(3);
    for (ui_incrementor2* t : to) ASSERT_TRUE(wire(m, "Spare", t, "Increment"));
    // "List", the three outputs and the trailing "Spare".
    ASSERT_EQ(m->GetPlugs().size(), 5u);
    m->List().SetValue(1);
    EXPECT_TRUE(to[1]->Increment().GetValue());
    m->List().SetValue(2);
    EXPECT_TRUE(to[2]->Increment().GetValue());
    EXPECT_FALSE(to[1]->Increment().GetValue());
    // Position i stands for plug i + 1, so 3 is the "Spare" and the output chosen before stays
    // true.
    m->List().SetValue(3);
    EXPECT_TRUE(to[2]->Increment().GetValue()) << "the trailing Spare selects nothing";
    m->List().SetValue(9);
    EXPECT_TRUE(to[2]->Increment().GetValue()) << "nor does a position past the end";
    to[0]->Increment().SetValue(true);
    EXPECT_EQ(m->List().GetValue(), 0) << "an output set true selects its position";

    m->List().SetValue(2);
    CPlug2* second = m->GetPlugAt(2);
    second->RemoveAllLines();
    // Taking the wires off may already have removed the plug, so its index is checked before it is
    // removed by hand.
    if (m->GetPlugIndex(second) >= 0) m->RemovePlug(second);
    EXPECT_EQ(m->GetPlugs().size(), 4u);
    // Removing an output sets the list back to 0, even though another output was the chosen one.
    EXPECT_EQ(m->List().GetValue(), 0);
    m->RemovePlug(m->GetPlugAt(0));
    EXPECT_EQ(m->GetPlugAt(0)->GetName(), "List") << "the fixed plug stays";
}

TEST_F(Fans, AReadPatchKeepsItsStoredInputs) {
    load(R"({"patch": {"modules": [{"id": "box", "type": "Container", "modules": [
        {"id": "bools", "type": "Bools to List", "title": "Bools"},
        {"id": "text", "type": "Text To Float", "title": "Text", "values": {"Decimal Places": "3"}}],
        "wires": [{"from": ["bools", "Value"], "to": ["text", "Decimal Places"]}]}]}})");
    CUG* m = module_titled("Bools");
    ASSERT_NE(m, nullptr);
    // The patch names no inputs for this module; the twelve come from the list at the other end of
    // its wire.
    EXPECT_EQ(names(m), "Value;<auto>;0;1;2;3;4;5;6;7;8;9;10;");
    // The new inputs must not overwrite the stored choice while the patch is being read.
    EXPECT_EQ(module_titled("Text")->FindPlugByName("Decimal Places")->GetValueText(), "3");
    for (size_t i = 1; i < m->GetPlugs().size(); ++i) {
        auto* input = bool_of(m->GetPlugAt(static_cast<int>(i)));
        ASSERT_NE(input, nullptr);
        // Only the input named "3" may be true. It is plug 5, as "Value" and "<auto>" come before
        // the numbers, which start at 0.
        EXPECT_EQ(input->GetValue(), m->GetPlugAt(static_cast<int>(i))->GetName() == "3") << "input " << i;
    }
}
