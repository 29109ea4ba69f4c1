// Logic gates, the NOT gate, counters and the shift register: hysteresis,
// sample-exact edges, truth tables and rest.

#include "signal_fixture.h"

#include "modules/signal/logic_input.h"
#include "modules/signal/ug_logic_complex.h"
#include "modules/signal/ug_logic_gate.h"
#include "modules/signal/ug_logic_not.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Samples hold a tenth of the voltage. The tests compare outputs with these two levels by exact
// equality, so a gate must write precisely these values.
constexpr float H = 0.5f; // 5 V
constexpr float L = 0.0f;

// High (5 V) in each [from, to) span, else 0 V.
rig_source::generator pulses(std::vector<std::pair<uint32_t, uint32_t>> spans) {
    // The closure owns the spans because callers pass temporaries that are gone before the rig
    // first calls the generator.
    return [spans = std::move(spans)](uint32_t t) {
        // The end is exclusive: {37, 1000} is low at 36, high from 37 to 999 and low at 1000.
        for (auto [from, to] : spans)
            if (t >= from && t < to) return H;
        return L;
    };
}

// Rising edges at first, first + period, ... (high for half a period).
rig_source::generator clock_edges(uint32_t first, uint32_t period, int n) {
    return [=](uint32_t t) {
        // This must come before the subtraction, which is unsigned and would wrap to a huge k for
        // times ahead of the first edge.
        if (t < first) return L;
        // k numbers the period that holds t. With (5, 10, 11), t = 5 to 9 is high with k = 0 and
        // 10 to 14 is low; the last rise is at 105, and from 115 on k reaches n and the clock
        // stays low.
        const uint32_t k = (t - first) / period;
        return k < static_cast<uint32_t>(n) && (t - first) % period < period / 2 ? H : L;
    };
}

// Plug list for a counter whose number of outputs is chosen by the test. Clock and reset come
// first, so output i is plug 2 + i, which is the index the captures below use.
std::vector<document_plug_info> counter_plugs(int outputs) {
    std::vector<document_plug_info> p{doc_plug(ug_logic_counter::pn_clock, DR_IN, DT_AUDIO, 1),
                                      doc_plug(ug_logic_counter::pn_reset, DR_IN, DT_AUDIO, 1)};
    for (int i = 0; i < outputs; ++i) p.push_back(doc_plug(ug_logic_counter::pn_out, DR_OUT, DT_AUDIO, 0x08));
    return p;
}

// Index of the high output at time t, -1 when none or several.
int high_output(const std::vector<rig_capture*>& outs, size_t t) {
    int found = -1;
    for (size_t i = 0; i < outs.size(); ++i) {
        // at() throws when t lies beyond the rendered samples, so a run that is too short shows up
        // instead of reading stray memory.
        if (outs[i]->samples.at(t) != H) continue;
        // A second high output also gives -1, so comparing the result with an index checks at once
        // that this output is high and that no other is.
        if (found >= 0) return -1;
        found = static_cast<int>(i);
    }
    return found;
}

TEST(SignalLogicModules, HysteresisKeepsStateBetweenThresholds) {
    // 2 V after low stays low, 3.4 V goes high, 1.7 V stays high, 1.6 V goes low.
    const float input[] = {0.2f, 0.34f, 0.17f, 0.16f};
    // The order of the inputs matters: 0.17 counts as high just because 0.34 came before it, while
    // 0.2 at the start leaves the state low.
    const bool expect[] = {false, true, true, false};
    bool state = false;
    for (int i = 0; i < 4; ++i) {
        // The state is passed by reference and carried from step to step; that memory is what
        // gives the two thresholds their effect.
        logic_input_update(input[i], state);
        EXPECT_EQ(state, expect[i]) << input[i];
    }

    // The same through a one-input OR gate and a NOT gate, sample by sample.
    signal_rig rig;
    auto& gate = rig.gate(new ug_logic_OR, "OR Gate", 1);
    auto& inv = rig.add(new ug_logic_not);
    // After the fourth sample the last input is repeated, since the rig asks for eight samples and
    // the table holds four.
    auto& src = rig.stream([&](uint32_t t) { return input[t < 4 ? t : 3]; });
    rig.connect(src, 0, gate, ug_logic_OR::pn_input);
    rig.connect(src, 0, inv, ug_logic_not::pn_signal_in);
    auto& g = rig.capture(gate, ug_logic_OR::pn_output);
    auto& n = rig.capture(inv, ug_logic_not::pn_signal_out);
    rig.run(8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.samples[i], expect[i] ? H : L) << i;
        // The inverter gets the same input as the gate and must give the opposite level at each
        // sample, so both have to switch at the same thresholds.
        EXPECT_EQ(n.samples[i], expect[i] ? L : H) << i;
    }
}

