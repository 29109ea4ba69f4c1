// The SoundFont player in a real polyphonic container on banks written by
// the tests: its envelope stages, the increment under bends, disabled
// channels and the voices it gives back.

#include "modules/soundfont/SoundFontBank.h"
#include "modules/soundfont/soundfont_bank_slot.h"
#include "modules/soundfont/ug_sample_player2.h"
#include "soundfont_bytes_fixture.h"

#include "tests/engine/container_fixture.h"
#include "tests/modules/midi/voice_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Voice.h"
#include "engine/connector.h"
#include "framework/CFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace sf_bytes;

namespace {

using player = ug_sample_player2;

// Hands the player its bank slot through the same virtual call a real document answers. The slot
// lives inside the document, so a test that changes doc.slot changes what the player sees.
struct sf_document : test_document {
    soundfont_bank_slot slot;
    soundfont_bank_slot* GetSoundFontBank() override { return &slot; }
};

// A player of `voices` voices on the bank, every channel on bank 0 preset
// 0, its outputs carried out of the container to captures.
struct player_rig : container_rig {
    sf_document doc;
    SoundFontBank* bank = nullptr;
    ug_container* synth = nullptr;
    player* primary = nullptr;
    rig_capture* left = nullptr;
    rig_capture* right = nullptr;

