// The "VST Plugin" engine module with the host test plug-ins and a real
// one: the fix the hanging synth needs, allocation on the audio thread, and
// a reverb's tail.
#include "tests/hosting/vst_plugin_module_fixture.h"

#include "test_paths.h"
#include "tools/qvhost/alloc_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

namespace track = qvhost::alloc_tracker;

float peak(const std::vector<float>& samples, size_t from = 0) {
    float p = 0.0f;
    for (size_t i = from; i < samples.size(); ++i) p = std::max(p, std::fabs(samples[i]));
    return p;
}

// Whether a call stack of the records passes through the named library.
bool stack_passes_through(const std::string& library) {
    const track::record* records = nullptr;
    const int n = track::records(&records);
    for (int i = 0; i < n; ++i)
        for (int f = 0; f < records[i].frames; ++f) {
            Dl_info info{};
            if (dladdr(records[i].stack[f], &info) && info.dli_fname &&
                std::filesystem::path(info.dli_fname).filename() == library)
                return true;
        }
    return false;
}

} // namespace

// Without the fix it never returns from a run of 10; with it, it plays.
TEST(VstPluginModulePeers, HangingSynthPlaysThroughRunsOf10WithDataAlignmentFix) {
    vst_module_rig r(10);
    ASSERT_EQ(r.load(QV_HANG_SYNTH), 0);
    auto& feeder = r.rig.add(new midi_feeder);
    auto& m = r.build({.inputs = 0, .alignment_fix = true});
    r.rig.connect(feeder, 0, m, ug_vst_plugin::pn_midi_in);
    auto& out = r.rig.capture(m, r.output_plug(0));
    r.rig.start();
    feeder.send(0, 0x90 | 69 << 8 | 100 << 16);
    r.rig.run(4410, 10);
    EXPECT_EQ(out.samples.size(), 4410u);
    EXPECT_GT(peak(out.samples), 0.01f);
}

// Steady state with MIDI flowing, direct and in pieces: no allocation or
// free on the audio thread, counted as the validator counts. A plug-in that
// allocates is named by the count's call stacks.
TEST(VstPluginModulePeers, NoAllocationOnTheAudioThreadInSteadyState) {
    ASSERT_TRUE(track::available());
    track::prime();
    const struct {
        const char* library;
        bool pieces;
        bool allocates;
    } cases[] = {{QV_TEST_EFFECT, false, false}, {QV_TEST_EFFECT, true, false}, {QV_ALLOC_SYNTH, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.library << " pieces " << c.pieces);
        vst_module_rig r(64);
        ASSERT_EQ(r.load(c.library), 0);
        r.doc.add_parameter(7);
        auto& feeder = r.rig.add(new midi_feeder);
        auto& in = r.rig.stream([](uint32_t t) { return std::sin(0.01f * static_cast<float>(t)); });
        auto& m = r.build({.alignment_fix = c.pieces, .automation = true});
        r.rig.connect(feeder, 0, m, ug_vst_plugin::pn_midi_in);
        r.rig.connect(in, 0, m, r.input_plug(0));
        r.rig.connect(in, 0, m, r.input_plug(1));
        auto& out = r.rig.capture(m, r.output_plug(0));
        out.samples.reserve(1 << 16);
        auto block = [&] {
            const uint32_t t = r.rig.now();
            feeder.send(t + 3, 0x90 | 60 << 8 | 100 << 16);
            feeder.send(t + 7, 0xB0 | 7 << 8 | 64 << 16);
            feeder.send(t + 40, 0x80 | 60 << 8);
            r.rig.run(512, 64);
        };
        for (int i = 0; i < 4; ++i) block();
        track::reset();
        track::arm("engine block");
        for (int i = 0; i < 20; ++i) block();
        track::disarm();
        if (c.allocates) {
            EXPECT_GT(track::count(), 0u);
            EXPECT_TRUE(stack_passes_through("qv_alloc_synth.so"));
        } else {
            EXPECT_EQ(track::count(), 0u);
        }
    }
}

TEST(VstPluginModulePeers, ImpulseThroughDragonflyRoomReverbLeavesATail) {
    const char* library = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
    ASSERT_TRUE(std::filesystem::exists(library)) << library << " (see PACKAGES in scripts/common.sh)";
    vst_module_rig r(64);
    ASSERT_EQ(r.load(library), 0);
    ASSERT_EQ(r.wrapper.GetNumInputs(), 2);
    auto& m = r.build();
    auto& in = r.rig.stream([](uint32_t t) { return t == 0 ? 1.0f : 0.0f; });
    r.rig.connect(in, 0, m, r.input_plug(0));
    r.rig.connect(in, 0, m, r.input_plug(1));
    auto& left = r.rig.capture(m, r.output_plug(0));
    r.rig.run(44100, 512);
    m.close();
    EXPECT_GT(peak(left.samples, 4410), 1e-4f) << "a tail after 100 ms";
}