TEST(SignalLogicModules, GateTruthTables) {
    // Expected outputs of one gate type: ll to hh name the levels of the first and second input,
    // none is the level of a gate without inputs.
    struct row {
        const char* id;
        // A factory instead of an instance, because each row needs five fresh gates: one for each
        // input pair and one without inputs.
        ug_base* (*make)();
        float ll, lh, hl, hh, none;
    };
    const row table[] = {
        {"AND Gate", []() -> ug_base* { return new ug_logic_AND; }, L, L, L, H, H},
        {"OR Gate", []() -> ug_base* { return new ug_logic_OR; }, L, H, H, H, L},
        {"XOR Gate", []() -> ug_base* { return new ug_logic_XOR; }, L, H, H, L, L},
        {"NAND Gate", []() -> ug_base* { return new ug_logic_NAND; }, H, H, H, L, L},
        {"NOR Gate", []() -> ug_base* { return new ug_logic_NOR; }, H, L, L, L, H},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.id);
        // The order has to match the bits of k below: bit 1 is the first input and bit 0 the
        // second, so k = 2 means high, low and picks hl.
        const float expected[] = {r.ll, r.lh, r.hl, r.hh};
        for (int k = 0; k < 4; ++k) {
            signal_rig rig;
            auto& g = rig.gate(r.make(), r.id, 2);
            rig.constant(k & 2 ? H : L, g, ug_logic_gate::pn_input);
            rig.constant(k & 1 ? H : L, g, ug_logic_gate::pn_input + 1);
            auto& out = rig.capture(g, ug_logic_gate::pn_output);
            rig.run(4);
            // Sample 0 is checked, so the output must be right from the very first sample and not
            // just after a block has passed.
            EXPECT_EQ(out.samples[0], expected[k]) << "inputs " << k;
        }
        // With no inputs there is nothing to combine, and the gate still has to put out a defined
        // level: high for AND and NOR, low for the other three.
        signal_rig rig;
        auto& g = rig.gate(r.make(), r.id, 0);
        auto& out = rig.capture(g, ug_logic_gate::pn_output);
        rig.run(4);
        EXPECT_EQ(out.samples[0], r.none) << "no inputs";
    }
}

TEST(SignalLogicModules, GateChangesAtTheEdgeSampleAndRests) {
    signal_rig rig;
    auto& gate = rig.gate(new ug_logic_AND, "AND Gate", 2);
    // The edge at 37 lies inside the first 64 samples, so a gate that evaluated its inputs once
    // per block would switch at the wrong sample.
    auto& a = rig.stream(pulses({{37, 1000}}));
    rig.constant(H, gate, ug_logic_AND::pn_input + 1);
    rig.connect(a, 0, gate, ug_logic_AND::pn_input);
    auto& out = rig.capture(gate, ug_logic_AND::pn_output);
    rig.run(64);
    EXPECT_EQ(out.samples[36], L);
    EXPECT_EQ(out.samples[37], H);
    ASSERT_FALSE(out.states.empty());
    // The gate reports its output as static from the edge on, although input a is still streaming:
    // what counts is that the output no longer changes.
    EXPECT_EQ(out.states.back().time, 37u);
    EXPECT_EQ(out.states.back().state, ST_STATIC);

    a.set_value(rig.now(), H); // inputs static: one sub-block more, then rest
    rig.run(64);
    // The first 64 samples after the input turns static are still processed; the gate leaves the
    // engine's list during the next 64.
    EXPECT_TRUE(rig.engine.IsLinked(&gate));
    rig.run(64);
    EXPECT_FALSE(rig.engine.IsLinked(&gate));

    const uint32_t t = rig.now();
    // The gate is unlinked at this point, so the new level can reach the output only if the state
    // change links it again.
    a.set_value(t, L); // wakes it with the new value
    rig.run(64);
    EXPECT_EQ(out.samples.back(), L);
    EXPECT_EQ(out.states.back().time, t);
}

TEST(SignalLogicModules, NotGateRestsWhenItsInputIsStill) {
    module_rig rig;
    auto& inv = rig.add(new ug_logic_not);
    auto& src = rig.constant(H, inv, ug_logic_not::pn_signal_in);
    auto& out = rig.capture(inv, ug_logic_not::pn_signal_out);
    rig.run(200);
    EXPECT_EQ(out.samples.back(), L);
    EXPECT_FALSE(rig.engine.IsLinked(&inv));

    // 1 V is below the lower threshold, so the resting gate has to wake and go high.
    src.set_value(rig.now(), 0.1f);
    rig.run(64);
    EXPECT_EQ(out.samples.back(), H);
    EXPECT_EQ(out.states.back().state, ST_STATIC);
}

