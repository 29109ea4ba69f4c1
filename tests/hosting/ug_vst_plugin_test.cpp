// The "VST Plugin" engine module around nested test plug-ins: its audio
// routines (direct and in 32-frame pieces), replacing and accumulating.
#include "tests/hosting/vst_plugin_module_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "framework/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A ramp that is never 0, so a delivered 0 is a written zero.
float ramp(uint32_t t) {
    return static_cast<float>(t + 1);
}

struct aligned_run {
    std::vector<float> out;
    std::vector<int> calls;
    int delay = 0;
};

// The plain plug-in (a pass-through) with "Data Alignment Fix", fed a ramp
// in runs of sub_block samples, or of seeded lengths 1..sub_block.
aligned_run run_aligned(int sub_block, int samples, bool seeded_blocks) {
    vst_module_rig r(sub_block);
    EXPECT_EQ(r.load(nested_form("plain")), 0);
    auto& m = r.build({.alignment_fix = true});
    auto& in = r.rig.stream(ramp);
    r.rig.connect(in, 0, m, r.input_plug(0));
    auto& out = r.rig.capture(m, r.output_plug(0));
    if (seeded_blocks) {
        qv::srand15(7);
        for (int left = samples; left > 0;) {
            const int n = std::min(left, 1 + qv::rand15() % sub_block);
            r.rig.run(n);
            left -= n;
        }
    } else {
        r.rig.run(samples, sub_block);
    }
    return {out.samples, r.calls(), m.piece_delay()};
}

} // namespace

TEST(VstPluginModule, DataAlignmentFixDeliversEverySampleOnceInOrderAtABoundedDelay) {
    const aligned_run whole = run_aligned(32, 320, false);
    for (size_t t = 0; t < whole.out.size(); ++t) ASSERT_EQ(whole.out[t], ramp(static_cast<uint32_t>(t))) << t;
    EXPECT_EQ(whole.delay, 0);

    const aligned_run tens = run_aligned(10, 200, false);
    for (int t = 0; t < 30; ++t) EXPECT_EQ(tens.out[t], 0.0f) << "three empty runs, at " << t;
    for (size_t t = 30; t < tens.out.size(); ++t) ASSERT_EQ(tens.out[t], ramp(static_cast<uint32_t>(t - 30))) << t;
    EXPECT_EQ(tens.delay, 30);

    const aligned_run mixed = run_aligned(96, 20000, true);
    uint32_t next = 0; // the next input sample due
    int last_delay = 0;
    for (size_t t = 0; t < mixed.out.size(); ++t) {
        if (mixed.out[t] != 0.0f) {
            ASSERT_EQ(mixed.out[t], ramp(next)) << "no sample skipped or repeated, at " << t;
            ++next;
        }
        const int delay = static_cast<int>(t + 1 - next);
        ASSERT_GE(delay, last_delay) << t;
        ASSERT_LE(delay, 31) << t;
        last_delay = delay;
    }
    EXPECT_EQ(last_delay, mixed.delay);
    EXPECT_GT(next, 19000u);

    for (const aligned_run* r : {&whole, &tens, &mixed}) {
        ASSERT_FALSE(r->calls.empty());
        for (int frames : r->calls) ASSERT_EQ(frames, 32) << "the plug-in processes whole pieces only";
    }
}

TEST(VstPluginModule, DirectRoutineCallsThePluginOncePerRunWithItsLength) {
    vst_module_rig r(10);
    ASSERT_EQ(r.load(nested_form("plain")), 0);
    auto& m = r.build();
    auto& in = r.rig.stream(ramp);
    r.rig.connect(in, 0, m, r.input_plug(0));
    auto& out = r.rig.capture(m, r.output_plug(0));
    r.rig.run(100, 10);
    for (size_t t = 0; t < out.samples.size(); ++t) ASSERT_EQ(out.samples[t], ramp(static_cast<uint32_t>(t)));
    EXPECT_EQ(r.calls(), std::vector<int>(10, 10));
}

