// "Controllers" and "Trigger to MIDI" in patches the patch tool writes,
// played through the plug-in's entry point: host MIDI in, voltages out, and
// voltages in (the host's inputs), MIDI out.
#include "tests/shell/entry_player_fixture.h"

#include "modules/midi/ug_cv_midi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using event = entry_player::midi_event;

// Both arguments are the insides of JSON arrays, so a caller passes objects separated by commas,
// without the square brackets. The tail closes the wire list, the container, the module list, the
// patch and the whole document in that order.
std::string top(const std::string& modules, const std::string& wires) {
    return R"({"document": {"unique_id": "QvMc"}, "patch": {"modules": [{"id": "top",
      "type": "Container", "title": "Top", "modules": [)" +
           modules + R"(], "wires": [)" + wires + "]}]}}";
}

// "Controllers" with the types given, its outputs left and right to the
// host's outputs.
std::string controllers(const std::string& values, const char* left, const char* right) {
    // left and right go into the JSON unchanged. A pin given by number is passed bare, as 8, and
    // one given by name must bring its own quotes, as "Bender".
    return top(R"({"id": "cc", "type": "Controllers", "title": "CC", "values": {)" + values + "}}",
               R"({"from": ["io", "MIDI In"], "to": ["cc", "MIDI In"]},
                  {"from": ["cc", )" +
                   std::string(left) +
                   R"(], "to": ["io", "Out Left"]},
                  {"from": ["cc", )" +
                   std::string(right) + R"(], "to": ["io", "Out Right"]})");
}

// Packs a controller message with the status in the low byte, then controller and value: cc(1,
// 127) is 0x7F01B0.
constexpr uint32_t cc(int controller, int value) {
    return 0xB0u | static_cast<uint32_t>(controller) << 8 | static_cast<uint32_t>(value) << 16;
}

constexpr int glide = 44100 / 60; // 735 samples

} // namespace

// A 14-bit controller and the bender, each change gliding over 1/60 s.
TEST(CorvaluneMidiConverters, ControllersGlideToTheirFourteenBitValues) {
    // The left output is pin 8, which follows controller 1 and its LSB, controller 33. The right
    // is the bender.
    entry_player p("Controllers", controllers(R"("Channel": "-1")", "8", R"("Bender")"));
    // The first bender message carries 64 * 128 + 0 = 8192, the centre, and the second 127 * 128 +
    // 127 = 16383, the top.
    p.play(1024,
           {{100, cc(1, 127)}, {200, 0xE0u | 0u << 8 | 64u << 16}, {300, 0xE0u | 127u << 8 | 127u << 16}});
    // The sample before the message still holds the old value. Halfway through the glide the
    // output is near half, and it reaches the target exactly at its 735th sample, index 834.
    EXPECT_EQ(p.left[99], 0.0f);
    EXPECT_NEAR(p.left[100 + glide / 2], 0.5f, 0.01f);
    EXPECT_LT(p.left[100 + glide - 10], 1.0f);
    EXPECT_FLOAT_EQ(p.left[100 + glide - 1], 1.0f); // 16256 / 16256
    EXPECT_FLOAT_EQ(p.left[1023], 1.0f);
    EXPECT_FLOAT_EQ(p.right[299], 0.0f); // the centre
    EXPECT_LT(p.right[300 + glide / 2], 0.51f);

    // The bender's glide ends at index 1034, past the 1024 samples of the first call, so its end
    // can be checked only after this one.
    p.play(2048, {{1200, cc(33, 127)}}); // the LSB
    // The bender is measured from its centre: (16383 - 8192) / 8192.
    EXPECT_FLOAT_EQ(p.right[300 + glide - 1], 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ(p.left[1199], 1.0f);
    // The LSB adds to the MSB already held: 127 * 128 + 127 = 16383. Full scale is the MSB alone,
    // 16256, so the output ends slightly above 1.
    EXPECT_FLOAT_EQ(p.left.back(), 16383.0f / 16256.0f);
}

TEST(CorvaluneMidiConverters, TriggerToMidiNotesOfEachScale) {
    // A sample of 1.0 stands for 10 V. By octaves 0.5 is 5 V, note 69, and 0.1 more is 1 V, or 12
    // notes. By kilohertz 0.044 is 0.44 V, 440 Hz, also note 69. Results outside 0 to 127 are
    // clamped, and a NaN or a frequency of zero or less gives note 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float pitch;
        int16_t scale;
        int note;
    } rows[] = {
        {0.5f, ug_cv_midi::volts_per_octave, 69},  {0.6f, ug_cv_midi::volts_per_octave, 81},
        {2.0f, ug_cv_midi::volts_per_octave, 127}, {-1.0f, ug_cv_midi::volts_per_octave, 0},
        {nan, ug_cv_midi::volts_per_octave, 0},    {0.044f, ug_cv_midi::volts_per_khz, 69},
        {0.088f, ug_cv_midi::volts_per_khz, 81},   {0.0f, ug_cv_midi::volts_per_khz, 0},
        {-0.1f, ug_cv_midi::volts_per_khz, 0},     {nan, ug_cv_midi::volts_per_khz, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ug_cv_midi::note_of(r.pitch, r.scale), r.note) << r.pitch << " scale " << r.scale;
    // Velocity is 127 times the sample, cut to a whole number (63.5 gives 63). It never goes below
    // 1 here, because a MIDI note-on with velocity 0 means note-off.
    EXPECT_EQ(ug_cv_midi::velocity_of(0.0f), 1);
    EXPECT_EQ(ug_cv_midi::velocity_of(0.5f), 63);
    EXPECT_EQ(ug_cv_midi::velocity_of(1.0f), 127);
    EXPECT_EQ(ug_cv_midi::velocity_of(nan), 1);
}

namespace {

// The gate from the left input and the pitch from the right.
std::string trigger(const std::string& values) {
    return top(R"({"id": "trig", "type": "Trigger to MIDI", "title": "Trig", "values": {)" + values + "}}",
               R"({"from": ["io", "In Left"], "to": ["trig", "Gate"]},
                  {"from": ["io", "In Right"], "to": ["trig", "Pitch"]},
                  {"from": ["trig", "MIDI Out"], "to": ["io", "MIDI Out"]})");
}

} // namespace

// Edges of one block at their own samples, each note-off naming the note
// its note-on started; "All" sends on channel 1.
TEST(CorvaluneMidiConverters, TriggerToMidiSendsEachEdgeAtItsSample) {
    entry_player p("Edges", trigger(R"("Channel": "-1", "Velocity": "10")"));
    p.play(
        256, {}, [](int64_t f) { return (f >= 10 && f < 50) || (f >= 90 && f < 200) ? 0.5f : 0.0f; },
        [](int64_t f) { return f < 70 ? 0.5f : 0.6f; });
    // The words read velocity, note, status from the high byte down: 0x7F4590 is a note-on of 69
    // (0x45) at 127. The pitch steps at frame 70, between the gates, so the second pair carries 81
    // (0x51). Note-offs have velocity 64.
    const std::vector<event> expected{{10, 0x7F4590}, {50, 0x404580}, {90, 0x7F5190}, {200, 0x405180}};
    EXPECT_EQ(p.midi_out, expected);
}

TEST(CorvaluneMidiConverters, TriggerToMidiFromAStillGateAndTheKilohertzScale) {
    {
        SCOPED_TRACE("a gate high from the start: one note-on, velocity 0 sent as 1");
        entry_player p("Still", top(R"({"id": "trig", "type": "Trigger to MIDI", "title": "Trig",
                                        "values": {"Gate": "5", "Velocity": "0", "Channel": "9"}})",
                                    R"({"from": ["trig", "MIDI Out"], "to": ["io", "MIDI Out"]})"));
        // Nothing is wired to the inputs, so the gate stays at its stored value and there is no
        // later edge to send a note-off.
        p.play(512);
        EXPECT_EQ(p.midi_out, (std::vector<event>{{0, 0x014599}}));
    }
    SCOPED_TRACE("1 V per kHz: 440 Hz is 69, 0 Hz and below no note");
    entry_player p("Khz", trigger(R"("Freq Scale": "1")"));
    // Three gate periods of 128 samples, high for the first half, each with its own pitch: 440 Hz,
    // 0 Hz and -100 Hz.
    p.play(
        384, {}, [](int64_t f) { return f % 128 < 64 ? 0.5f : 0.0f; },
        [](int64_t f) { return f < 128   ? 0.044f
                               : f < 256 ? 0.0f
                                         : -0.1f; });
    // Stops the test here if an event is missing, since the checks below index up to 5.
    ASSERT_EQ(p.midi_out.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        // Even entries are note-ons at the start of a period, odd ones note-offs 64 samples later.
        EXPECT_EQ(p.midi_out[2 * static_cast<size_t>(i)].frame, 128 * i);
        EXPECT_EQ(p.midi_out[2 * static_cast<size_t>(i) + 1].frame, 128 * i + 64);
    }
    EXPECT_EQ(p.midi_out[0].word, 0x3F4590u); // velocity 5 V: 63
    EXPECT_EQ(p.midi_out[2].word, 0x3F0090u);
    EXPECT_EQ(p.midi_out[4].word, 0x3F0090u);
    EXPECT_EQ(p.midi_out[5].word, 0x400080u);
}