TEST(SignalLogicModules, StepCounterStepsWrapsAndResets) {
    signal_rig rig;
    auto& counter = rig.build(new ug_logic_counter, "Step Counter", counter_plugs(3));
    // The first four pulses lie within the run of 90 samples; those at 100 and 130 come while
    // reset is high.
    auto& clk = rig.stream(pulses({{10, 20}, {30, 40}, {50, 60}, {70, 80}, {100, 110}, {130, 140}}));
    auto& reset = rig.constant(L);
    rig.connect(clk, 0, counter, ug_logic_counter::pn_clock);
    rig.connect(reset, 0, counter, ug_logic_counter::pn_reset);
    std::vector<rig_capture*> outs;
    // Plugs 0 and 1 are clock and reset, so the outputs begin at 2.
    for (int i = 0; i < 3; ++i) outs.push_back(&rig.capture(counter, 2 + i));
    rig.run(90);
    EXPECT_EQ(high_output(outs, 0), 0); // output 0 high after opening
    EXPECT_EQ(high_output(outs, 9), 0);
    EXPECT_EQ(high_output(outs, 10), 1); // at the edge sample, mid-slice
    EXPECT_EQ(high_output(outs, 30), 2);
    // The third edge wraps: with three outputs the steps are 1, 2, 0, and the edge at 70 gives 1
    // again.
    EXPECT_EQ(high_output(outs, 50), 0);
    EXPECT_EQ(high_output(outs, 70), 1);

    reset.set_value(rig.now(), H); // back to 0; clocks ignored while high
    rig.run(60);
    EXPECT_EQ(high_output(outs, 95), 0);
    // Samples 90 to 149 are rendered with reset high, so both late clock edges have passed by now
    // without moving the counter.
    EXPECT_EQ(high_output(outs, 149), 0);
}

TEST(SignalLogicModules, Counter2IgnoresAnEdgeAtTimeZero) {
    signal_rig rig;
    auto& one = rig.build(new ug_logic_counter, "Step Counter", counter_plugs(3));
    auto& two = rig.build(new ug_logic_counter2, "Step Counter2", counter_plugs(3));
    auto& clk = rig.constant(H); // high from the start
    auto& reset = rig.constant(L);
    // The casts give the list one element type, so that the same loop can wire both counter
    // classes.
    for (ug_base* m : {static_cast<ug_base*>(&one), static_cast<ug_base*>(&two)}) {
        rig.connect(clk, 0, *m, ug_logic_counter::pn_clock);
        rig.connect(reset, 0, *m, ug_logic_counter::pn_reset);
    }
    std::vector<rig_capture*> a{&rig.capture(one, ug_logic_counter::pn_out),
                                &rig.capture(one, ug_logic_counter::pn_out + 1),
                                &rig.capture(one, ug_logic_counter::pn_out + 2)};
    std::vector<rig_capture*> b{&rig.capture(two, ug_logic_counter2::pn_out),
                                &rig.capture(two, ug_logic_counter2::pn_out + 1),
                                &rig.capture(two, ug_logic_counter2::pn_out + 2)};
    rig.run(200);
    // The first counter takes a clock that is high from the start as an edge and moves to output
    // 1; the second stays at output 0.
    EXPECT_EQ(high_output(a, 199), 1);
    EXPECT_EQ(high_output(b, 199), 0);
    EXPECT_FALSE(rig.engine.IsLinked(&one)); // still inputs: it rests
}

TEST(SignalLogicModules, CounterWithoutOutputsDoesNothing) {
    signal_rig rig;
    auto& counter = rig.build(new ug_logic_counter, "Step Counter", counter_plugs(0));
    // Twenty edges, from 5 to 195, all within the run, reach a counter that has no output to step
    // to.
    auto& clk = rig.stream(clock_edges(5, 10, 20));
    rig.connect(clk, 0, counter, ug_logic_counter::pn_clock);
    rig.constant(L, counter, ug_logic_counter::pn_reset);
    rig.run(256);
    EXPECT_EQ(counter.plug_count(), 2);
}

