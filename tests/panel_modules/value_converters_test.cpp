// The value converters in the panel-module kit: each one's conversion both
// ways where it has two, bound to stand-in variables downstream, and the
// scaler in a chain of a knob's value and a per-program parameter.
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "document/CPatchManager.h"
#include "engine/helpers.h"
#include "panel_modules/ui_animation_scaler_db.h"
#include "panel_modules/ui_bitmap_frame.h"
#include "panel_modules/ui_float_scaler.h"
#include "panel_modules/ui_float_to_bool.h"
#include "panel_modules/ui_int_to_list.h"
#include "panel_modules/ui_param_float_in2.h"
#include "panel_modules/ui_text_to_float.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

using namespace panel_module_test;

namespace {

// Binds plain variables to the converters' outputs and writes at either end, then reads what
// arrives at the other. The links work both ways: a value set on the module runs forward through
// the conversion, and one set on the bound variable runs back. The last test joins two modules and
// a knob to follow one value through the whole chain and back again on a program change.
class ValueConverters : public gui_module_rig {};

// The output control of a module's plug bound to a variable of the test's.
template <class V> void bind_out(CUG* m, const char* plug, V& downstream) {
    m->FindPlugByName(plug)->GetFeatureControl()->Connect(&downstream);
}

} // namespace

TEST_F(ValueConverters, TheScalerRunsBothWaysButNotBackThroughAFactorOfZero) {
    auto* s = add_as<ui_float_scaler>("UiFloatScaler");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(float_of(s, "Multiply by"), 0.1f) << "a new one's factor";
    variable<float, MetaData_float> out;
    bind_out(s, "Value Out", out);
    // Forward is 5 * 0.1 = 0.5; back, 1.0 / 0.1 gives 10.
    s->ValueIn().SetValue(5.0f);
    EXPECT_FLOAT_EQ(out.GetValue(), 0.5f);
    out.SetValue(1.0f);
    EXPECT_FLOAT_EQ(s->ValueIn().GetValue(), 10.0f);
    set_plug(s, "Add", "1");
    // A recompute would have given 10 * 0.1 + 1 = 2, so the unchanged 1 shows that there was none.
    EXPECT_FLOAT_EQ(out.GetValue(), 1.0f) << "a change of Add alone does not recompute";
    set_plug(s, "Multiply by", "0");
    out.SetValue(3.0f);
    EXPECT_FLOAT_EQ(s->ValueIn().GetValue(), 10.0f) << "no way back through 0";
    // Forward still works with a factor of 0: 2 * 0 + 1 leaves just the Add value.
    s->ValueIn().SetValue(2.0f);
    EXPECT_FLOAT_EQ(out.GetValue(), 1.0f);

    load(R"({"patch": {"modules": [{"id": "box", "type": "Container", "modules": [
        {"id": "s", "type": "UiFloatScaler", "title": "S", "values": {"Multiply by": "2"}}]}]}})");
    EXPECT_FLOAT_EQ(float_of(module_titled("S"), "Multiply by"), 2.0f) << "a read one keeps its factor";
}

TEST_F(ValueConverters, DecibelsGoOnTheStretchCurveWithinZeroToOne) {
    auto* m = add_as<ui_animation_scaler_db>("UiAnimationScaleDb");
    ASSERT_NE(m, nullptr);
    variable<float, MetaData_float> db;
    bind_out(m, "Db", db);
    // Values beyond -20 and 6 dB stay at the ends of the range. The order puts a 1 between the two
    // zeros, so a missed update would show.
    for (const auto& [d, u] : {std::pair{0.0f, 0.7f}, {-20.0f, 0.0f}, {6.0f, 1.0f}, {-30.0f, 0.0f}, {-5.0f, 0.3f}}) {
        db.SetValue(d);
        EXPECT_FLOAT_EQ(m->Position().GetValue(), u) << d << " dB";
    }
}

TEST_F(ValueConverters, PositionsBecomeFrameNumbersAndBackSaturating) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int count;
        float position;
        int frame;
    } forward[] = {{10, 0.5f, 5}, {10, 0.05f, 0}, {1, 0.7f, 0}, {1, 100.0f, 0}, {0, 0.5f, 0}, {-3, 1.0f, 0},
                   {10, nan, 0},  {10, 1e30f, INT_MAX}, {10, -1e30f, INT_MIN}};
    // With 10 frames the position is spread over 9 steps: 0.5 * 9 = 4.5 becomes frame 5, and 0.05
    // * 9 = 0.45 becomes 0. A count of 1 or less gives frame 0, NaN gives 0, and results too large
    // for an int stop at its limits.
    for (const auto& r : forward)
        EXPECT_EQ(ui_bitmap_frame::frame_of(r.position, r.count), r.frame) << r.count << " frames at " << r.position;
    EXPECT_FLOAT_EQ(ui_bitmap_frame::position_of(3, 10), 1.0f / 3.0f);
    // With a count of 1 or 0 there are no steps to divide by, so the frame number itself comes
    // back.
    EXPECT_FLOAT_EQ(ui_bitmap_frame::position_of(2, 1), 2.0f);
    EXPECT_FLOAT_EQ(ui_bitmap_frame::position_of(2, 0), 2.0f);

    // Through the module's plugs.
    auto* m = add_as<ui_bitmap_frame>("Image to Frame");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetPlugs().size(), 3u);
    variable<int, MetaData_none> frame;
    bind_out(m, "Frame Number", frame);
    set_plug(m, "Frame Count", "10");
    m->Position().SetValue(0.5f);
    EXPECT_EQ(frame.GetValue(), 5);
    // Frame 3 goes back as 3 / 9, and that position gives frame 3 again, so the two ends do not
    // keep changing each other.
    frame.SetValue(3);
    EXPECT_FLOAT_EQ(m->Position().GetValue(), 1.0f / 3.0f);
    EXPECT_EQ(frame.GetValue(), 3) << "the round trip settles";
}

