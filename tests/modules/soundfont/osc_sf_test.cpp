// The SoundFont oscillator on banks written by the tests: the increment from
// pitch and tuning, zone choice by key and velocity, stereo pairs, loops,
// the gate scanner, note ends, ROM samples and a new bank from the document.

#include "modules/soundfont/SoundFontBank.h"
#include "modules/soundfont/soundfont_bank_slot.h"
#include "modules/soundfont/ug_osc_sf.h"
#include "soundfont_bytes_fixture.h"

#include "../module_rig_fixture.h"

#include "engine/ModuleRegistry.h"
#include "framework/CFile.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace sf_bytes;

namespace {

// Gives the module the same slot the test holds as `doc.slot`, so a bank or preset choice placed
// there by the test is what the oscillator finds.
struct sf_document : test_document {
    soundfont_bank_slot slot;
    soundfont_bank_slot* GetSoundFontBank() override { return &slot; }
};

// Load() returns true on failure, hence EXPECT_FALSE. A failed load is only reported, and the
// heap-allocated bank is returned either way; the caller passes it on to a slot.
SoundFontBank* load_bank(const bytes& image) {
    auto* bank = new SoundFontBank;
    CMemFile file(image.data(), image.size());
    EXPECT_FALSE(bank->Load(file)) << bank->LoadError().c_str();
    return bank;
}

// An oscillator built from its document double, channel 1 on bank 0
// preset 0, each input fed by a source of its own.
struct osc_rig {
    sf_document doc;
    // Declared after `doc` so that it is destroyed first, while the document and its slot still
    // exist.
    module_rig rig;
    ug_osc_sf* osc = nullptr;
    SoundFontBank* bank = nullptr;
    rig_source* gate = nullptr;
    rig_source* pitch = nullptr;
    rig_source* velocity = nullptr;
    rig_capture* left = nullptr;
    rig_capture* right = nullptr;

