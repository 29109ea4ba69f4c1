// The envelopes in a container, their inputs given as a document gives them:
// segment timings from the rate voltages, gate handling (static and
// streaming), retrigger and release paths, hard stops, the 8-stage sustain
// and end choices, and the multistage envelope playing the editor's arrays.

#include "modules/signal/ug_envelope.h"
#include "modules/signal/ug_envelope_ms.h"

#include "engine/ModuleRegistry.h"
#include "engine/connector.h"
#include "engine/env_segment_list.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/pin_defaults_fixture.h"
#include "tests/modules/signal/signal_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double fs = 44100.0;
// Samples of a full-scale change at 0 V: 9.84 ms.
const double full_scale_0v = std::exp2(-20.0 / 3.0) * fs;

// An envelope in the root container with a gate source (unless told not
// to), given sources for some inputs, texts for others and its pin defaults
// for the rest; "Signal Out" is captured from time 0.
struct env_rig {
    container_rig rig{64};
    // Must be set before feed() or start(), which both dereference it.
    ug_envelope_base* env = nullptr;
    // Stays null when start() is told to make no gate source, so set_gate() can't be used then.
    rig_source* gate = nullptr;
    rig_capture* out = nullptr;

    // Values here are in sample units, where 1.0 is 10 V; the texts given to start() are in volts.
    // A source of 0.5 and the text "5" therefore mean the same level.
    rig_source* feed(int plug, float value) {
        auto* s = rig.add<rig_source>();
        s->value = value;
        connect_plugs(s->get_plug(0), env->get_plug(plug));
        return s;
    }
    rig_source* feed_stream(int plug, rig_source::generator g) {
        rig_source* s = feed(plug, 0.0f);
        s->stream = std::move(g);
        return s;
    }
    // Sources for other inputs have to be fed before this call, because it ends by building the
    // container. Pin defaults come after the wires and texts, as they are meant for the inputs
    // that got neither.
    void start(int out_plug, const std::vector<std::pair<int, const char*>>& texts = {},
               bool gate_source = true) {
        // The gate begins at 0 V, so a test sees a rise only when it calls set_gate().
        if (gate_source) gate = feed(0, 0.0f);
        out = rig.add<rig_capture>();
        connect_plugs(env->get_plug(out_plug), out->get_plug(0));
        for (const auto& [plug, text] : texts) env->get_plug(plug)->SetValueText(text);
        give_pin_defaults(*env);
        rig.build();
    }
    // Stamped with the present engine time, so the change falls on the first sample of the next
    // run. Reading now() before that run gives the index of that sample.
    void set_gate(float v) { gate->set_value(rig.engine.now(), v); }
    void run(int n) { rig.run(n); }
    uint32_t now() const { return rig.engine.now(); }
    const std::vector<float>& samples() const { return out->samples; }
    // Capture starts at time 0, so a time is also an index. A time that hasn't been run yet throws
    // instead of reading past the end.
    float at(uint32_t t) const { return out->samples.at(t); }
};

// ADSR with rates and sustain as texts (volts).
std::unique_ptr<env_rig> adsr(const char* attack, const char* decay, const char* sustain,
                              const char* release) {
    auto r = std::make_unique<env_rig>();
    r->env = r->rig.add<ug_adsr>();
    r->start(ug_adsr::pn_signal_out, {{ug_adsr::pn_attack, attack},
                                      {ug_adsr::pn_decay, decay},
                                      {ug_adsr::pn_sustain, sustain},
                                      {ug_adsr::pn_release, release}});
    return r;
}

// First time at or after from whose sample is within 1e-6 of v; -1 when none.
long first_at(const std::vector<float>& s, size_t from, float v) {
    // A miss returns -1, which then fails the caller's range check or ASSERT_GE.
    for (size_t i = from; i < s.size(); ++i)
        if (std::fabs(s[i] - v) < 1e-6f) return static_cast<long>(i);
    return -1;
}