// Accumulating calls add into outputs that hold the last run's samples
// unless cleared: the output equals the input only when they are.
TEST(VstPluginModule, AccumulatingPluginsGetClearedOutputs) {
    const struct {
        const char* form;
        vst_module_options options;
    } cases[] = {
        {"accumulate", {}},
        {"accumulate", {.alignment_fix = true}},
        {"plain", {.replacing_fix = true}},
        {"plain", {.replacing_fix = true, .alignment_fix = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.form << " alignment " << c.options.alignment_fix);
        vst_module_rig r(32);
        ASSERT_EQ(r.load(nested_form(c.form)), 0);
        auto& m = r.build(c.options);
        auto& in = r.rig.stream(ramp);
        r.rig.connect(in, 0, m, r.input_plug(0));
        auto& out = r.rig.capture(m, r.output_plug(0));
        r.rig.run(320, 32);
        for (size_t t = 0; t < out.samples.size(); ++t) ASSERT_EQ(out.samples[t], ramp(static_cast<uint32_t>(t))) << t;
        for (int frames : r.calls()) ASSERT_EQ(frames, nested_query::accumulating + 32);
    }
}

// A fix switched while running changes the routine and keeps the pieces:
// switched on again, the output goes on at the delay it had, with no new
// empty runs.
TEST(VstPluginModule, FixSwitchedWhileRunningChangesTheRoutineAndKeepsThePieces) {
    vst_module_rig r(10);
    ASSERT_EQ(r.load(nested_form("plain")), 0);
    auto& m = r.build({.alignment_fix = true});
    auto& in = r.rig.stream(ramp);
    auto& fix = r.rig.add(new bool_source);
    auto& replacing_fix = r.rig.add(new bool_source);
    r.rig.connect(in, 0, m, r.input_plug(0));
    r.rig.connect(fix, 0, m, r.fix_plug(ug_vst_plugin::pn_data_alignment_fix));
    r.rig.connect(replacing_fix, 0, m, r.fix_plug(ug_vst_plugin::pn_process_replacing_fix));
    auto& out = r.rig.capture(m, r.output_plug(0));
    fix.set(0, true);
    r.rig.run(50, 10);
    EXPECT_EQ(m.piece_delay(), 30);

    fix.set(r.rig.now(), false);
    replacing_fix.set(r.rig.now(), true);
    r.rig.run(20, 10);
    for (int t = 50; t < 70; ++t) EXPECT_EQ(out.samples[t], ramp(t)) << "direct, at " << t;

    fix.set(r.rig.now(), true);
    r.rig.run(30, 10);
    for (int t = 70; t < 100; ++t) EXPECT_NE(out.samples[t], 0.0f) << t;
    EXPECT_EQ(m.piece_delay(), 30);
    const int acc = nested_query::accumulating;
    EXPECT_EQ(r.calls(), (std::vector<int>{32, acc + 10, acc + 10, acc + 32}));
}

// The plug-in declares more channels than the module has plugs (65 outputs
// in the huge form, all written): extra inputs read zeros and extra outputs
// write into scratch, never past the blocks (AddressSanitizer watches).
TEST(VstPluginModule, PluginsWithMoreChannelsThanPlugsStayInBounds) {
    for (const char* form : {"plain", "huge_programs"}) {
        for (bool pieces : {false, true}) {
            SCOPED_TRACE(testing::Message() << form << " pieces " << pieces);
            vst_module_rig r(64);
            ASSERT_EQ(r.load(nested_form(form)), 0);
            auto& m = r.build({.inputs = 1, .outputs = 1, .alignment_fix = pieces});
            auto& in = r.rig.stream(ramp);
            r.rig.connect(in, 0, m, r.input_plug(0));
            auto& out = r.rig.capture(m, r.output_plug(0));
            r.rig.run(256, 64);
            for (size_t t = 0; t < out.samples.size(); ++t) ASSERT_EQ(out.samples[t], ramp(static_cast<uint32_t>(t)));
        }
    }
}

// An instrument with 80 outputs, each with a plug: every output plays its
// own level into its plug, direct and in pieces.
TEST(VstPluginModule, EveryOutputOfAManyOutputInstrumentReachesItsPlug) {
    for (bool pieces : {false, true}) {
        SCOPED_TRACE(testing::Message() << "pieces " << pieces);
        vst_module_rig r(64);
        ASSERT_EQ(r.load(nested_form("outputs80")), 0);
        auto& m = r.build({.inputs = 0, .outputs = 80, .alignment_fix = pieces});
        std::vector<rig_capture*> outs;
        for (int k = 0; k < 80; ++k) outs.push_back(&r.rig.capture(m, r.output_plug(k)));
        r.rig.run(256, 64);
        for (int k = 0; k < 80; ++k) {
            const auto& samples = outs[static_cast<size_t>(k)]->samples;
            ASSERT_EQ(samples.size(), 256u) << k;
            // In pieces the first 32 samples are the delay's zeros.
            EXPECT_EQ(samples.back(), static_cast<float>(k + 1) * 1e-4f) << "output " << k;
        }
    }
}

TEST(VstPluginModule, OpenStartsAndCloseStopsThePlugin) {
    vst_module_rig r(64);
    ASSERT_EQ(r.load(nested_form("plain")), 0);
    auto& m = r.build();
    r.rig.run(64);
    m.close();
    std::vector<std::pair<int, int>> mains;
    int rate = 0, block = 0;
    const auto n = r.query(nested_query::op_count);
    for (VstIntPtr i = 0; i < n; ++i) {
        const int op = static_cast<int>(r.query(nested_query::op_code, i));
        const int value = static_cast<int>(r.query(nested_query::op_value, i));
        if (op == effMainsChanged) mains.emplace_back(op, value);
        if (op == effSetSampleRate) ++rate;
        if (op == effSetBlockSize && value == 64) ++block;
    }
    EXPECT_EQ(mains, (std::vector<std::pair<int, int>>{{effMainsChanged, 1}, {effMainsChanged, 0}}));
    EXPECT_EQ(rate, 2);
    EXPECT_EQ(block, 2);
}

// Old patches name the type by its old number 40. A module whose wrapper
// holds no plug-in (or that has none) sends it nothing and stays silent.
TEST(VstPluginModule, OldNumber40MakesTheModuleAndWithoutAPluginItStaysSilent) {
    Module_Info* type = ModuleRegistry::Instance().LookupModule("BI40");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetUniqueId(), "VST Plugin");
    std::unique_ptr<ug_base> made(type->CreateDspObject());
    EXPECT_NE(dynamic_cast<ug_vst_plugin*>(made.get()), nullptr);

    for (bool with_wrapper : {true, false}) {
        SCOPED_TRACE(with_wrapper ? "empty wrapper" : "no wrapper");
        vst_module_rig r(64);
        auto& m = r.build({.alignment_fix = !with_wrapper});
        if (!with_wrapper) m.set_wrapper(nullptr);
        auto& in = r.rig.stream(ramp);
        r.rig.connect(in, 0, m, r.input_plug(0));
        auto& out = r.rig.capture(m, r.output_plug(0));
        r.rig.run(256, 64);
        m.close();
        EXPECT_EQ(std::count(out.samples.begin(), out.samples.end(), 0.0f), 256);
    }
}
