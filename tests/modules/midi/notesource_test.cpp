// The note source's decoder and the voices it asks for, through MIDI into a
// real polyphonic container: which voice each note plays, and what every
// voice's instance hears.

#include "tests/modules/midi/voice_fixture.h"

#include "engine/Voice.h"
#include "engine/connector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Channels count from 0, so on(62, 3) has status byte 0x93. The channel is OR-ed into the status,
// so it must stay within 0 to 15: a larger one would change the message type.
uint32_t on(int note, int channel = 0, int velocity = 100) {
    return midi_word(0x90 | channel, note, velocity);
}
uint32_t off(int note, int channel = 0) {
    return midi_word(0x80 | channel, note, 64);
}
// A controller change; 64 and 69 act as pedals in the tables below, where a value of 64 is down
// and 63 is up.
uint32_t cc(int controller, int value, int channel = 0) {
    return midi_word(0xB0 | channel, controller, value);
}

// One row: the MIDI words go in 8 samples apart, so the word at index i lands at time 8 * i, which
// is where the times in the expected logs come from.
struct scenario {
    const char* name;
    std::vector<uint32_t> words; // one every 8 samples from time 0
    // One log per voice, by voice index; an empty string means that voice heard nothing. In a log
    // "+60@8" is note 60 starting at time 8, "-60@24" its release and "x60@24" its hard stop.
    std::vector<std::string> voices;
    int16_t mono_mode = 0;
};

// The pedal row, traced: pedal down at 0, note on at 8, note-off at 16 which leaves no entry,
// pedal up at 24, giving "+60@8 -60@24" on voice 0. Striking 60 again while the pedal still
// sustains it hard-stops voice 0 and starts voice 1 at the same time, 24, whereas without the
// pedal the repeated note restarts on its own voice.
TEST(NoteSourceVoices, ScenarioTableAtPolyphonyTwo) {
    const std::vector<scenario> cases = {
        {"60, 62, 64: the oldest note is stolen", {on(60), on(62), on(64)}, {"+60@0 +64@16", "+62@8"}},
        {"60, 62, 60 off, 64: the released voice",
         {on(60), on(62), off(60), on(64)},
         {"+60@0 -60@16 +64@24", "+62@8"}},
        {"the same note twice: hard stop, then the same voice",
         {on(60), on(62), on(60)},
         {"+60@0 x60@16 +60@16", "+62@8"}},
        {"the pedal holds a released note until it goes up",
         {cc(64, 127), on(60), off(60), cc(64, 0)},
         {"+60@8 -60@24", ""}},
        {"hold 2 is a pedal too", {cc(69, 64), on(60), off(60), cc(69, 63)}, {"+60@8 -60@24", ""}},
        {"re-striking a sustained note takes a new voice",
         {cc(64, 127), on(60), off(60), on(60)},
         {"+60@8 x60@24", "+60@24"}},
        {"controller 123 on another channel releases every voice",
         {on(60, 0), on(62, 3), cc(123, 0, 5)},
         {"+60@0 -60@16", "+62@8 -62@16"}},
        {"controller 120 too", {on(60), on(62), cc(120, 0)}, {"+60@0 -60@16", "+62@8 -62@16"}},
        {"velocity 0 is a note-off", {on(60), on(60, 0, 0)}, {"+60@0 -60@8", ""}},
        {"note 0 is a real key", {on(0), on(62), off(0)}, {"+0@0 -0@16", "+62@8"}},
        {"note numbers are 7 bits", {on(60 | 0x80), off(60 | 0x80)}, {"+60@0 -60@8", ""}},
        {"a note-off of a note nobody plays", {on(60), off(61)}, {"+60@0", ""}},
        {"mono mode: every note on voice 0", {on(60), on(62)}, {"+60@0 +62@8", ""}, 1},
    };
    for (const scenario& c : cases) {
        // A fresh rig for each row, so that time starts at 0 again and no pedal or sounding note
        // carries over.
        voice_rig rig(2);
        rig.source->mono_mode = c.mono_mode;
        rig.build();
        for (uint32_t w : c.words) rig.midi(w);
        // Whole logs are compared, so an extra event or one on the wrong voice fails as well as a
        // missing one.
        EXPECT_EQ(rig.logs(), c.voices) << c.name;
    }
}

