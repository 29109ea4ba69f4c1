// SoundFont banks through the plug-in's entry point: a "Soundfont Player"
// of 64 voices in the patch, its bank embedded in the patch or installed on
// the machine, and a "Soundfont Oscillator" gated and tuned by sliders,
// rendered by the host tool's renderer.
#include "tests/modules/files/smf_bytes_fixture.h"
#include "tests/modules/soundfont/soundfont_bytes_fixture.h"
#include "tests/shell/patch_library_fixture.h"

#include "framework/number_text.h"
#include "modules/soundfont/Jzone.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/smf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace sf_bytes;

namespace {

// Each byte becomes exactly two lower-case digits, 0x0A giving "0a", so the reserve covers the
// whole string.
std::string hex(const bytes& b) {
    std::string s;
    s.reserve(b.size() * 2);
    for (uint8_t v : b) s += qv::format_c("%02x", v);
    return s;
}

// Both arguments are spliced in as they stand: value must hold no character that JSON needs
// escaped, and embedded is either empty, leaving an empty array, or a whole JSON object like the
// one embedded_sine() builds.
std::string player_patch(const std::string& value, const std::string& embedded) {
    return R"({"document": {"unique_id": "QvSf", "embedded_files": [)" + embedded +
           R"(]}, "patch": {"modules": [{"id": "top", "type": "Container", "title": "SoundFont",
      "modules": [{"id": "voices", "type": "Container", "title": "Voices", "values": {"Polyphony": "64"},
                   "modules": [{"id": "sf", "type": "Soundfont Player", "value": ")" +
           value + R"("}],
                   "wires": [{"from": ["io", "MIDI In"], "to": ["sf", "MIDI In"]},
                             {"from": ["sf", "Left Out"], "to": ["io", "Left"]},
                             {"from": ["sf", "Right Out"], "to": ["io", "Right"]}]}],
      "wires": [{"from": ["io", "MIDI In"], "to": ["voices", "MIDI In"]},
                {"from": ["voices", "Left"], "to": ["io", "Left"]},
                {"from": ["voices", "Right"], "to": ["io", "Right"]}]}]}})";
}

// 20 cycles of a 441 Hz sine, the middle 18 looping, recorded at key 69.
bytes sine_bank() {
    bank b;
    sample s;
    // One period is 100 frames, and the peak of 20000 stays inside the 16-bit range.
    for (int i = 0; i < 2000; ++i) s.data.push_back(int16_t(std::lround(20000 * std::sin(2 * M_PI * i / 100.0))));
    // The loop spans 1800 frames, 18 whole periods, so the jump from its end to its start keeps
    // the phase. A length that is no multiple of 100 would put a step in the wave and shift the
    // frequency measured.
    s.loop_start = 100, s.loop_end = 1900;
    b.samples.push_back(s);
    // Zones refer to samples and instruments by index: 0 here is the sample just pushed, and 0 in
    // the preset below is this instrument. Sample mode 1 loops for as long as the voice sounds.
    b.instruments.push_back({{zone{{SF_GEN_SAMPLE_MODES, 1}, {SF_GEN_SAMPLE, 0}}}});
    b.presets.push_back({"Sine", 0, 0, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    return b.build();
}

std::string embedded_sine() {
    return R"({"class": "imbedded_file", "name": "sine.sf2", "data": ")" + hex(sine_bank()) + R"("})";
}

qvhost::audio_buffer render(const std::string& library, const qvhost::midi_sequence& midi, double seconds) {
    // Declared before the plug-in, so the host is destroyed after it.
    qvhost::host_context host;
    qvhost::plugin_instance p(library, host);
    qvhost::render_options o;
    o.seconds = seconds;
    o.audio_thread = false;
    return qvhost::render(p, midi, o);
}

// Frequency from the rising zero crossings between two frames.
double frequency(const std::vector<float>& s, size_t from, size_t to, double rate) {
    double first = -1, last = -1;
    // Starts at -1 because the first crossing only opens a cycle: n crossings span n - 1 cycles.
    int cycles = -1;
    for (size_t i = from; i + 1 < to; ++i) {
        if (s[i] < 0.0f && s[i + 1] >= 0.0f) {
            // Places the crossing between the two frames by a straight line: -0.1 followed by 0.3
            // gives i + 0.25. The test above makes the divisor greater than zero.
            const double at = double(i) + double(-s[i]) / double(s[i + 1] - s[i]);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    // With fewer than two crossings the result is 0, whose log2 is minus infinity, so a silent
    // output fails the callers' checks in cents.
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

// A path that is absent or names a directory gives an empty string, which callers take as "not
// installed".
std::string installed(const char* path) {
    return std::filesystem::is_regular_file(path) ? path : std::string();
}

} // namespace

TEST(CorvaluneSoundFont, AnEmbeddedBankPlaysAMidiFileInTune) {
    patch_library lib("SoundFont", player_patch("sine.sf2", embedded_sine()));
    // A MIDI file: key 76 for two quarters at 120 bpm, a second.
    const smf_bytes::bytes tune =
        smf_bytes::smf(1, 96, {smf_bytes::chunk("MTrk", {0, 0x90, 76, 100, 0x81, 0x40, 0x80, 76, 0, 0, 0xFF, 0x2F, 0})});
    // The delta 0x81 0x40 is 1 * 128 + 64 = 192 ticks, two quarters of 96. Rendering 1.5 s leaves
    // half a second after the release for the tail check.
    const qvhost::audio_buffer out = render(lib.path, qvhost::read_smf(tune), 1.5);
    ASSERT_EQ(out.channels.size(), 2u);
    // Key 76 is 7 semitones above the sample's key 69: 441 Hz becomes about 660.75 Hz.
    const double want = 441.0 * std::exp2(7.0 / 12.0);
    for (const auto& ch : out.channels) {
        // Frames 4410 to 39690 are 0.1 s to 0.9 s, clear of the note's start and release. At this
        // pitch the 2000 recorded frames last only about 0.03 s, so what is measured comes from
        // the loop.
        const double got = frequency(ch, 4410, 39690, 44100.0);
        EXPECT_NEAR(1200.0 * std::log2(got / want), 0.0, 1.0) << got; // cents
    }
    // Released at 1 s: silent 0.1 s later.
    float tail = 0.0f;
    // 48510 is 1.1 s at 44100 frames a second.
    for (size_t i = 48510; i < out.frames(); ++i) tail = std::max(tail, std::fabs(out.channels[0][i]));
    EXPECT_EQ(tail, 0.0f);
}

TEST(CorvaluneSoundFont, AnOscillatorGatedOpenPlaysItsSampleAtThePitchItIsGiven) {
    // 6 V: an octave above middle A, the sample's key.
    patch_library lib("SoundFontOsc", R"({"document": {"unique_id": "QvSo", "embedded_files": [)" + embedded_sine() +
                                          R"js(]}, "patch": {"modules": [{"id": "top", "type": "Container",
      "title": "SoundFont", "modules": [
        {"id": "osc", "type": "Soundfont Oscillator", "value": "sine.sf2"},
        {"id": "gate", "type": "Slider", "title": "Gate", "value": "10", "values": {"Lo Value": "0", "Hi Value": "10"}},
        {"id": "pitch", "type": "Slider", "title": "Pitch", "value": "6", "values": {"Lo Value": "0", "Hi Value": "10"}}],
      "wires": [{"from": ["gate", "Signal Out"], "to": ["osc", "Gate"]},
                {"from": ["pitch", "Signal Out"], "to": ["osc", "Pitch"]},
                {"from": ["osc", "Left (mono)"], "to": ["io", "Left"]}]}]}})js");
    // No notes are sent: the Gate slider's constant 10 is what holds the oscillator open.
    const qvhost::audio_buffer out = render(lib.path, qvhost::sequence_from_notes({}), 1.0);
    ASSERT_FALSE(out.channels.empty());
    // An octave doubles the sample's 441 Hz to 882 Hz.
    const double got = frequency(out.channels[0], 4410, 39690, 44100.0);
    EXPECT_NEAR(1200.0 * std::log2(got / 882.0), 0.0, 1.0) << got; // cents
}

