/*
 * Turns incoming MIDI into voice-list calls and hands each voice's own events to virtual hooks
 * that subclasses fill in. post_midi_event lets MIDI in on the primary alone, and handle_event
 * passes it to on_midi. From there notes go to the parent container's voice list, while bend and
 * channel pressure are queued to the instances whose held_channel_ matches. Those events come back
 * through each instance's handle_event, which calls the hook. The instances are chained by
 * next_clone and share one control table, so the primary has to open before its clones.
 */
#include "modules/midi/ug_notesource.h"

#include "engine/UPlug.h"
#include "engine/Voice.h"
#include "engine/VoiceList.h"
#include "engine/connector.h"
#include "engine/midi_controllers.h"
#include "engine/ug_container.h"

#include <new>

namespace {
constexpr int16_t all_notes = -1;
constexpr int16_t release_velocity = 64;
} // namespace

ug_notesource::ug_notesource() {
    flags |= UGF_POLYPHONIC | UGF_NEVER_SUSPEND | UGF_SORT_RAISED;
    // process_routine forwards to the virtual process_block, so a subclass only has to override
    // that.
    set_process(&ug_notesource::process_routine);
}

ug_notesource::~ug_notesource() = default;

ug_base* ug_notesource::create_instance() {
    return new (std::nothrow) ug_notesource;
}

ug_base* ug_notesource::clone(clone_lookup& lookup) {
    ug_base* c = ug_base::clone(lookup);
    if (auto* n = dynamic_cast<ug_notesource*>(c)) {
        // open() reaches the primary's table through this pointer. The modes below are copied as
        // they stand now; this code does not carry a later change over to the clone.
        n->primary_ = this;
        n->mono_mode = mono_mode;
        n->mono_note_priority = mono_note_priority;
        n->retrigger = retrigger;
    }
    return c;
}

void ug_notesource::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).default_text("0");
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
}

void ug_notesource::open() {
    if (!is_primary() && primary_) {
        sort_number = primary_->sort_number - 1;
        // Shared ownership keeps the table alive until the last instance has closed, in whatever
        // order they close.
        table_ = primary_->table_;
    }
    ug_base::open();
    // Voice 0 opens first, so the clones find the table made.
    if (is_primary()) table_.reset(new channel_controls[channel_count]);
}

void ug_notesource::close() {
    table_.reset();
    ug_base::close();
}

void ug_notesource::post_midi_event(uint32_t time, int32_t message, UPlug* input) {
    if (is_primary()) ug_base::post_midi_event(time, message, input);
}

void ug_notesource::handle_event(ug_event* e) {
    // These three fit the note events only. Bend and pressure carry their value in parm1 and a
    // suspend carries a Voice in pointer, so those cases read the event again.
    const auto channel = static_cast<int16_t>(e->parm1);
    const auto note = static_cast<int16_t>(e->parm2);
    const auto velocity = static_cast<int16_t>(e->pointer);
    switch (e->kind) {
    case UET_SUSPEND:
        if (Voice* v = e->pointer_as<Voice>()) v->Suspend();
        return;
    case UET_MIDI:
        on_midi(e->timestamp, static_cast<uint32_t>(e->parm1));
        return;
    case UET_NOTE_ON:
        note_on(channel, note, velocity);
        return;
    case UET_NOTE_OFF:
        note_off(channel, note, velocity);
        return;
    case UET_HARD_STOP:
        hard_stop(channel, note, velocity);
        return;
    case UET_PITCH_BEND:
        set_pitch_bend(static_cast<float>(e->parm1) / 8192.0f);
        return;
    case UET_AFTERTOUCH:
        set_aftertouch(static_cast<float>(e->parm1) / 127.0f);
        return;
    default:
        ug_base::handle_event(e);
    }
}

void ug_notesource::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    // last_channel_ starts at -1, the value of "All", so the first announcement of the default
    // releases no voice.
    if (is_primary() && plug_count() > pn_channel && c && c->destination == get_plug(pn_channel) &&
        midi_in_.channel_filter != last_channel_) {
        if (VoiceList* voices = voice_list()) voices->NoteOff(time, 0, all_notes, release_velocity);
        on_channel_changed();
        last_channel_ = midi_in_.channel_filter;
    }
    ug_base::on_plug_state_change(time, c, s);
}

VoiceList* ug_notesource::voice_list() const {
    return get_parent_container();
}

const ug_notesource::channel_controls* ug_notesource::controls(int channel) const {
    return table_ ? &table_[static_cast<size_t>(channel & 0x0F)] : nullptr;
}

// The parameters come as velocity then note, but the event is built as note then velocity, the
// order handle_event reads.
void ug_notesource::post_hard_stop_to_envelopes(int16_t channel, int16_t velocity, int16_t note) {
    for (ug_base* env : envelopes_)
        env->add_event(env->new_event(clock, UET_HARD_STOP, channel, note, velocity), true);
}