TEST(NoteSourceVoices, ThePedalKeepsItsVoiceHeldAndSustained) {
    voice_rig rig(2);
    rig.build();
    rig.midi(cc(64, 100));
    rig.midi(on(60));
    rig.midi(off(60));
    // The note-off has already gone in here: the pedal keeps the voice held and marks it
    // sustained.
    const Voice* v = rig.synth->GetVoice(0);
    EXPECT_TRUE(v->held);
    EXPECT_TRUE(v->sustained);
    EXPECT_TRUE(rig.source->sustain_down(0));
    // The pedal belongs to its channel: pressing it on channel 0 leaves channel 1 up.
    EXPECT_FALSE(rig.source->sustain_down(1));
    rig.midi(cc(64, 0));
    EXPECT_FALSE(v->held);
    EXPECT_FALSE(v->sustained);
    // The release is timed by the pedal going up, the fourth word (3 * 8 = 24), not by the
    // note-off at 16.
    EXPECT_EQ(v->release_time, 24u);
}

// One row: the words to send, then the channel whose table is read and the range and bend expected
// there. An untouched channel has a range of 2 and a bend of 0.
struct decoder_case {
    const char* name;
    std::vector<uint32_t> words;
    int channel;
    float bend_range;
    float bend;
};

// Data entry adds its fine part in 128ths: 12 and 64 give 12 + 64 / 128 = 12.5. Bend is the 14-bit
// value less 8192, over 8192: bytes 127, 127 make 16383, so 8191 / 8192, while 0, 0 gives exactly
// -1.
TEST(NoteSourceDecoder, BendRangeThroughRpnZeroAndBend) {
    const std::vector<decoder_case> cases = {
        {"RPN 0, data entry 12 and 64", {cc(101, 0), cc(100, 0), cc(6, 12), cc(38, 64)}, 0, 12.5f, 0.0f},
        {"an NRPN blocks data entry",
         {cc(101, 0), cc(100, 0), cc(6, 12), cc(38, 64), cc(99, 1), cc(6, 2)},
         0,
         12.5f,
         0.0f},
        {"RPN 0 from the start", {cc(6, 12)}, 0, 12.0f, 0.0f},
        {"RPN 0 again, LSB first", {cc(99, 1), cc(100, 0), cc(101, 0), cc(6, 3)}, 0, 3.0f, 0.0f},
        {"RPN 0 again, MSB first", {cc(98, 1), cc(101, 0), cc(100, 0), cc(6, 4)}, 0, 4.0f, 0.0f},
        {"another RPN is ignored", {cc(100, 1), cc(6, 7)}, 0, 2.0f, 0.0f},
        {"per channel", {cc(6, 12, 2)}, 0, 2.0f, 0.0f},
        {"per channel, that channel", {cc(6, 12, 2)}, 2, 12.0f, 0.0f},
        {"bend centre", {midi_word(0xE1, 0, 64)}, 1, 2.0f, 0.0f},
        {"bend top", {midi_word(0xE1, 127, 127)}, 1, 2.0f, 8191.0f / 8192.0f},
        {"bend bottom", {midi_word(0xE1, 0, 0)}, 1, 2.0f, -1.0f},
    };
    for (const decoder_case& c : cases) {
        voice_rig rig(1);
        rig.build();
        for (uint32_t w : c.words) rig.midi(w, 1);
        const auto* t = rig.source->controls(c.channel);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_FLOAT_EQ(t->bend_range, c.bend_range) << c.name;
        EXPECT_FLOAT_EQ(t->bend, c.bend) << c.name;
        // Clones read the same table.
        EXPECT_EQ(rig.instance(0)->controls(c.channel), t) << c.name;
    }
}

// Bend and pressure reach the instance playing a note on their channel, a program change reaches
// every instance, and the bank entries show up on instance 0 alone.
TEST(NoteSourceDecoder, BendPressureProgramAndBankReachTheirInstances) {
    voice_rig rig(3);
    rig.build();
    rig.midi(on(60, 0));
    rig.midi(on(62, 1)); // free voices: the highest index first
    // Copies of the logs as they stand after the notes, so that the checks below cover just what
    // the controllers append.
    const std::string started0 = rig.instance(0)->log, started2 = rig.instance(2)->log;
    ASSERT_EQ(started2, "+62@8 ");
    rig.midi(midi_word(0xE1, 0, 0));  // bend channel index 1
    rig.midi(midi_word(0xD0, 64, 0)); // pressure channel index 0
    rig.midi(midi_word(0xC3, 5, 0));  // program on any channel: every instance
    rig.midi(cc(0, 0, 9));            // bank 0 on MIDI channel 10 is 128
    rig.midi(cc(0, 0, 0));
    rig.midi(midi_word(0xA0, 60, 10)); // polyphonic pressure: ignored
    // Pressure is scaled by 127: 64 / 127 = 0.503937. The polyphonic pressure sent last adds
    // nothing to any of the three logs.
    EXPECT_EQ(rig.instance(0)->log, started0 + "a0.503937 p3:5 k9:128 k0:0 ");
    EXPECT_EQ(rig.instance(2)->log, started2 + "b-1.000000 p3:5 ");
    // This voice plays no note, yet it still hears the program change.
    EXPECT_EQ(rig.instance(1)->log, "p3:5 ");
    // Clones take no MIDI of their own.
    rig.instance(1)->post_midi_event(rig.engine.now(), static_cast<int32_t>(on(70)),
                                     rig.instance(1)->get_plug(ug_notesource::pn_midi_in));
    // Time has to pass before the check, or the log would be unchanged simply because the event
    // was not due yet.
    rig.run(8);
    EXPECT_EQ(rig.instance(1)->log, "p3:5 ");
}

