// Mappers between widgets and parameters: positions both ways, the enum
// kinds, the command buttons, and parameters that go first.
#include "panel/control_mapper_bmc_enum.h"
#include "panel/control_mapper_bmc_menu.h"
#include "panel/control_mapper_bmc_param.h"
#include "panel/pattern_commands.h"
#include "tests/panel/widget_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace widget_test;

// The value 2.5 reads as 0.25 and 0.75 writes 7.5, as the parameter runs from 0 to 10. The widget
// is moved by the parameter's notice and not by the mapper's write, so an unchanged value leaves
// it alone.
TEST(ControlMapper, AParameterMapperCarriesTheNormalisedValueBothWays) {
    counting_parameter p(DT_DOUBLE, "2.5");
    p.hint = "Cutoff";
    control_mapper_bmc_param m(&p);
    shown_widget w;
    m.SetWidget(&w);
    EXPECT_FLOAT_EQ(m.GetPosition(), 0.25f);
    EXPECT_EQ(m.GetToolTipText(), "Cutoff");
    m.OnPositionChanged(0.75f);
    EXPECT_EQ(p.value, "7.5");
    ASSERT_EQ(w.shown.size(), 1u) << "the change comes back as a notice";
    EXPECT_FLOAT_EQ(w.shown[0], 0.75f);
    m.OnPositionChanged(0.75f);
    EXPECT_EQ(w.shown.size(), 1u) << "no change, no notice";
}

TEST(ControlMapper, AMapperWhoseParameterWentNeverTouchesItAgain) {
    // Held by pointer so that it can be destroyed while both mappers still exist.
    auto p = std::make_unique<counting_parameter>(DT_DOUBLE, "5");
    control_mapper_bmc_param param(p.get());
    control_mapper_bmc_enum step(p.get(), control_mapper_bmc_enum::step_forward, "");
    shown_widget w;
    param.SetWidget(&w);
    p.reset();
    // Both mappers must have dropped their parameter by now; writes do nothing and reads fall back
    // to 0 and an empty text.
    param.OnPositionChanged(1.0f);
    step.OnPositionChanged(1.0f);
    EXPECT_EQ(param.GetPosition(), 0.0f);
    EXPECT_EQ(param.GetToolTipText(), "");
}

TEST(ControlMapper, AContinuousSelectorPicksEntriesByPosition) {
    // One entry leaves no distance to divide by, so the position is 0.
    counting_parameter one(DT_ENUM, "0", "Only");
    control_mapper_bmc_enum single(&one, control_mapper_bmc_enum::continuous, "");
    EXPECT_EQ(single.GetPosition(), 0.0f);

    // The position comes from the entry's place and not its value: 9 is the second of three, so 1
    // / 2 = 0.5. On the way back 1.0 picks the last place and writes that entry's value, 12.
    counting_parameter p(DT_ENUM, "9", "A=5,B=9,C=12");
    control_mapper_bmc_enum m(&p, control_mapper_bmc_enum::continuous, "");
    shown_widget w;
    m.SetWidget(&w);
    EXPECT_FLOAT_EQ(m.GetPosition(), 0.5f);
    m.OnPositionChanged(1.0f);
    EXPECT_EQ(p.value, "12");
    ASSERT_EQ(w.shown.size(), 1u);
    EXPECT_FLOAT_EQ(w.shown[0], 1.0f);
}

// The last argument names the value this button stands for and turns the mapper into a radio
// button. Its position is 1 while the parameter holds that value and 0 otherwise.
TEST(ControlMapper, ARadioButtonSelectsItsValueAndAReleaseChangesNothing) {
    counting_parameter p(DT_ENUM, "0", "A,B,C");
    control_mapper_bmc_enum m(&p, control_mapper_bmc_enum::step_forward, "2"); // the mode is ignored
    EXPECT_EQ(m.GetPosition(), 0.0f) << "no widget yet";
    shown_widget w;
    m.SetWidget(&w);
    m.OnPositionChanged(1.0f);
    // The second press finds the value selected already, so the count of notices below stays at 1.
    m.OnPositionChanged(1.0f);
    EXPECT_EQ(p.value, "2");
    EXPECT_EQ(p.notices, 1);
    // Taken after both presses, so the comparison isolates the release.
    const int writes = p.writes;
    m.OnPositionChanged(0.0f);
    EXPECT_EQ(p.writes, writes);
    EXPECT_EQ(m.GetPosition(), 1.0f);
    // Another choice made elsewhere must lift this button, which happens through the parameter's
    // notice.
    p.SetValueText("1");
    EXPECT_EQ(w.shown.back(), 0.0f);
}