void ug_notesource::post_to_channel(int32_t kind, int channel, int32_t value) {
    // held_channel_ is -1 until the first note, so an unused voice is passed over. Nothing in this
    // class clears it at note-off, so a released voice still follows bend and pressure while it
    // dies away.
    for (ug_base* m = this; m; m = m->next_clone) {
        auto* n = static_cast<ug_notesource*>(m);
        if (n->held_channel_ == channel) n->add_event(n->new_event(clock, kind, value), true);
    }
}

// --- the decoder -------------------------------------------------------------

void ug_notesource::on_midi(uint32_t time, uint32_t message) {
    int status = static_cast<int>(message & 0xF0);
    const int chan = static_cast<int>(message & 0x0F);
    const auto d1 = static_cast<int16_t>((message >> 8) & 0x7F);
    const auto d2 = static_cast<int16_t>((message >> 16) & 0x7F);
    const auto channel = static_cast<int16_t>(chan);
    VoiceList* voices = voice_list();

    // MIDI lets a note-on with velocity 0 stand for a note-off.
    if (status == 0x90 && d2 == 0) status = 0x80;
    switch (status) {
    case 0x80:
        if (!voices) return;
        // With the pedal down the voice list is told to sustain the note instead; ReleaseSustained
        // ends it when the pedal comes up.
        if (sustain_[chan])
            voices->SustainNote(channel, d1);
        else
            voices->NoteOff(time, channel, d1, d2);
        return;
    case 0x90:
        // Mono mode names voice 0; -1 names no voice.
        if (voices) voices->NoteOn(time, channel, d1, d2, mono_mode ? 0 : -1);
        return;
    case 0xB0:
        switch (d1) {
        case 0:
            on_bank_select(chan, chan == 9 && d2 == 0 ? 128 : d2);
            return;
        case 6:
        case 38:
            // Only the pitch-bend range (RPN 0) is taken.
            if (rpn_ != 0) return;
            if (d1 == 6)
                set_controller_msb(data_entry_, d2);
            else
                set_controller_lsb(data_entry_, d2);
            // 128 steps make a semitone: a data entry value of 256 gives the usual range of 2.
            if (table_)
                table_[static_cast<size_t>(chan)].bend_range = static_cast<float>(data_entry_) / 128.0f;
            return;
        case 64:
        case 69:
            // A pedal-up matters only if the pedal was down, so a repeated one releases nothing.
            if (d2 >= 64) {
                sustain_[chan] = 1;
            } else if (sustain_[chan]) {
                sustain_[chan] = 0;
                if (voices) voices->ReleaseSustained(time, channel);
            }
            return;
        case 98:
        case 99:
            // Data entry that follows an NRPN selection must not be taken for the bend range; -1
            // fails the test for RPN 0 above.
            rpn_ = -1;
            return;
        case 100:
            set_controller_lsb(rpn_, d2);
            return;
        case 101:
            set_controller_msb(rpn_, d2);
            return;
        case 120:
        case 123:
            if (voices) voices->NoteOff(time, channel, all_notes, release_velocity);
            return;
        default:
            return;
        }
    case 0xC0:
        // Called directly on every instance, whichever channel it holds, and not queued as bend
        // and pressure are.
        for (ug_base* m = this; m; m = m->next_clone) m->on_program_change(chan, d1);
        return;
    case 0xD0:
        post_to_channel(UET_AFTERTOUCH, chan, d1);
        return;
    case 0xE0: {
        // The centre, d1 0 and d2 64, gives 0. The ends are -8192 and 8191, so the scaled bend
        // runs from -1 to just under +1.
        const int bend = d1 + d2 * 128 - 8192;
        if (table_) table_[static_cast<size_t>(chan)].bend = static_cast<float>(bend) / 8192.0f;
        post_to_channel(UET_PITCH_BEND, chan, bend);
        return;
    }
    default:
        return; // polyphonic pressure and system messages
    }
}

// --- empty bodies of the base ------------------------------------------------

void ug_notesource::process_block(int, int) {}
void ug_notesource::on_channel_changed() {}
void ug_notesource::on_bank_select(int, int) {}
void ug_notesource::note_off(int16_t, int16_t, int16_t) {}
void ug_notesource::hard_stop(int16_t, int16_t, int16_t) {}
void ug_notesource::set_aftertouch(float) {}
void ug_notesource::set_pitch_bend(float) {}

void ug_notesource::note_on(int16_t channel, int16_t note, int16_t) {
    // post_to_channel selects voices by this field, so an override that neither calls this nor
    // sets it gets no bend or pressure.
    held_channel_ = channel;
    held_note_ = note;
}