    explicit player_rig(const sf_bytes::bank& b, int voices = 4) : container_rig(16) {
        // The slot takes over this reference at the set call below, so the rig never deletes the
        // bank. The member is a plain pointer that counts nothing and is good only while the slot
        // or a voice still holds the bank.
        bank = new SoundFontBank;
        const bytes image = b.build();
        CMemFile file(image.data(), image.size());
        EXPECT_FALSE(bank->Load(file)) << bank->LoadError().c_str();
        // The choice goes both to the bank, which builds its zones from it, and to the slot, which
        // keeps the document's copy. Setting the bank number alone builds nothing while no preset
        // is chosen; the preset call that follows completes the pair and builds the channel.
        for (int ch = 0; ch < 16; ++ch) {
            bank->SetChannelBank(ch, 0);
            bank->SetChannelPreset(ch, 0);
            doc.slot.set_choice(ch, 0, 0);
        }
        doc.slot.set(bank);
        doc.engine = &engine;
        doc.type = ModuleRegistry::Instance().LookupModule("Soundfont Player");
        // Both tables are indexed by pin number and need an entry for each pin up to pn_patch, the
        // last one the loop describes to the document.
        const int32_t dirs[] = {DR_IN, DR_OUT, DR_OUT, DR_IN, DR_IN};
        const int32_t types[] = {DT_MIDI, DT_AUDIO, DT_AUDIO, DT_ENUM, DT_ENUM};
        for (int pin = 0; pin <= player::pn_patch; ++pin) {
            document_plug_info p;
            p.pin_index = pin;
            p.direction = dirs[pin];
            p.datatype = types[pin];
            doc.plugs.push_back(p);
        }
        synth = add_container();
        synth->polyphony = static_cast<int16_t>(voices);
        primary = new player;
        primary->setup_from_document(&doc);
        synth->add_module(primary);
        left = carry_out(player::pn_left);
        right = carry_out(player::pn_right);
        build();
    }
    // The player feeds linked_plug, the wall's inner side, and the capture outside the container
    // reads the outer plug. The sink is added to the rig and not to the synth, so it is no part of
    // a voice.
    rig_capture* carry_out(int pin) {
        UPlug* out = add_wall(*synth, DR_OUT, DT_AUDIO);
        connect_plugs(primary->get_plug(pin), out->linked_plug);
        auto* sink = add<rig_capture>();
        connect_plugs(out, sink->get_plug(0));
        return sink;
    }
    // Posts the word at the engine's present sample and then runs `after` samples. With 0 the
    // caller runs the engine itself, as the envelope test does to stop at exact samples.
    void midi(uint32_t word, int after = 0) {
        primary->post_midi_event(engine.now(), static_cast<int32_t>(word), primary->get_plug(player::pn_midi_in));
        if (after > 0) run(after);
    }
    // The cast is unchecked. It holds because the player is the one module the rig adds to the
    // synth.
    player* voice(int v) const { return static_cast<player*>(synth->GetVoice(v)->note_source); }
};

// The channel goes into the low four bits of the status byte, so it must be 0 to 15: channel 1
// gives 0x91.
constexpr uint32_t on(int key, int ch = 0) {
    return midi_word(0x90 | ch, key, 100);
}
constexpr uint32_t off(int key, int ch = 0) {
    return midi_word(0x80 | ch, key, 64);
}

// One looping full-scale sample (plays 0.25 at level 1), its zone with the
// generators given.
bank looping(std::vector<gen> gens, uint32_t rate = 44100) {
    bank b;
    sample s;
    // The envelope test runs 4410 samples, more than these 4000, so the voice lasts that long only
    // because the sample loops.
    s.data.assign(4000, 32767);
    s.rate = rate;
    s.loop_start = 100, s.loop_end = 3900;
    b.samples.push_back(s);
    // These two go after the caller's generators because a zone's last generator of a kind wins
    // and the SoundFont format ends an instrument zone with its sample. A caller therefore can't
    // switch the loop off.
    gens.push_back({SF_GEN_SAMPLE_MODES, 1});
    gens.push_back({SF_GEN_SAMPLE, 0});
    b.instruments.push_back({{gens}});
    b.presets.push_back({"loop", 0, 0, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    return b;
}

// Generator amounts are stored as 16 bits, so a negative value goes in as two's complement: -1200
// becomes 64336.
constexpr uint16_t tc(int v) {
    return static_cast<uint16_t>(v);
}

} // namespace

TEST(SoundFontPlayer, EnvelopeStagesFollowTheZoneGenerators) {
    // At 44.1 kHz -12000 timecents (the default) is 43.07 samples.
    struct check {
        int at;          // samples after the note-on
        int stage;
        float level;     // -1: not checked
    };
    // The levels follow from the 43.07 samples of a stage. The attack reaches 21 / 43.07 = 0.49 at
    // sample 21. With the sustain at 0, the decay at sample 64 has run 20.93 samples and stands at
    // 1 - 0.49 = 0.51. A release from 0.49 has halved after 21 more samples, giving 0.25.
    struct row {
        const char* what;
        std::vector<gen> gens;
        int note_off_at; // -1: none
        std::vector<check> checks;
    } rows[] = {
        {"defaults: attack, decay, level 1 until the note-off, release",
         {},
         200,
         {{21, player::st_attack, 0.49f},
          {60, player::st_decay, 1.0f},
          {150, player::st_sustain, 1.0f},
          {221, player::st_release, 0.5f},
          {250, player::st_off, 0.0f}}},
        {"sustain 1000 cB: the decay falls to 0 and the voice ends by itself",
         {{37, 1000}},
         -1,
         {{64, player::st_decay, 0.51f}, {100, player::st_off, 0.0f}}},
        {"sustain 1200 cB is held to 1000: level 0, never below",
         {{37, 1200}},
         -1,
         {{64, player::st_decay, 0.51f}, {100, player::st_off, 0.0f}}},
        {"a note-off in the attack releases from the level reached over the full time",
         {},
         21,
         {{21, player::st_release, 0.49f}, {42, player::st_release, 0.25f}, {70, player::st_off, 0.0f}}},
        {"timecents beyond 8000 are held there (about 101 s of attack)",
         {{34, tc(32000)}},
         -1,
         {{4410, player::st_attack, 4410.0f / (101.59f * 44100.0f)}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        player_rig p(looping(r.gens), 2);
        p.midi(on(69));
        int now = 0;
        bool released = false;
        for (const check& c : r.checks) {
            // The note-off falls on its own sample even between two checks. In the first row the
            // check at 221 runs 50 samples to 200, posts the note-off, then runs the other 21.
            if (!released && r.note_off_at >= 0 && r.note_off_at <= c.at) {
                p.run(r.note_off_at - now);
                now = r.note_off_at;
                p.midi(off(69));
                released = true;
            }
            p.run(c.at - now);
            now = c.at;
            SCOPED_TRACE(c.at);
            EXPECT_EQ(p.voice(0)->envelope_stage(), c.stage);
            // One sample moves a 43-sample ramp by 0.023, so the tolerance of 0.02 to 0.03 allows
            // for about one sample of difference.
            EXPECT_NEAR(p.voice(0)->envelope_level(), c.level, 0.02f + c.level * 0.01f);
        }
        // A row that ends in st_off must also give its voice back to the container.
        if (r.checks.back().stage == player::st_off) {
            EXPECT_TRUE(p.synth->GetVoice(0)->is_free);
        }
    }
}

TEST(SoundFontPlayer, OutputIsTheSampleTimesTheLevelAndStopsAfterTheVoiceEnds) {
    player_rig p(looping({}), 2);
    // 150 samples take the voice past attack and decay, which end near sample 86, so the level is
    // 1.
    p.midi(on(69), 150);
    EXPECT_NEAR(p.left->samples.back(), 0.25f, 1e-3f);
    EXPECT_NEAR(p.right->samples.back(), 0.25f, 1e-3f);
    EXPECT_EQ(p.left->last_state(), ST_RUN);
    p.midi(off(69), 100);
    EXPECT_EQ(p.left->samples.back(), 0.0f);
    EXPECT_NE(p.left->last_state(), ST_RUN);
    EXPECT_NE(p.right->last_state(), ST_RUN);
}

// A 1 s release would leave the level near 0.499 after 108 samples. The hard stop is about halfway
// through its 217 by then: 0.5 * (1 - 108 / 217) = 0.25. After 112 more it is done, while the
// second voice plays the new note.
TEST(SoundFontPlayer, AHardStopInTheSustainFadesInAbout217SamplesWhateverTheRelease) {
    player_rig p(looping({{37, 500}, {38, 0}}), 2); // sustain level 0.5, release 1 s
    p.midi(on(69), 200);
    ASSERT_EQ(p.voice(0)->envelope_stage(), player::st_sustain);
    p.midi(on(69), 108); // the same key again hard-stops the voice playing it
    EXPECT_EQ(p.voice(0)->envelope_stage(), player::st_release);
    EXPECT_NEAR(p.voice(0)->envelope_level(), 0.25f, 0.01f);
    p.run(112);
    EXPECT_EQ(p.voice(0)->envelope_stage(), player::st_off);
    EXPECT_EQ(p.voice(1)->envelope_stage(), player::st_sustain);
}

// The increment is fixed point with 24 bits of fraction, so 2^24 moves one recorded sample per
// output sample. Scale tuning 50 makes 12 keys 600 cents, half an octave; 12 semitones less 1200
// cents cancel out; root key 57 puts key 69 an octave up.
TEST(SoundFontPlayer, IncrementFollowsKeyTuningAndBend) {
    struct row {
        const char* what;
        std::vector<gen> gens;
        uint32_t rate;
        int key;
        double octaves; // against the recorded rate
    } rows[] = {
        {"root key", {}, 44100, 69, 0.0},
        {"an octave up", {}, 44100, 81, 1.0},
        {"half the recorded rate", {}, 22050, 69, -1.0},
        {"scale tuning 50", {{SF_GEN_SCALE_TUNING, 50}}, 44100, 81, 0.5},
        {"coarse and fine tune", {{SF_GEN_COARSE_TUNE, 12}, {SF_GEN_FINE_TUNE, tc(-1200)}}, 44100, 69, 0.0},
        {"overriding root key", {{SF_GEN_ROOT_KEY, 57}}, 44100, 69, 1.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        player_rig p(looping(r.gens, r.rate), 2);
        p.midi(on(r.key), 1);
        EXPECT_NEAR(double(p.voice(0)->increment()), std::exp2(24.0 + r.octaves), 2.0);
    }
}

TEST(SoundFontPlayer, BendRangeTwoRaisesTwoSemitonesAndAWaitingBendTakesEffectAtTheNextNote) {
    player_rig p(looping({}), 2);
    // A bend is 14 bits with 8192 as its centre. 0x7F, 0x7F is 16383, which is 8191 above it, so
    // the bend stops just short of two semitones.
    const double full_bend = std::exp2(24.0 + 2.0 * (8191.0 / 8192.0) / 12.0);
    p.midi(midi_word(0xE0, 0x7F, 0x7F), 1); // no zone plays: nothing changes yet
    EXPECT_EQ(p.voice(0)->increment(), 0u);
    p.midi(on(69), 1);
    EXPECT_NEAR(double(p.voice(0)->increment()), full_bend, 2.0);
    p.midi(midi_word(0xE0, 0x00, 0x40), 1); // centre
    EXPECT_NEAR(double(p.voice(0)->increment()), std::exp2(24.0), 2.0);
    p.midi(midi_word(0xE0, 0x7F, 0x7F), 1);
    EXPECT_NEAR(double(p.voice(0)->increment()), full_bend, 2.0);
}

TEST(SoundFontPlayer, ADisabledChannelStartsNoVoiceAndChangesNoSelection) {
    player_rig p(looping({}), 2);
    p.bank->SetChannelEnabled(1, false);
    p.midi(on(69, 1), 10);
    EXPECT_FALSE(p.voice(0)->is_playing());
    EXPECT_TRUE(p.synth->GetVoice(0)->is_free);
    // A program change on the disabled channel must leave preset 0, the rig's choice, in place.
    p.midi(midi_word(0xC1, 5, 0), 1);
    EXPECT_EQ(p.bank->GetChannelSelection(1).preset, 0);
    p.midi(on(69, 0), 10);
    EXPECT_TRUE(p.voice(0)->is_playing());
}

TEST(SoundFontPlayer, MoreNotesThanVoicesReuseTheVoicesThatEnded) {
    bank b;
    sample s;
    s.data.assign(200, 16384); // plays once, then the voice ends
    b.samples.push_back(s);
    b.instruments.push_back({{zone{{SF_GEN_SAMPLE, 0}}}});
    b.presets.push_back({"once", 0, 0, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    player_rig p(b, 2);
    // Six notes share two voices. A note lasts at most 200 samples and the run is 250, so its
    // voice has ended before the next key.
    for (int key : {69, 71, 72, 74, 76, 77}) { // at least a word a sample
        p.midi(on(key), 1);
        int playing = 0;
        for (int v = 0; v < p.synth->voice_count(); ++v) playing += p.voice(v)->is_playing();
        EXPECT_EQ(playing, 1) << key;
        p.run(250);
        EXPECT_EQ(p.left->samples.back(), 0.0f) << key;
    }
    EXPECT_LE(p.synth->voice_count(), 2);
}

TEST(SoundFontPlayer, CodeOneAppliesTheDocumentsChoicesAndCodeNineTakesTheNewBank) {
    bank two = looping({});
    two.presets.push_back({"second", 3, 1, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    player_rig p(two, 2);
    // This changes the document's choice alone; the bank follows when the command below arrives.
    p.doc.slot.set_choice(4, 1, 3);
    p.primary->on_command(player::cmd_apply_selection, 0);
    EXPECT_EQ(p.bank->GetChannelSelection(4).bank, 1);
    EXPECT_EQ(p.bank->GetChannelSelection(4).preset, 3);

    p.midi(on(69), 100);
    ASSERT_TRUE(p.voice(0)->is_playing());
    auto* other = new SoundFontBank;
    const bytes image = looping({}).build();
    CMemFile file(image.data(), image.size());
    ASSERT_FALSE(other->Load(file));
    p.doc.slot.set(other);
    // The command goes to each voice because each player holds a bank of its own.
    for (int v = 0; v < p.synth->voice_count(); ++v) p.voice(v)->on_command(player::cmd_new_bank, 0);
    EXPECT_FALSE(p.voice(0)->is_playing());
    EXPECT_EQ(p.voice(0)->bank(), other);
    // Channel 9 is now on bank 128, where SoundFont files keep percussion, and not on the bank 0
    // the rig chose.
    EXPECT_EQ(other->GetChannelSelection(9).bank, 128);
    p.run(32);
    EXPECT_NE(p.left->last_state(), ST_RUN);
    // A bank whose last reference went through the slot's release is freed by collect, so p.bank
    // must not be used from here on.
    p.doc.slot.collect();
}
