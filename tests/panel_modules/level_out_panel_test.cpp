// "Patch Parameter - Level Out" on the panel side: the scales and the VU
// stretch curve, the position between "Lo Value" and "Hi Value", what a
// refresh reads from the engine half, the host's view of it, and the
// take-over of a pin's settings by a feature-list control (ui_control2).
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/module_binding.h"
#include "modules/controls/ug_param_float_out.h"
#include "panel_modules/ui_control2.h"
#include "panel_modules/ui_param_float_out.h"
#include "panel_modules/ui_param_float_out2.h"
#include "tests/document/plugs_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace panel_module_test;

namespace {

// A feature-list control with a float output and the plug that makes it
// keep one value for all programs.
class ui_test_control : public ui_control2 {
public:
    explicit ui_test_control(Module_Info* type = nullptr) : ui_control2(type) { SetDataType(SLOT_DOUBLE); }
    // Describes the features by index, counting from 0. Returning false ends the list, so the
    // indices must have no gap.
    bool GetFeature(int index, feature_description& d) override {
        if (index == 0) d.SetControl("Out", DT_FLOAT, &out);
        else if (index == 1) d.SetVariable("Ignore Program Change", DT_BOOL, &ignore);
        else return false;
        return true;
    }
    control_addin<float, MetaData_float> out{this};
    variable_addin<bool, MetaData_none> ignore{this};
};

// Registration and add_as must use the same name, so both take it from here.
constexpr const char* ui_test_control_type = "Ui Test Control";

class LevelOutPanel : public gui_module_rig {
protected:
    void SetUp() override {
        gui_module_rig::SetUp();
        // SetUp runs for each test but the registry is one per process, so the static initialiser
        // registers the type a single time, on the first run.
        static const bool once = [] {
            ModuleRegistry::Instance().RegisterModule(new Module_Info(ui_test_control_type, "", 0, 0,
                                                                      &make_doc_object<ui_test_control>,
                                                                      nullptr, MT_STRUCTURE_VIEW, "", -1));
            return true;
        }();
        (void)once;
        // The module is added after the base SetUp has prepared the rig, and a fresh one is made
        // for each test.
        level = add_as<ui_param_float_out>("Patch Parameter - Level Out");
        ASSERT_NE(level, nullptr);
    }
    ui_param_float_out* level = nullptr;
};

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST_F(LevelOutPanel, ItsFeaturesAreItsPlugsAndTheHostReadsButNeverAutomatesIt) {
    const char* names[] = {"Unscaled Value", "Scaled Value", "Hi Value", "Lo Value",
                           "Scale",          "Short Name",   "Long Name"};
    for (const char* n : names) {
        CPlug2* p = level->FindPlugByName(n);
        ASSERT_NE(p, nullptr) << n;
        // Even the two values are inputs by direction, although the module itself writes to them
        // when it refreshes.
        EXPECT_EQ(p->GetDirection(), DR_IN) << n;
    }
    EXPECT_EQ(level->FindPlugByName("Scale")->GetEnumList(), "Volts,dB,VU Stretch (-20 to +3)");
    EXPECT_NE(level->FindPlugByName("Signal in"), nullptr) << "and the engine half's pins";
    set_plug(level, "Short Name", "Tone Level");
    // The short name doubles as the module's title, so setting the plug renames the module.
    EXPECT_EQ(level->GetTitle(), "Tone Level");
    EXPECT_TRUE(level->IsHostOutput());
    EXPECT_FALSE(level->CanBeAutomated());
    EXPECT_FALSE(level->IsPerProgram());
}

TEST_F(LevelOutPanel, TheScaleGivesThePositionOfTheScaledValue) {
    const struct {
        // In scale 2 the limits 0 and 10 play no part: 3 gives 1.0, not 0.3. From -3 upwards the
        // position rises by 0.1 per unit, so -3 gives 0.4 and 6 runs past the end to 1.3, while
        // anything below -20 stays at 0. In the linear scales -70 between -150 and 10 is 80 / 160
        // = 0.5. With Hi equal to Lo there is no range to divide by, so the position becomes a
        // step at that value.
        int scale;
        float lo, hi, scaled, unscaled;
    } rows[] = {
        // VU stretch (-20 to +3), unbounded above.
        {2, 0, 10, -20, 0},   {2, 0, 10, -3, 0.4f}, {2, 0, 10, 3, 1.0f},
        {2, 0, 10, 6, 1.3f},  {2, 0, 10, -30, 0},   {2, 0, 10, -8.75f, 0.1125f},
        // Linear between Lo and Hi.
        {0, 0, 10, 5, 0.5f},  {1, -150, 10, -70, 0.5f},
        // Hi equal to Lo: 0 below, 1 at or above.
        {0, 2, 2, 1, 0},      {0, 2, 2, 2, 1},      {0, 2, 2, 3, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.scale) + " " + std::to_string(r.scaled));
        set_plug(level, "Scale", std::to_string(r.scale).c_str());
        set_plug(level, "Lo Value", std::to_string(r.lo).c_str());
        set_plug(level, "Hi Value", std::to_string(r.hi).c_str());
        // Scale and limits are set first, so the position read back belongs to this row's settings
        // and not to the previous one's.
        level->Scaled().SetValue(r.scaled);
        EXPECT_NEAR(level->Unscaled().GetValue(), r.unscaled, 1e-6f);
        // What the control holds as its value is the scaled number, not the position derived from
        // it.
        EXPECT_DOUBLE_EQ(level->GetSlotDouble(-1), static_cast<double>(r.scaled)) << "the control's value";
    }
}