// A press and release together move one entry. Values missing from the list, such as 7 in A,B,C,
// go to the first entry when stepping forward and to the last when stepping back. A list without
// entries, empty or with a range that ends below its start, leaves the value as it is.
TEST(ControlMapper, StepButtonsMoveThroughTheListAndWrap) {
    // The table also uses -1 as a mode, which steps backward.
    constexpr int fwd = control_mapper_bmc_enum::step_forward, back = control_mapper_bmc_enum::step_backward;
    struct kase {
        const char* list;
        const char* value;
        int mode;
        const char* expected;
    } cases[] = {
        {"A,B,C", "0", fwd, "1"},
        {"A,B,C", "2", fwd, "0"},
        {"A,B,C", "0", back, "2"},
        {"A,B,C", "2", -1, "1"},
        {"A,B,C", "7", fwd, "0"},
        {"A,B,C", "7", back, "2"},
        {"A=5,B=9,C=12", "9", fwd, "12"},
        {"A=5,B=9,C=12", "9", back, "5"},
        {"range 0,99", "41", fwd, "42"},
        {"range 0,99", "99", fwd, "0"},
        {"range 0,99", "0", back, "99"},
        {"range 0,99", "500", back, "99"},
        {"range 0,2000000000", "1999999999", fwd, "2000000000"},
        {"", "3", fwd, "3"},
        {"range 5,1", "3", back, "3"},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " from " + c.value + " mode " + std::to_string(c.mode));
        counting_parameter p(DT_ENUM, c.value, c.list);
        control_mapper_bmc_enum m(&p, c.mode, "");
        shown_widget w;
        m.SetWidget(&w);
        // The press and the release are both sent, so a mapper that stepped on each would land one
        // entry too far.
        m.OnPositionChanged(1.0f);
        m.OnPositionChanged(0.0f);
        EXPECT_EQ(p.value, c.expected);
        EXPECT_EQ(w.shown, (std::vector<float>{1.0f, 0.0f})) << "the button follows the pointer";
        // A step button has no lasting state: whatever the parameter holds, its position reads 0.
        EXPECT_EQ(m.GetPosition(), 0.0f);
    }
}

namespace {
// Serves as module and sequencer in one. Pattern calls land in log, while commands land in the
// list of the base class, so the two routes can be told apart.
struct pattern_module : module_double, pattern_commands {
    void ClearPattern(int how) override { log.push_back("clear " + std::to_string(how)); }
    void CopyPatternDialog(CWnd*) override { log.push_back("copy"); }
    std::vector<std::string> log;
};
} // namespace

// Only position 0, the release, acts; 1 and 0.5 change nothing. Unlike the step buttons these stop
// at the ends, so 127 stays 127. Values outside the list are brought back into it: 300 gives 127
// and -4 gives 0.
TEST(ControlMapper, ProgramButtonsActOnReleaseAndStayInTheList) {
    counting_parameter program(DT_ENUM, "0", "range 0,127");
    // The mapper is given only the module and has to find the program parameter in its list, here
    // by this name.
    program.name = "Program";
    module_double module;
    module.parameters = {&program};
    control_mapper_bmc_menu prev(control_mapper_bmc_menu::previous_program, &module, 0, nullptr);
    control_mapper_bmc_menu next(control_mapper_bmc_menu::next_program, &module, 0, nullptr);
    struct kase {
        control_mapper_bmc_menu* m;
        const char* from;
        float position;
        const char* expected;
    } cases[] = {
        {&next, "5", 1.0f, "5"},   {&next, "5", 0.5f, "5"},    {&next, "5", 0.0f, "6"},
        {&next, "127", 0.0f, "127"}, {&prev, "0", 0.0f, "0"},  {&prev, "6", 0.0f, "5"},
        {&prev, "300", 0.0f, "127"}, {&next, "-4", 0.0f, "0"},
    };
    for (const kase& c : cases) {
        // Sets the start value directly, so only the mapper's own action goes through the
        // parameter.
        program.value = c.from;
        c.m->OnPositionChanged(c.position);
        EXPECT_EQ(program.value, c.expected) << c.from << " at " << c.position;
    }
    // The parameter still exists but the module no longer lists it, so the same release finds
    // nothing to step.
    module.parameters.clear();
    program.value = "5";
    next.OnPositionChanged(0.0f);
    EXPECT_EQ(program.value, "5") << "no Program parameter: nothing";
}

TEST(ControlMapper, CommandButtonsReachTheModuleAndTheSequencer) {
    pattern_module seq;
    shown_widget w;
    // The module and the sequencer are separate arguments, though one object fills both here; the
    // patch command below needs no sequencer and gets null.
    control_mapper_bmc_menu clear(control_mapper_bmc_menu::clear_pattern, &seq, 0, &seq);
    control_mapper_bmc_menu copy(control_mapper_bmc_menu::copy_pattern, &seq, 0, &seq);
    control_mapper_bmc_menu patch(control_mapper_bmc_menu::copy_patch, &seq, 0, nullptr);
    patch.SetWidget(&w);
    // Each button gets a press and a release but leaves one entry, so the press does not act.
    for (auto* m : {&clear, &copy, &patch}) {
        m->OnPositionChanged(1.0f);
        m->OnPositionChanged(0.0f);
    }
    EXPECT_EQ(seq.log, (std::vector<std::string>{"clear 1", "copy"}));
    EXPECT_EQ(seq.commands, (std::vector<int>{32788}));
    // The second argument is the command that reaches the module. It is passed on even though this
    // mapper's own button does something else.
    clear.OnCommand(128, 34911);
    EXPECT_EQ(seq.commands, (std::vector<int>{32788, 34911}));

    // Without a module the release and the command both end quietly.
    control_mapper_bmc_menu orphan(control_mapper_bmc_menu::copy_patch, nullptr, 0, nullptr);
    orphan.OnPositionChanged(0.0f);
    orphan.OnCommand(128, 34909);
    control_mapper_bmc_menu list(control_mapper_bmc_menu::program_list, &seq, 0, nullptr);
    list.SetWidget(&w);
    list.OnPositionChanged(0.0f); // no program parameter: no menu, no crash
    EXPECT_EQ(seq.commands.size(), 2u);
}