    // The order matters: channel and preset are selected on the bank, the bank goes into the slot,
    // and the document is complete with engine, type and plugs before setup_from_document() reads
    // it. Sources and captures are attached before the rig starts. The default pitch 0.5 is 5 V,
    // key 69.
    explicit osc_rig(SoundFontBank* b, float pitch_value = 0.5f, float velocity_value = 0.8f) : bank(b) {
        bank->SetChannelBank(0, 0);
        bank->SetChannelPreset(0, 0);
        doc.slot.set(bank);
        doc.engine = &rig.engine;
        doc.type = ModuleRegistry::Instance().LookupModule("Soundfont Oscillator");
        // Both arrays are indexed by pin number, so their entries must stay in the order of the
        // module's pins, ending with pn_ignore_pc.
        const int32_t dirs[] = {DR_PARAMETER, DR_IN, DR_IN, DR_IN, DR_IN, DR_IN, DR_OUT, DR_OUT, DR_PARAMETER};
        const int32_t types[] = {DT_TEXT, DT_ENUM, DT_ENUM, DT_AUDIO, DT_AUDIO, DT_AUDIO, DT_AUDIO, DT_AUDIO, DT_BOOL};
        for (int pin = 0; pin <= ug_osc_sf::pn_ignore_pc; ++pin) {
            document_plug_info p;
            p.pin_index = pin;
            p.direction = dirs[pin];
            p.datatype = types[pin];
            doc.plugs.push_back(p);
        }
        osc = new ug_osc_sf;
        osc->setup_from_document(&doc);
        rig.adopt(osc);
        gate = &rig.constant(0.0f, *osc, ug_osc_sf::pn_gate);
        pitch = &rig.constant(pitch_value, *osc, ug_osc_sf::pn_pitch);
        velocity = &rig.constant(velocity_value, *osc, ug_osc_sf::pn_velocity);
        left = &rig.capture(*osc, ug_osc_sf::pn_left);
        right = &rig.capture(*osc, ug_osc_sf::pn_right);
        rig.start();
    }
    explicit osc_rig(const sf_bytes::bank& b, float pitch_value = 0.5f, float velocity_value = 0.8f)
        : osc_rig(load_bank(b.build()), pitch_value, velocity_value) {}
    // A gate rise now, played for n samples.
    void strike(int n = 1) {
        // One low sample first, so that the next value is a rise even if the gate was still high
        // from an earlier strike. A strike therefore records n + 1 samples; with n = 0 the rise is
        // set but not yet played, which lets a test step through the note itself.
        gate->set_value(rig.now(), 0.0f);
        rig.run(1);
        gate->set_value(rig.now(), 1.0f);
        rig.run(n);
    }
};

// All words are equal, so the output level does not depend on where between two words the
// oscillator reads.
sample constant(int16_t value, size_t words, uint32_t rate = 44100) {
    sample s;
    s.data.assign(words, value);
    s.rate = rate;
    return s;
}
// The sample generator goes last because SoundFont ends an instrument zone's generator list with
// it; ranges and tuning have to stand before it.
zone plays(uint16_t s, std::vector<gen> before = {}) {
    before.push_back({SF_GEN_SAMPLE, s});
    return before;
}
// The single preset is number 0 in bank 0, the one osc_rig selects, and its only zone points at
// instrument 0.
bank one_instrument(std::vector<sample> samples, std::vector<zone> zones) {
    bank b;
    b.samples = std::move(samples);
    b.instruments.push_back({std::move(zones)});
    b.presets.push_back({"p", 0, 0, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    return b;
}

} // namespace

TEST(SoundFontOscillator, IncrementFollowsPitchAndTuningWhileTheKeyOnlyChoosesTheZone) {
    // Root key 57 lies 12 keys below key 69, so 5 V plays this sample an octave up. The correction
    // of +50 cents cancels the zone's fine tune, 0xFFCE, which is -50 as a signed 16-bit value.
    sample tuned = constant(100, 64);
    tuned.pitch = 57;
    tuned.correction = 50;
    // At velocity 101 the first and third zones both cover key 69; the expected increment is the
    // third one's.
    const bank b = one_instrument(
        {constant(100, 64, 22050), constant(100, 64, 11025), tuned},
        {plays(0, {range(SF_GEN_KEY_RANGE, 0, 126)}), plays(1, {range(SF_GEN_KEY_RANGE, 127, 127)}),
         plays(2, {range(SF_GEN_KEY_RANGE, 0, 126), range(SF_GEN_VELOCITY_RANGE, 101, 101), {SF_GEN_FINE_TUNE, 0xFFCE}})});
    // Increments carry 24 fractional bits, so 1 << 24 is one word per output sample. 22050 Hz
    // played at 44100 gives 0.5, or 1 << 23. In the 10 V row, 11025 Hz gives 1 << 22, and five
    // octaves up make it 1 << 27: the key limit picks the zone but leaves the pitch alone.
    struct row {
        float pitch, velocity;
        uint32_t increment;
    } rows[] = {
        {0.5f, 0.5f, 1u << 23},      // the recorded rate: 22050 played at 44100
        {0.6f, 0.5f, 1u << 24},      // one octave up
        {1.0f, 0.5f, 1u << 27},      // key 129, limited to 127: 11025 Hz, 5 octaves up
        {-0.2f, 0.5f, 1u << 16},     // key below 0 limited: 7 octaves down
        {3.0f, 0.5f, 255u << 24},    // at most 255 words a sample
        {0.5f, 0.8f, 1u << 25},      // 8 V is velocity 101: root 57, tuning -50 + 50 cents
        {0.5f, 0.79f, 1u << 23},     // velocity 100
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.pitch) + " " + std::to_string(r.velocity));
        osc_rig o(b, r.pitch, r.velocity);
        o.strike();
        ASSERT_TRUE(o.osc->is_playing());
        EXPECT_NEAR(double(o.osc->increment()), double(r.increment), r.increment * 1e-6 + 1.0);
    }
}

TEST(SoundFontOscillator, StereoPairsPlayTheRightSampleOnRightAndWordsScaleToAQuarter) {
    // The two samples link to each other by index: right is 0, left is 1. The zone names only the
    // left one, so the right output can get its sound only through the link.
    sample right = constant(32767, 64), left = constant(-16384, 64);
    right.type = SF_SAMPLE_RIGHT, right.link = 1;
    left.type = SF_SAMPLE_LEFT, left.link = 0;
    osc_rig o(one_instrument({right, left}, {plays(1)}));
    o.strike(20);
    // A word of 32768 would give 0.25, so 32767 lands just below it and -16384 gives -0.125.
    EXPECT_NEAR(o.right->samples.back(), 0.25f, 1e-4f);
    EXPECT_NEAR(o.left->samples.back(), -0.125f, 1e-4f);
}

