// When a released voice falls silent its monitor has it suspended, and the
// next note brings it back; every voice's sound reaches the monophonic side
// through the junction adder or a voice combiner.

#include "tests/modules/midi/voice_fixture.h"

#include "engine/Voice.h"
#include "engine/connector.h"
#include "modules/midi/ug_voice_combiner.h"
#include "modules/midi/ug_voice_monitor.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t note_on(int note) {
    return midi_word(0x90, note, 100);
}
constexpr uint32_t note_off(int note) {
    return midi_word(0x80, note, 0);
}

// Runs single samples until voice 0 is suspended; the time it was first
// seen suspended, or 0 when it never was within `limit` samples.
uint32_t run_until_suspended(voice_rig& rig, int limit) {
    for (int i = 0; i < limit; ++i) {
        rig.run(1);
        if (rig.synth->GetVoice(0)->suspended) return rig.engine.now();
    }
    return 0;
}

struct suspend_case {
    const char* name;
    int tail;         // samples the voice still streams after its note-off
    int retrigger_at; // samples after the note-off; -1 none
    int suspended_at; // samples after the note-off the voice is seen suspended; 0 never
};

TEST(VoiceMonitor, SuspendsOneSubBlockAfterSilenceAndNotBeforeThirtySamples) {
    // Sub-blocks of 16, run sample by sample: the input check at the silence
    // restarts the countdown, which runs out 17 samples later; the suspend
    // request then lands at the note source's next run.
    const std::vector<suspend_case> cases = {
        {"silent at the release: waits for the 30 samples", 0, -1, 32},
        {"silent 14 samples later: still the 30 samples", 14, -1, 32},
        {"silent 15 samples later: the sub-block decides", 15, -1, 33},
        {"silent 40 samples later", 40, -1, 58},
        {"never silent", 10000, -1, 0},
        {"struck again before the suspension", 0, 10, 0},
    };
    for (const suspend_case& c : cases) {
        voice_rig rig(1);
        rig.source->tail = c.tail;
        rig.build();
        rig.midi(note_on(60), 40);
        rig.midi(note_off(60), 0);
        const uint32_t release = rig.engine.now();
        uint32_t seen = 0;
        if (c.retrigger_at >= 0) {
            rig.run(c.retrigger_at);
            rig.midi(note_on(60), 0);
        }
        seen = run_until_suspended(rig, 300);
        EXPECT_EQ(seen ? static_cast<int>(seen - release) : 0, c.suspended_at) << c.name;
        EXPECT_EQ(rig.pass->flags & UGF_SLEEP, seen ? UGF_SLEEP : 0u) << c.name;
    }
}

TEST(VoiceMonitor, TheNextNoteResumesASuspendedVoice) {
    voice_rig rig(1);
    rig.build();
    rig.midi(note_on(60), 16);
    rig.midi(note_off(60), 0);
    ASSERT_NE(run_until_suspended(rig, 100), 0u);
    const Voice* v = rig.synth->GetVoice(0);
    EXPECT_FALSE(rig.engine.IsLinked(rig.pass));
    EXPECT_FALSE(rig.source->flags & UGF_SLEEP); // the note source stays awake
    rig.midi(note_on(64), 32);
    EXPECT_FALSE(v->suspended);
    EXPECT_FALSE(rig.pass->flags & UGF_SLEEP);
    EXPECT_FLOAT_EQ(rig.sink->samples.back(), 0.1f);
    EXPECT_EQ(rig.logs(), (std::vector<std::string>{"+60@0 -60@16 +64@" + std::to_string(v->start_time)}));
}

TEST(VoiceMonitor, EveryVoiceIsHeardThroughTheJunctionAdder) {
    voice_rig rig(3);
    rig.build();
    rig.midi(note_on(60), 16);
    rig.midi(note_on(62), 16);
    EXPECT_FLOAT_EQ(rig.sink->samples.back(), 0.2f);
    rig.midi(note_on(64), 16);
    EXPECT_FLOAT_EQ(rig.sink->samples.back(), 0.3f);
    rig.midi(note_off(62), 16);
    EXPECT_FLOAT_EQ(rig.sink->samples.back(), 0.2f);
}

TEST(VoiceMonitor, AVoiceAddedWhilePlayingIsHeardAtOnce) {
    voice_rig rig(2);
    rig.build();
    rig.synth->polyphony = 3; // raised after the voices were made
    rig.midi(note_on(60), 16);
    rig.midi(note_on(62), 16); // a new voice comes before the free one
    ASSERT_EQ(rig.synth->voice_count(), 3);
    EXPECT_EQ(rig.instance(2)->log, "+62@16 ");
    rig.midi(note_on(64), 16);
    EXPECT_EQ(rig.instance(1)->log, "+64@32 ");
    EXPECT_FLOAT_EQ(rig.sink->samples.back(), 0.3f);
    auto* monitor = dynamic_cast<ug_voice_monitor*>(rig.synth->GetVoice(2)->monitor);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->watched_voice(), rig.synth->GetVoice(2));
}

TEST(VoiceMonitor, AVoiceCombinerEndsPolyphonyWithoutAnAdder) {
    container_rig rig;
    ug_container* synth = rig.add_container();
    synth->polyphony = 2;
    auto* source = rig.add<probe_note_source>(synth);
    auto* combiner = rig.add<ug_voice_combiner>(synth);
    auto* after = rig.add<pass_through>(synth); // monophonic: behind the combiner
    UPlug* out = rig.add_wall(*synth, DR_OUT, DT_AUDIO);
    auto* sink = rig.add<rig_capture>();
    connect_plugs(source->get_plug(2), combiner->get_plug(ug_voice_combiner::pn_in));
    connect_plugs(combiner->get_plug(ug_voice_combiner::pn_out), after->get_plug(0));
    connect_plugs(after->get_plug(1), out->linked_plug);
    connect_plugs(out, sink->get_plug(0));
    rig.build();

    EXPECT_FALSE(combiner->flags & UGF_POLYPHONIC);
    EXPECT_FALSE(after->flags & UGF_POLYPHONIC);
    ASSERT_EQ(combiner->get_plug(ug_voice_combiner::pn_in)->connectors.size(), 2u); // one wire per voice
    for (int v = 0; v < 2; ++v) EXPECT_NE(synth->GetVoice(v)->monitor, nullptr) << v;
    ASSERT_EQ(after->get_plug(0)->connectors.size(), 1u);
    EXPECT_EQ(after->get_plug(0)->connectors[0]->source, combiner->get_plug(ug_voice_combiner::pn_out));

    source->post_midi_event(0, static_cast<int32_t>(note_on(60)), source->get_plug(0));
    source->post_midi_event(0, static_cast<int32_t>(note_on(62)), source->get_plug(0));
    rig.run(32);
    EXPECT_FLOAT_EQ(sink->samples.back(), 0.2f);
}

} // namespace
