// MIDI through the "VST Plugin" engine module: what the plug-in is handed
// (channel mapping, data bytes, system messages, timing) and what it sends
// back on "MIDI Out".
#include "tests/hosting/vst_plugin_module_fixture.h"

#include "test_paths.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// One event as the nested plug-in logged it, the status byte lowest in bytes and the two data
// bytes above it. Equality lets whole vectors be compared, so a missing, extra or reordered event
// fails a test just as a wrong byte does.
struct seen_midi {
    uint32_t bytes;
    int delta;
    int call; // the process call it came before
    bool operator==(const seen_midi&) const = default;
};

std::ostream& operator<<(std::ostream& os, const seen_midi& m) {
    return os << std::hex << m.bytes << std::dec << " at " << m.delta << " of call " << m.call;
}

std::vector<seen_midi> midi_seen(vst_module_rig& r) {
    std::vector<seen_midi> seen;
    const auto n = r.query(nested_query::midi_count);
    for (VstIntPtr i = 0; i < n; ++i) {
        // Each logged event is packed into one integer: bits 0 to 23 the bytes, 24 to 39 the
        // delta, 40 and up the call. It is made unsigned so the shifts bring in zeros.
        const auto v = static_cast<uint64_t>(r.query(nested_query::midi, i));
        seen.push_back({static_cast<uint32_t>(v & 0xFFFFFF), static_cast<int>((v >> 24) & 0xFFFF),
                        static_cast<int>(v >> 40)});
    }
    return seen;
}

// word(0x90, 60, 100) is 0x643C90. Nothing is masked, so a data byte above 127 goes out as given,
// which the 7-bit row relies on.
constexpr uint32_t word(uint32_t status, uint32_t d1, uint32_t d2) {
    return status | d1 << 8 | d2 << 16;
}

} // namespace

TEST(VstPluginModuleMidi, ChannelMappingDataBytesAndSystemMessages) {
    // Channels and calls count from 0. Program change and channel pressure carry one data byte,
    // and the unused third byte is expected as 0xFF whatever was sent.
    const struct {
        int channel;
        uint32_t time, message;
        bool arrives;
        seen_midi want;
    } rows[] = {
        {4, 3, word(0x94, 60, 100), true, {word(0x90, 60, 100), 3, 0}},  // channel 5 as channel 1
        {4, 4, word(0x93, 60, 100), false, {}},                          // another channel
        {4, 5, word(0xC4, 5, 0), true, {word(0xC0, 5, 0xFF), 5, 0}},    // program change
        {4, 6, word(0xD4, 64, 0), true, {word(0xD0, 64, 0xFF), 6, 0}},  // channel pressure
        {4, 7, 0xF8, false, {}},                                         // system: passes the filter, dropped
        {4, 8, word(0x94, 0xBC, 0xE4), true, {word(0x90, 0x3C, 0x64), 8, 0}}, // data bytes 7 bits
        {4, 64 + 10, word(0x84, 60, 0), true, {word(0x80, 60, 0), 10, 1}},     // beyond the run: waits
        {-1, 3, word(0x93, 60, 100), true, {word(0x93, 60, 100), 3, 0}}, // all channels: kept as sent
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "channel " << row.channel << " message " << std::hex << row.message);
        // A new rig per row, because each row expects its event alone in the log and calls counted
        // from 0.
        vst_module_rig r(64);
        ASSERT_EQ(r.load(nested_form("plain")), 0);
        auto& feeder = r.rig.add(new midi_feeder);
        auto& m = r.build({.channel = row.channel});
        r.rig.connect(feeder, 0, m, ug_vst_plugin::pn_midi_in);
        r.rig.start();
        feeder.send(row.time, row.message);
        // Two runs of 64: time 74 is frame 10 of the second, so that row's event is expected at
        // delta 10 of call 1.
        r.rig.run(128, 64);
        const std::vector<seen_midi> seen = midi_seen(r);
        if (row.arrives)
            EXPECT_EQ(seen, std::vector<seen_midi>{row.want});
        else
            EXPECT_TRUE(seen.empty());
    }
}

