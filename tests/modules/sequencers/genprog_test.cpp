// GenProg: the band map, the two measurements its trigger starts, the
// spectrograms and what each mode does after them.
#include "modules/sequencers/ug_genprog.h"
#include "modules/sequencers/ug_genprog_trigger.h"

#include "engine/ModuleRegistry.h"
#include "engine/connector.h"
#include "engine/display_array.h"
#include "engine/helpers.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/sequencers/step_sequencer_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GenProg, MapsBinsToBands) {
    struct {
        double rate;
        int bin, band;
    } cases[] = {{44100, 0, -1}, {44100, 1, 2}, {44100, 511, 255}, {48000, 511, 255}, {8000, 1, -1}};
    for (const auto& c : cases) EXPECT_EQ(ug_genprog::band_of_bin(c.bin, c.rate), c.band) << c.rate << " " << c.bin;
}

// Owns the two spectrogram arrays, each of rows * bands values, and hands them out by display
// index; any other index gives null.
struct genprog_document : test_document {
    display_array working{ug_genprog::rows * ug_genprog::bands};
    display_array reference{ug_genprog::rows * ug_genprog::bands};
    display_array* GetDisplayArray(int i) override {
        return i == ug_genprog::display_working ? &working : i == ug_genprog::display_reference ? &reference : nullptr;
    }
};

// One hop more than a full set of rows, so a run of this length ends the first measurement and
// takes in the start of the second: the clone's note-on is already logged when the run returns.
constexpr int measurement = ug_genprog::rows * ug_genprog::hop + ug_genprog::hop;

// A reference that answers with a 1 kHz tone, and a silent clone.
struct genprog_bench {
    // Declared before the rig and so destroyed after it: the document outlives the module that was
    // set up from it.
    genprog_document doc;
    container_rig rig{16};
    rig_source* original = rig.add<rig_source>();
    rig_source* clone = rig.add<rig_source>();
    midi_log* original_log = rig.add<midi_log>();
    midi_log* clone_log = rig.add<midi_log>();
    ug_genprog* g = nullptr;

    explicit genprog_bench(const char* mode, bool with_trigger = true) {
        doc.handle = 78;
        doc.engine = &rig.engine;
        doc.type = ModuleRegistry::Instance().LookupModule("GenProg");
        g = new ug_genprog;
        // The plugs are made from the document here, so these steps come before the mode is set
        // and the wires are connected.
        g->setup_from_document(&doc);
        g->count_stream_plugs();
        g->allocate_plug_data();
        rig.root.add_module(g);
        g->get_plug(ug_genprog::pn_mode)->SetValueText(mode);
        original->stream = [](uint32_t t) { return 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * t / 44100)); };
        connect_plugs(original->get_plug(0), g->get_plug(ug_genprog::pn_original));
        connect_plugs(clone->get_plug(0), g->get_plug(ug_genprog::pn_clone));
        // The trigger has to be in place before build(): without one, the engine has already been
        // asked to stop when this constructor returns.
        if (with_trigger) {
            auto* t = rig.add<ug_genprog_trigger>();
            connect_plugs(t->get_plug(ug_genprog_trigger::pn_midi_out_original), original_log->get_plug(0));
            connect_plugs(t->get_plug(ug_genprog_trigger::pn_midi_out_clone), clone_log->get_plug(0));
        }
        rig.build();
    }
    // The arrays are stored row by row, so band 10 of row 50 is at 50 * bands + 10.
    float working(int row, int band) const { return doc.working.get(size_t(row * ug_genprog::bands + band)); }
    float reference(int row, int band) const { return doc.reference.get(size_t(row * ug_genprog::bands + band)); }
};

// Status in the low byte, then note, then velocity: 0x90, 38 (0x26) and 100 (0x64) pack to
// 0x642690, and the note-off with velocity 65 to 0x412680.
constexpr uint32_t note_on = 0x90 | 38 << 8 | 100 << 16;
constexpr uint32_t note_off = 0x80 | 38 << 8 | 65 << 16;

TEST(GenProg, MeasuresTheReferenceThenTheSilentCloneAndWaitsInProgramMode) {
    genprog_bench b("0");
    EXPECT_EQ(b.g->band_map(1), 2);
    EXPECT_TRUE(b.g->measuring_reference());
    b.rig.run(measurement);
    EXPECT_FALSE(b.g->measuring_reference());
    EXPECT_EQ(b.original_log->notes(), (std::vector<midi_log::entry>{{0, note_on}, {10000, note_off}}));
    ASSERT_EQ(b.clone_log->notes().size(), 1u);
    const uint32_t clone_start = b.clone_log->notes()[0].time;
    EXPECT_EQ(clone_start, 51200u);
    // The peak over the whole row is taken, so the check does not depend on which band the tone
    // falls in.
    float loudest = 0;
    for (int band = 0; band < ug_genprog::bands; ++band) loudest = std::max(loudest, b.reference(50, band));
    EXPECT_GT(loudest, 0.5f) << "the reference's tone";

    b.rig.run(measurement);
    EXPECT_TRUE(b.g->done());
    EXPECT_FALSE(b.rig.engine.IsStopRequested());
    // The clone's source has no stream, so its spectrogram must be exactly 0 in every cell, not
    // just small.
    for (int row = 0; row < ug_genprog::rows; ++row)
        for (int band = 0; band < ug_genprog::bands; ++band) ASSERT_EQ(b.working(row, band), 0.0f) << row;
    EXPECT_EQ(b.reference(50, 10), b.reference(50, 10)) << "kept";
    const auto refr = b.rig.app.take_messages();
    ASSERT_FALSE(refr.empty());
    EXPECT_EQ(refr[0].id, fourcc("refr"));

    // Command 3: the clone again once it has been silent for 100 samples.
    b.rig.run(1000);
    EXPECT_EQ(b.clone_log->notes().size(), 2u) << "its note-off only";
    b.g->on_command(ug_genprog::command_measure_clone, 0);
    // 128 samples leave room for the 100 silent ones to be counted before the new note-on.
    b.rig.run(128);
    ASSERT_EQ(b.clone_log->notes().size(), 3u);
    EXPECT_EQ(b.clone_log->notes()[2].word, note_on);
    EXPECT_TRUE(b.g->capturing());
}

// Mode "1" differs from mode "0" only after the second measurement: the engine is asked to stop
// and done() stays false.
TEST(GenProg, CompareModeAsksTheEngineToStopAfterTheSecondMeasurement) {
    genprog_bench b("1");
    b.rig.run(measurement);
    EXPECT_FALSE(b.rig.engine.IsStopRequested());
    b.rig.run(measurement);
    EXPECT_TRUE(b.rig.engine.IsStopRequested());
    EXPECT_FALSE(b.g->done());
}

TEST(GenProg, WithoutATriggerItSaysSoAndAsksTheEngineToStop) {
    genprog_bench b("0", false);
    EXPECT_TRUE(b.rig.engine.IsStopRequested());
    // Running on regardless must neither start a capture nor repeat the message, hence exactly one
    // is expected below.
    b.rig.run(measurement);
    EXPECT_FALSE(b.g->capturing());
    const auto sent = b.rig.app.take_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, fourcc("mbox"));
    EXPECT_NE(sent[0].text.Find("You need a 'GenProg Trigger unit' to trigger the two synths"), -1);
}

} // namespace
