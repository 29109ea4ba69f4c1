// Value converters: fixed values, float to volts, volts to float (the level
// meter) and voltage to list entry.

#include "signal_fixture.h"

#include "modules/signal/ug_fixed_values.h"
#include "modules/signal/ug_float_to_volts.h"
#include "modules/signal/ug_voltage_to_enum.h"
#include "modules/signal/ug_volts_to_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Writes straight into the plug's storage, without going through a text value. The plug must hold
// an int16_t, because the cast checks nothing.
void set_enum(ug_base& m, int plug, int16_t v) {
    *static_cast<int16_t*>(m.get_plug(plug)->data) = v;
}

// Two plugs carry their own text and a third is an unused spare. The texts are in volts, so "5"
// comes out as 0.5 and "-2.5" as -0.25, and with nothing left to change the module leaves the run
// list.
TEST(SignalConverters, FixedValuesHoldTheirDocumentValues) {
    signal_rig rig;
    std::vector<document_plug_info> plugs;
    for (const char* text : {"5", "-2.5"}) {
        document_plug_info p = doc_plug(ug_fixed_values::pn_spare_value, DR_OUT, DT_AUDIO, 0x6C);
        p.uses_own_value = true;
        p.value_text = text;
        plugs.push_back(p);
    }
    document_plug_info spare = doc_plug(ug_fixed_values::pn_spare_value, DR_OUT, DT_AUDIO, 0x6C);
    spare.unused_spare = true;
    plugs.push_back(spare);
    auto& fixed = rig.build(new ug_fixed_values, "Fixed Values", plugs);
    ASSERT_EQ(fixed.plug_count(), 2); // the unwired spare has no plug
    auto& a = rig.capture(fixed, ug_fixed_values::pn_spare_value);
    auto& b = rig.capture(fixed, ug_fixed_values::pn_spare_value + 1);
    fixed.load_plug_values();
    rig.run(64);
    EXPECT_EQ(a.samples.back(), 0.5f);
    EXPECT_EQ(b.samples.back(), -0.25f);
    EXPECT_EQ(a.last_state(), ST_STATIC);
    EXPECT_FALSE(rig.engine.IsLinked(&fixed));
}

// The signal_rig base is built before the members, so their initializers may already call build()
// and add(). The capture is attached before start(), and the tests can index its samples from 0.
struct float_to_volts_rig : signal_rig {
    float_to_volts_rig()
        : module(build(new ug_float_to_volts, "FloatToVolts",
                       {doc_plug(ug_float_to_volts::pn_smoothing, DR_IN, DT_ENUM),
                        doc_plug(ug_float_to_volts::pn_float_in, DR_IN, DT_FLOAT),
                        doc_plug(ug_float_to_volts::pn_volts_out, DR_OUT, DT_AUDIO)})),
          source(add(new value_source(DT_FLOAT))) {
        connect(source, 0, module, ug_float_to_volts::pn_float_in);
        out = &capture(module, ug_float_to_volts::pn_volts_out);
        start();
    }
    ug_float_to_volts& module;
    value_source& source;
    rig_capture* out = nullptr;
};