TEST_F(ValueConverters, FloatToBoolIsTrueAboveZeroAndWritesTenBack) {
    auto* m = add_as<ui_float_to_bool>("Float To Bool");
    ASSERT_NE(m, nullptr);
    variable<bool, MetaData_none> out;
    bind_out(m, "Out", out);
    m->In().SetValue(0.001f);
    EXPECT_TRUE(out.GetValue());
    m->In().SetValue(0.0f);
    EXPECT_FALSE(out.GetValue());
    out.SetValue(true);
    // The 10 written back is above zero, so it converts to true again and agrees with Out.
    EXPECT_EQ(m->In().GetValue(), 10.0f);
    out.SetValue(false);
    EXPECT_EQ(m->In().GetValue(), 0.0f);
}

TEST_F(ValueConverters, IntToListMapsListValuesToPositions) {
    auto* m = add_as<ui_int_to_list>("Int to List");
    ASSERT_NE(m, nullptr);
    variable<short, MetaData_enum> out;
    // The list belongs to the downstream variable. In carries an entry's value and Out its
    // position: 7 is entry 1, and position 0 gives back 5.
    out.SetEnumList("a=5,b=7");
    bind_out(m, "Out", out);
    m->In().SetValue(7);
    EXPECT_EQ(out.GetValue(), 1);
    out.SetValue(0);
    EXPECT_EQ(m->In().GetValue(), 5);
    m->In().SetValue(6);
    EXPECT_EQ(out.GetValue(), 0) << "a value no entry has leaves Out";
    out.SetValue(4);
    EXPECT_EQ(m->In().GetValue(), 6) << "a position past the end leaves In";
}

TEST_F(ValueConverters, TextToFloatParsesAndComesBackFormatted) {
    auto* m = add_as<ui_text_to_float>("Text To Float");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FindPlugByName("Decimal Places")->GetValueText(), "-1") << "a new one chooses by magnitude";
    variable<float, MetaData_float> value;
    bind_out(m, "Value", value);
    set_plug(m, "Decimal Places", "2");
    m->Text().SetValue("3.14159");
    EXPECT_FLOAT_EQ(value.GetValue(), 3.14159f);
    // The text is rewritten to two places while the value keeps all its digits; the shortened text
    // is not parsed again.
    EXPECT_EQ(m->Text().GetValue(), "3.14");
    m->Text().SetValue("abc");
    EXPECT_EQ(value.GetValue(), 0.0f);
    EXPECT_EQ(m->Text().GetValue(), "0.00");
    value.SetValue(2.5f);
    set_plug(m, "Decimal Places", "0");
    // The expected text comes from float_to_text, so the test does not settle how 2.5 is rounded.
    EXPECT_EQ(m->Text().GetValue(), float_to_text(2.5f, 0)) << "re-formatted";
}

TEST_F(ValueConverters, AKnobThroughTheScalerKeepsAValuePerProgramAndFollowsARecall) {
    auto* s = add_as<ui_float_scaler>("UiFloatScaler");
    auto* bridge = add_as<ui_param_float_in2>("PatchMemFloatIn");
    ASSERT_TRUE(s && bridge);
    ASSERT_TRUE(wire(s, "Value Out", bridge, "Animation Position"));
    CPatchManager* programs = bridge->GetPatchManager();
    ASSERT_NE(programs, nullptr);
    // The knob's own position end, bound where a knob's would be.
    counting_control<float, MetaData_float> knob;
    knob.bind(s->ValueIn());
    knob.SetValue(5.0f);
    // The scaler turns 5 into position 0.5, which the parameter takes as the value 5.
    EXPECT_FLOAT_EQ(bridge->Value().GetValue(), 5.0f);
    programs->SetCurrentProgram(1);
    knob.SetValue(2.0f);
    EXPECT_FLOAT_EQ(bridge->Value().GetValue(), 2.0f);

    // Cleared so that the count covers the recall alone. The stored 5 goes back as position 0.5,
    // then 0.5 / 0.1 = 5 reaches the knob, which must hear it once.
    knob.heard = 0;
    programs->SetCurrentProgram(0);
    EXPECT_FLOAT_EQ(bridge->Value().GetValue(), 5.0f) << "each program kept its value";
    EXPECT_FLOAT_EQ(knob.GetValue(), 5.0f) << "the recall moved the knob";
    EXPECT_EQ(knob.heard, 1) << "no echo";
    programs->SetCurrentProgram(1);
    EXPECT_FLOAT_EQ(knob.GetValue(), 2.0f);
}
