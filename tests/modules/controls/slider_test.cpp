// The slider's DSP side: its output, glides and jumps, controller values
// with their refresh requests, and the value it reports to automation.

#include "modules/controls/ug_slider.h"

#include "control_modules_fixture.h"

#include "engine/helpers.h"

#include <gtest/gtest.h>

namespace {

float& pin_float(ug_base& m, int pin) {
    return *static_cast<float*>(m.get_plug(pin)->data);
}

// Samples from `from` until the output first holds target exactly.
int samples_to_reach(const rig_capture& out, uint32_t from, float target) {
    for (size_t i = from; i < out.samples.size(); ++i)
        if (out.samples[i] == target) return static_cast<int>(i - from) + 1;
    return -1;
}

TEST(Slider, ControllerValueSetsTheOutputAndAsksForOneRefresh) {
    control_bench b;
    auto& slider = b.make<ug_slider>();
    rig_capture& out = b.rig.capture(slider, ug_slider::pn_signal_out);
    b.rig.run(64);

    EXPECT_TRUE(slider.set_controller_value(0.5f));
    EXPECT_FLOAT_EQ(slider.get_value(), 0.5f); // 5 V
    EXPECT_EQ(slider.get_value_text(), "5.000");
    EXPECT_FLOAT_EQ(slider.get_value_as_float(), 0.5f);
    auto sent = b.rig.app.take_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, fourcc("refr"));
    EXPECT_EQ(sent[0].handle, b.doc.handle);

    // The UI has refreshed: the same value again changes nothing, asks nothing.
    b.doc.refresh_pending = false;
    EXPECT_FALSE(slider.set_controller_value(0.5f));
    EXPECT_TRUE(b.rig.app.take_messages().empty());
    EXPECT_FALSE(b.doc.refresh_pending);

    b.rig.run(2048);
    EXPECT_FLOAT_EQ(out.samples.back(), 0.5f);
}

TEST(Slider, PanelChangesGlideOverTheRampOfTheirAppearance) {
    const struct {
        int16_t appearance;
        int samples;
    } cases[] = {{3, 1378}, {1, 1378}, {0, 1378}, {7, 1378}, {4, 4}, {5, 4}, {6, 4}, {8, 4}, {9, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appearance);
        control_bench b;
        auto& slider = b.make<ug_slider>();
        *static_cast<int16_t*>(slider.get_plug(ug_slider::pn_appearance)->data) = c.appearance;
        rig_capture& out = b.rig.capture(slider, ug_slider::pn_signal_out);
        b.rig.run(64);
        EXPECT_EQ(slider.ramp_length(), c.samples);

        b.doc.values[0] = 5.0;
        const uint32_t t = b.rig.now();
        b.command(slider, 1);
        b.rig.run(1600);
        EXPECT_EQ(samples_to_reach(out, t, 0.5f), c.samples);
        if (c.samples > 2) {
            EXPECT_NEAR(out.samples[t + c.samples / 2 - 1], 0.25f, 1e-3f);
        }
    }
}

TEST(Slider, ProgramChangesAndTheQuietRestoreJump) {
    control_bench b;
    b.doc.values[0] = 3.0;
    b.doc.values[7] = -4.0;
    auto& slider = b.make<ug_slider>();
    *static_cast<int16_t*>(slider.get_plug(ug_slider::pn_appearance)->data) = 3; // a knob glides
    rig_capture& out = b.rig.capture(slider, ug_slider::pn_signal_out);
    // Made, before the engine opens it: the quiet restore only stores.
    b.command(slider, 2);
    b.rig.run(64);
    EXPECT_FLOAT_EQ(out.samples[0], 0.3f); // opening jumps to it

    slider.post_program_change(100, 7);
    b.rig.run(64);
    EXPECT_FLOAT_EQ(out.samples[99], 0.3f);
    EXPECT_FLOAT_EQ(out.samples[100], -0.4f);

    b.doc.values[7] = 1.0;
    b.doc.current = 7;
    const uint32_t t = b.rig.now();
    b.command(slider, 2);
    b.rig.run(64);
    EXPECT_FLOAT_EQ(out.samples[t], 0.1f);

    // "Ignore Program Change" keeps the value.
    *static_cast<bool*>(slider.get_plug(ug_slider::pn_ignore_program_change)->data) = true;
    slider.post_program_change(b.rig.now(), 0);
    b.rig.run(64);
    EXPECT_FLOAT_EQ(out.samples.back(), 0.1f);
}

TEST(Slider, ValueAsFloatAgainstTheBounds) {
    const struct {
        float lo, hi;
        double volts;
        float want;
    } cases[] = {
        {0, 10, 2.5, 0.25f},  {0, 10, -2, 0.0f}, // below Lo: 0
        {0, 10, 12, 1.2f},                       // above Hi: no upper clamp
        {10, 0, 7.5, 0.25f},                     // reversed bounds
        {-5, 5, 0, 0.5f},     {5, 5, 5, 0.0f},   // equal bounds: no position
        {5, 5, 7, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " at " << c.volts);
        control_bench b;
        auto& slider = b.make<ug_slider>();
        pin_float(slider, ug_slider::pn_lo_value) = c.lo;
        pin_float(slider, ug_slider::pn_hi_value) = c.hi;
        b.doc.values[0] = c.volts;
        slider.restore_value(0, false);
        EXPECT_NEAR(slider.get_value_as_float(), c.want, 1e-6f);
    }

    // Controller values cover the bounds as they stand.
    control_bench b;
    auto& slider = b.make<ug_slider>();
    pin_float(slider, ug_slider::pn_lo_value) = -5;
    pin_float(slider, ug_slider::pn_hi_value) = 5;
    b.rig.run(64);
    EXPECT_TRUE(slider.set_controller_value(0.25f));
    EXPECT_EQ(slider.get_value_text(), "-2.500");
}

} // namespace