TEST(SignalConverters, FloatToVoltsJumpsOrRamps) {
    float_to_volts_rig rig;
    set_enum(rig.module, ug_volts_to_float::pn_volts_in, ug_float_to_volts::fast);
    rig.source.set(0, 5.0); // the first value, at time 0, jumps even when smoothed
    rig.run(16);
    EXPECT_EQ(rig.out->samples[0], 0.5f); // a float of 5 is 5 V

    rig.source.set(rig.now(), 2.0); // Fast: four samples
    rig.run(8);
    // Index 16 is the first sample after the change, since the run before gave 16. Going from 5 V
    // to 2 V in four samples takes 0.075 each time, and the target is reached on the fourth. The
    // pointer must not be used after the next run, which may grow the vector and move its samples.
    const float* s = &rig.out->samples[16];
    EXPECT_FLOAT_EQ(s[0], 0.425f);
    EXPECT_FLOAT_EQ(s[1], 0.35f);
    EXPECT_FLOAT_EQ(s[2], 0.275f);
    EXPECT_FLOAT_EQ(s[3], 0.2f);
    EXPECT_FLOAT_EQ(s[7], 0.2f);

    set_enum(rig.module, ug_volts_to_float::pn_volts_in, ug_float_to_volts::none);
    rig.source.set(rig.now(), -1.0);
    rig.run(200);
    // Index 24 comes right after the 16 and 8 samples of the earlier runs, so the new value is
    // there at once.
    EXPECT_FLOAT_EQ(rig.out->samples[24], -0.1f);
    EXPECT_FALSE(rig.engine.IsLinked(&rig.module));

    set_enum(rig.module, ug_volts_to_float::pn_volts_in,
             ug_float_to_volts::smooth); // 44100 / 32 = 1378 samples
    const size_t from = rig.out->samples.size();
    rig.source.set(rig.now(), 1.0);
    rig.run(1400);
    // The ramp climbs from -0.1 to 0.1 in 1378 steps, and index n has made n + 1 of them. Index
    // 688 has made 689, exactly half; index 1376 is one step of 0.2 / 1378 short; index 1377
    // arrives.
    EXPECT_NEAR(rig.out->samples[from + 688], 0.0f, 1e-6f); // half way
    EXPECT_NEAR(rig.out->samples[from + 1376], 0.1f - 0.2f / 1378, 1e-6f);
    EXPECT_FLOAT_EQ(rig.out->samples[from + 1377], 0.1f);
}

struct volts_to_float_rig : signal_rig {
    // Sets both list plugs before a test connects an input or runs. The source is left to the
    // test, which may want a constant or a stream.
    explicit volts_to_float_rig(int16_t response, int16_t rate = 10)
        : module(build(new ug_volts_to_float, "VoltsToFloat",
                       {doc_plug(ug_volts_to_float::pn_volts_in, DR_IN, DT_AUDIO, 0x200),
                        doc_plug(ug_volts_to_float::pn_response, DR_IN, DT_ENUM),
                        doc_plug(ug_volts_to_float::pn_update_rate, DR_IN, DT_ENUM),
                        doc_plug(ug_volts_to_float::pn_float_out, DR_OUT, DT_FLOAT)})),
          probe(add(new value_probe(DT_FLOAT))) {
        set_enum(module, ug_volts_to_float::pn_response, response);
        set_enum(module, ug_volts_to_float::pn_update_rate, rate);
        connect(module, ug_volts_to_float::pn_float_out, probe, 0);
    }
    // Needs at least one reading: back() on an empty vector is undefined.
    double last() const { return probe.seen.back().value; }
    ug_volts_to_float& module;
    value_probe& probe;
};

TEST(SignalConverters, VoltsToFloatReadsAFullScaleSineAsSevenDbVu) {
    volts_to_float_rig rig(ug_volts_to_float::db_vu);
    auto& sine = rig.stream(
        [](uint32_t t) { return static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * t / 44100.0)); });
    rig.connect(sine, 0, rig.module, ug_volts_to_float::pn_volts_in);
    rig.run(88200);
    // The RMS of a sine of amplitude 1 is 0.707, which is -3.01 dB; adding 10 gives 6.99.
    EXPECT_NEAR(rig.last(), 20 * std::log10(std::sqrt(0.5)) + 10, 0.05); // about 7.0
}

