// The wave-shaper modules end to end: curve text in, shaped signal out, the
// shared curve of one document module and its voices, and settling.

#include "../module_rig_fixture.h"
#include "text_source_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "modules/signal/ug_wave_shaper.h"
#include "modules/signal/ug_wave_shaper2.h"
#include "modules/signal/wave_shape_text.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Leaves the signal input unconnected, so that a test can attach a stream or a constant before it
// runs the rig.
struct shaper_rig {
    module_rig rig;
    rig_text_source* text = nullptr;
    ug_wave_shaper* shaper = nullptr;
    rig_capture* out = nullptr;

    // Takes a pointer to the base type, so the same rig serves the drawn shaper and the formula
    // shaper; both use the pin numbers of ug_wave_shaper. The text is set before anything runs, so
    // the first curve is built from it.
    shaper_rig(ug_wave_shaper* m, const char* shape) {
        text = &rig.add(new rig_text_source);
        text->text = shape;
        shaper = &rig.add(m);
        rig.connect(*text, 0, *shaper, ug_wave_shaper::pn_shape);
        out = &rig.capture(*shaper, ug_wave_shaper::pn_signal_out);
    }
};

std::vector<std::string> pin_names(const char* id) {
    std::vector<std::string> names;
    Module_Info* type = ModuleRegistry::Instance().LookupModule(id);
    // An unknown id gives an empty list, which fails the caller's comparison instead of
    // dereferencing null.
    if (!type) return names;
    for (const InterfaceObject& p : type->GetPinList()) names.push_back(p.GetName().str());
    return names;
}

} // namespace

// Both shapers must offer the same pins, flags and types, and they differ in the default of the
// shape pin.
TEST(SignalWaveShaperModule, RegisteredWithTheirPinsInOrder) {
    const std::vector<std::string> expected{"Signal In", "Signal Out", "Ignore Program Change", "shape"};
    for (const char* id : {"WaveShaper", "WaveShaper2"}) {
        SCOPED_TRACE(id);
        Module_Info* type = ModuleRegistry::Instance().LookupModule(id);
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->HasDspFactory());
        EXPECT_EQ(pin_names(id), expected);
        const InterfaceObjectArray& pins = type->GetPinList();
        EXPECT_EQ(pins[3].GetDatatype(), DT_TEXT);
        EXPECT_EQ(pins[3].GetFlags(), 0x8500);
        // A new drawn shaper starts as the identity; a formula starts empty.
        EXPECT_EQ(pins[3].GetDefault(), std::string(id) == "WaveShaper" ? wave_shape_default_points : "");
        EXPECT_EQ(pins[2].GetDirection(), DR_PARAMETER);
    }
}

TEST(SignalWaveShaperModule, IdentityPassesMinusFiveToFiveVoltsAndHoldsBeyond) {
    shaper_rig r(new ug_wave_shaper, wave_shape_default_points);
    // -7 V .. +7 V in 1400 steps.
    auto ramp = [](uint32_t t) { return -0.7f + 0.001f * static_cast<float>(t); };
    auto& in = r.rig.stream(ramp);
    r.rig.connect(in, 0, *r.shaper, ug_wave_shaper::pn_signal_in);
    r.rig.run(1401, 100);
    ASSERT_EQ(r.out->samples.size(), 1401u);
    // The drawn curve measures each segment's slope from the last whole table
    // index, so the identity holds within 16 mV.
    for (uint32_t t = 0; t <= 1400; ++t) {
        const float x = ramp(t);
        // Beyond 5 V either way the output holds the end value: an input of 0.6 must give 0.5. At
        // 0.1 per volt the tolerance of 0.0016 is 16 mV.
        ASSERT_NEAR(r.out->samples[t], std::clamp(x, -0.5f, 0.5f), 0.0016f) << "input " << 10 * x << " V";
    }
    EXPECT_EQ(r.out->last_state(), ST_RUN);
}

TEST(SignalWaveShaperModule, FormulaCurvesInVolts) {
    // Formulas take and give volts, so with x*x an input of 2 V, fed in as 0.2, comes out as 4 V
    // or 0.4. The input is held at 5 V, which is why 8 V gives 25 and not 64.
    struct row {
        const char* formula;
        float in_volts;
        float out_volts;
    } const rows[] =
        {
            {"x*x", 2.0f, 4.0f},     {"x*x", 5.0f, 25.0f},    {"x*x", -5.0f, 25.0f},
            {"x*x", 8.0f, 25.0f},    {"2*x+1", -1.0f, -1.0f}, {"sin(x*pi/10)*5", 5.0f, 5.0f},
            {"log(x)", 0.0f, 0.0f},  // -inf at 0 V becomes 0
            {"log(x)", -1.0f, 0.0f}, // not a number below 0 V becomes 0
        };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.formula) + " at " + std::to_string(c.in_volts) + " V");
        shaper_rig r(new ug_wave_shaper2, c.formula);
        r.rig.constant(0.1f * c.in_volts, *r.shaper, ug_wave_shaper::pn_signal_in);
        r.rig.run(64);
        ASSERT_FALSE(r.out->samples.empty());
        EXPECT_NEAR(10.0f * r.out->samples.back(), c.out_volts, 0.002f);
    }
}