TEST(CorvaluneSoundFont, InstalledGeneralMidiBanksPlayAnInvention) {
    const std::string invention = installed("/usr/share/doc/chuck-data/examples/midi/bwv772.mid");
    if (invention.empty()) GTEST_SKIP() << "chuck-data's bwv772.mid is not installed";
    const qvhost::midi_sequence midi = qvhost::read_smf_file(invention);
    // Stays negative when the file holds no note, which the assertion after the loop catches. A
    // note-on with velocity 0 counts as a note-off and is passed over.
    double first_note = -1;
    for (const auto& e : midi.events)
        if ((e.data[0] & 0xF0) == 0x90 && e.data[2] > 0) {
            first_note = e.seconds;
            break;
        }
    ASSERT_GE(first_note, 0.0);
    const auto first_frame = static_cast<size_t>(std::lround(first_note * 44100));
    // Counts the banks found, so the test is skipped only when neither is there; one bank is
    // enough to run it.
    int played = 0;
    for (const char* bank : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (installed(bank).empty()) continue;
        SCOPED_TRACE(bank);
        ++played;
        // The bank is named by its full path and nothing is embedded, so the player has to read it
        // from the machine.
        patch_library lib("Invention", player_patch(bank, ""));
        const qvhost::audio_buffer out = render(lib.path, midi, first_note + 6.0);
        double energy = 0.0;
        bool finite = true, silent_before = true;
        for (const auto& ch : out.channels) {
            for (size_t i = 0; i < ch.size(); ++i) {
                finite = finite && std::isfinite(ch[i]);
                // Compared with exact zero: even faint noise ahead of the first note fails.
                if (i < first_frame) silent_before = silent_before && ch[i] == 0.0f;
                energy += double(ch[i]) * ch[i];
            }
        }
        EXPECT_TRUE(finite);
        EXPECT_TRUE(silent_before);
        // The energy of all channels over the frame count is the sum of their mean squares; 1e-6
        // matches an RMS of 0.001 in a single channel.
        EXPECT_GT(energy / out.frames(), 1e-6);
        // The first note sounds within 2 ms of its frame.
        float onset = 0.0f;
        // 88 frames at 44100 a second are just under 2 ms.
        for (size_t i = first_frame; i < first_frame + 88 && i < out.frames(); ++i)
            onset = std::max(onset, std::fabs(out.channels[0][i]));
        EXPECT_GT(onset, 0.0f);
    }
    if (played == 0) GTEST_SKIP() << "no General MIDI bank is installed";
}