TEST(VstPluginModuleMidi, WithPiecesAMessageReachesThePieceCoveringItsTimePlus32) {
    vst_module_rig r(64);
    ASSERT_EQ(r.load(nested_form("plain")), 0);
    auto& feeder = r.rig.add(new midi_feeder);
    auto& m = r.build({.alignment_fix = true});
    r.rig.connect(feeder, 0, m, ug_vst_plugin::pn_midi_in);
    r.rig.start();
    feeder.send(5, word(0x90, 60, 100));
    feeder.send(40, word(0x80, 60, 0));
    r.rig.run(192, 64);
    // 5 + 32 = 37 lies in piece 1 (32 to 63) at frame 5, and 40 + 32 = 72 in piece 2 (64 to 95) at
    // frame 8.
    EXPECT_EQ(midi_seen(r), (std::vector<seen_midi>{{word(0x90, 60, 100), 5, 1}, {word(0x80, 60, 0), 8, 2}}));
}

TEST(VstPluginModuleMidi, QueueDropsTheNewestWhenFull) {
    vst_module_rig r(64);
    ASSERT_EQ(r.load(nested_form("plain")), 0);
    auto& m = r.build();
    r.rig.start();
    // Posted straight to the module with no run in between, so nothing drains the queue and
    // exactly the last five find it full.
    for (int i = 0; i < vst_midi_queue::capacity + 5; ++i) m.post_midi_event(10, static_cast<int32_t>(word(0x90, i & 0x7F, 1)), nullptr);
    EXPECT_EQ(m.dropped_midi(), 5u);
    r.rig.run(64);
    const std::vector<seen_midi> seen = midi_seen(r);
    ASSERT_EQ(seen.size(), static_cast<size_t>(vst_midi_queue::capacity));
    // The last event kept is number capacity - 1. A queue that overwrote its oldest entries would
    // end with number capacity + 4 instead.
    EXPECT_EQ(seen.back().bytes, word(0x90, (vst_midi_queue::capacity - 1) & 0x7F, 1));
}

// "Echo" sends each note back an octave up at the frame it came: on
// "MIDI Out" at the module clock plus that frame. The same events handed
// over outside the plug-in's process call go nowhere.
TEST(VstPluginModuleMidi, PluginMidiOutComesOutAtTheModuleClockPlusItsFrame) {
    vst_module_rig r(64);
    ASSERT_EQ(r.load(QV_TEST_SYNTH), 0);
    r.wrapper.SetProgram(3); // "Saw Echo"
    ASSERT_TRUE(r.wrapper.CanDo("sendVstMidiEvent"));
    auto& feeder = r.rig.add(new midi_feeder);
    auto& m = r.build({.inputs = 0});
    r.rig.connect(feeder, 0, m, ug_vst_plugin::pn_midi_in);
    auto& catcher = r.rig.add(new midi_catcher);
    r.rig.connect(m, ug_vst_plugin::pn_midi_out, catcher, 0);
    r.rig.run(64);
    // Taken after a first run, so the clock is no longer 0 and a timestamp holding just the frame,
    // 5, would not match.
    const uint32_t at = r.rig.now() + 5;
    feeder.send(at, word(0x90, 60, 100));
    r.rig.run(64);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].timestamp, at);
    EXPECT_EQ(static_cast<uint32_t>(catcher.seen[0].message), word(0x90, 72, 100));

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = 24;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 50;
    note.midiData[2] = 1;
    // Stands in for VstEvents through the cast below, so its fields must keep that struct's order
    // and types.
    struct {
        VstInt32 numEvents = 1;
        VstIntPtr reserved = 0;
        VstEvent* events[2] = {};
    } block;
    block.events[0] = reinterpret_cast<VstEvent*>(&note);
    auto* events = reinterpret_cast<VstEvents*>(&block);
    // First from a foreign thread, then from the test's own thread between runs. The join keeps
    // the two calls apart and the event block alive for both; the run afterwards would bring out
    // anything that had been queued.
    std::thread own([&] { m.on_plugin_midi_out(events); });
    own.join();
    m.on_plugin_midi_out(events);
    r.rig.run(64);
    EXPECT_EQ(catcher.seen.size(), 1u) << "nothing from outside the process call";
}