// Compares neighbours from index from up to, but not including, to, and stops early at the end of
// the capture. A range with fewer than two samples gives 0.
float largest_step(const std::vector<float>& s, size_t from, size_t to) {
    float m = 0.0f;
    for (size_t i = from + 1; i < to && i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
    return m;
}

TEST(EnvelopeRates, StepsAndCounts) {
    // 0 V: 9.84 ms per full scale; each volt doubles it.
    EXPECT_NEAR(1.0 / ug_envelope_base::rate_step(0.0f, 44100.0f), full_scale_0v, 1e-3);
    // 0.5 is 5 V: five doublings of 9.84 ms give 0.315 s. The next line has ten doublings, 1024
    // times as long, which is 10.08 s.
    EXPECT_NEAR(1.0 / ug_envelope_base::rate_step(0.5f, 44100.0f) / fs, 0.315, 0.001);
    EXPECT_NEAR(1.0 / ug_envelope_base::rate_step(1.0f, 44100.0f) / fs, 10.08, 0.01);
    // A time too long for a float still moves (a step of 0 would mean a hold).
    EXPECT_GT(ug_envelope_base::rate_step(20.0f, 44100.0f), 0.0f);
    // Fractions are cut off, anything below one sample and NaN become 1, and quotients too large
    // for the type stop at INT32_MAX, so a segment has at least one sample.
    const struct {
        float quotient;
        int32_t samples;
    } counts[] = {{433.9f, 433}, {0.0f, 1}, {0.4f, 1}, {NAN, 1}, {5e9f, INT32_MAX}, {INFINITY, INT32_MAX}};
    for (const auto& c : counts)
        EXPECT_EQ(ug_envelope_base::counted_samples(c.quotient), c.samples) << c.quotient;
}

// Lengths follow from the distance covered: a full scale takes about 434 samples at 0 V, so the
// decay from 1.0 to 0.5 and the release from 0.5 to 0 take about 217 each.
TEST(EnvelopeADSR, TimingsAtZeroVolts) {
    auto r = adsr("0", "0", "5", "0");
    r->run(100);
    r->set_gate(0.5f);
    r->run(2000);
    const auto& s = r->samples();
    EXPECT_EQ(s[99], 0.0f);
    // Attack: one full scale; decay and release: half of one.
    const long top = first_at(s, 100, 1.0f);
    // Sample 100 already carries the first step, so a ramp of n steps ends at index 100 + n - 1;
    // the + 1 makes up for that.
    EXPECT_NEAR(top - 100 + 1, full_scale_0v, 1.0);
    const long sustain = first_at(s, static_cast<size_t>(top), 0.5f);
    // No + 1 here: top is the last sample of the attack, and the decay's first step is the one
    // after it.
    EXPECT_NEAR(sustain - top, full_scale_0v / 2, 1.0);
    EXPECT_EQ(s.back(), 0.5f);
    r->set_gate(0.0f);
    const uint32_t fall = r->now();
    r->run(1000);
    EXPECT_NEAR(first_at(r->samples(), fall, 0.0f) - fall + 1, full_scale_0v / 2, 1.0);
    // Resting with static inputs: out of the run list.
    EXPECT_FALSE(r->rig.engine.IsLinked(r->env));
    EXPECT_EQ(r->out->last_state(), ST_STATIC);
}

// The attack ends near sample 434 and the decay near 651, so gates of 200, 500 and 1500 samples
// end in three different segments.
TEST(EnvelopeADSR, AReleaseAnywhereBeforeTheEndGoesToTheReleaseFromThePresentLevel) {
    const struct {
        const char* name;
        int gate_samples;
    } cases[] = {{"during the attack", 200}, {"during the decay", 500}, {"during the sustain", 1500}};
    for (const auto& c : cases) {
        auto r = adsr("0", "0", "5", "0");
        r->set_gate(1.0f);
        r->run(c.gate_samples);
        r->set_gate(0.0f);
        const uint32_t fall = r->now();
        r->run(1200);
        const auto& s = r->samples();
        // The level the release has to start from, which also sets its length. After 200 samples
        // the attack is at about 0.46, so the fall takes about 200 samples; after 500 the decay is
        // at about 0.85 and it takes about 368.
        const float from = s[fall - 1];
        // Beginning at fall itself compares the first released sample with the last gated one, so
        // an upward jump at the gate's fall is caught too.
        for (size_t i = fall; i < s.size(); ++i) ASSERT_LE(s[i], s[i - 1]) << c.name << " at " << i;
        EXPECT_NEAR(first_at(s, fall, 0.0f) - fall + 1, from * full_scale_0v, 1.5) << c.name;
    }
}

// A 3 V release is eight times slower than one at 0 V, about 3470 samples per full scale. After
// 1000 samples the level has dropped only from 0.5 to about 0.21, so the new gate arrives in
// mid-release.
TEST(EnvelopeADSR, ARetriggerDuringTheReleaseStartsTheAttackFromThePresentLevel) {
    auto r = adsr("0", "0", "5", "3");
    r->set_gate(1.0f);
    r->run(1000);
    r->set_gate(0.0f);
    r->run(1000);
    const uint32_t rise = r->now();
    const float before = r->samples().back();
    ASSERT_GT(before, 0.1f);
    r->set_gate(1.0f);
    r->run(300);
    const auto& s = r->samples();
    EXPECT_GT(s[rise + 10], before);
    // One attack step is about 0.0023, and no change around the rise may exceed it by more than
    // 1%. A restart from 0 would show as a step of about 0.21.
    EXPECT_LT(largest_step(s, rise - 5, rise + 100), 1.01f / static_cast<float>(full_scale_0v));
}

// In the first block nothing is wired to the gate, and the pin default alone must carry the
// envelope to its sustain level. In the second a wired gate at 0 V must keep it at 0.
TEST(EnvelopeADSR, AnUnwiredGateReadsOneVoltAndAZeroVoltGateIsLow) {
    {
        env_rig r;
        r.env = r.rig.add<ug_adsr>();
        r.start(ug_adsr::pn_signal_out, {{ug_adsr::pn_decay, "0"}},
                false); // sustain 7 V, overall 10 V by default
        r.run(1000);
        EXPECT_FLOAT_EQ(r.samples().back(), 0.7f);
    }
    {
        env_rig r;
        r.env = r.rig.add<ug_adsr>();
        r.start(ug_adsr::pn_signal_out);
        r.set_gate(0.0f);
        r.run(500);
        EXPECT_EQ(r.samples().back(), 0.0f);
    }
}

TEST(EnvelopeADSR, AStreamingGateIsFollowedToTheSample) {
    env_rig r;
    r.env = r.rig.add<ug_adsr>();
    // Exactly 0 V counts as low; the gate is high from 100 to 299.
    r.feed_stream(ug_adsr::pn_gate,
                  [](uint32_t t) { return t >= 100 && t < 300 ? 0.3f : (t < 100 ? 0.0f : -0.2f); });
    // The gate already has its streaming source, so start() is told not to wire another. Decay and
    // sustain can stay at their defaults: the gate falls after 200 samples, well before the attack
    // would end at about 434.
    r.start(ug_adsr::pn_signal_out, {{ug_adsr::pn_attack, "0"}, {ug_adsr::pn_release, "0"}}, false);
    r.run(1000);
    const auto& s = r.samples();
    EXPECT_EQ(s[99], 0.0f);
    // The attack's first step must be on the very sample where the gate goes high, and the checks
    // at 299 and 300 ask the same of the fall.
    EXPECT_GT(s[100], 0.0f);
    EXPECT_GT(s[299], s[298]);
    EXPECT_LT(s[300], s[299]);
    // The level reached in 200 samples is about 0.46, so the release should take about as long as
    // the gate was high.
    EXPECT_NEAR(first_at(s, 300, 0.0f) - 300 + 1, s[299] * full_scale_0v, 1.5);
}

TEST(EnvelopeADSR, StreamingRateAndLevelInputsAreFollowedSampleBySample) {
    // A streaming attack rate of 0 V takes as long as a static one.
    env_rig r;
    r.env = r.rig.add<ug_adsr>();
    r.feed_stream(ug_adsr::pn_attack, [](uint32_t) { return 0.0f; });
    // The sustain level streams: the hold follows it.
    r.feed_stream(ug_adsr::pn_sustain,
                  [](uint32_t t) { return 0.4f + 0.1f * std::sin(static_cast<float>(t) * 0.01f); });
    r.start(ug_adsr::pn_signal_out, {{ug_adsr::pn_decay, "0"}});
    r.set_gate(1.0f);
    r.run(3000);
    const auto& s = r.samples();
    // The crossing sample belongs to the decay: the peak is the sample before.
    const auto peak = std::max_element(s.begin(), s.begin() + 1000) - s.begin();
    // The sustain stream never exceeds 0.5, so the largest of the first 1000 samples can only be
    // the top of the attack.
    EXPECT_NEAR(peak + 1, full_scale_0v, 1.0);
    EXPECT_GT(s[static_cast<size_t>(peak)], 0.999f);
    // By sample 2000 the decay is long over. With the overall level at its 10 V default, the
    // output must equal the sustain input at the same time t, with no lag.
    for (uint32_t t = 2000; t < 3000; t += 97)
        EXPECT_FLOAT_EQ(s[t], 0.4f + 0.1f * std::sin(static_cast<float>(t) * 0.01f)) << t;
}

// With a static overall level the hold takes the new sustain value at once. With a streaming one
// it still reads 0.5 just after the change.
TEST(EnvelopeADSR, AStaticSustainChangeMovesTheHoldAtOnceUnlessTheOverallLevelStreams) {
    for (const bool overall_streams : {false, true}) {
        env_rig r;
        r.env = r.rig.add<ug_adsr>();
        rig_source* sustain = r.feed(ug_adsr::pn_sustain, 0.5f);
        if (overall_streams) r.feed_stream(ug_adsr::pn_overall_level, [](uint32_t) { return 1.0f; });
        r.start(ug_adsr::pn_signal_out, {{ug_adsr::pn_decay, "0"}});
        r.set_gate(1.0f);
        r.run(1000);
        sustain->set_value(r.now(), 0.3f);
        // Taken before the next run, so it names the first sample that can show the change, and
        // change - 1 the last one before it.
        const uint32_t change = r.now();
        r.run(200);
        EXPECT_FLOAT_EQ(r.at(change - 1), 0.5f);
        EXPECT_FLOAT_EQ(r.at(change + 1), overall_streams ? 0.5f : 0.3f) << overall_streams;
    }
}

TEST(EnvelopeADSR, VeryLongSegmentTimesRampInsteadOfJumping) {
    // 100 V and 200 V: far more samples than a count holds (200 V overflows
    // the time itself).
    for (const char* attack : {"100", "200"}) {
        auto r = adsr(attack, "0", "5", "0");
        r->set_gate(1.0f);
        r->run(2000);
        EXPECT_LT(r->samples().back(), 1e-6f) << attack;
        // Still being in segment 0 shows that the attack was not counted as finished. The level
        // check alone could not tell a slow ramp from one that had already moved on.
        EXPECT_EQ(r->env->get_current_segment(), 0) << attack;
    }
}

// Three situations in turn: a stop while holding, a fresh gate after it, and a stop when the
// envelope already rests at 0.
TEST(EnvelopeADSR, AHardStopFadesToZeroInAboutFifteenSamplesAndTheNextGateRestarts) {
    auto r = adsr("0", "0", "7", "0");
    r->set_gate(1.0f);
    r->run(1000);
    ASSERT_FLOAT_EQ(r->samples().back(), 0.7f);
    r->env->add_event(r->env->new_event(r->now(), UET_HARD_STOP, 0, 60, 64), true);
    const uint32_t stop = r->now();
    r->run(100);
    const long zero = first_at(r->samples(), stop, 0.0f);
    // The + 1 counts the sample at the stop time itself. The 0 V release would need about 304
    // samples from 0.7, so 14 to 16 can only be the separate fade.
    EXPECT_GE(zero - static_cast<long>(stop) + 1, 14);
    EXPECT_LE(zero - static_cast<long>(stop) + 1, 16);
    // The stop counts as a release although the gate input is still high.
    EXPECT_TRUE(r->env->is_released());
    EXPECT_EQ(r->samples().back(), 0.0f);
    // The gate is still high: only a new rise restarts it.
    r->set_gate(0.0f);
    // This short run lets the envelope see the low gate; without it the fall and the rise would
    // carry the same time.
    r->run(10);
    r->set_gate(1.0f);
    r->run(1000);
    EXPECT_FLOAT_EQ(r->samples().back(), 0.7f);
    // Resting at 0 after the release: a hard stop changes nothing.
    r->set_gate(0.0f);
    r->run(1000);
    // The envelope must have left the run list first, so that the next stop reaches it while it
    // sleeps.
    ASSERT_FALSE(r->rig.engine.IsLinked(r->env));
    r->env->add_event(r->env->new_event(r->now(), UET_HARD_STOP, 0, 60, 64), true);
    r->run(64);
    EXPECT_EQ(r->samples().back(), 0.0f);
    // The stop leaves the envelope in the segment where its release ended.
    EXPECT_EQ(r->env->get_current_segment(), 2);
}

// 8 stage with every rate at 0 V: 0 -> 10 V -> 6 V -> 8 V (hold), on
// release 2 V -> 0.
struct stage_case {
    const char* name;
    const char* sus;
    const char* end;
    // Checked in sequence, each search starting where the previous level was found, so a level
    // that appears too early does not count.
    std::vector<float> while_held; // levels passed in order with the gate high
    float held;                    // the level at the end of the hold
    // Empty when the envelope has already run out while the gate was high; the output must then
    // still be 0 after the fall.
    std::vector<float> released;   // levels passed after the fall
};

// Only the rates and the two choices are given, so the levels are the pin defaults. When the hold
// segment is also the end, it ramps to 0 and nothing is held.
TEST(Envelope8Stage, SustainAndEndSegmentChoices) {
    const std::vector<stage_case> cases = {
        {"defaults: hold segment 2, end 4", "2", "4", {1.0f, 0.6f, 0.8f}, 0.8f, {0.2f, 0.0f}},
        {"no sustain (10): runs to the end", "10", "4", {1.0f, 0.6f, 0.8f, 0.2f, 0.0f}, 0.0f, {}},
        {"end 2: hold 2 is the end, which ramps to 0", "2", "2", {1.0f, 0.6f, 0.0f}, 0.0f, {}},
        {"end 0: every start ramps to 0", "2", "0", {}, 0.0f, {}},
        {"wired numbers outside the list stay inside", "-3", "20", {1.0f, 0.6f, 0.8f, 0.2f, 0.0f}, 0.0f, {}},
    };
    for (const stage_case& c : cases) {
        env_rig r;
        r.env = r.rig.add<ug_8_stage>();
        std::vector<std::pair<int, const char*>> texts = {{ug_8_stage::pn_sustain_segment, c.sus},
                                                          {ug_8_stage::pn_end_segment, c.end}};
        // The rates are on the odd plugs, 1 to 15.
        for (int n = 0; n < 8; ++n) texts.emplace_back(2 * n + 1, "0");
        r.start(ug_8_stage::pn_signal_out, texts);
        r.set_gate(1.0f);
        // Long enough for the whole path: five segments at 0 V cover 1.0, 0.4, 0.2, 0.6 and 0.2 of
        // full scale, about 1040 samples together.
        r.run(3000);
        size_t at = 0;
        for (float level : c.while_held) {
            const long t = first_at(r.samples(), at, level);
            ASSERT_GE(t, 0) << c.name << ": " << level;
            at = static_cast<size_t>(t);
        }
        EXPECT_NEAR(r.samples().back(), c.held, 1e-6) << c.name;
        r.set_gate(0.0f);
        // Moves the search to the fall, so levels passed while the gate was high can't satisfy the
        // released list.
        at = r.now();
        r.run(2000);
        for (float level : c.released) {
            const long t = first_at(r.samples(), at, level);
            ASSERT_GE(t, 0) << c.name << ": " << level;
            at = static_cast<size_t>(t);
        }
        EXPECT_EQ(r.samples().back(), 0.0f) << c.name;
    }
}

TEST(Envelope8Stage, LoweringTheEndBelowTheRunningSegmentHoldsItsLevelUntilTheGateFalls) {
    env_rig r;
    r.env = r.rig.add<ug_8_stage>();
    // A source whose value can change during the run, which a text given at the start could not
    // do. Its plugs have to be made before get_plug(0) can be connected.
    auto* end = new value_source(DT_ENUM);
    make_plugs(*end, r.rig.engine);
    r.rig.root.add_module(end);
    connect_plugs(end->get_plug(0), r.env->get_plug(ug_8_stage::pn_end_segment));
    // Every rate 0 V but segment 3's (5 V: 0.8 to 0.2 takes 0.19 s).
    std::vector<std::pair<int, const char*>> texts = {{ug_8_stage::pn_sustain_segment, "10"}};
    // At 5 V segment 3 takes about 8300 samples for its 0.6 of full scale. The three before it end
    // near 695, so sample 2000 is safely inside it.
    for (int n = 0; n < 8; ++n) texts.emplace_back(2 * n + 1, n == 3 ? "5" : "0");
    end->set(0, 4);
    r.start(ug_8_stage::pn_signal_out, texts);
    r.set_gate(1.0f);
    r.run(2000);
    ASSERT_EQ(r.env->get_current_segment(), 3);
    // The end now lies behind the running segment. That segment still finishes its ramp to 0.2,
    // but segment 4 does not follow while the gate is high.
    end->set(r.now(), 1);
    r.run(20000);
    EXPECT_FLOAT_EQ(r.samples().back(), 0.2f);
    EXPECT_EQ(r.env->get_current_segment(), 3);
    r.set_gate(0.0f);
    r.run(1000);
    EXPECT_EQ(r.samples().back(), 0.0f);
}

// --- multistage ------------------------------------------------------------------

struct envelope_document : test_document {
    // Borrowed, not owned; the test can go on appending to the list after the envelope has been
    // set up.
    env_segment_list* list = nullptr;
    env_segment_list* GetEnvelopeSegments() override { return list; }
};

document_plug_info plug_info(int pin, int32_t direction, int32_t datatype) {
    document_plug_info p;
    p.pin_index = pin;
    p.direction = direction;
    p.datatype = datatype;
    return p;
}

// Points: 10 V at 10 ms, 5 V at 20 ms (sustain), 0 at 30 ms: 441 samples each.
std::vector<env_segment> three_points(float sustain_level = 0.5f) {
    // Times count from the start of the envelope, not from the previous point, so 0.01, 0.02 and
    // 0.03 make three equal segments. The flag marks the point that holds.
    return make_env_segments({{1.0f, 0.01f, false}, {sustain_level, 0.02f, true}, {0.0f, 0.03f, false}});
}

// The document points at the list and the engine in this same object, so a rig must not be copied
// or moved. The list is declared before r and therefore destroyed after it, so it outlives the
// envelope that holds one of its arrays.
struct ms_rig {
    env_segment_list list;
    envelope_document doc;
    env_rig r;
    ug_envelope_ms* env = nullptr;

    explicit ms_rig(bool overall_source = false) {
        doc.engine = &r.rig.engine;
        doc.type = ModuleRegistry::Instance().LookupModule("Multistage Env");
        doc.list = &list;
        doc.plugs = {plug_info(0, DR_IN, DT_AUDIO), plug_info(1, DR_IN, DT_AUDIO),
                     plug_info(2, DR_OUT, DT_AUDIO), plug_info(3, DR_PARAMETER, DT_BOOL)};
        env = new ug_envelope_ms;
        // The envelope gets its plugs from the document, so this comes before it joins the
        // container and before feed() asks for a plug.
        env->setup_from_document(&doc);
        r.rig.root.add_module(env);
        // feed() and start() work through r.env, while env keeps the derived type for calls such
        // as held_array().
        r.env = env;
        if (overall_source) overall = r.feed(ug_envelope_ms::pn_overall_level, 1.0f);
    }
    void start() { r.start(ug_envelope_ms::pn_signal_out); }
    // Null unless the rig was made with an overall source. The initializer runs before the
    // constructor's body, so the pointer assigned there is kept.
    rig_source* overall = nullptr;
};

TEST(EnvelopeMultistage, PlaysTheEditorsPointsHoldsTheSustainPointAndReleases) {
    ms_rig m;
    m.list.append(three_points());
    m.start();
    m.r.set_gate(1.0f);
    m.r.run(2000);
    const auto& s = m.r.samples();
    EXPECT_NEAR(first_at(s, 0, 1.0f) + 1, 441, 1);
    // The search starts at 0 although the rise also crosses 0.5. A straight rise in 441 steps goes
    // from 0.49887 to 0.50113 there, so neither sample is within 1e-6 and the match is the sustain
    // point.
    EXPECT_NEAR(first_at(s, 0, 0.5f) + 1, 882, 1);
    EXPECT_FLOAT_EQ(s.back(), 0.5f);
    m.r.set_gate(0.0f);
    const uint32_t fall = m.r.now();
    m.r.run(1000);
    EXPECT_NEAR(first_at(m.r.samples(), fall, 0.0f) - fall + 1, 441, 1);
    // The envelope is the array's single holder.
    EXPECT_EQ(m.env->held_array()->reference_count.load(), 1);
}

TEST(EnvelopeMultistage, ReloadTakesTheNewestArrayAndAHeldSustainGlidesToItsNewLevel) {
    ms_rig m;
    m.list.append(three_points());
    m.start();
    m.r.set_gate(1.0f);
    m.r.run(2000);
    // Kept to compare with the array held after the reload and to read the count of the one given
    // up.
    const ug_env_seg_pointer* first = m.env->held_array();
    m.list.append(three_points(0.8f));
    m.env->on_command(ug_envelope_ms::reload_command, 0);
    m.r.run(2000);
    // The gate has stayed high throughout, so the new level is reached from the hold without a
    // retrigger.
    EXPECT_FLOAT_EQ(m.r.samples().back(), 0.8f);
    EXPECT_NE(m.env->held_array(), first);
    // The old array is read after the envelope let go of it, so a count of 0 must not make the
    // list free it on the spot.
    EXPECT_EQ(first->reference_count.load(), 0);
    EXPECT_EQ(m.env->held_array()->reference_count.load(), 1);
}

// Without an array the envelope must stay silent under a high gate, survive a reload that finds
// nothing, and play normally once a later reload finds one.
TEST(EnvelopeMultistage, AnEmptyListIsRefusedUntilTheEditorHandsOverAnArray) {
    ms_rig m;
    m.start();
    m.r.set_gate(1.0f);
    m.r.run(500);
    EXPECT_EQ(m.env->held_array(), nullptr);
    EXPECT_EQ(m.r.samples().back(), 0.0f);
    m.env->on_command(ug_envelope_ms::reload_command, 0); // still nothing to take
    m.r.set_gate(0.0f);
    // The gate has to be seen low before it rises again, since the array arrives between two gates
    // and a new rise is what starts it.
    m.r.run(100);
    m.list.append(three_points());
    m.env->on_command(ug_envelope_ms::reload_command, 0);
    m.r.set_gate(1.0f);
    m.r.run(2000);
    EXPECT_FLOAT_EQ(m.r.samples().back(), 0.5f);
}

TEST(EnvelopeMultistage, AnArrayWithoutALastRecordEndsAtItsLastRecord) {
    ms_rig m;
    m.list.append({{1.0f, 100.0f, ENV_SEG_PLAIN}, {0.25f, 100.0f, ENV_SEG_PLAIN}});
    m.start();
    m.r.set_gate(1.0f);
    m.r.run(2000);
    // Neither record carries an end mark, so the index of the last of the two is taken as the end.
    EXPECT_EQ(m.env->end_segment, 1);
    EXPECT_FLOAT_EQ(m.r.samples().back(), 0.25f); // no sustain: rests at the last level
}

// The output is the held level times the overall level: 0.5 x 0.5 = 0.25. The envelope must pick
// up the change while resting in its hold, then announce a static output again.
TEST(EnvelopeMultistage, AnOverallLevelChangeDuringAHoldReachesTheOutput) {
    ms_rig m(true);
    m.list.append(three_points());
    m.start();
    m.r.set_gate(1.0f);
    m.r.run(2000);
    ASSERT_FLOAT_EQ(m.r.samples().back(), 0.5f);
    m.overall->set_value(m.r.now(), 0.5f);
    m.r.run(200);
    EXPECT_FLOAT_EQ(m.r.samples().back(), 0.25f);
    EXPECT_EQ(m.r.out->last_state(), ST_STATIC);
}

TEST(EnvelopeMultistage, AHardStopFadesAndTheEnvelopeRestsPastTheEnd) {
    ms_rig m;
    m.list.append(three_points());
    m.start();
    m.r.set_gate(1.0f);
    m.r.run(2000);
    m.env->add_event(m.env->new_event(m.r.now(), UET_HARD_STOP, 0, 60, 64), true);
    const uint32_t stop = m.r.now();
    m.r.run(100);
    const long zero = first_at(m.r.samples(), stop, 0.0f);
    // From the 0.5 hold to 0 in 14 to 16 samples, where the list's own last segment would take
    // 441.
    EXPECT_GE(zero - static_cast<long>(stop) + 1, 14);
    EXPECT_LE(zero - static_cast<long>(stop) + 1, 16);
}

} // namespace
