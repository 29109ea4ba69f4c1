/*
 * Maps percussion notes to drum slots and makes a trigger, a velocity and a hi-hat decay from
 * them. assign_voice_numbers gives wired slots their voices and must run before open, which builds
 * key_slot_ from them. on_midi reduces a note to a key for the voice list; note_on and note_off
 * take such a key and post UET_DRUM_GATE events, which handle_event turns into trigger levels.
 * process_block writes the outputs while their countdowns run, then lets the module sleep.
 */
#include "modules/midi/ug_drum_trigger.h"

#include "engine/QvAudioMaster.h"
#include "engine/USampBlock.h"
#include "engine/VoiceList.h"
#include "engine/connector.h"
#include "engine/helpers.h"

#include <new>
#include <vector>

namespace {

// Trigger and velocity plugs of each slot, and its key.
struct slot_layout {
    int trigger, velocity, key;
};
// Rows follow the slot enum, because slots_ and the gate events use the same index. Each key must
// stay below key_count, as it indexes key_slot_; the user drums have 0 to 3, the values key_of
// returns for a matching user note.
constexpr slot_layout layout[ug_drum_trigger::slot_count] = {
    {ug_drum_trigger::pn_kick_trig, ug_drum_trigger::pn_kick_vel, 35},
    {ug_drum_trigger::pn_snare_trig, ug_drum_trigger::pn_snare_vel, 38},
    {ug_drum_trigger::pn_hi_hat_trig, ug_drum_trigger::pn_hi_hat_vel, 42},
    {ug_drum_trigger::pn_cow_bell_trig, ug_drum_trigger::pn_cow_bell_vel, 56},
    {ug_drum_trigger::pn_tom1_trig, ug_drum_trigger::pn_tom1_vel, 45},
    {ug_drum_trigger::pn_tom2_trig, ug_drum_trigger::pn_tom2_vel, 47},
    {ug_drum_trigger::pn_tom3_trig, ug_drum_trigger::pn_tom3_vel, 50},
    {ug_drum_trigger::pn_clap_trig, ug_drum_trigger::pn_clap_vel, 39},
    {ug_drum_trigger::pn_crash_trig, ug_drum_trigger::pn_crash_vel, 49},
    {ug_drum_trigger::pn_tamb_trig, ug_drum_trigger::pn_tamb_vel, 54},
    {ug_drum_trigger::pn_ride_trig, ug_drum_trigger::pn_ride_vel, 51},
    {ug_drum_trigger::pn_user1_trig, ug_drum_trigger::pn_user1_vel, 0},
    {ug_drum_trigger::pn_user2_trig, ug_drum_trigger::pn_user2_vel, 1},
    {ug_drum_trigger::pn_user3_trig, ug_drum_trigger::pn_user3_vel, 2},
    {ug_drum_trigger::pn_user4_trig, ug_drum_trigger::pn_user4_vel, 3},
};

// Tells whether an output drives a module that sits directly in the container, and appends each
// such module to fed if a list is given. Connections whose source is another plug are passed over.
bool wired_inside(const UPlug* out, const ug_container* container, std::vector<ug_base*>* fed) {
    bool any = false;
    for (connector* c : out->connectors) {
        if (c->source != out) continue;
        auto* m = dynamic_cast<ug_base*>(c->destination->owner);
        if (!m || m->get_parent_container() != container) continue;
        any = true;
        if (fed) fed->push_back(m);
    }
    return any;
}

} // namespace

ug_drum_trigger::ug_drum_trigger() {
    // One instance plays every drum; the drums' chains are the voices.
    flags &= ~UGF_POLYPHONIC;
    // Left at zero, the entries would send every key to slot 0, the kick.
    key_slot_.fill(-1);
}

ug_base* ug_drum_trigger::create_instance() {
    return new (std::nothrow) ug_drum_trigger;
}

void ug_drum_trigger::list_interface(InterfaceObjectArray& list) {
    // The base's pins come first and the others must follow in the order of the pin enum, since
    // get_plug is called with its values. So the outputs of User3 and User4 stand after the note
    // numbers.
    ug_notesource::list_interface(list);
    pin_list pins(list);
    pins.audio_in("Open HH Decay")
        .default_text("5")
        .flags(IO_AUDIO_INPUT)
        .hint("Three different MIDI notes can trigger a hi-hat, but each one will vary the 'Hi Hat Decay' "
              "output, "
              "which you can connect to an envelope generator");
    pins.audio_in("Pedal HH Decay").default_text("3.5").flags(IO_AUDIO_INPUT);
    pins.audio_in("Close HH Decay").default_text("2.5").flags(IO_AUDIO_INPUT);
    const auto drum_pins = [&pins](const char* trigger) {
        pins.audio_out(trigger).default_text("0");
        pins.audio_out("Vel").default_text("0");
    };
    drum_pins("Kick Trig");
    drum_pins("Snare Trig");
    drum_pins("Hi Hat Trig");
    pins.audio_out("Hi Hat Decay").default_text("0");
    for (const char* name : {"Cow Bell Trig", "Tom1 Trig", "Tom2 Trig", "Tom3 Trig", "Clap Trig",
                             "Crash Trig", "Tamb Trig", "Ride Trig", "User1 Trig", "User2 Trig"})
        drum_pins(name);
    static const char* const note_defaults[user_count] = {"62", "64", "70", "37"};
    static const char* const note_names[user_count] = {"User1 Note #", "User2 Note #", "User3 Note #",
                                                       "User4 Note #"};
    for (int i = 0; i < user_count; ++i) {
        pin_list::pin p = pins.enum_param(note_names[i], &user_notes[static_cast<size_t>(i)]);
        p.default_text(note_defaults[i]).list("range 0,127");
        if (i % 2 == 0) p.hint("Set this to the MIDI note number of the percussion you want to use");
    }
    drum_pins("User3 Trig");
    drum_pins("User4 Trig");
}

