// The registered types of the delays, the feedback delay pair, the switches,
// the comparator and the clipper: which class each id makes, its pins in
// stored order, and the pin texts and flags documents depend on.

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "modules/signal/ug_clipper.h"
#include "modules/signal/ug_comparator.h"
#include "modules/signal/ug_delay.h"
#include "modules/signal/ug_feedback_delay.h"
#include "modules/signal/ug_switch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Flattening the pins to plain strings lets one vector comparison check their number, order and
// text together, and a mismatch prints both lists.
std::vector<std::string> names(const InterfaceObjectArray& pins) {
    std::vector<std::string> out;
    for (const InterfaceObject& p : pins) out.emplace_back(p.GetName().c_str());
    return out;
}

// Goes through the registry as a document load would: look up the id, create the object, then
// compare its class and the registered pin list. Two ids may share a class, as "Delay" and "MIDI
// Adder(obsolete)" do, so each row repeats its own expectation.
TEST(SignalRoutingTypes, IdsMakeTheirClassesWithThePinsInOrder) {
    const std::vector<std::string> delay_pins = {"Signal In",         "Modulation",         "Signal Out",
                                                 "Delay Time (secs)", "Interpolate Output", "Feedback"};
    const std::vector<std::string> switch_pins = {"Choice", "Input", "Spare Output"};
    const struct {
        const char* id;
        const std::type_info& cls;
        std::vector<std::string> pins;
    } types[] = {
        {"Delay", typeid(ug_delay), delay_pins},
        {"MIDI Adder(obsolete)", typeid(ug_delay), delay_pins},
        {"Delay2", typeid(ug_delay2), delay_pins},
        {"Feedback Delay", typeid(ug_feedback_delay), {"Audio In", "Audio Out", "Delay Time Out"}},
        {"Switch (1->Many)", typeid(ug_switch), switch_pins},
        {"Z-Filter obsolete", typeid(ug_switch), switch_pins},
        {"Switch (Many->1)", typeid(ug_switch2), {"Choice", "Output", "Spare Input"}},
        {"Comparator", typeid(ug_comparator), {"Input A", "Input B", "Output", "Hi Out Val", "Lo Out Val"}},
        {"Clipper", typeid(ug_clipper), {"Signal In", "Hi Limit", "Lo Limit", "Signal Out"}},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.id);
        Module_Info* info = ModuleRegistry::Instance().LookupModule(t.id);
        // A fatal check, since the next line dereferences info; it ends the whole test, so the
        // rows after a missing id are not tried.
        ASSERT_NE(info, nullptr);
        std::unique_ptr<ug_base> obj(info->CreateDspObject());
        ASSERT_NE(obj, nullptr);
        // typeid of the dereferenced base pointer yields the object's most derived class, so the
        // match is exact: a subclass or a base of the expected class fails.
        EXPECT_EQ(typeid(*obj), t.cls);
        EXPECT_EQ(names(info->GetPinList()), t.pins);
    }
    // Old documents name the legacy types by number.
    EXPECT_EQ(ModuleRegistry::Instance().LookupModule("BI17"),
              ModuleRegistry::Instance().LookupModule("Delay"));
}

// Asks objects built directly, not the registry, for their pins, so the module's own
// list_interface is what gets checked.
TEST(SignalRoutingTypes, PinTextsAndFlagsThatDocumentsRelyOn) {
    ug_delay delay;
    ug_delay2 delay2;
    ug_switch one_to_many;
    ug_switch2 many_to_one;
    ug_feedback_delay_out output_side;
    ug_clipper clipper;
    const struct {
        const char* what;
        ug_base* module;
        // Zero-based position in the order list_interface adds the pins, so 3 is the fourth pin of
        // the delay.
        size_t index;
        const char *name, *default_text, *range;
        // Compared as a whole number, so one extra or missing bit fails. 76 is 64 + 8 + 4, and 588
        // is 512 + 76: the two switches' spare pins differ by the single bit 512.
        int32_t flags;
    } cases[] = {
        {"Delay modulation", &delay, 1, "Modulation", "5", "5,-5,5,-5", 1},
        {"Delay time", &delay, 3, "Delay Time (secs)", "0.25", "", 0},
        {"Delay2 modulation", &delay2, 1, "Modulation", "10", "10,0,10,0", 1},
        {"Delay2 time", &delay2, 3, "Delay Time (secs)", "1.0", "", 0},
        {"1->Many choice", &one_to_many, 0, "Choice", "0", "{AUTO}", 0},
        {"1->Many spare: duplicating, variable, renamed", &one_to_many, 2, "Spare Output", "", "", 76},
        {"Many->1 spare: also no voice marking", &many_to_one, 2, "Spare Input", "", "", 588},
        {"output side's unnamed pin", &output_side, 0, "", "0", "", 0},
        {"clipper low limit", &clipper, 2, "Lo Limit", "-2", "-100, 0, 0, -10", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new array for each case, so index counts from this module's first pin.
        InterfaceObjectArray pins;
        c.module->list_interface(pins);
        // Must be fatal, because pins[c.index] below would read past the end of a shorter list.
        ASSERT_LT(c.index, pins.size());
        const InterfaceObject& p = pins[c.index];
        EXPECT_EQ(std::string(p.GetName().c_str()), c.name);
        EXPECT_EQ(std::string(p.GetDefault().c_str()), c.default_text);
        EXPECT_EQ(std::string(p.GetRangeText().c_str()), c.range);
        EXPECT_EQ(p.GetFlags(), c.flags);
    }
}

} // namespace
