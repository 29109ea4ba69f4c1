/*
 * Plays pattern bars as MIDI, one tick at a time. A tick comes from internal_tick, which posts its
 * own successor, or from a received clock; either way on_tick passes the clock on, walks both
 * cursors and, at the bar's length, calls load_next_bar. That picks the pattern, fills a buffer if
 * needed and hands it to a cursor. Due events go through send_pattern_message, which transposes
 * notes and keeps note_table_, the record all_notes_off uses to release what is sounding. The
 * tempo reaches the tick through the atomic tick_period_.
 */
#include "modules/sequencers/ug_step_sequencer.h"

#include "engine/QvAudioMaster.h"
#include "engine/dsp_document_module.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// Values not above 0 become 0, values not below 127 become 127.
uint32_t note_within(int n) {
    return n <= 0 ? 0u : n >= 127 ? 127u : static_cast<uint32_t>(n);
}
} // namespace

ug_base* ug_step_sequencer::create_instance() {
    return new (std::nothrow) ug_step_sequencer;
}

void ug_step_sequencer::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Channel", &channel_)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
    pins.midi_in("MIDI In", &midi_in_)
        .default_text("0")
        .hint("Used to Sync tempo to an external MIDI clock source.");
    pins.bool_param("Ignore Program Change", &ignore_program_change_flag())
        .default_text("0")
        .hint("Prevents this responding to patch changes from 'Patch Select' module");
    pins.midi_out("MIDI Out", &midi_out_).hint("Connect this to a Synth.  Also outputs MIDI time sync info.");
    pins.enum_param("Clock Sync", &sync_)
        .default_text("0")
        .list("Internal,MIDI In")
        .hint("Synchronise Timing to MIDI Input, or Self-Generate Timing");
}

void ug_step_sequencer::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    // No controller pin: the control's filing has nothing to follow.
    ug_base::on_plug_state_change(time, c, s);
}

void ug_step_sequencer::SetTempo(double bpm) {
    set_period(bpm);
}

void ug_step_sequencer::set_period(double bpm) {
    if (!(bpm > 1.0))
        bpm = 1.0;
    else if (bpm >= 300.0)
        bpm = 300.0;
    const QvAudioMaster* e = get_engine();
    const double rate = e ? e->GetSampleRate() : QvAudioMaster::default_sample_rate;
    // At 24 ticks a quarter note a tick lasts rate * 60 / (bpm * 24) samples, which is rate / (bpm
    // * 0.4): 918.75 at 44100 Hz and 120 bpm.
    tick_period_.store(static_cast<float>(rate / (bpm * 0.4)), std::memory_order_relaxed);
}

void ug_step_sequencer::open() {
    ug_control::open();
    // The table has no initialiser of its own, and a stray entry would read as the transposition
    // of a sounding note, so all_notes_off would release notes never played.
    std::fill(std::begin(note_table_), std::end(note_table_), not_sounding);
    const QvAudioMaster* e = get_engine();
    tick_period_.store(static_cast<float>(e->GetSampleRate() / 48.0), std::memory_order_relaxed);
    pattern_source* source = get_document_module() ? get_document_module()->GetPatternSource() : nullptr;
    if (source) {
        snapshots_ = &source->GetPatternSnapshots();
        bar_capacity_ = static_cast<size_t>(std::max(0, source->MaxBarEvents()));
    }
    for (MidiBar& b : bars_) b.events.reserve(bar_capacity_);
    current_bar_ = &bars_[0];
    song_pos_ = 0;
    running_ = false;
    first_bar_ = true;
    // Needs the snapshots, buffer capacity and song position set above; with first_bar_ true it
    // plays song entry 0 instead of moving on to entry 1.
    load_next_bar();
    if (sync_ == internal_clock) {
        post_function_event<&ug_step_sequencer::internal_tick>(0);
        send(0xFA);
    }
    set_process(&ug_base::process_sleep);
}

void ug_step_sequencer::handle_event(ug_event* e) {
    if (e->kind == UET_MIDI)
        on_midi(static_cast<uint32_t>(e->parm1));
    else
        ug_control::handle_event(e);
}

void ug_step_sequencer::on_midi(uint32_t message) {
    const uint32_t status = message & 0xFF;
    if (status >= 0xF0) {
        if (sync_ != midi_in_clock) return;
        switch (status) {
        case 0xF8:
            if (running_) on_tick();
            break;
        case 0xFA:
            running_ = true;
            rewind();
            send(0xFA);
            break;
        case 0xFB:
            // Continue leaves the counter and cursors alone, so the bar goes on from where Stop
            // left it.
            running_ = true;
            send(0xFB);
            break;
        case 0xFC:
            running_ = false;
            send(0xFC);
            all_notes_off();
            break;
        default:
            break;
        }
        return;
    }
    // Works in both sync modes, whatever the channel or velocity: key 67 gives 7, key 48 gives
    // -12.
    if ((status & 0xF0) == 0x90) transpose_ = static_cast<int>(message >> 8 & 0x7F) - 60;
}

void ug_step_sequencer::internal_tick() {
    on_tick();
    if (sync_ != internal_clock) return;
    // The fraction left over is carried so that rounding does not add up: at 918.75 the ticks take
    // 918, 919, 919 and 919 samples, 3675 in all, exactly four periods.
    const float x = tick_period_.load(std::memory_order_relaxed) + tick_fraction_;
    const float whole = x >= 1.0f ? std::floor(x) : 1.0f; // a tick takes a sample at least
    tick_fraction_ = x >= 1.0f ? x - whole : 0.0f;
    post_function_event<&ug_step_sequencer::internal_tick>(clock + static_cast<uint32_t>(whole));
}

