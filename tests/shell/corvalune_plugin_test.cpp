// The plug-in libraries built from real patches, through their entry point
// as a host meets them: the product with its default instrument, the effect
// example, and a pass-through patch for sample-exact audio and MIDI checks.
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/smf_reader.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

using namespace qvhost;

namespace {

// Host-side buffers for manual audio calls.
struct host_buffers {
    host_buffers(int channels, int frames)
        : data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames))) {
        for (auto& c : data) pointers.push_back(c.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// A recognisable input: no two neighbouring samples alike, none zero.
float input_sample(int channel, int64_t frame) {
    return static_cast<float>(std::sin(0.001 * static_cast<double>(frame) * (channel + 1)) * 0.5 + 0.25 +
                              1e-3 * static_cast<double>(frame % 7));
}

VstMidiEvent host_midi(int delta, uint8_t status, uint8_t d1, uint8_t d2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

// Plays frames of input_sample through the effect in blocks of the given
// sizes (cycled), processReplacing, and checks each output sample is its
// input sample. Answers the frames played.
int64_t expect_pass_through(plugin_instance& p, std::vector<int> blocks, int64_t frames) {
    AEffect* e = p.effect();
    int64_t done = 0;
    size_t which = 0;
    while (done < frames) {
        const int n = blocks[which++ % blocks.size()];
        host_buffers in(2, n), out(2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                in.data[c][i] = input_sample(c, done + i);
                out.data[c][i] = 9.0f;
            }
        p.host().set_position(done, true);
        e->processReplacing(e, in.pointers.data(), out.pointers.data(), n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                if (out.data[c][i] != in.data[c][i]) {
                    ADD_FAILURE() << "channel " << c << " frame " << done + i << ": " << out.data[c][i]
                                  << " for " << in.data[c][i];
                    return done;
                }
        done += n;
    }
    return done;
}

bool all_finite(const audio_buffer& a) {
    for (const auto& c : a.channels)
        for (float s : c)
            if (!std::isfinite(s)) return false;
    return true;
}

} // namespace

TEST(CorvalunePlugin, PassThroughIsSampleExactAcrossBlockSizesRatesAndResumes) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_THRU, host);
    AEffect* e = p.effect();
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(p.can_do("receiveVstMidiEvent"), 1);
    EXPECT_EQ(p.can_do("sendVstMidiEvent"), 1);
    EXPECT_EQ(p.effect_name(), "Thru - Corvalune");
    // Output pins are named after the top module's plugs, in stereo pairs.
    for (int i = 0; i < 3; ++i) {
        VstPinProperties pin{};
        const bool exists = p.dispatch(effGetOutputProperties, i, 0, &pin) != 0;
        EXPECT_EQ(exists, i < 2) << i;
        if (!exists) continue;
        EXPECT_STREQ(pin.label, i == 0 ? "Out Left" : "Out Right");
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    }

    p.open();
    p.set_sample_rate(48000);
    p.set_block_size(256);
    p.resume();
    expect_pass_through(p, {256, 100, 1, 37, 256}, 48000);
    // A new rate and a smaller block after a suspend; hosts also send
    // blocks larger than the size they set.
    p.suspend();
    p.set_sample_rate(96000);
    p.set_block_size(64);
    p.resume();
    expect_pass_through(p, {64, 17, 8192}, 30000);

    // Some hosts hand the same buffers in and out.
    host_buffers same(2, 300);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i) same.data[c][i] = input_sample(c, i);
    const auto expected = same.data;
    e->processReplacing(e, same.pointers.data(), same.pointers.data(), 300);
    EXPECT_EQ(same.data, expected);

    // process adds into what the host's buffers hold.
    host_buffers in(2, 64), out(2, 64);
    for (int i = 0; i < 64; ++i) {
        in.data[0][i] = in.data[1][i] = 0.25f;
        out.data[0][i] = out.data[1][i] = 0.5f;
    }
    e->process(e, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0][10], 0.75f);
    EXPECT_EQ(out.data[1][63], 0.75f);
}

