/*
 * Checks how MIDI words travel through the device modules: the channel filter of a device input,
 * the bounds of the MIDI filter, the merging of two sources, and the queued input and the output.
 * A sender puts words with times on its output pin, connectors carry them to the module under
 * test, and a listener keeps the (time, word) pairs that get through. Wiring and pin texts come
 * before build(); words are handed over after it and delivered by run(). A word has its status in
 * the low byte, data above: 0x403C99 is status 0x99, note 60, velocity 64.
 */
#include "modules/midi/ug_adder_midi.h"
#include "modules/midi/ug_midi_device.h"
#include "modules/midi/ug_midi_filter.h"
#include "modules/midi/ug_midi_in.h"
#include "modules/midi/ug_midi_out.h"

#include "engine/Voice.h"
#include "engine/connector.h"
#include "tests/engine/container_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using heard = std::vector<std::pair<uint32_t, uint32_t>>; // (time, word)

// A MIDI device that records what reaches it.
class midi_listener : public ug_midi_device {
public:
    ug_base* create_instance() override { return new midi_listener; }
    // Called for the words that pass the base class's channel filter, so a test reads the filter's
    // effect from got.
    void on_midi(uint32_t time, uint32_t message) override { got.emplace_back(time, message); }
    heard got;
};

// "MIDI Out": sends what the test hands it at the given times.
class midi_sender : public ug_base {
public:
    ug_base* create_instance() override { return new midi_sender; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(&out, pin_value_type::midi_output, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "",
                          nullptr);
    }
    void send(uint32_t time, uint32_t word) { out.send({time, static_cast<int32_t>(word)}); }
    midi_output out;
};

int16_t& pin_value(ug_base& m, int pin) {
    // Writes the pin's variable directly, without text parsing. The cast is right only for pins
    // stored as int16_t, as the filter's bounds are.
    return *static_cast<int16_t*>(m.get_plug(pin)->data);
}

TEST(MidiDevice, ChannelFilterPassesItsChannelAndEverySystemMessage) {
    container_rig rig;
    auto* source = rig.add<midi_sender>();
    auto* ten = rig.add<midi_listener>();
    auto* all = rig.add<midi_listener>();
    auto* one = rig.add<midi_listener>();
    ten->get_plug(0)->SetValueText("9"); // list item "10"
    one->get_plug(0)->SetValueText("0"); // list item "1"
    for (midi_listener* l : {ten, all, one}) connect_plugs(source->get_plug(0), l->get_plug(1));
    rig.build();
    EXPECT_EQ(ten->channel_filter(), 9);
    EXPECT_EQ(all->channel_filter(), -1);
    EXPECT_EQ(one->channel_filter(), 0);

    source->send(3, 0x403C99); // note-on, channel index 9
    // System messages have no channel: the low nibble of 0xF8 is 8, yet the word must reach the
    // listeners set to 9 and 0.
    source->send(4, 0xF8);     // clock
    rig.run(16);
    EXPECT_EQ(ten->got, (heard{{3, 0x403C99}, {4, 0xF8}}));
    EXPECT_EQ(all->got, (heard{{3, 0x403C99}, {4, 0xF8}}));
    EXPECT_EQ(one->got, (heard{{4, 0xF8}}));
    EXPECT_FALSE(rig.engine.IsLinked(ten)); // idle again: out of the run list
}

struct filter_case {
    const char* name;
    std::vector<std::pair<int, int16_t>> pins; // pin index, value
    uint32_t word;
    bool passes;
};

TEST(MidiDevice, MidiFilterBounds) {
    constexpr int ch_lo = 2, ch_hi = 3, note_lo = 4, note_hi = 5, vel_lo = 6;
    // Channel bounds count from 1, so status 0x91 is channel 2. A note-on with velocity 0 counts
    // as a note-off: it passes the velocity bound, but still has to meet the note bounds. Crossed
    // bounds, 2 to 1, block channel messages and let system ones through.
    const std::vector<filter_case> cases = {
        {"defaults: note-on", {}, 0x7F0090, true},
        {"defaults: controller", {}, 0x40075F, true},
        {"defaults: system", {}, 0xFF, true},
        {"note 60 only: note-on 60", {{note_lo, 60}, {note_hi, 60}}, 0x643C90, true},
        {"note 60 only: note-on 61", {{note_lo, 60}, {note_hi, 60}}, 0x643D90, false},
        {"note 60 only: note-off 61", {{note_lo, 60}, {note_hi, 60}}, 0x003D80, false},
        {"note 60 only: zero-velocity note-on 61", {{note_lo, 60}, {note_hi, 60}}, 0x003D90, false},
        {"note 60 only: controller", {{note_lo, 60}, {note_hi, 60}}, 0x7F01B0, true},
        {"note 60 only: bend", {{note_lo, 60}, {note_hi, 60}}, 0x4000E0, true},
        {"note 60 only: system", {{note_lo, 60}, {note_hi, 60}}, 0xF8, true},
        {"velocity from 100: 90", {{vel_lo, 100}}, 0x5A3C90, false},
        {"velocity from 100: 100", {{vel_lo, 100}}, 0x643C90, true},
        {"velocity from 100: its note-off", {{vel_lo, 100}}, 0x403C80, true},
        {"velocity from 100: zero-velocity note-on", {{vel_lo, 100}}, 0x003C90, true},
        {"channels 2 to 1: channel 1", {{ch_lo, 2}, {ch_hi, 1}}, 0x7F3C90, false},
        {"channels 2 to 1: channel 2", {{ch_lo, 2}, {ch_hi, 1}}, 0x7F07B1, false},
        {"channels 2 to 1: system", {{ch_lo, 2}, {ch_hi, 1}}, 0xF0, true},
        {"channels 2 to 3: channel 2", {{ch_lo, 2}, {ch_hi, 3}}, 0x7F3C91, true},
        {"channels 2 to 3: channel 3", {{ch_lo, 2}, {ch_hi, 3}}, 0x7F3C92, true},
        {"channels 2 to 3: channel 4", {{ch_lo, 2}, {ch_hi, 3}}, 0x7F3C93, false},
    };
    container_rig rig;
    for (const filter_case& c : cases) {
        // A new filter per case, so the bounds of one do not leak into the next. passes() can be
        // asked directly, so nothing has to be built or run.
        ug_midi_filter f;
        make_plugs(f, rig.engine);
        for (auto [pin, v] : c.pins) pin_value(f, pin) = v;
        EXPECT_EQ(f.passes(c.word), c.passes) << c.name;
    }
}

