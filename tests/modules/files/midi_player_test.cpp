// "MIDI Player" in an engine: where its clocks and events land, its tempo,
// the loop and the end of the sequence, and files it cannot play.

#include "modules/files/ug_midi_player.h"
#include "modules/midi/ug_midi_device.h"

#include "engine/connector.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/files/smf_bytes_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace smf_bytes;
using heard = std::vector<std::pair<uint32_t, uint32_t>>; // (sample, word)

class midi_listener : public ug_midi_device {
public:
    ug_base* create_instance() override { return new midi_listener; }
    // Keeps the sample with each word, as these tests check when a message lands as well as what
    // it is.
    void on_midi(uint32_t time, uint32_t message) override { got.emplace_back(time, message); }
    heard got;
};

struct settings {
    // Pin text at 10 bpm a volt: "12" is 120 bpm and "9" is 90.
    const char* tempo = "12"; // volts
    // When set, the input's tempo is used even if the file has a tempo event.
    bool ignore_tempo = false;
    bool loop = false;
};

// The player reading `file` ("song"; none: no such file) into a listener.
struct player_rig {
    // Without a file the name "song" is still set on the pin, so the player looks for something
    // that is not there. The pins are set and the output is wired before build(), so the player
    // starts with its final settings.
    explicit player_rig(std::optional<bytes> file, settings s = {}) {
        if (file) rig.app.files["song"] = *file;
        player = rig.add<ug_midi_player>();
        out = rig.add<midi_listener>();
        player->get_plug(ug_midi_player::pn_file_name)->SetValueText("song");
        player->get_plug(ug_midi_player::pn_tempo)->SetValueText(s.tempo);
        player->get_plug(ug_midi_player::pn_ignore_tempo)->SetValueText(s.ignore_tempo ? "1" : "0");
        player->get_plug(ug_midi_player::pn_loop_mode)->SetValueText(s.loop ? "1" : "0");
        connect_plugs(player->get_plug(ug_midi_player::pn_midi_out), out->get_plug(1));
        rig.build();
    }
    void run(uint32_t samples) {
        // Runs in pieces of at most 65536 samples. The step subtracts the same minimum that was
        // run, so the unsigned count ends at 0 exactly and never wraps.
        for (; samples > 0; samples -= std::min<uint32_t>(samples, 1 << 16)) rig.run(std::min<uint32_t>(samples, 1 << 16));
    }
    // What was heard, MIDI clocks left out.
    heard without_clocks() const {
        // Clocks (0xF8) come every few ticks and would bury the events; the order of the rest is
        // kept.
        heard h;
        for (const auto& w : out->got)
            if (w.second != 0xF8) h.push_back(w);
        return h;
    }
    std::vector<uint32_t> clock_samples() const {
        std::vector<uint32_t> at;
        for (const auto& w : out->got)
            if (w.second == 0xF8) at.push_back(w.first);
        return at;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        // Taking the messages empties the queue, so a test should call this once and compare the
        // whole list.
        for (const auto& m : rig.app.take_messages()) texts.push_back(m.text.str());
        return texts;
    }

    container_rig rig{256};
    ug_midi_player* player = nullptr;
    midi_listener* out = nullptr;
};

// The sample of a tick at 96 ticks a quarter, 120 bpm and 44.1 kHz.
uint32_t at_tick(uint32_t tick) {
    // 44100 * 60 / (120 * 96) = 229.6875. Rounding down happens once, on the product, so errors do
    // not add up: tick 7 is 1607.8 and lands on 1607.
    return static_cast<uint32_t>(std::floor(tick * 229.6875));
}

const std::string name_prefix = "ug_midi_player : ";

} // namespace