// Silence has no finite logarithm, so the dB responses must stop at a fixed value. Headroom counts
// the other way and ends at plus 150, while plain volts give 0. The comparison is exact.
TEST(SignalConverters, VoltsToFloatSilenceAndRest) {
    struct row {
        int16_t response;
        double silence;
    };
    const row table[] = {
        {ug_volts_to_float::db_vu, -150},   {ug_volts_to_float::db_ppm, -150},
        {ug_volts_to_float::db_peak, -150}, {ug_volts_to_float::db_headroom, 150},
        {ug_volts_to_float::volts_rms, 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.response);
        volts_to_float_rig rig(r.response);
        rig.constant(0.0f, rig.module, ug_volts_to_float::pn_volts_in);
        // Long enough for four updates at the default rate, one every 4396 samples.
        rig.run(20000);
        ASSERT_FALSE(rig.probe.seen.empty());
        EXPECT_EQ(rig.last(), r.silence);
        EXPECT_FALSE(rig.engine.IsLinked(&rig.module)); // nothing changes: the timer stopped
    }
}

TEST(SignalConverters, VoltsToFloatTicksAtTheUpdateRate) {
    volts_to_float_rig rig(ug_volts_to_float::volts_dc_fast);
    auto& ramp = rig.stream([](uint32_t t) { return static_cast<float>(t) * 1e-5f; });
    rig.connect(ramp, 0, rig.module, ug_volts_to_float::pn_volts_in);
    // Ends 10 samples after the third tick, well before a fourth at 17584.
    rig.run(3 * 4396 + 10);
    // A reading at time 0 comes before the first interval has passed, so it is left out of the
    // ticks.
    std::vector<uint32_t> ticks;
    for (const auto& v : rig.probe.seen)
        if (v.time > 0) ticks.push_back(v.time);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], 4396u); // 44100 / 10.03
    EXPECT_EQ(ticks[1], 2 * 4396u);
    // The third tick is at 13188, where the ramp is 0.13188, or 1.3188 V. The ramp rises 0.0001 V
    // a sample, so the tolerance is worth about ten samples.
    EXPECT_NEAR(rig.last(), 3 * 4396 * 1e-5 * 10, 1e-3); // the sample at the tick, in volts

    // The expected numbers fit a divisor of rate + 0.03, with the fraction cut: 44100 / 40.03 is
    // 1101.7 and gives 1101, and 44100 / 0.03 is 1470000. Below zero the quotient turns negative,
    // and the result is held at 1.
    EXPECT_EQ(ug_volts_to_float::update_interval(44100, 40), 1101);
    EXPECT_EQ(ug_volts_to_float::update_interval(44100, 0), 1470000);
    EXPECT_EQ(ug_volts_to_float::update_interval(44100, -1), 1); // never a zero interval
    EXPECT_EQ(ug_volts_to_float::update_interval(44100, -100), 1);
}

// A rate of -3 falls to the shortest interval, one sample. With an interval of zero the next tick
// would fall on the same sample again and time would not move on.
TEST(SignalConverters, VoltsToFloatWithoutAnUpdateRateStillAdvances) {
    volts_to_float_rig rig(ug_volts_to_float::volts_dc_fast, -3);
    // Rises on every sample, so each tick has a new value to report.
    auto& ramp = rig.stream([](uint32_t t) { return static_cast<float>(t) * 1e-3f; });
    rig.connect(ramp, 0, rig.module, ug_voltage_to_enum::pn_signal_in);
    rig.run(64);
    EXPECT_GT(rig.probe.seen.size(), 32u); // one reading per sample, and the block ended
}