TEST(SignalLogicModules, DecadeCounterWrapsAfterTen) {
    module_rig rig;
    auto& counter = rig.add(new ug_logic_decade);
    // Eleven clocks, one more than the counter has outputs, rising at 5, 15 and so on up to 105.
    auto& clk = rig.stream(clock_edges(5, 10, 11));
    rig.connect(clk, 0, counter, ug_logic_decade::pn_clock);
    rig.constant(L, counter, ug_logic_decade::pn_reset);
    std::vector<rig_capture*> outs;
    for (int i = 0; i < 10; ++i) outs.push_back(&rig.capture(counter, 2 + i));
    rig.run(200);
    // Clock k rises at 5 + 10 (k - 1).
    EXPECT_EQ(high_output(outs, 4), 0);
    EXPECT_EQ(high_output(outs, 85), 9);
    EXPECT_EQ(high_output(outs, 95), 0); // ten clocks: B0 again
    // The eleventh clock at 105 moves on to output 1, and no later clock changes it.
    EXPECT_EQ(high_output(outs, 199), 1);
}

TEST(SignalLogicModules, BinaryCounterCountsAndWrapsItsOutputs) {
    module_rig rig;
    auto& counter = rig.add(new ug_logic_Bin_Count);
    auto& clk = rig.stream(clock_edges(0, 4, 257)); // the edge at time 0 does not count
    auto& reset = rig.constant(L);
    rig.connect(clk, 0, counter, ug_logic_Bin_Count::pn_clock);
    rig.connect(reset, 0, counter, ug_logic_Bin_Count::pn_reset);
    std::vector<rig_capture*> bits;
    for (int i = 0; i < 8; ++i) bits.push_back(&rig.capture(counter, 2 + i));
    rig.run(1100);
    // Reads the outputs as one number, output i having the weight 2^i.
    auto value_at = [&](size_t t) {
        int v = 0;
        for (int i = 0; i < 8; ++i)
            if (bits[static_cast<size_t>(i)]->samples.at(t) == H) v |= 1 << i;
        return v;
    };
    EXPECT_EQ(value_at(3), 0);
    EXPECT_EQ(value_at(4), 1);
    // With an edge every four samples and the one at time 0 ignored, the count at time 4 k is k:
    // time 20 gives 5, so outputs 0 and 2 are high.
    EXPECT_EQ(value_at(5 * 4), 5);
    EXPECT_EQ(value_at(255 * 4), 255);
    EXPECT_EQ(value_at(256 * 4), 0); // 256 clocks: every output at 0 V again

    reset.set_value(rig.now(), H);
    rig.run(8);
    reset.set_value(rig.now(), L);
    rig.run(64);
    EXPECT_EQ(value_at(rig.now() - 1), 0);
}

TEST(SignalLogicModules, ShiftRegisterShiftsDataUpAndOut) {
    module_rig rig;
    auto& shift = rig.add(new ug_logic_shift);
    auto& clk = rig.stream(clock_edges(10, 10, 100));
    // The span ends before 40, so the clocks at 10, 20 and 30 shift in ones and the clock at 40
    // already takes a zero.
    auto& data = rig.stream(pulses({{0, 40}})); // high for the first three clocks
    auto& reset = rig.constant(L);
    rig.connect(clk, 0, shift, ug_logic_shift::pn_clock);
    rig.connect(data, 0, shift, ug_logic_shift::pn_input);
    rig.connect(reset, 0, shift, ug_logic_shift::pn_reset);
    std::vector<rig_capture*> bits;
    // The three inputs come first, which puts the outputs at plugs 3 to 12.
    for (int i = 0; i < 10; ++i) bits.push_back(&rig.capture(shift, 3 + i));
    rig.run(300);
    auto value_at = [&](size_t t) {
        int v = 0;
        for (int i = 0; i < 10; ++i)
            if (bits[static_cast<size_t>(i)]->samples.at(t) == H) v |= 1 << i;
        return v;
    };
    EXPECT_EQ(value_at(9), 0);
    EXPECT_EQ(value_at(10), 0b1);
    EXPECT_EQ(value_at(30), 0b111); // B0, B1, B2 after three clocks
    EXPECT_EQ(value_at(40), 0b1110);
    // The tenth clock is seven after the third, so 0b111 has moved up by seven places; two clocks
    // later just its lowest bit is left, at B9.
    EXPECT_EQ(value_at(100), 0b1110000000); // B7, B8, B9 after ten clocks
    EXPECT_EQ(value_at(120), 0b1000000000);
    EXPECT_EQ(value_at(130), 0); // gone beyond B9

    data.set_value(rig.now(), H);
    rig.run(105); // the reset below falls between clocks
    // The register must hold ones here, otherwise the zero expected after the reset would prove
    // nothing.
    EXPECT_NE(value_at(rig.now() - 1), 0);
    reset.set_value(rig.now(), H);
    // These four samples run from 405 to 408 and the next clock is at 410, so the reset has to
    // clear the outputs without a clock.
    rig.run(4);
    EXPECT_EQ(value_at(rig.now() - 1), 0);
}

} // namespace