void ug_step_sequencer::on_tick() {
    send(0xF8);
    walk(cursors_[1]);
    walk(cursors_[0]);
    const int t = tick_counter_ % 48;
    if (t == 0 || t == 12) {
        beat_value_.store(t == 0 ? beat_lit : 0, std::memory_order_relaxed);
        request_refresh();
    }
    // At or past the length: a bar shortened under the counter still ends.
    if (++tick_counter_ >= current_bar_->length) load_next_bar();
}

// Fires all that is due this tick. A delta counts ticks from the event before: after an event at
// tick 10, one with delta 6 fires at 16, and one with delta 0 still at 10, as the loop goes on
// after firing.
void ug_step_sequencer::walk(bar_cursor& c) {
    while (c.has_next()) {
        const MidiEvent& ev = c.bar->events[c.next];
        if (ev.delta > c.count) {
            ++c.count;
            return;
        }
        ++c.next;
        c.count = 0;
        // A zero message sends nothing and ends this tick's walk, so the next delta counts from
        // the following tick.
        if (ev.message == 0) return;
        send_pattern_message(ev.message);
    }
}

void ug_step_sequencer::load_next_bar() {
    tick_counter_ = 0;
    if (snapshots_) {
        // The document's other engine objects take copies too: play the one
        // taken last, whoever took it.
        snapshots_->take_newest();
        if (snapshots_->takes() != seen_takes_) {
            seen_takes_ = snapshots_->takes();
            snapshot_ = snapshots_->current();
            // Buffers filled from the older copy are stale, whatever pattern
            // they hold; a cursor still walking one keeps its events.
            for (MidiBar& b : bars_) b.pattern = -99;
            if (snapshot_) set_period(snapshot_->tempo);
        }
    }
    int32_t p = snapshot_ ? snapshot_->current_pattern : -1;
    if (snapshot_ && snapshot_->song_mode && !song_ended_) {
        if (!first_bar_) ++song_pos_;
        if (song_pos_ >= pattern_snapshot::song_length || snapshot_->song[song_pos_] < 0) {
            song_ended_ = true;
            p = -1;
        } else {
            p = snapshot_->song[song_pos_];
        }
        song_position_.store(song_pos_, std::memory_order_relaxed);
    }
    first_bar_ = false;

    // If the first cursor still has events to fire it keeps them and the new bar goes to the
    // second, so events beyond the bar's length are not lost.
    bar_cursor& c = cursors_[0].has_next() ? cursors_[1] : cursors_[0];
    active_cursor_ = &c;
    // A repeated pattern replays its buffer without copying, and two patterns that alternate each
    // keep one. The marker -99 differs from -1, the value for no pattern, so an empty bar gets
    // filled too.
    if (current_bar_->pattern != p) {
        current_bar_ = current_bar_ == &bars_[0] ? &bars_[1] : &bars_[0];
        if (current_bar_->pattern != p) fill_bar(*current_bar_, p);
    }
    c.bar = current_bar_;
    c.next = 0;
    c.count = 0;
    request_refresh();
}

void ug_step_sequencer::fill_bar(MidiBar& bar, int32_t pattern) {
    int32_t count = 0;
    int32_t length = pattern_snapshot::empty_bar_ticks;
    // Without a snapshot the bar is empty but keeps empty_bar_ticks as its length, so clocks and
    // bar starts go on.
    const MidiEvent* events = snapshot_ ? snapshot_->bar_events(pattern, count, length) : nullptr;
    bar.events.clear();
    // Within the capacity made at open: the audio thread never allocates.
    const size_t n = std::min(static_cast<size_t>(count), bar.events.capacity());
    if (events) bar.events.insert(bar.events.end(), events, events + n);
    bar.length = length;
    bar.pattern = pattern;
}

void ug_step_sequencer::send_pattern_message(uint32_t message) {
    const uint32_t status = message & 0xFF;
    if (status >= 0xF0) {
        send(message);
        return;
    }
    const uint32_t type = status & 0xF0;
    const int n = static_cast<int>(message >> 8 & 0xFF);
    const uint32_t d2 = message >> 16 & 0xFF;
    const uint32_t head = type | channel_bits();
    const bool on = type == 0x90 && d2 != 0;
    const bool off = type == 0x80 || (type == 0x90 && d2 == 0);
    if (!on && !off) {
        send((message & ~0x0Fu) | channel_bits());
        return;
    }
    if (n > 127) return; // no such note
    if (on) {
        // The transposition is kept per written note, so the release finds the pitch that was
        // started: note 36 played at +4 sounds 40 and is released as 40 even if transpose_ has
        // since become 0.
        note_table_[n] = transpose_;
        send(head | note_within(n + transpose_) << 8 | d2 << 16);
        return;
    }
    // A note-off for a note that is not sounding would silence another.
    if (note_table_[n] == not_sounding) return;
    send(head | note_within(n + note_table_[n]) << 8 | d2 << 16);
    note_table_[n] = not_sounding;
}

void ug_step_sequencer::rewind() {
    // Moving the cursor back skips the note-offs still ahead of it, so sounding notes are released
    // here first.
    all_notes_off();
    tick_counter_ = 0;
    active_cursor_->next = 0;
    active_cursor_->count = 0;
}

void ug_step_sequencer::all_notes_off() {
    for (int n = 0; n < 128; ++n) {
        if (note_table_[n] == not_sounding) continue;
        send(0x80u | channel_bits() | note_within(n + note_table_[n]) << 8);
        note_table_[n] = not_sounding;
    }
}

void ug_step_sequencer::send(uint32_t message) {
    midi_record r;
    r.timestamp = clock;
    r.message = static_cast<int32_t>(message);
    midi_out_.send(r);
}