// --- voices ------------------------------------------------------------------

void ug_drum_trigger::assign_voice_numbers() {
    const ug_container* container = get_parent_container();
    int next_voice = 1;
    std::vector<ug_base*> fed;
    for (int s = 0; s < slot_count; ++s) {
        fed.clear();
        const slot_layout& l = layout[s];
        bool wired = wired_inside(get_plug(l.trigger), container, &fed);
        // The call stands before the ||, so it runs even when the trigger is wired and still adds
        // the velocity's modules to fed.
        wired = wired_inside(get_plug(l.velocity), container, &fed) || wired;
        if (s == hi_hat) wired = wired_inside(get_plug(pn_hi_hat_decay), container, &fed) || wired;
        if (!wired) {
            slots_[static_cast<size_t>(s)].voice = -1;
            continue;
        }
        // Numbers leave no gaps: with only the kick and the hi-hat wired, these get voices 1 and
        // 2.
        const int voice = next_voice++;
        slots_[static_cast<size_t>(s)].voice = voice;
        for (ug_base* m : fed) m->propagate_voice_downstream(voice);
    }
}

void ug_drum_trigger::open() {
    ug_notesource::open();
    key_slot_.fill(-1);
    for (int s = 0; s < slot_count; ++s) {
        drum& d = slots_[static_cast<size_t>(s)];
        d.key = layout[s].key;
        d.trigger = get_plug(layout[s].trigger);
        d.trigger_block = d.trigger->GetSampleBlock();
        d.velocity.attach(get_plug(layout[s].velocity));
        d.level = 0.0f;
    }
    // Goes from the last slot to the first, so if two drums had the same key, the lower slot would
    // win. Unwired drums are left out, and their keys stay at -1.
    for (int s = slot_count - 1; s >= 0; --s)
        if (const drum& d = slots_[static_cast<size_t>(s)]; d.voice > 0)
            key_slot_[static_cast<size_t>(d.key)] = s;
    decay_block_ = get_plug(pn_hi_hat_decay)->GetSampleBlock();
    const QvAudioMaster* e = get_engine();
    // At 44100 samples per second, 20 ms are 882 samples.
    min_trigger_ = ms_to_samples(min_trigger_ms, e ? static_cast<int>(e->GetSampleRate()) : 44100);
}

void ug_drum_trigger::wake() {
    ug_notesource::wake();
    for (drum& d : slots_) d.velocity.reset_countdown();
}

int ug_drum_trigger::key_of(int note) const {
    // User numbers come first and take a note from its fixed drum: with "User4 Note #" at 38, note
    // 38 gives key 3 and no longer the snare, even if User4 is unwired. When two user drums share
    // a number, the lower one gets it.
    for (int i = 0; i < user_count; ++i)
        if (note == user_notes[static_cast<size_t>(i)]) return i;
    switch (note) {
    case 36:
        return 35;
    case 40:
        return 38;
    case 41:
    case 43:
        return 45;
    case 44:
    case 46:
        return 42;
    case 48:
        return 47;
    case 57:
        return 49;
    default:
        return note >= 0 && note < key_count ? note : -1;
    }
}

// --- MIDI (voice 0, the only instance) -----------------------------------------

