// The classes bound to the built-in types, and the pins they list (the
// stored plug order of every patch that uses them).

#include "engine/ModuleRegistry.h"
#include "engine/ug_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the stored order, so a pin that moved fails the comparison just as a renamed one does.
std::vector<std::string> pin_names(const Module_Info& type) {
    std::vector<std::string> names;
    for (const InterfaceObject& pin : type.GetPinList()) names.emplace_back(pin.GetName().c_str());
    return names;
}

// One row per type id. The shared lists below serve types with the same layout, so changing one of
// them changes the expectation for every row that uses it.
TEST(SignalLogicMathBindings, TypesMakeTheirModulesAndListPinsInOrder) {
    using names = std::vector<std::string>;
    // The output comes first here, which is why the fixture's gate() builds pin 0 as the output
    // and repeats pin 1 for the inputs.
    const names gate{"Output", "Input"};
    const names one_in_one_out{"Signal in", "Signal Out"};
    const names two_in{"Input 1", "Input 2", "Output"};
    const names clock_reset{"Clock", "Reset"};
    // Takes its list by value, so clock_reset stays at two names for the next row. With 10 bits it
    // yields Clock, Reset, B0 to B9, twelve pins; the shift register, starting from three, has
    // thirteen.
    auto with_bits = [](names n, int bits) {
        for (int i = 0; i < bits; ++i) n.push_back("B" + std::to_string(i));
        return n;
    };
    const struct {
        const char* id;
        names pins;
    } table[] = {
        {"AND Gate", gate},
        {"OR Gate", gate},
        {"XOR Gate", gate},
        {"NAND Gate", gate},
        {"NOR Gate", gate},
        {"NOT Gate", one_in_one_out},
        {"Step Counter", {"Clock", "Reset", "Out"}},
        {"Step Counter2", {"Clock", "Reset", "Out"}},
        {"Decade Counter", with_bits(clock_reset, 10)},
        {"Binary Counter", with_bits(clock_reset, 8)},
        {"Shift Register", with_bits({"Clock", "Input", "Reset"}, 10)},
        {"Denormal Detector", one_in_one_out},
        {"Denormal Cleaner", one_in_one_out},
        {"Inverter", one_in_one_out},
        {"Rectifier", one_in_one_out},
        {"Ceil", one_in_one_out},
        {"Floor", one_in_one_out},
        {"Divide", two_in},
        {"Multiply", two_in},
        {"Subtract", two_in},
        {"Ring Modulator", two_in},
        {"Quantiser", {"Signal In", "Step Size", "Signal Out"}},
        {"Monostable", {"Signal in", "Pulse Length", "Signal Out"}},
        {"Peak Follower", {"Signal in", "Attack", "Decay", "Signal Out"}},
        {"random", {"Trigger in", "Output"}},
        {"Sample and Hold", {"Audio", "Hold", "Output"}},
        {"Fixed Values", {"Spare Value"}},
        {"Voltage To List", {"Signal in", "List Out"}},
        {"FloatToVolts", {"Smoothing", "Float In", "Volts Out"}},
        {"VoltsToFloat", {"Volts In", "Response", "Update Rate", "Float Out"}},
        {"1 KHz Tone", {"Signal Out"}},
        {"Thrasher", {"Signal in", "Freq", "Resonance", "Number of test points"}},
    };
    ModuleRegistry& r = ModuleRegistry::Instance();
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        Module_Info* type = r.LookupModule(row.id);
        // Fatal because type is dereferenced right after; the trace above names the row that
        // failed.
        ASSERT_NE(type, nullptr);
        std::unique_ptr<ug_base> m(type->CreateDspObject());
        // Checks only that an object is made, not its class, so a wrong binding shows up here only
        // if its pins differ.
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(pin_names(*type), row.pins);
    }
}

// Pins are picked by position in the lists of the test above, so a reordering there means the
// indices here must follow.
TEST(SignalLogicMathBindings, PinDetailsThatPatchesDependOn) {
    ModuleRegistry& r = ModuleRegistry::Instance();
    const auto& gate = r.LookupModule("XOR Gate")->GetPinList();
    // The fixture's gate() gives its document plugs the same 0x49, so the two values have to
    // change together.
    EXPECT_EQ(gate[1].GetFlags(), 0x49); // the input duplicates itself
    const auto& counter = r.LookupModule("Step Counter")->GetPinList();
    EXPECT_EQ(counter[2].GetFlags(), 0x08);
    const auto& fixed = r.LookupModule("Fixed Values")->GetPinList();
    // 0x6C is 0x4C + 0x20: the flags of the one-to-many switch's spare output, 76 in decimal, plus
    // one more bit.
    EXPECT_EQ(fixed[0].GetFlags(), 0x6C);
    EXPECT_EQ(fixed[0].GetDirection(), DR_OUT);
    const auto& quantiser = r.LookupModule("Quantiser")->GetPinList();
    // Defaults are compared as text, so "1.0" would fail here although it is the same number.
    EXPECT_EQ(quantiser[1].GetDefault(), "1");
    const auto& divide = r.LookupModule("Divide")->GetPinList();
    EXPECT_EQ(divide[0].GetFlags(), 0x200);
    EXPECT_EQ(divide[0].GetDefault(), "8");
    const auto& list = r.LookupModule("Voltage To List")->GetPinList();
    EXPECT_EQ(list[1].GetDatatype(), DT_ENUM);
    const auto& random = r.LookupModule("random")->GetPinList();
    EXPECT_EQ(random[0].GetDatatype(), DT_BOOL);
    EXPECT_EQ(random[0].GetDefault(), "1");
    const auto& thrasher = r.LookupModule("Thrasher")->GetPinList();
    // Neither an input nor an output, yet it takes a place in the pin order like the others, at
    // index 3.
    EXPECT_EQ(thrasher[3].GetDirection(), DR_PARAMETER);
    EXPECT_EQ(thrasher[3].GetDatatype(), DT_DOUBLE);
}

} // namespace
