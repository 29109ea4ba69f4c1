// The effect under the host's threads at once, end to end through the entry
// point: the validator's thread probe drives the level test plug-in
// (tests/plugins/corvalune/level_patch.json: a tone through a level stored
// per program, "Quiet" 0.25, "Full" 1, "Off" 0, and MIDI into the patch)
// from an audio, a UI and an automation thread, across suspend and resume;
// then what the host set last from another thread is what plays.
//
// QV_THREADS_SECONDS sets how long the probe runs (2 s unless set).
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/validate_check.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace qvhost;

namespace {

double probe_seconds() {
    const char* text = std::getenv("QV_THREADS_SECONDS");
    const double s = text ? std::atof(text) : 0.0;
    return s > 0 ? s : 2.0;
}

// Ends the process when the probe stops making progress: a hang fails the
// test instead of holding the run until its time-out.
class watchdog {
public:
    explicit watchdog(std::atomic<int64_t>& beats) : beats_(beats), thread_([this] { watch(); }) {}
    ~watchdog() {
        done_.store(true);
        thread_.join();
    }

private:
    void watch() {
        int64_t seen = -1;
        auto last = std::chrono::steady_clock::now();
        while (!done_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int64_t now = beats_.load();
            if (now != seen) {
                seen = now;
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(30)) {
                std::fprintf(stderr, "the host's threads hung: no progress for 30 s\n");
                std::abort();
            }
        }
    }
    std::atomic<int64_t>& beats_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The level of the last of n blocks of 512 frames, run on the calling thread.
double level_after(plugin_instance& p, int blocks) {
    AEffect* e = p.effect();
    std::vector<float> left(512), right(512);
    float* out[2] = {left.data(), right.data()};
    for (int i = 0; i < blocks; ++i) e->processReplacing(e, nullptr, out, 512);
    return rms_level(left) / (0.5 / std::sqrt(2.0));
}

} // namespace

TEST(CorvaluneThreads, AudioUiAndAutomationThreadsAtOnceEndOnTheHostsLastWord) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_LEVELS, host);
    p.open();
    std::atomic<int64_t> beats{0};
    thread_probe_settings s;
    s.seconds = probe_seconds();
    s.seed = 11;
    s.min_blocks = 101;
    s.min_resumes = 11;
    s.min_automation_calls = 101;
    s.on_progress = [&] { beats.fetch_add(1); };
    thread_probe_result r;
    {
        watchdog dog(beats);
        r = run_thread_probe(p, s);
    }
    EXPECT_EQ(r.not_finite, 0);
    EXPECT_EQ(r.bad_reads, 0) << r.bad_value;
    EXPECT_GT(r.blocks, 100);
    EXPECT_GT(r.resumes, 10);
    EXPECT_GT(r.automation_calls, 100);
    std::printf("%.1f s: %lld audio calls, %lld UI calls with %lld resumes, %lld automation calls\n", s.seconds,
                static_cast<long long>(r.blocks), static_cast<long long>(r.ui_calls),
                static_cast<long long>(r.resumes), static_cast<long long>(r.automation_calls));

    // Quiet again (resumed at 44.1 kHz, blocks of 512): a program and then a
    // value from another thread play at once and stay after the idle call.
    std::thread([&] {
        p.set_program(1);
        p.set_parameter(0, 0.55f);
    }).join();
    EXPECT_NEAR(level_after(p, 3), 0.55, 2e-2);
    EXPECT_FLOAT_EQ(p.parameter(0), 0.55f);
    p.idle();
    EXPECT_EQ(p.program(), 1);
    EXPECT_FLOAT_EQ(p.parameter(0), 0.55f);
    EXPECT_NEAR(level_after(p, 2), 0.55, 2e-2);
    p.set_program(0);
    p.set_program(1);
    EXPECT_NEAR(level_after(p, 3), 0.55, 2e-2) << "kept for the program";
}

namespace {

// Controller 7 at value and its low partner 39 at 0 on MIDI channel 1,
// then blocks of 512 frames; the last sample of the last, whose left
// output is the nested parameter's value.
double nested_level_after(plugin_instance& p, int value, int blocks) {
    AEffect* e = p.effect();
    VstMidiEvent m[2]{};
    std::vector<uint8_t> bytes(vst_events_size(2));
    auto* list = reinterpret_cast<VstEvents*>(bytes.data());
    list->numEvents = 2;
    for (int i = 0; i < 2; ++i) {
        m[i].type = kVstMidiType;
        m[i].byteSize = sizeof(VstMidiEvent) - 2 * sizeof(VstInt32);
        m[i].midiData[0] = static_cast<char>(0xB0);
        m[i].midiData[1] = static_cast<char>(i == 0 ? 7 : 39);
        m[i].midiData[2] = static_cast<char>(i == 0 ? value : 0);
        list->events[i] = reinterpret_cast<VstEvent*>(&m[i]);
    }
    e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
    std::vector<float> left(512), right(512);
    float* out[2] = {left.data(), right.data()};
    for (int i = 0; i < blocks; ++i) e->processReplacing(e, nullptr, out, 512);
    return left.back();
}

} // namespace

// A nested plug-in's parameter mapped to controller 7 ("MIDI Automation"
// on): the probe's controllers move it on the audio thread while the UI
// thread's idle calls show it, so its value, MIDI value and sent mark cross
// between the host's threads; afterwards controller 7 still sets it.
TEST(CorvaluneThreads, ANestedPluginsParametersMoveFromTheHostsAudioThreadWhileItsOtherThreadsRun) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_NESTED_PARAMS, host);
    p.open();
    std::atomic<int64_t> beats{0};
    thread_probe_settings s;
    s.seconds = probe_seconds();
    s.seed = 12;
    s.min_blocks = 101;
    s.min_resumes = 11;
    s.on_progress = [&] { beats.fetch_add(1); };
    thread_probe_result r;
    {
        watchdog dog(beats);
        r = run_thread_probe(p, s);
    }
    EXPECT_EQ(r.not_finite, 0);
    EXPECT_GT(r.blocks, 100);
    EXPECT_GT(r.resumes, 10);
    // Resumed at 44.1 kHz, blocks of 512: 64 << 7 of 16256 steps, then all.
    EXPECT_NEAR(nested_level_after(p, 64, 2), 8192.0 / 16256.0, 1e-6);
    p.idle();
    EXPECT_NEAR(nested_level_after(p, 127, 2), 16256.0 / 16256.0, 1e-6);
}