TEST(MidiPlayer, ClocksEventsStartAndStopLandOnTheirSamples) {
    // The deltas 0, 1, 6 and 89 put the last event at tick 96, sample 22050. That event has no
    // status byte and reuses 0x90. In the expected words the status is the lowest byte: 0x643C90
    // is velocity 100, note 60, status 0x90.
    player_rig p(smf(1, 96, {chunk("MTrk", {0, 0x90, 60, 100, 1, 0x80, 60, 0, 6, 0x90, 62, 90, 89, 62, 0})}));
    // One sample short of the stop, which is due at 22050 + 22050 = 44100; the run(2) below
    // crosses it.
    p.run(44100 - 1);
    EXPECT_EQ(p.player->get_timing().samples_per_tick, 229.6875);
    // Start, clock, then the events due, all at sample 0.
    ASSERT_GE(p.out->got.size(), 3u);
    EXPECT_EQ(p.out->got[0], std::make_pair(0u, 0xFAu));
    EXPECT_EQ(p.out->got[1], std::make_pair(0u, 0xF8u));
    EXPECT_EQ(p.without_clocks(), (heard{{0, 0xFA},
                                         {0, 0x643C90},
                                         {at_tick(1), 0x3C80},
                                         {at_tick(7), 0x5A3E90},
                                         {at_tick(96), 0x003E90},
                                         {at_tick(96), 0xFC}}));
    // Every 4 ticks, on to the engine's end.
    const std::vector<uint32_t> clocks = p.clock_samples();
    // Clocks are 4 * 229.6875 = 918.75 samples apart. Number 47 falls on 43181 and the next would
    // be at 44100, just outside the run. They go on after the stop message at 22050.
    ASSERT_EQ(clocks.size(), 48u);
    for (uint32_t i = 0; i < clocks.size(); ++i) EXPECT_EQ(clocks[i], at_tick(4 * i)) << i;
    // The engine stops half a second after the end.
    EXPECT_FALSE(p.rig.engine.IsStopRequested());
    p.run(2);
    EXPECT_TRUE(p.rig.engine.IsStopRequested());
    EXPECT_TRUE(p.messages().empty());
}