TEST(CorvalunePlugin, TheEffectFedOneBadSampleGivesOnlyFiniteSamplesAndFallsToExactSilence) {
    // Input for half a second with one bad sample in it, then silence for
    // a little over a second.
    constexpr int block = 512, rate = 44100, bad_at = 10000, silent_from = rate / 2;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        host_context host;
        plugin_instance p(QV_CORVALUNE_EFFECT, host);
        p.open();
        p.set_sample_rate(rate);
        p.set_block_size(block);
        p.resume();
        AEffect* e = p.effect();
        std::vector<float> left;
        for (int done = 0; done < silent_from + rate + rate / 10; done += block) {
            host_buffers in(2, block), out(2, block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    in.data[c][i] = done + i < silent_from ? input_sample(c, done + i) : 0.0f;
            if (done <= bad_at && bad_at < done + block) in.data[0][bad_at - done] = bad;
            e->processReplacing(e, in.pointers.data(), out.pointers.data(), block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    ASSERT_TRUE(std::isfinite(out.data[c][i])) << "channel " << c << " frame " << done + i;
            left.insert(left.end(), out.data[0].begin(), out.data[0].end());
        }
        // The filter plays on after the bad sample as before it, and is
        // exactly silent within a second of its input.
        auto level = [&](int from, int to) { return rms_level({left.data() + from, left.data() + to}); };
        EXPECT_NEAR(level(bad_at + block, silent_from), level(0, bad_at), 0.1 * level(0, bad_at));
        const auto last_sound = std::find_if(left.rbegin(), left.rend(), [](float v) { return v != 0.0f; });
        EXPECT_LT(left.rend() - last_sound, silent_from + rate);
    }
}

TEST(CorvalunePlugin, MidiComesBackOnTheFramesItWentIn) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_THRU, host);
    AEffect* e = p.effect();
    p.open();
    p.set_sample_rate(44100);
    p.set_block_size(128);
    p.resume();
    EXPECT_TRUE(host.wants_midi());

    // Two processEvents calls before one block, a negative delta (block
    // start) and a program change (two bytes).
    VstMidiEvent a = host_midi(10, 0x90, 60, 100), b = host_midi(-4, 0xB1, 7, 64),
                 c = host_midi(127, 0xC2, 5, 0), d = host_midi(3, 0x80, 60, 0);
    VstEvents first{1, 0, {reinterpret_cast<VstEvent*>(&a), nullptr}};
    VstEvents second{2, 0, {reinterpret_cast<VstEvent*>(&b), reinterpret_cast<VstEvent*>(&c)}};
    VstEvents third{1, 0, {reinterpret_cast<VstEvent*>(&d), nullptr}};
    host_buffers in(2, 128), out(2, 128);
    for (int block = 0; block < 6; ++block) {
        if (block == 2) {
            p.dispatch(effProcessEvents, 0, 0, &first);
            p.dispatch(effProcessEvents, 0, 0, &second);
        }
        if (block == 4) p.dispatch(effProcessEvents, 0, 0, &third);
        host.set_position(block * 128, true);
        e->processReplacing(e, in.pointers.data(), out.pointers.data(), 128);
    }
    EXPECT_EQ(b.deltaFrames, -4) << "the host's record is not written";

    struct expected {
        int64_t frame;
        uint8_t status, d1, d2;
    };
    const expected rows[] = {
        {256, 0xB1, 7, 64}, {266, 0x90, 60, 100}, {383, 0xC2, 5, 0xFF}, {515, 0x80, 60, 0}};
    const auto got = host.midi_output();
    ASSERT_EQ(got.size(), std::size(rows));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].frame, rows[i].frame);
        EXPECT_EQ(got[i].data[0], rows[i].status);
        EXPECT_EQ(got[i].data[1], rows[i].d1);
        EXPECT_EQ(got[i].data[2], rows[i].d2);
    }
}

TEST(CorvalunePlugin, ChunksRestoreAnotherInstanceExactlyAndDamagedOnesChangeNothing) {
    for (const char* library : {QV_CORVALUNE_PLUGIN, QV_CORVALUNE_EFFECT}) {
        SCOPED_TRACE(library);
        host_context host;
        plugin_instance a(library, host), b(library, host);
        a.open();
        b.open();
        for (bool preset : {false, true}) {
            const std::vector<uint8_t> chunk = a.get_chunk(preset);
            ASSERT_FALSE(chunk.empty());
            EXPECT_EQ(b.set_chunk(chunk, preset), 0);
            EXPECT_EQ(b.get_chunk(preset), chunk);

            // Cut short, or a chunk of another kind: refused, state kept.
            std::vector<uint8_t> cut(chunk.begin(), chunk.begin() + static_cast<long>(chunk.size() / 2));
            b.set_chunk(cut, preset);
            EXPECT_EQ(b.get_chunk(preset), chunk);
            // Noise, also behind a good chunk's first bytes.
            std::vector<uint8_t> noise(1515);
            for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
            b.set_chunk(noise, preset);
            EXPECT_EQ(b.get_chunk(preset), chunk);
            std::copy_n(chunk.begin(), std::min<size_t>(16, chunk.size()), noise.begin());
            b.set_chunk(noise, preset);
            EXPECT_EQ(b.get_chunk(preset), chunk);
            EXPECT_EQ(b.program_name(0), a.program_name(0));
        }
        // The restored instance still plays.
        render_options o;
        o.seconds = 0.2;
        const audio_buffer out = render(b, sequence_from_notes({{60, 0.0, 0.1, 100}}), o);
        EXPECT_TRUE(all_finite(out));
    }
}

