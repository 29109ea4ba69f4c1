/*
 * Plays one test note per call: play sends the note-on at once and posts note_off for its end,
 * while last_output_ and last_note_ carry the destination and key from one to the other.
 */
#include "modules/sequencers/ug_genprog_trigger.h"

#include <new>

namespace {

midi_record note(uint32_t time, uint32_t status, int key, int velocity) {
    midi_record r;
    r.timestamp = time;
    // Status goes in the low byte, key in the second, velocity in the third: 0x90, 38 and 100 give
    // 0x642690.
    r.message = static_cast<int32_t>(status | (static_cast<uint32_t>(key) & 0x7F) << 8 |
                                     (static_cast<uint32_t>(velocity) & 0x7F) << 16);
    return r;
}

} // namespace

ug_base* ug_genprog_trigger::create_instance() {
    return new (std::nothrow) ug_genprog_trigger;
}

void ug_genprog_trigger::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_out("MIDI Out(Original)", &original_);
    pins.midi_out("MIDI Out(Clone)", &clone_);
}

void ug_genprog_trigger::open() {
    ug_base::open();
    // Nothing per sample: the note-off comes as an event.
    set_process(&ug_base::process_sleep);
}

uint32_t ug_genprog_trigger::play(uint32_t time, int target, int key, int velocity, int duration) {
    last_output_ = target == target_reference ? &original_ : &clone_;
    last_note_ = key;
    last_output_->send(note(time, 0x90, key, velocity));
    post_function_event<&ug_genprog_trigger::note_off>(time + static_cast<uint32_t>(duration));
    return time;
}

void ug_genprog_trigger::note_off() {
    // The null test covers a call before play has chosen an output.
    if (last_output_) last_output_->send(note(clock, 0x80, last_note_, 0x41));
}