TEST(SoundFontOscillator, OvershootingTheLoopEndLandsAsFarAfterTheLoopStart) {
    sample s = constant(1000, 1000, 7 * 44100); // 7 words a sample
    s.loop_start = 100, s.loop_end = 200;
    osc_rig o(one_instrument({s}, {plays(0, {{SF_GEN_SAMPLE_MODES, 1}})}));
    o.strike(0);
    // One step before the start, because the first step lands on word 0. The positions run 0, 7,
    // ... 196; the next would be 203, three past the loop end, and becomes 103. Going back to
    // exactly 100 would fail here.
    int64_t expected = -7;
    for (int i = 0; i < 80; ++i) {
        o.rig.run(1);
        expected += 7;
        if (expected >= 200) expected = 100 + (expected - 200) % 100;
        ASSERT_EQ(o.osc->position_in_data(), expected) << "sample " << i;
    }
}

TEST(SoundFontOscillator, AStreamingGateStartsTheNoteAtItsRisingSample) {
    osc_rig o(one_instrument({constant(8192, 4000)}, {plays(0)}));
    // The gate is high for ten samples only, 70 to 79, inside one run of 128, so the rise has to
    // be found within the stream rather than at its beginning.
    o.gate->set_stream(o.rig.now(), [](uint32_t t) { return t >= 70 && t < 80 ? 1.0f : 0.0f; });
    o.rig.run(128);
    const auto& s = o.left->samples;
    ASSERT_EQ(s.size(), 128u);
    EXPECT_EQ(s[69], 0.0f);
    EXPECT_FLOAT_EQ(s[70], 0.0625f); // the first step lands on the start word
    EXPECT_FLOAT_EQ(s[100], 0.0625f); // no release: plays on after the fall
    ASSERT_FALSE(o.left->states.empty());
    EXPECT_EQ(o.left->states.back().state, ST_RUN);
    EXPECT_EQ(o.left->states.back().time, 70u);
    // The gate stops streaming, low: the note plays on without the scanner.
    o.gate->set_value(o.rig.now(), 0.0f);
    o.rig.run(64);
    EXPECT_FLOAT_EQ(o.left->samples.back(), 0.0625f);
}

TEST(SoundFontOscillator, LoopModeThreeLoopsWhileTheGateIsHighThenPlaysToTheEnd) {
    sample s = constant(4096, 300);
    s.loop_start = 100, s.loop_end = 200;
    const bank b = one_instrument({s}, {plays(0, {{SF_GEN_SAMPLE_MODES, 3}})});
    osc_rig held(b);
    // A thousand samples at one word each are far more than the 300 words, so a note still playing
    // must have looped.
    held.strike(1000);
    EXPECT_TRUE(held.osc->is_playing());

    osc_rig released(b);
    // The gate falls before the loop start at word 100 is reached, so the loop is passed through
    // once without repeating.
    released.strike(50);
    released.gate->set_value(released.rig.now(), 0.0f);
    released.rig.run(400);
    EXPECT_FALSE(released.osc->is_playing());
    const auto& out = released.left->samples;
    const size_t first = 2; // the idle sample before the strike and the rise
    // Index 0 is the low sample and index 1 plays word 0, so index 300 plays the last word, 299,
    // and index 301 is the first silent one.
    EXPECT_NE(out[first + 299 - 1], 0.0f);
    EXPECT_EQ(out[first + 300 - 1], 0.0f);
    ASSERT_FALSE(released.left->states.empty());
    EXPECT_EQ(released.left->states.back().state, ST_STOP);
    EXPECT_EQ(released.right->states.back().state, ST_STOP);
}

TEST(SoundFontOscillator, APitchThatIsNoNumberStopsTheNote) {
    osc_rig o(one_instrument({constant(1000, 4000)}, {plays(0)}));
    // The pitch turns into NaN after 40 samples, with most of the 4000 words unplayed, so the stop
    // cannot come from the sample's end.
    o.pitch->set_stream(0, [](uint32_t t) { return t < 40 ? 0.5f : std::numeric_limits<float>::quiet_NaN(); });
    o.strike(100);
    EXPECT_FALSE(o.osc->is_playing());
    EXPECT_EQ(o.left->samples.back(), 0.0f);
    EXPECT_EQ(o.left->states.back().state, ST_STOP);
}

