#pragma once
// The step sequencer on a module rig, built from a pattern document double
// that publishes pattern copies the way the sequencer documents do, with a
// module that records the MIDI it plays.

#include "tests/modules/module_rig_fixture.h"

#include "engine/Module_Info.h"
#include "engine/pattern_snapshot.h"
#include "modules/sequencers/ug_step_sequencer.h"

#include <vector>

struct pattern_document : test_document, pattern_source {
    pattern_snapshot_exchange exchange;
    int max_bar_events = 64;

    pattern_source* GetPatternSource() override { return this; }
    int MaxBarEvents() const override { return max_bar_events; }
    pattern_snapshot_exchange& GetPatternSnapshots() override { return exchange; }
    // UI thread: fill then publish.
    pattern_snapshot& edit() { return exchange.edit_buffer(); }
    void publish() { exchange.publish(); }
};

// Records every MIDI word on its input with its time.
class midi_log : public ug_base {
public:
    struct entry {
        uint32_t time;
        uint32_t word;
        bool operator==(const entry&) const = default;
    };
    ug_base* create_instance() override { return new midi_log; }
    void list_interface(InterfaceObjectArray& list) override;
    void handle_event(ug_event* e) override;
    // The words that are not clock messages (0xF8).
    std::vector<entry> notes() const;
    std::vector<uint32_t> clock_times() const;

    std::vector<entry> words;

private:
    midi_input in_;
};

struct sequencer_bench {
    module_rig rig;
    Module_Info type{"Drum Sequencer", "", 0, 0, nullptr, nullptr, 0, "", -1};
    pattern_document doc;
    ug_step_sequencer* seq = nullptr;
    midi_log* log = nullptr;

    // The sequencer in the given sync, fed the published document.
    explicit sequencer_bench(int16_t sync = ug_step_sequencer::internal_clock, int16_t channel = -1);
    // Before the first run: one more engine object of the same document, as
    // a voice's clone is, playing into a log of its own.
    ug_step_sequencer& add_sequencer(midi_log*& log_out, int16_t sync = ug_step_sequencer::internal_clock,
                                     int16_t channel = -1);
    // A MIDI word into "MIDI In" now, then n samples.
    void midi_in(uint32_t word, int after = 1);
};

// A bar event: delta ticks, then the word.
inline MidiEvent ev(int32_t delta, uint32_t word) {
    return MidiEvent{delta, 0, word};
}