TEST_F(LevelOutPanel, APublishedLevelReadsInVoltsOrDecibelsAndWhatIsNotALevelIsSilence) {
    const struct {
        // Volts are the level times 10. Decibels are 20 x log10(level) + 10, so 0.1 gives -20 + 10
        // = -10. 1e-9 would come to -170 and stops at the floor of -150. Not-a-number, the
        // infinities and nothing_published give silence in the scale asked for: 0 in volts, -150
        // in decibels.
        float level;
        int scale;
        float scaled;
    } rows[] = {
        {0.5f, 0, 5},   {1, 0, 10},     {0, 1, -150}, {1, 1, 10},    {0.1f, 1, -10},
        {1e-9f, 1, -150}, {not_a_number, 1, -150}, {inf, 0, 0},  {-inf, 1, -150},
        {ui_param_float_out::nothing_published, 0, 0}, {ui_param_float_out::nothing_published, 1, -150},
    };
    for (const auto& r : rows)
        EXPECT_NEAR(ui_param_float_out::scaled_level(r.level, r.scale), r.scaled, 1e-4f)
            << r.level << " in scale " << r.scale;

    // A refresh through the engine half: what it published, in the scale.
    std::unique_ptr<ug_base> dsp(level->CreateDspObject());
    ASSERT_NE(dynamic_cast<ug_param_float_out*>(dsp.get()), nullptr);
    plug_test::listener heard;
    level->generic_parameter::AddListener(&heard);
    // In decibels silence is -150, which a value left at its initial 0 could not be mistaken for.
    set_plug(level, "Scale", "1");
    level->Refresh();
    EXPECT_EQ(level->Scaled().GetValue(), -150.0f) << "nothing measured yet";
    EXPECT_EQ(level->GetValueText(), "-150.000") << "below 1: three decimals";
    EXPECT_GE(heard.count(NOTIFY_VALUE_CHANGED), 1);
    level->generic_parameter::RemoveListener(&heard);
    // The module lets go of the engine half while it still exists, since the pointer destroys it
    // at the end of the test.
    level->ForgetDspObject();
    // Without an engine half a refresh does nothing.
    level->Scaled().SetValue(3.0f);
    // A refresh that still found a level to read would overwrite the 3.
    level->Refresh();
    EXPECT_EQ(level->Scaled().GetValue(), 3.0f);
}

TEST_F(LevelOutPanel, TheHostsValueIsTheSlotBetweenLoAndHi) {
    const struct {
        // The host's value is clamped to 0..1: 12 gives 1 and -1 gives 0. With Lo equal to Hi it
        // is 0 even for a value above them, unlike the position, which becomes 1 there.
        float lo, hi, scaled, normalised;
    } rows[] = {{0, 10, 5, 0.5f}, {0, 10, 12, 1}, {0, 10, -1, 0}, {-150, 10, -70, 0.5f}, {4, 4, 4, 0}, {4, 4, 9, 0}};
    for (const auto& r : rows) {
        set_plug(level, "Lo Value", std::to_string(r.lo).c_str());
        set_plug(level, "Hi Value", std::to_string(r.hi).c_str());
        level->Scaled().SetValue(r.scaled);
        EXPECT_FLOAT_EQ(level->GetValueNormalised(), r.normalised) << r.lo << ".." << r.hi << " at " << r.scaled;
    }
}

TEST_F(LevelOutPanel, APositionSetsTheValueButNotWhileAPatchIsRead) {
    set_plug(level, "Lo Value", "-10");
    set_plug(level, "Hi Value", "10");
    level->Unscaled().SetValue(0.75f);
    // 0.75 of the way from -10 to 10 is -10 + 0.75 x 20 = 5.
    EXPECT_FLOAT_EQ(level->Scaled().GetValue(), 5.0f);
    // With the document marked as not loaded, a position must leave the value alone. 0.25 would
    // otherwise turn the 5 into -5.
    doc.loaded = false;
    level->Unscaled().SetValue(0.25f);
    EXPECT_FLOAT_EQ(level->Scaled().GetValue(), 5.0f);
    doc.loaded = true;
}

TEST_F(LevelOutPanel, AFeatureControlWiredToAPinTakesItsValueAndItsOneValueRule) {
    auto* control = add_as<ui_test_control>(ui_test_control_type);
    auto* target = add_as<ui_param_float_out2>("PatchMemFloatOut");
    ASSERT_TRUE(control && target);
    control->SetTitle("Mine");
    control->SetHint("a hint");
    // The control starts with its full set of slots, so the drop to one after wiring is caused by
    // the wire.
    ASSERT_EQ(control->GetSlotCount(), CControl::default_capacity);
    // The value has to be there before the wire is made, because wiring is the moment the control
    // takes it over.
    target->Value().SetValue(7.5f);
    ASSERT_NE(target->FindPlugByName("Value")->GetFlags() & IO_SETTING, 0);
    ASSERT_TRUE(wire(control, "Out", target, "Value"));
    EXPECT_EQ(control->FindPlugByName("Ignore Program Change")->GetHeldValueText(), "1");
    EXPECT_EQ(control->GetSlotCount(), 1);
    // Program numbers beyond the single remaining slot read that same slot, so a program change
    // cannot alter the value.
    for (int slot : {0, 1, 64, 127}) EXPECT_DOUBLE_EQ(control->GetSlotDouble(slot), 7.5) << slot;
    EXPECT_EQ(control->GetTitle(), "Mine") << "no retitle";
    // The hint is replaced by the wiring although the title is kept.
    EXPECT_EQ(control->GetHint(), "");
}