TEST(MidiDevice, MidiFilterPassesWordsAtTheirTimes) {
    container_rig rig;
    auto* source = rig.add<midi_sender>();
    auto* filter = rig.add<ug_midi_filter>();
    auto* sink = rig.add<midi_listener>();
    filter->get_plug(ug_midi_filter::pn_note_lo)->SetValueText("60");
    filter->get_plug(ug_midi_filter::pn_note_hi)->SetValueText("60");
    connect_plugs(source->get_plug(0), filter->get_plug(ug_midi_filter::pn_midi_in));
    connect_plugs(filter->get_plug(ug_midi_filter::pn_midi_out), sink->get_plug(1));
    rig.build();
    source->send(2, 0x643C90);
    source->send(5, 0x643D90);
    // A note-off for 60 passes like its note-on. The words that pass keep their own times, 2 and
    // 9.
    source->send(9, 0x003C80);
    rig.run(16);
    EXPECT_EQ(sink->got, (heard{{2, 0x643C90}, {9, 0x003C80}}));
}

TEST(MidiDevice, TwoSourcesIntoOneInputMergeThroughMidiAdder2InTimeOrder) {
    container_rig rig;
    auto* a = rig.add<midi_sender>();
    auto* b = rig.add<midi_sender>();
    auto* sink = rig.add<midi_listener>();
    connect_plugs(a->get_plug(0), sink->get_plug(1));
    connect_plugs(b->get_plug(0), sink->get_plug(1));
    // Connecting a second source to the same input puts an adder in between, so the sink still has
    // one connector.
    int adders = 0;
    for (ug_base* m : rig.root.GetVoice(0)->modules)
        if (dynamic_cast<ug_adder_midi*>(m)) ++adders;
    EXPECT_EQ(adders, 1);
    ASSERT_EQ(sink->get_plug(1)->connectors.size(), 1u);
    rig.build();

    // Neither source sends in time order, so the result needs sorting within a source as well as
    // between them.
    a->send(20, 0x7F0190);
    a->send(5, 0x7F0290);
    b->send(10, 0x7F0390);
    b->send(1, 0x7F0490);
    rig.run(32);
    EXPECT_EQ(sink->got, (heard{{1, 0x7F0490}, {5, 0x7F0290}, {10, 0x7F0390}, {20, 0x7F0190}}));
}

TEST(MidiDevice, MidiInSendsItsQueueAtTheRecordTimes) {
    container_rig rig;
    auto* in = rig.add<ug_midi_in>();
    auto* sink = rig.add<midi_listener>();
    connect_plugs(in->get_plug(ug_midi_in::pn_midi_data), sink->get_plug(1));
    rig.build();
    rig.run(16);          // clock 16
    // The slice runs from 16 to 31: time 3 is moved up to 16, 24 keeps its time, and 40 waits in
    // the queue for the slice that starts at 32.
    in->push({3, 0x90});  // late: goes at the slice's start
    in->push({20, 0xFE}); // active sensing: dropped
    in->push({24, 0x80});
    in->push({40, 0xB0}); // a later slice
    rig.run(16);
    EXPECT_EQ(sink->got, (heard{{16, 0x90}, {24, 0x80}}));
    rig.run(16);
    EXPECT_EQ(sink->got.back(), (std::pair<uint32_t, uint32_t>{40, 0xB0}));
}

TEST(MidiDevice, MidiOutTakesEverythingAndKeepsRunning) {
    container_rig rig;
    auto* source = rig.add<midi_sender>();
    auto* out = rig.add<ug_midi_out>();
    connect_plugs(source->get_plug(0), out->get_plug(ug_midi_out::pn_midi_in));
    rig.build();
    source->send(1, 0x403C90);
    rig.run(16);
    rig.run(16);
    // It stays in the run list through a slice without input, where an idle listener drops out;
    // has_events() shows that the word was taken.
    EXPECT_TRUE(rig.engine.IsLinked(out));
    EXPECT_FALSE(out->has_events());
}

} // namespace
