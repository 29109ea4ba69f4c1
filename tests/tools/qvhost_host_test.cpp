/*
 * Plays the part of a plug-in that calls its host, and checks the answers and what the host
 * context records. Each test attaches a bare effect structure to a context and sends opcodes
 * through the static callback, which has only the effect pointer to find the context by. Settings
 * such as sample rate, tempo and position are changed on the context directly, and later answers
 * have to follow them.
 */
#include "tools/qvhost/host_context.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace qvhost;

namespace {

// Fills the arguments a call does not use with zero or null, so each check shows just what its
// opcode needs.
VstIntPtr ask(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
              float opt = 0) {
    return host_context::callback(e, op, index, value, ptr, opt);
}

} // namespace

TEST(QvhostHost, AnswersTheCallsAPluginMakes) {
    host_context host;
    AEffect fx{};
    host.attach(&fx);
    host.sample_rate = 48000;
    host.block_size = 256;

    EXPECT_EQ(ask(&fx, audioMasterVersion), 2400);
    EXPECT_EQ(ask(&fx, audioMasterGetSampleRate), 48000);
    EXPECT_EQ(ask(&fx, audioMasterGetBlockSize), 256);
    EXPECT_EQ(ask(&fx, audioMasterGetVendorVersion), 1);
    char text[kVstMaxVendorStrLen];
    // Filled with a letter first, so that the terminating zero must come from the callback.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(ask(&fx, audioMasterGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Corvalune");
    host.product = std::string(100, 'p'); // cut to the interface's 64 bytes
    EXPECT_EQ(ask(&fx, audioMasterGetProductString, 0, 0, text), 1);
    EXPECT_EQ(strlen(text), 63u);

    // The last entry differs from a supported one by a trailing space only: the whole text has to
    // match.
    const struct {
        const char* text;
        VstIntPtr answer;
    } can[] = {{"sendVstEvents", 1},    {"sendVstMidiEvent", 1},    {"sendVstTimeInfo", 1},
               {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"supplyIdle", 1},
               {"offline", 0},          {"sendVstEvents ", 0}};
    for (const auto& c : can)
        EXPECT_EQ(ask(&fx, audioMasterCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    // A null text is answered with 0.
    EXPECT_EQ(ask(&fx, audioMasterCanDo), 0);
    EXPECT_EQ(ask(&fx, audioMasterOpenFileSelector), 0); // not offered

    // Both wishes are off until the effect asks for them, so they are read before and after the
    // calls.
    EXPECT_FALSE(host.wants_midi());
    EXPECT_FALSE(host.wants_idle());
    EXPECT_EQ(ask(&fx, audioMasterWantMidi, 0, 1), 1);
    EXPECT_EQ(ask(&fx, audioMasterNeedIdle), 1);
    EXPECT_EQ(ask(&fx, audioMasterUpdateDisplay), 1);
    EXPECT_TRUE(host.wants_midi());
    EXPECT_TRUE(host.wants_idle());
    EXPECT_EQ(host.display_updates(), 1);

    // Set before the automation call, because each recorded change carries the current sample
    // position.
    host.set_position(4800, true);
    EXPECT_EQ(ask(&fx, audioMasterAutomate, 3, 0, nullptr, 0.25f), 0);
    ASSERT_EQ(host.automation().size(), 1u);
    EXPECT_EQ(host.automation()[0].index, 3);
    EXPECT_EQ(host.automation()[0].value, 0.25f);
    EXPECT_EQ(host.automation()[0].sample_pos, 4800);

    // MIDI the effect sends lands at the block's position plus its offset.
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.deltaFrames = 10;
    m.midiData[0] = static_cast<char>(0x90);
    m.midiData[1] = 60;
    m.midiData[2] = 100;
    VstEvent other{};
    other.type = kVstSysExType;
    // VstEvents ends in an array of pointers whose real length is given by numEvents, so raw
    // storage is sized for the count and aligned for the structure.
    alignas(VstEvents) unsigned char block[vst_events_size(2)];
    auto* events = reinterpret_cast<VstEvents*>(block);
    events->numEvents = 2;
    events->events[0] = &other;
    events->events[1] = reinterpret_cast<VstEvent*>(&m);
    EXPECT_EQ(ask(&fx, audioMasterProcessEvents, 0, 0, events), 1);
    // Two events went in, but the system exclusive one is left out of the MIDI output.
    ASSERT_EQ(host.midi_output().size(), 1u);
    EXPECT_EQ(host.midi_output()[0].frame, 4810);
    EXPECT_EQ(host.midi_output()[0].data[0], 0x90);
    // The effect was declared after the context and is destroyed before it, so it is detached
    // while it still exists.
    host.detach(&fx);
}

TEST(QvhostHost, TimeInformationFollowsTempoAndPosition) {
    host_context host;
    AEffect fx{};
    host.attach(&fx);
    host.sample_rate = 44100;
    host.tempo.set_tempo(4.0, 60.0); // four quarters at 120 bpm (2 s), then 60 bpm
    host.tempo.set_time_signature(4.0, 3, 4);
    // Three seconds in: 2 s cover the first four quarters and 1 s at 60 bpm adds one, which gives
    // quarter 5. The 3/4 bars start at quarter 4, so that is also the start of the current bar.
    host.set_position(3 * 44100, true);
    auto* t =
        reinterpret_cast<VstTimeInfo*>(ask(&fx, audioMasterGetTime, 0, kVstPpqPosValid | kVstTempoValid));
    // The answer is the address of the context's own structure, so the pointer stays good for the
    // checks after the next change of position.
    ASSERT_EQ(t, &host.time_info());
    EXPECT_EQ(t->samplePos, 3 * 44100.0);
    EXPECT_EQ(t->sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(t->ppqPos, 5.0);
    EXPECT_EQ(t->tempo, 60.0);
    EXPECT_DOUBLE_EQ(t->barStartPos, 4.0);
    EXPECT_EQ(t->timeSigNumerator, 3);
    EXPECT_EQ(t->timeSigDenominator, 4);
    // Bars and time signature are marked valid as well, though the call asked only for position
    // and tempo.
    const VstInt32 valid =
        kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    EXPECT_EQ(t->flags & valid, valid);
    EXPECT_EQ(t->flags & kVstTransportChanged, 0);
    // The tempo is answered in ten-thousandths of a bpm for a sample position: 1 s lies in the 120
    // bpm part, 5 s in the 60 bpm part.
    EXPECT_EQ(ask(&fx, audioMasterTempoAt, 0, 44100), 1200000);
    EXPECT_EQ(ask(&fx, audioMasterTempoAt, 0, 5 * 44100), 600000);

    // The third argument reports a transport change; without it, as above, the flag stays clear.
    host.set_position(0, false, true);
    EXPECT_EQ(t->flags & (kVstTransportPlaying | kVstTransportChanged), kVstTransportChanged);
    EXPECT_EQ(t->ppqPos, 0.0);
    host.detach(&fx);
}

TEST(QvhostHost, CallsFindTheirContext) {
    host_context a, b;
    AEffect fa{}, fb{};
    a.attach(&fa);
    b.attach(&fb);
    a.sample_rate = 22050;
    b.sample_rate = 96000;
    EXPECT_EQ(ask(&fa, audioMasterGetSampleRate), 22050);
    EXPECT_EQ(ask(&fb, audioMasterGetSampleRate), 96000);

    // Inside an entry point the effect is not known yet.
    AEffect unknown{};
    // An effect that no context has attached gets 0, while the interface version is answered even
    // without an effect.
    EXPECT_EQ(ask(&unknown, audioMasterGetSampleRate), 0);
    EXPECT_EQ(ask(nullptr, audioMasterVersion), 2400);
    // While b is loading, it answers for unknown and null effects, so a plug-in can already ask
    // for the sample rate from its entry point. Afterwards such calls get 0 again.
    b.begin_loading();
    EXPECT_EQ(ask(&unknown, audioMasterGetSampleRate), 96000);
    EXPECT_EQ(ask(nullptr, audioMasterGetSampleRate), 96000);
    b.end_loading();
    EXPECT_EQ(ask(nullptr, audioMasterGetSampleRate), 0);
    // Once detached, the effect is as unknown as one never attached.
    a.detach(&fa);
    EXPECT_EQ(ask(&fa, audioMasterGetSampleRate), 0);
}