TEST(MidiPlayer, TenMinutesOfTicksDoNotDrift) {
    const struct {
        const char* what;
        bytes tempo;
        // Ten minutes in ticks: 1200 quarters of 96 at 120 bpm, and 900 quarters at about 90 bpm.
        uint32_t tick;
        double samples_per_tick;
    } rows[] = {
        {"120 bpm", {}, 115200, 229.6875},
        {"666,667 us a quarter", {0, 0xFF, 0x51, 3, 0x0A, 0x2C, 0x2B}, 86400, 44100 * 60 / (60e6 / 666667 * 96)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The tempo event, if there is one, comes first at tick 0. The note's delta is then
        // written in groups of seven bits, with the top bit set on all but the last: 115200 = 7 *
        // 16384 + 4 * 128 gives 0x87, 0x84, 0x00.
        bytes track = r.tempo;
        // The note 10 minutes in: three bytes of delta.
        track.insert(track.end(), {uint8_t(0x80 | r.tick >> 14), uint8_t(0x80 | (r.tick >> 7 & 0x7F)),
                                   uint8_t(r.tick & 0x7F), 0x90, 60, 100});
        player_rig p(smf(1, 96, {chunk("MTrk", track)}));
        const double exact = r.tick * r.samples_per_tick;
        // Checks the row itself: its note must really lie ten minutes in.
        ASSERT_GT(exact, 600 * 44100.0 - 1);
        // Two samples more than the whole part, so the note's own sample is inside the run.
        p.run(static_cast<uint32_t>(exact) + 2);
        const heard h = p.without_clocks();
        ASSERT_EQ(h.size(), 3u); // start, the note, stop
        EXPECT_EQ(h[1].second, 0x643C90u);
        // Rounding to a whole sample may cost less than one; a step rounded at each tick would be
        // thousands of samples off by now.
        EXPECT_LT(std::fabs(h[1].first - exact), 1.0) << h[1].first << " for " << exact;
    }
}

TEST(MidiPlayer, TempoFromTheFileOrTheInput) {
    // Builds a file with one note a quarter in, led by a tempo event of three bytes, high byte
    // first. With 0 the event is left out and the tempo input has to decide.
    const auto file_at = [](uint32_t us) {
        bytes track;
        if (us) track = {0, 0xFF, 0x51, 3, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
        track.insert(track.end(), {96, 0x90, 60, 100});
        return smf(1, 96, {chunk("MTrk", track)});
    };
    const struct {
        uint32_t us; // 0: no tempo event
        settings s;
        // The file's tempo is 60,000,000 / us, and the result is held between 10 and 300 bpm:
        // 100000 asks for 600 and gets 300.
        double bpm;
    } rows[] = {
        {500000, {}, 120.0},
        {100000, {}, 300.0},   // 600, limited
        {666667, {}, 89.99996},
        {500000, {"9", true}, 90.0}, // the input decides
        {0, {"0.5"}, 10.0},          // 5 bpm, limited
        {0, {"12"}, 120.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.us);
        player_rig p(file_at(r.us), r.s);
        // Any tempo event sits at tick 0, so a few samples are enough for it to take effect.
        p.run(16);
        EXPECT_NEAR(p.player->get_bpm(), r.bpm, 1e-5);
        // Ticks a second are bpm * 96 / 60, so 300 bpm gives 44100 / 480 = 91.875 samples a tick.
        EXPECT_NEAR(p.player->get_timing().samples_per_tick, 44100 / (r.bpm * 96 / 60), 1e-3);
    }
}

TEST(MidiPlayer, TracksPlayTogetherPastAnUnknownChunk) {
    // Running status on channel 2, one-byte messages with the next delta
    // read right after them, and a second track with its own status.
    player_rig p(smf(2, 96,
                     {chunk("MTrk", {0, 0x91, 60, 100, 10, 62, 90, 5, 0xC9, 7, 0, 0xD3, 5}),
                      chunk("XXXX", {1, 2, 3}),
                      chunk("MTrk", {3, 0x80, 60, 0, 20, 61, 0})}));
    // One sample past the last event, so that the event and the stop on the same sample are both
    // heard.
    p.run(at_tick(23) + 1);
    // The first track plays at ticks 0, 10, 15 and 15, the second at 3 and 23, merged by time.
    // Each track keeps its own running status: 62 follows 0x91 in one, 61 follows 0x80 in the
    // other. The stop waits for the longer track.
    EXPECT_EQ(p.without_clocks(), (heard{{0, 0xFA},
                                         {0, 0x643C91},
                                         {at_tick(3), 0x3C80},
                                         {at_tick(10), 0x5A3E91},
                                         {at_tick(15), 0x07C9},
                                         {at_tick(15), 0x05D3},
                                         {at_tick(23), 0x3D80},
                                         {at_tick(23), 0xFC}}));
    // The skipped chunk is reported once and does not keep the track behind it from playing.
    EXPECT_EQ(p.messages(), std::vector<std::string>{name_prefix + "We've hit (and skipped over) an UNKNOWN CHUNK\n"});
}

TEST(MidiPlayer, LoopModeRestartsAtTickZeroWithoutAStop) {
    player_rig p(smf(2, 96, {chunk("MTrk", {0, 0x90, 60, 100, 8, 0x80, 60, 0}), chunk("MTrk", {4, 0xB0, 7, 99})}),
                 {"12", false, true});
    // A pass is 8 ticks, about 1837 samples, so this covers many of them.
    p.run(at_tick(16) + 44100);
    const heard h = p.without_clocks();
    const heard first = {{0, 0xFA}, {0, 0x643C90}, {at_tick(4), 0x6307B0}, {at_tick(8), 0x3C80}};
    // The start and three passes make 10 words, so more than 10 means a fourth pass has begun.
    ASSERT_GT(h.size(), 10u);
    // The second pass begins at 1837, not 1837.5, so its last event is at 1837 + 1837 = 3674,
    // where at_tick(16) would give 3675.
    EXPECT_EQ(heard(h.begin(), h.begin() + 4), first);
    // The next pass starts at the sample of the last event, the fraction of
    // a sample carried over starting afresh.
    EXPECT_EQ(heard(h.begin() + 4, h.begin() + 7),
              (heard{{at_tick(8), 0x643C90}, {at_tick(8) + at_tick(4), 0x6307B0}, {at_tick(8) + at_tick(8), 0x3C80}}));
    // Going round again sends no stop, and the engine is not asked to end.
    for (const auto& w : h) EXPECT_NE(w.second, 0xFCu);
    EXPECT_FALSE(p.rig.engine.IsStopRequested());
}

TEST(MidiPlayer, FilesItCannotPlay) {
    // Both events are at tick 0, so the sequence has no length.
    const bytes at_zero = {0, 0x90, 60, 100, 0, 0x80, 60, 0};
    const struct {
        const char* what;
        std::optional<bytes> file;
        bool loop;
        // Compared without name_prefix, which is added at the check. An empty string expects no
        // message at all.
        std::string message; // none: ""
        heard words;         // clocks left out
        // A missing file leaves the engine running, while a bad header asks it to stop.
        bool stops;          // within a second
    } rows[] = {
        {"no such file", std::nullopt, false,
         "Cannot Find/Load this file.  Check your Audio Preferences MIDI path setting: song", {}, false},
        {"no MThd", bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, false,
         "This is NOT a Standard MIDI File", {}, true},
        {"division 0", smf(1, 0, {chunk("MTrk", at_zero)}), false, "This is NOT a Standard MIDI File", {}, true},
        {"no tracks", smf(0, 96, {}), false, "", {{0, 0xFA}, {0, 0xFC}}, true},
        // Would loop within one sample for ever: it plays once.
        {"a loop of no length", smf(1, 96, {chunk("MTrk", at_zero)}), true, "",
         {{0, 0xFA}, {0, 0x643C90}, {0, 0x3C80}, {0, 0xFC}}, true},
        {"a 5-byte delta ends its track", smf(1, 12, {chunk("MTrk", {0, 0x90, 60, 100, 0x81, 0x81, 0x81, 0x81, 1, 0x80, 60, 0})}),
         false, "", {{0, 0xFA}, {0, 0x643C90}, {0, 0xFC}}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        player_rig p(r.file, {"12", false, r.loop});
        // Enough for a sequence that ends at sample 0, whose stop is due half a second later at
        // 22050.
        p.run(44100);
        EXPECT_EQ(p.messages(), r.message.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{name_prefix + r.message});
        EXPECT_EQ(p.without_clocks(), r.words);
        EXPECT_EQ(p.rig.engine.IsStopRequested(), r.stops);
    }
}

TEST(MidiPlayer, TempoInputChangesWhilePlaying) {
    // A wired "Tempo": 12 V, then 6 V; the clocks' spacing follows.
    container_rig rig(256);
    // The delta is 16384 ticks, over three million samples at 120 bpm, so the sequence cannot end
    // during the test and only clocks are heard after the start.
    rig.app.files["song"] = smf(1, 96, {chunk("MTrk", {0x81, 0x80, 0, 0x90, 60, 100})});
    auto* tempo = rig.add<rig_source>();
    // The signal carries a tenth of the volts: 1.2 is 12 V.
    tempo->value = 1.2f;
    auto* player = rig.add<ug_midi_player>();
    auto* out = rig.add<midi_listener>();
    player->get_plug(ug_midi_player::pn_file_name)->SetValueText("song");
    connect_plugs(tempo->get_plug(0), player->get_plug(ug_midi_player::pn_tempo));
    connect_plugs(player->get_plug(ug_midi_player::pn_midi_out), out->get_plug(1));
    rig.build();
    rig.run(1000);
    EXPECT_DOUBLE_EQ(player->get_bpm(), 120.0);
    tempo->set_value(1000, 0.6f);
    rig.run(24);
    EXPECT_DOUBLE_EQ(player->get_bpm(), 60.0);
    // Drops the clocks sent at the old tempo, so the spacing is measured at 60 bpm only.
    out->got.clear();
    rig.run(10000);
    ASSERT_GE(out->got.size(), 2u);
    // Clocks land on whole samples, so the gap is 1837 or 1838, hence the tolerance of half a
    // sample.
    EXPECT_NEAR(out->got[1].first - out->got[0].first, 1837.5, 0.5); // 4 ticks of 459.375 samples
}