void ug_drum_trigger::on_midi(uint32_t time, uint32_t message) {
    int status = static_cast<int>(message & 0xF0);
    const auto channel = static_cast<int16_t>(message & 0x0F);
    const int note = static_cast<int>((message >> 8) & 0x7F);
    const auto velocity = static_cast<int16_t>((message >> 16) & 0x7F);
    // MIDI allows a note-on with velocity 0 in place of a note-off.
    if (status == 0x90 && velocity == 0) status = 0x80;
    if (status != 0x80 && status != 0x90) return; // controllers, bends and the rest
    const int key = key_of(note);
    // -1 stands both for a note without a key and for a key without a wired drum; either way the
    // note is dropped.
    const int s = key < 0 ? -1 : key_slot_[static_cast<size_t>(key)];
    VoiceList* voices = voice_list();
    if (s < 0 || !voices) return;
    if (status == 0x80) {
        // The voice list gets the key here and at the note-on, so the note-off of 46 also
        // addresses a hi-hat struck by 42: both have key 42.
        voices->NoteOff(time, channel, static_cast<int16_t>(key), velocity);
        return;
    }
    const int voice = slots_[static_cast<size_t>(s)].voice;
    if (voice < 0) return;
    // The note picks the decay, not the key, because 42, 44 and 46 share one key. Other notes keep
    // the last decay.
    float decay = decay_;
    if (note == 42) decay = get_plug(pn_close_hh_decay)->GetSampleValue();
    if (note == 44) decay = get_plug(pn_pedal_hh_decay)->GetSampleValue();
    if (note == 46) decay = get_plug(pn_open_hh_decay)->GetSampleValue();
    const bool decay_changed = decay != decay_;
    if (decay_changed) {
        decay_ = decay;
        decay_countdown_ = get_engine() ? get_engine()->sub_block_size() : 0;
        set_process(&ug_drum_trigger::process_routine);
    }
    voices->NoteOn(time, channel, static_cast<int16_t>(key), velocity, voice);
    if (decay_changed) get_plug(pn_hi_hat_decay)->TransmitState(clock, ST_STATIC);
}

// --- the voices' events ---------------------------------------------------------------

void ug_drum_trigger::note_on(int16_t channel, int16_t note, int16_t velocity) {
    ug_notesource::note_on(channel, note, velocity);
    if (note < 0 || note >= key_count) return;
    const int s = key_slot_[static_cast<size_t>(note)];
    if (s < 0) return;
    set_process(&ug_drum_trigger::process_routine);
    drum& d = slots_[static_cast<size_t>(s)];
    // The trigger drops to 0 now and rises through an event three samples later, so a drum struck
    // again while its trigger is still at 1 shows a new rising edge.
    d.level = 0.0f;
    d.trigger->TransmitState(clock, ST_STATIC);
    d.velocity.set_value(clock, static_cast<float>(velocity) / 127.0f);
    d.velocity.static_countdown = get_engine() ? get_engine()->sub_block_size() : 0;
    d.started = clock;
    add_event(new_event(clock + trigger_delay, UET_DRUM_GATE, s, 1), true);
}

void ug_drum_trigger::note_off(int16_t, int16_t note, int16_t) {
    if (note < 0 || note >= key_count) return;
    const int s = key_slot_[static_cast<size_t>(note)];
    if (s < 0) return;
    const uint32_t earliest = slots_[static_cast<size_t>(s)].started + static_cast<uint32_t>(min_trigger_);
    const uint32_t soon = clock + trigger_delay;
    // The later of the two times wins. With 882 samples as the shortest trigger and a strike at
    // 1000, a note-off at 1100 falls at 1882, and one at 5000 falls at 5003.
    add_event(new_event(time_before(earliest, soon) ? soon : earliest, UET_DRUM_GATE, s, 0), true);
}

void ug_drum_trigger::handle_event(ug_event* e) {
    if (e->kind != UET_DRUM_GATE) {
        ug_notesource::handle_event(e);
        return;
    }
    if (e->parm1 < 0 || e->parm1 >= slot_count) return;
    set_process(&ug_drum_trigger::process_routine);
    // Take a fall due at 1882 for a strike at 1000, with 882 samples as the shortest trigger. 1882
    // - 882 is 1000, not before the strike, so it passes; had the drum been struck again at 1500,
    // it would be dropped.
    const drum& d = slots_[static_cast<size_t>(e->parm1)];
    // A fall while a newer strike is younger than the shortest trigger
    // belongs to the strike before: dropped.
    if (e->parm2 == 1 || !time_before(clock - static_cast<uint32_t>(min_trigger_), d.started))
        set_trigger(e->parm1, e->parm2 == 1 ? 1.0f : 0.0f);
}

void ug_drum_trigger::set_trigger(int slot, float level) {
    drum& d = slots_[static_cast<size_t>(slot)];
    d.level = level;
    d.velocity.static_countdown = get_engine() ? get_engine()->sub_block_size() : 0;
    d.trigger->TransmitState(clock, ST_STATIC);
}

// Asking the velocity output is enough, because note_on and set_trigger restart its countdown for
// the trigger as well. A new trigger level without that restart might never be written.
bool ug_drum_trigger::drum_busy(const drum& d) const {
    return !d.velocity.is_static() || d.velocity.static_countdown > 0;
}

void ug_drum_trigger::process_block(int offset, int count) {
    bool may_sleep = true;
    for (drum& d : slots_) {
        if (!d.trigger_block || !drum_busy(d)) continue;
        d.velocity.process(offset, count, may_sleep);
        d.trigger_block->FillRange(offset, count, d.level);
    }
    if (decay_countdown_ > 0) {
        if (decay_block_) decay_block_->FillRange(offset, count, decay_);
        // A block that still wrote the decay does not try to sleep, even if the countdown ends
        // here; the next block decides.
        decay_countdown_ -= count;
    } else if (may_sleep) {
        set_process(&ug_base::process_sleep);
    }
}