TEST(SoundFontOscillator, RomAndCompressedSamplesAreSilentAndRaiseTheIndicator) {
    for (uint16_t type : {uint16_t(SF_SAMPLE_ROM | SF_SAMPLE_MONO), uint16_t(SF_SAMPLE_COMPRESSED | SF_SAMPLE_MONO)}) {
        sample rom = constant(1000, 64);
        rom.type = type;
        // Pitch 0 is key 9, which falls in the zone of the unplayable sample; the upper zone holds
        // an ordinary one.
        osc_rig o(one_instrument({rom, constant(1000, 4000)},
                                 {plays(0, {range(SF_GEN_KEY_RANGE, 0, 60)}), plays(1, {range(SF_GEN_KEY_RANGE, 61, 127)})}),
                  0.0f);
        o.strike(10);
        EXPECT_FALSE(o.osc->is_playing());
        EXPECT_EQ(o.osc->rom_indicator, 1);
        EXPECT_TRUE(o.doc.refresh_pending);
        EXPECT_EQ(o.left->samples.back(), 0.0f);
        // Key 69 moves to the ordinary sample, and the next strike must also clear the indicator.
        o.pitch->set_value(o.rig.now(), 0.5f);
        o.strike(10);
        EXPECT_TRUE(o.osc->is_playing());
        EXPECT_EQ(o.osc->rom_indicator, 0);
    }
}

TEST(SoundFontOscillator, TheDocumentsSelectionAndANewBankReachTheModule) {
    bank b = one_instrument({constant(1000, 4000)}, {plays(0)});
    // Fields are name, preset number, bank. The extra presets share the one instrument, so only
    // the selection differs.
    b.presets.push_back({"drums", 0, 128, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    b.presets.push_back({"second", 1, 0, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    osc_rig o(b);
    // Channels count from 0, so 9 is MIDI channel 10, the percussion channel; the rig has selected
    // nothing on it.
    EXPECT_EQ(o.bank->GetChannelSelection(9).bank, 128);
    o.bank->SetChannelPreset(9, 0); // a preset then plays from the percussion bank
    EXPECT_NE(o.bank->FindZone(9, 60, 60), nullptr);
    // The choice is stored in the slot first; the command then makes the module carry it over to
    // the bank.
    o.doc.slot.set_choice(0, 0, 1);
    o.osc->on_command(ug_osc_sf::cmd_apply_selection, 0);
    EXPECT_EQ(o.bank->GetChannelSelection(0).preset, 1);

    o.strike(10);
    ASSERT_TRUE(o.osc->is_playing());
    // Replaces the bank in the middle of a note. `o.bank` keeps pointing at the old one, which
    // collect() frees below, so use `fresh` from here on.
    SoundFontBank* fresh = load_bank(b.build());
    o.doc.slot.set(fresh);
    o.osc->on_command(ug_osc_sf::cmd_new_bank, 0);
    EXPECT_FALSE(o.osc->is_playing());
    EXPECT_EQ(o.osc->bank(), fresh);
    // The old bank was let go on the audio thread: the UI side frees it.
    EXPECT_EQ(o.doc.slot.collect(), 1);
}

// Banks of the system's packages, where they are installed.
TEST(SoundFontOscillator, InstalledGeneralMidiBanksLoadAndPlay) {
    int found = 0;
    for (const char* package : {"timgm6mb-soundfont", "fluid-soundfont-gm"}) {
        // What dpkg -L lists.
        FILE* list = std::fopen(("/var/lib/dpkg/info/" + std::string(package) + ".list").c_str(), "r");
        // No package list means the package is not installed, which is no failure; the test is
        // skipped only if neither bank is found.
        if (!list) continue;
        char line[4096];
        std::string path;
        while (std::fgets(line, sizeof line, list)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            if (l.size() > 4 && l.substr(l.size() - 4) == ".sf2") path = l;
        }
        std::fclose(list);
        CFile file;
        if (path.empty() || !file.Open(path.c_str(), CFile::modeRead)) continue;
        ++found;
        SCOPED_TRACE(path);
        auto* bank = new SoundFontBank;
        ASSERT_FALSE(bank->Load(file)) << bank->LoadError().c_str();
        // Builds the presets on channel 1, leaving channel 0 to the rig.
        for (int p = 0; p < bank->PresetCount(); ++p) {
            const auto h = bank->GetPresetHeader(p);
            EXPECT_TRUE(bank->BuildChannelZones(1, h.bank, h.preset));
        }
        osc_rig o(bank, 0.5f, 0.8f);
        o.strike(2048);
        float peak = 0.0f;
        for (float v : o.left->samples) {
            // Checked per sample because std::max(peak, NaN) keeps the old peak and would hide it.
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.0f);
    }
    if (!found) GTEST_SKIP() << "no General MIDI bank installed";
}
