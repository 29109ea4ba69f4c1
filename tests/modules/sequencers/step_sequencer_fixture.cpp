/*
 * Records the MIDI a step sequencer plays and builds sequencers from a pattern document double. A
 * bench wires each sequencer's output to a log of its own, while all its sequencers share one
 * document. A test publishes a pattern, runs the rig, then compares the logged words and times.
 */
#include "tests/modules/sequencers/step_sequencer_fixture.h"

#include "engine/UPlug.h"

void midi_log::list_interface(InterfaceObjectArray& list) {
    pin_list(list).midi_in("MIDI In", &in_);
}

void midi_log::handle_event(ug_event* e) {
    if (e->kind == UET_MIDI)
        words.push_back({e->timestamp, static_cast<uint32_t>(e->parm1)});
    else
        ug_base::handle_event(e);
}

// Only clock words (0xF8) are dropped; Start, Stop and Continue stay, so a log usually opens with
// 0xFA.
std::vector<midi_log::entry> midi_log::notes() const {
    std::vector<entry> out;
    for (const entry& e : words)
        if (e.word != 0xF8) out.push_back(e);
    return out;
}

std::vector<uint32_t> midi_log::clock_times() const {
    std::vector<uint32_t> out;
    for (const entry& e : words)
        if (e.word == 0xF8) out.push_back(e.time);
    return out;
}

sequencer_bench::sequencer_bench(int16_t sync, int16_t channel) {
    doc.handle = 4300;
    doc.type = &type; // lists its own pins
    doc.engine = &rig.engine;
    seq = &add_sequencer(log, sync, channel);
}

ug_step_sequencer& sequencer_bench::add_sequencer(midi_log*& log_out, int16_t sync, int16_t channel) {
    auto* s = new ug_step_sequencer;
    InterfaceObjectArray pins;
    s->list_interface(pins);
    // Only the first sequencer fills the document's plugs; a later one reuses them, as appending
    // again would double the list.
    if (doc.plugs.empty()) {
        for (size_t i = 0; i < pins.size(); ++i) {
            document_plug_info p;
            p.direction = pins[i].GetDirection();
            p.datatype = pins[i].GetDatatype();
            p.pin_index = static_cast<int>(i);
            p.flags = pins[i].GetFlags();
            doc.plugs.push_back(p);
        }
    }
    s->set_engine(&rig.engine);
    s->setup_from_document(&doc);
    // Sync and channel are written straight into the plugs' data below, so it must be allocated
    // first.
    s->allocate_plug_data();
    rig.adopt(s);
    *static_cast<int16_t*>(s->get_plug(ug_step_sequencer::pn_clock_sync)->data) = sync;
    *static_cast<int16_t*>(s->get_plug(ug_step_sequencer::pn_channel)->data) = channel;
    log_out = &rig.add(new midi_log);
    rig.connect(*s, ug_step_sequencer::pn_midi_out, *log_out, 0);
    return *s;
}

// Posted at the current time; running at least one sample afterwards gives successive messages
// different timestamps.
void sequencer_bench::midi_in(uint32_t word, int after) {
    seq->post_midi_event(rig.now(), static_cast<int32_t>(word), seq->get_plug(ug_step_sequencer::pn_midi_in));
    rig.run(after);
}
