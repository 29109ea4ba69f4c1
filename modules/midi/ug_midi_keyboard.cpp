/*
 * Turns key commands into MIDI note words, held in a ring until the next process pass. on_command
 * builds the word and sets process_send, which empties the ring and then sleeps.
 */
#include "modules/midi/ug_midi_keyboard.h"

#include <new>

namespace {
constexpr const char* full_text = "too many keys at once: some were dropped";
} // namespace

ug_midi_keyboard::ug_midi_keyboard() : ring_(new std::array<uint32_t, ring_capacity>{}) {
    set_process(&ug_midi_keyboard::process_send);
}

ug_base* ug_midi_keyboard::create_instance() {
    return new (std::nothrow) ug_midi_keyboard;
}

void ug_midi_keyboard::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Channel", &channel_)
        .default_text("0")
        .list("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
    pins.midi_out("MIDI Out", &midi_out_);
}

void ug_midi_keyboard::on_command(int32_t command, int32_t argument) {
    if (command != CMD_KEY_DOWN && command != CMD_KEY_UP) {
        // Other commands go to the base without waking this module.
        ug_base::on_command(command, argument);
        return;
    }
    reactivate();
    set_process(&ug_midi_keyboard::process_send);
    // A negative channel is sent as channel 0.
    const uint32_t channel = channel_ < 0 ? 0 : static_cast<uint32_t>(channel_) & 0x0F;
    const uint32_t key = static_cast<uint32_t>(argument) & 0x7F;
    const bool down = command == CMD_KEY_DOWN;
    queue_word((down ? 0x90u : 0x80u) | channel | key << 8 |
               static_cast<uint32_t>(down ? key_velocity : release_velocity) << 16);
}

void ug_midi_keyboard::queue_word(uint32_t word) {
    // When the ring is full the new word is lost and the older ones stay. Otherwise it goes behind
    // the last: with first_ at 1020 and 10 pending, slot 1030 % 1024 = 6.
    if (count_ == ring_capacity) {
        if (dropped_++ == 0) show_message(full_text);
        return;
    }
    (*ring_)[static_cast<size_t>((first_ + count_) % ring_capacity)] = word;
    ++count_;
}

void ug_midi_keyboard::process_send(int, int) {
    midi_record r;
    r.timestamp = clock;
    while (count_ > 0) {
        r.message = static_cast<int32_t>((*ring_)[static_cast<size_t>(first_)]);
        first_ = (first_ + 1) % ring_capacity;
        --count_;
        midi_out_.send(r);
    }
    // The ring is empty here, so nothing is left waiting; the next key command sets this process
    // again.
    sleep_until_event();
}