TEST(NoteSourceDecoder, AChangedChannelReleasesEveryVoiceOnce) {
    voice_rig rig(2);
    // Set before the build, so that the channel is already 3 when the source opens.
    rig.source->get_plug(ug_notesource::pn_channel)->SetValueText("3");
    rig.build();
    rig.run(8);
    // -1 to 3 as it opened: a change, which releases the (unused) voices.
    EXPECT_EQ(rig.source->channel_changes, 1);
    EXPECT_EQ(rig.logs(), (std::vector<std::string>{"-0@0", "-0@0"}));
    rig.midi(on(60, 3));
    rig.midi(on(62, 3));
    // The pin is fed through a connector, so a new channel has to come from the plug at the other
    // end.
    UPlug* channel = rig.source->get_plug(ug_notesource::pn_channel)->connectors.at(0)->source;
    auto set_channel = [&](int16_t c) {
        *static_cast<int16_t*>(channel->data) = c;
        // The value is written first: the state event makes the source look at it. Each call also
        // moves time on by 8 samples.
        channel->TransmitState(rig.engine.now(), ST_STATIC);
        rig.run(8);
    };
    set_channel(5);
    EXPECT_EQ(rig.source->channel_changes, 2);
    // The notes start at 8 and 16 and the channel changes at 24, so both voices are released at
    // 24.
    EXPECT_EQ(rig.logs(), (std::vector<std::string>{"-0@0 +60@8 -60@24", "-0@0 +62@16 -62@24"}));
    // The same value announced again is no change: neither the count nor the logs move.
    set_channel(5);
    EXPECT_EQ(rig.source->channel_changes, 2);
    EXPECT_EQ(rig.logs(), (std::vector<std::string>{"-0@0 +60@8 -60@24", "-0@0 +62@16 -62@24"}));
}

// A hard stop posted to one voice's envelopes must reach that voice's clone and not the envelope
// of another voice.
TEST(NoteSourceVoices, EnvelopesOfAVoiceHearItsHardStop) {
    voice_rig rig(2);
    auto* envelope = rig.add<recording_module>(rig.synth);
    connect_plugs(rig.source->get_plug(2), envelope->get_plug(0)); // on the note path: cloned
    rig.build();
    // What an envelope does as it opens: register with its voice's note source.
    for (int v = 0; v < 2; ++v) {
        // The container holds other modules too, so the cast picks out the recorders. Each
        // registers with the note source of its own voice, which is what ties a clone to the
        // instance that will stop it.
        for (ug_base* m : rig.synth->GetVoice(v)->modules) {
            if (!dynamic_cast<recording_module*>(m)) continue;
            voice_note_source::of(m->get_voice()->note_source)->add_envelope(m);
        }
    }
    ASSERT_EQ(rig.instance(1)->envelopes().size(), 1u);
    ug_base* second = rig.instance(1)->envelopes()[0];
    EXPECT_EQ(second->get_voice(), rig.synth->GetVoice(1));
    rig.run(5);
    rig.instance(1)->post_hard_stop_to_envelopes(3, 64, 60); // at its clock
    rig.run(8);
    const auto& got = static_cast<recording_module*>(second)->events;
    // back() on an empty list is undefined, so the test stops here if nothing arrived.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, UET_HARD_STOP);
    // Five samples had run when the stop was posted, hence time 5.
    EXPECT_EQ(got.back().time, 5u);
    EXPECT_TRUE(envelope->events.empty() || envelope->events.back().kind != UET_HARD_STOP);
}

} // namespace