TEST(SignalWaveShaperModule, NewShapeWhileStaticAnnouncesTheNewConstantAndSettles) {
    shaper_rig r(new ug_wave_shaper2, "x*x");
    auto& in = r.rig.constant(0.2f, *r.shaper, ug_wave_shaper::pn_signal_in);
    r.rig.run(256);
    EXPECT_NEAR(r.out->samples.back(), 0.4f, 2e-4f);
    EXPECT_FALSE(r.rig.engine.IsLinked(r.shaper)) << "a static input lets the shaper sleep";

    // Ten samples into the next run, so that the samples on both sides of the change can be
    // checked.
    const uint32_t change = r.rig.now() + 10;
    // The text itself is replaced at once and only its announcement carries the later time. The
    // shaper must therefore keep its old curve until the announcement arrives.
    r.text->set(change, "x+1");
    r.rig.run(256);
    // The input is still 2 V, so x+1 gives 3 V.
    EXPECT_NEAR(r.out->samples.back(), 0.3f, 1e-5f);
    EXPECT_NEAR(r.out->samples[change - 1], 0.4f, 2e-4f) << "the old curve up to the change";
    ASSERT_FALSE(r.out->states.empty());
    EXPECT_EQ(r.out->states.back().state, ST_STATIC);
    EXPECT_EQ(r.out->states.back().time, change);
    EXPECT_FALSE(r.rig.engine.IsLinked(r.shaper));

    // A streaming input takes the shaper back into the run list, ST_RUN passed on.
    in.set_stream(r.rig.now(), [](uint32_t t) { return (t % 2) ? 0.1f : -0.1f; });
    r.rig.run(64);
    EXPECT_EQ(r.out->last_state(), ST_RUN);
    // The input alternates between -1 V and +1 V, which x+1 turns into 0 V and 2 V. The sum of two
    // neighbours is 0.2 whichever comes last, so the test need not know where the run ended.
    EXPECT_NEAR(r.out->samples.back() + r.out->samples[r.out->samples.size() - 2], 2 * 0.1f, 1e-5f);
}

namespace {
// Counts its own curve rebuilds.
class counting_shaper : public ug_wave_shaper2 {
public:
    // Returns the counting type, because the test casts the clone of voice 0 to it and reads its
    // counter.
    ug_base* create_instance() override { return new counting_shaper; }
    int rebuilds = 0;

protected:
    // Counts the call and then lets the base class build the curve, so the outputs stay correct
    // while they are being counted.
    void rebuild_curve(float* table) override {
        ++rebuilds;
        ug_wave_shaper2::rebuild_curve(table);
    }
};

struct no_clones : clone_lookup {
    ug_base* find_clone(const ug_base*) const override { return nullptr; }
};
} // namespace

// Voice 0 builds the curve and its clone reads it. The test checks this through the outputs, and
// through the counters, which show who did the building.
TEST(SignalWaveShaperModule, VoicesShareOneCurveThatOnlyVoiceZeroBuilds) {
    module_rig rig;
    Module_Info* type = ModuleRegistry::Instance().LookupModule("WaveShaper2");
    ASSERT_NE(type, nullptr);
    test_document doc;
    doc.handle = 0x5A5A;
    doc.engine = &rig.engine;
    doc.type = type;
    // Describes the four pins of the registered type in their order, since pin_index has to match
    // the position in its pin list.
    for (int i = 0; i < 4; ++i) {
        const InterfaceObject& pin = type->GetPinList()[static_cast<size_t>(i)];
        document_plug_info info;
        info.flags = pin.GetFlags();
        info.direction = pin.GetDirection();
        info.datatype = pin.GetDatatype();
        info.pin_index = i;
        doc.plugs.push_back(info);
    }

    auto& text = rig.add(new rig_text_source);
    text.text = "x*x";
    auto* voice0 = new counting_shaper;
    // The order matters: voice 0 gets its document and plug data first, then it is cloned, and the
    // clone gets plug data of its own before the rig takes over both.
    voice0->setup_from_document(&doc);
    voice0->allocate_plug_data();
    no_clones lookup;
    auto* voice1 = static_cast<counting_shaper*>(voice0->clone(lookup));
    ASSERT_NE(voice1, nullptr);
    voice1->allocate_plug_data();
    rig.adopt(voice0);
    rig.adopt(voice1);
    // Both voices hear about a new text, so a clone that does not rebuild is holding back, not
    // uninformed.
    for (ug_base* v : {static_cast<ug_base*>(voice0), static_cast<ug_base*>(voice1)})
        rig.connect(text, 0, *v, ug_wave_shaper::pn_shape);
    rig.constant(0.2f, *voice0, ug_wave_shaper::pn_signal_in);
    // A different input from voice 0: the shared x*x must give 0.9 here and 0.4 there, so the
    // voices share the curve but not the signal.
    rig.constant(0.3f, *voice1, ug_wave_shaper::pn_signal_in);
    auto& out0 = rig.capture(*voice0, ug_wave_shaper::pn_signal_out);
    auto& out1 = rig.capture(*voice1, ug_wave_shaper::pn_signal_out);
    rig.run(128);
    EXPECT_NEAR(out0.samples.back(), 0.4f, 2e-4f);
    EXPECT_NEAR(out1.samples.back(), 0.9f, 2e-4f) << "the clone reads voice 0's curve";

    text.set(rig.now(), "-x");
    rig.run(128);
    EXPECT_NEAR(out0.samples.back(), -0.2f, 1e-5f);
    EXPECT_NEAR(out1.samples.back(), -0.3f, 1e-5f);
    // At least one build for each of the two texts; more are allowed.
    EXPECT_GE(voice0->rebuilds, 2);
    // The clone followed both formulas without a build of its own, so its values can only have
    // come from the shared curve.
    EXPECT_EQ(voice1->rebuilds, 0);
}