// A host saves a session as chunks: values between the two or three
// decimals the panel shows come back as they were, not rounded.
TEST(CorvalunePlugin, ChunksBringBackHostParametersExactly) {
    for (const char* library : {QV_CORVALUNE_PLUGIN, QV_CORVALUNE_EFFECT}) {
        SCOPED_TRACE(library);
        for (bool preset : {false, true}) {
            SCOPED_TRACE(preset ? "program chunk" : "bank chunk");
            host_context host;
            plugin_instance a(library, host), b(library, host);
            a.open();
            b.open();
            const int count = a.effect()->numParams;
            ASSERT_GT(count, 0);
            const float values[] = {0.50931f, 1.0f / 3.0f, 0.0123457f, 0.999871f};
            for (int i = 0; i < count; ++i) a.set_parameter(i, values[i % 4]);
            std::vector<float> set;
            for (int i = 0; i < count; ++i) set.push_back(a.parameter(i));
            const std::vector<uint8_t> chunk = a.get_chunk(preset);
            EXPECT_EQ(b.set_chunk(chunk, preset), 0);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(b.parameter(i), set[static_cast<size_t>(i)]) << "parameter " << i;
            EXPECT_EQ(b.get_chunk(preset), chunk);
        }
    }
}

TEST(CorvalunePlugin, DefaultInstrumentPlaysTheDemoPhraseInTuneAndTheSameEveryTime) {
    const midi_sequence phrase = read_smf_file(std::string(QV_SOURCE_DIR) + "/examples/demo_phrase.mid");
    render_options o;
    o.seconds = 12.0;
    audio_buffer first, second;
    for (audio_buffer* into : {&first, &second}) {
        host_context host;
        plugin_instance p(QV_CORVALUNE_PLUGIN, host);
        EXPECT_EQ(p.effect_name(), "Synth - Corvalune");
        EXPECT_EQ(p.can_do("receiveVstMidiEvent"), 1);
        *into = render(p, phrase, o);
    }
    ASSERT_EQ(first.channels.size(), 2u);
    EXPECT_TRUE(all_finite(first));
    EXPECT_EQ(first.channels, second.channels) << "the render is deterministic";

    // The A held alone from 8.0 to 9.5 s.
    const auto held = channel_span(first, 0, 8.3, 1.0);
    EXPECT_NEAR(cents_between(measure_pitch(held, o.sample_rate), 440.0), 0.0, 1.0);
    EXPECT_GT(rms_level(held), 0.005); // under the master level of 1/8
    for (const auto& c : first.channels) EXPECT_LT(peak_level(c), 1.0) << "within full scale";
    EXPECT_EQ(peak_level(channel_span(first, 1, 8.3, 1.0)), peak_level(held)) << "both channels alike";
    // The chords and the melody before it sound too.
    EXPECT_GT(rms_level(channel_span(first, 0, 0.5, 7.0)), 0.01);
    // Silence once the last release has run out.
    EXPECT_LT(peak_level(channel_span(first, 0, 11.5, 0.5)), 1e-4);
    EXPECT_LT(peak_level(channel_span(first, 1, 11.5, 0.5)), 1e-4);
}

TEST(CorvalunePlugin, DefaultInstrumentsHoldEveryVoiceAtFullVelocityWithinFullScale) {
    // The master level leaves room for every voice at its loudest: a chord
    // of all of them struck together at velocity 127 stays below 1.0.
    for (auto [plugin, voices] : {std::pair{QV_CORVALUNE_PLUGIN, 16}, {QV_CORVALUNE_64, 64}}) {
        SCOPED_TRACE(plugin);
        const int lowest = voices == 16 ? 48 : 30, step = voices == 16 ? 2 : 1;
        std::vector<note_spec> chord;
        for (int v = 0; v < voices; ++v) chord.push_back({lowest + step * v, 0.0, 1.0, 127});
        host_context host;
        plugin_instance p(plugin, host);
        render_options o;
        o.seconds = 1.0;
        const audio_buffer out = render(p, sequence_from_notes(chord), o);
        ASSERT_EQ(out.channels.size(), 2u);
        for (const auto& c : out.channels) {
            EXPECT_LT(peak_level(c), 1.0);
            EXPECT_GT(peak_level(c), 0.1) << "still plays at a useful level";
        }
    }
}

TEST(CorvalunePluginThreads, InstancesOpenedAndPlayedOnTwoThreadsAtOnceSoundAlike) {
    // Hosts scan and open plug-ins on threads of their own: nothing of one
    // instance may reach into another, whatever the timing.
    const midi_sequence notes = sequence_from_notes({{57, 0.0, 0.2, 100}, {64, 0.05, 0.2, 80}});
    std::vector<audio_buffer> outs(3);
    std::vector<std::thread> threads;
    for (auto& out : outs)
        threads.emplace_back([&notes, &out] {
            host_context host;
            plugin_instance p(QV_CORVALUNE_PLUGIN, host);
            render_options o;
            o.seconds = 0.4;
            o.block_size = 128;
            out = render(p, notes, o);
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(outs[0].channels.size(), 2u);
    EXPECT_GT(peak_level(outs[0].channels[0]), 0.01);
    EXPECT_EQ(outs[1].channels, outs[0].channels);
    EXPECT_EQ(outs[2].channels, outs[0].channels);
}