struct voltage_to_list_rig : signal_rig {
    explicit voltage_to_list_rig(const char* list)
        : module(
              build(new ug_voltage_to_enum, "Voltage To List",
                    {doc_plug(ug_voltage_to_enum::pn_signal_in, DR_IN, DT_AUDIO, 0x200), list_plug(list)})),
          probe(add(new value_probe(DT_ENUM))) {
        connect(module, ug_voltage_to_enum::pn_list_out, probe, 0);
    }
    // Static, because the initializer of module calls it before any member is set up.
    static document_plug_info list_plug(const char* list) {
        document_plug_info p = doc_plug(ug_voltage_to_enum::pn_list_out, DR_OUT, DT_ENUM);
        p.enum_list = list;
        return p;
    }
    // The values the probe saw; its own opening and an announcement at time
    // 0 are one event.
    std::vector<std::pair<uint32_t, int>> changes() const {
        std::vector<std::pair<uint32_t, int>> out;
        for (size_t i = 0; i < probe.seen.size(); ++i)
            out.emplace_back(probe.seen[i].time, static_cast<int>(probe.seen[i].value));
        return out;
    }
    ug_voltage_to_enum& module;
    value_probe& probe;
};

TEST(SignalConverters, VoltageToListPicksEntriesWithWidenedWindows) {
    voltage_to_list_rig rig("x=4,y=7,z=9");
    auto& in = rig.stream([](uint32_t t) {
        const float steps[] = {0.0f, 0.4f, 0.46f, 0.5f, 1.0f, 1.7f, 0.6f, 0.5f};
        // Each level lasts ten samples, and the index stops at 7, so 0.5 holds from sample 70 to
        // the end.
        return steps[t / 10 < 8 ? t / 10 : 7];
    });
    rig.connect(in, 0, rig.module, ug_voltage_to_enum::pn_signal_in);
    rig.run(100);
    EXPECT_EQ(rig.module.entry_count(), 3);
    // 0 V names entry 0 at once; 4 V stays in it (its window reaches 4.4 V);
    // 4.6 V is entry 1; 10 V and above entry 2, down to 5.6 V.
    const std::vector<std::pair<uint32_t, int>> expected{{0, 4}, {20, 7}, {40, 9}, {70, 7}};
    // The second numbers are the list's own values 4, 7 and 9, not positions. Levels that stay
    // inside the current window add no entry: 0.5 at 30, 1.7 at 50 and 0.6 at 60. The same 0.6
    // would not have been entry 2 without the widening.
    EXPECT_EQ(rig.changes(), expected);
}

// Each row makes a fresh rig, so no earlier entry widens a window and the change from entry 0 to 1
// lies between 2.4 V and 2.6 V. Inputs beyond the range take the nearest end, 25 V the last entry
// and -10 V the first, and not a number gives the first.
TEST(SignalConverters, VoltageToListStaticInputs) {
    struct row {
        float volts;
        int entry;
    };
    const row table[] = {{0.0f, 0},  {0.5f, 1},  {1.0f, 2},  {2.5f, 2},
                         {-1.0f, 0}, {0.24f, 0}, {0.26f, 1}, {NAN, 0}};
    for (const row& r : table) {
        SCOPED_TRACE(r.volts);
        voltage_to_list_rig rig("range 10,12");
        rig.constant(r.volts, rig.module, ug_voltage_to_enum::pn_signal_in);
        rig.run(8);
        ASSERT_EQ(rig.changes().size(), 1u);
        // The list runs from 10 to 12, so entry 2 is sent as 12.
        EXPECT_EQ(rig.changes()[0].second, 10 + r.entry);
        EXPECT_FALSE(rig.engine.IsLinked(&rig.module));
    }
}

TEST(SignalConverters, VoltageToListWithAnEmptyListOutputsNothing) {
    voltage_to_list_rig rig("");
    // Sweeps from 0 V to 9 V every ten samples, so a list with entries would have produced
    // changes.
    auto& in = rig.stream([](uint32_t t) { return static_cast<float>(t % 10) * 0.1f; });
    rig.connect(in, 0, rig.module, ug_voltage_to_enum::pn_signal_in);
    rig.run(100);
    EXPECT_EQ(rig.module.entry_count(), 0);
    // With no entries to choose from, the one pair left is the probe's own opening at time 0.
    const std::vector<std::pair<uint32_t, int>> opening_only{{0, 0}};
    EXPECT_EQ(rig.changes(), opening_only);
}

} // namespace
