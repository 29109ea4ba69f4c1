// "Comparator" and "Clipper": their rules on static and streaming inputs,
// the states they announce, and sleeping once everything rests.

#include "modules/signal/ug_clipper.h"
#include "modules/signal/ug_comparator.h"

#include "engine/connector.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Swings 4 V either way with a period of about 126 samples, so the 200 samples of a run hold more
// than one full cycle.
float wave(uint32_t t) {
    return 0.4f * std::sin(0.05f * static_cast<float>(t));
}

struct input {
    float value;
    bool streams; // wave(t) + value when true
};

// The offset is copied into the lambda, so the stream does not depend on the reference passed in.
// at() has to compute the same sum, because the tests compare samples exactly.
rig_source& feed(module_rig& rig, const input& in) {
    if (!in.streams) return rig.constant(in.value);
    const float v = in.value;
    return rig.stream([v](uint32_t t) { return wave(t) + v; });
}

float at(const input& in, uint32_t t) {
    return in.streams ? wave(t) + in.value : in.value;
}

// Each row gets a fresh rig, and each sample is compared with the rule worked out from at(). Equal
// inputs are not above, so both at 8 V give the low level. In the last row A stays 1 V above B, so
// the output holds 4 V throughout, yet its state is ST_RUN because the inputs stream.
TEST(SignalComparator, HighOnlyWhileAIsStrictlyAboveB) {
    const struct {
        const char* name;
        input a, b;
        const char *hi, *lo; // "Hi Out Val", "Lo Out Val" in volts
    } cases[] = {
        {"defaults, both at 8 V: low", {0.8f, false}, {0.8f, false}, "5", "-5"},
        {"equal inputs give the low level", {-0.1f, false}, {-0.1f, false}, "3", "1"},
        {"A above B", {0.3f, false}, {0.2f, false}, "5", "-5"},
        {"A below B", {0.2f, false}, {0.3f, false}, "2.5", "0"},
        {"A streams", {0.0f, true}, {0.1f, false}, "5", "-5"},
        {"B streams", {0.05f, false}, {0.0f, true}, "5", "-2"},
        {"both stream", {0.0f, true}, {-0.1f, true}, "4", "-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module_rig rig(16);
        auto& cmp = rig.add(new ug_comparator);
        cmp.get_plug(ug_comparator::pn_hi_out_val)->ParseValue(c.hi);
        cmp.get_plug(ug_comparator::pn_lo_out_val)->ParseValue(c.lo);
        rig.connect(feed(rig, c.a), 0, cmp, 0);
        rig.connect(feed(rig, c.b), 0, cmp, 1);
        auto& out = rig.capture(cmp, ug_comparator::pn_output);
        rig.run(200, 50);
        // One volt is 0.1 in samples, so "2.5" becomes 0.25. The product is formed in double and
        // then rounded to float, which matters because the comparison is exact.
        const float hi = static_cast<float>(std::stod(c.hi) * 0.1);
        const float lo = static_cast<float>(std::stod(c.lo) * 0.1);
        for (uint32_t t = 0; t < 200; ++t) ASSERT_EQ(out.samples[t], at(c.a, t) > at(c.b, t) ? hi : lo) << t;
        const bool streams = c.a.streams || c.b.streams;
        EXPECT_EQ(out.last_state(), streams ? ST_RUN : ST_STATIC);
        EXPECT_EQ(rig.engine.IsLinked(&cmp), streams);
    }
}

// A at 1 V is below B at 2 V, so the output rests on the low level and a change to that level has
// to reach it.
TEST(SignalComparator, ANewLevelOnARestingComparatorIsAnnounced) {
    container_rig rig;
    auto* cmp = rig.add<ug_comparator>();
    auto* out = rig.add<rig_capture>();
    connect_plugs(cmp->get_plug(ug_comparator::pn_output), out->get_plug(0));
    for (auto [plug, text] : {std::pair{0, "1"}, {1, "2"}, {3, "5"}, {4, "-5"}})
        cmp->get_plug(plug)->SetValueText(text);
    rig.build();
    rig.run(64);
    ASSERT_FALSE(rig.engine.IsLinked(cmp));
    // The output was already static before the change, so last_state() alone would prove nothing;
    // the list of states has to grow too.
    const size_t announced = out->states.size();

    cmp->get_plug(ug_comparator::pn_lo_out_val)->SetValueText("-2");
    rig.run(64);
    EXPECT_EQ(out->samples.back(), -0.2f);
    ASSERT_GT(out->states.size(), announced);
    EXPECT_EQ(out->last_state(), ST_STATIC);
}

// The high limit is tested first, which decides the crossed rows. With Hi at -2 V and Lo at 5 V,
// an input of 0 V is above Hi and gives -2 V, while -5 V is not above Hi but is below Lo and gives
// 5 V.
TEST(SignalClipper, LimitsBetweenTheTwoSignalsHighFirst) {
    const struct {
        const char* name;
        input in, hi, lo;
        float expected; // for static cases
    } cases[] = {
        {"passes 0 V", {0.0f, false}, {0.5f, false}, {-0.2f, false}, 0.0f},
        {"7 V to 5 V", {0.7f, false}, {0.5f, false}, {-0.2f, false}, 0.5f},
        {"-3 V to -2 V", {-0.3f, false}, {0.5f, false}, {-0.2f, false}, -0.2f},
        {"crossed: above Hi gets Hi", {0.7f, false}, {-0.2f, false}, {0.5f, false}, -0.2f},
        {"crossed: between them is above Hi", {0.0f, false}, {-0.2f, false}, {0.5f, false}, -0.2f},
        {"crossed: below both gets Lo", {-0.5f, false}, {-0.2f, false}, {0.5f, false}, 0.5f},
        {"streaming input", {0.0f, true}, {0.2f, false}, {-0.3f, false}, 0},
        {"streaming limit", {0.1f, false}, {0.0f, true}, {-0.5f, false}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module_rig rig(16);
        auto& clip = rig.add(new ug_clipper);
        rig.connect(feed(rig, c.in), 0, clip, 0);
        rig.connect(feed(rig, c.hi), 0, clip, 1);
        rig.connect(feed(rig, c.lo), 0, clip, 2);
        auto& out = rig.capture(clip, ug_clipper::pn_signal_out);
        rig.run(200, 50);
        const bool streams = c.in.streams || c.hi.streams || c.lo.streams;
        for (uint32_t t = 0; t < 200; ++t) {
            const float x = at(c.in, t), h = at(c.hi, t), l = at(c.lo, t);
            // Streaming rows follow the rule sample by sample: with limits of 2 V and -3 V, a wave
            // value of 0.35 gives 0.2 and -0.35 gives -0.3.
            const float want = streams ? (x > h ? h : x < l ? l : x) : c.expected;
            ASSERT_EQ(out.samples[t], want) << t;
        }
        EXPECT_EQ(out.last_state(), streams ? ST_RUN : ST_STATIC);
        // One streaming input of the three is enough to keep the clipper in the run list; with
        // none it must have left.
        EXPECT_EQ(rig.engine.IsLinked(&clip), streams);
    }
}

} // namespace
