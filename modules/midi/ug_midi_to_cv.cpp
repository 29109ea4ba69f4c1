/*
 * Turns MIDI notes, bend and pressure into gate, pitch, velocity and aftertouch signals. The class
 * plays two roles: the primary instance takes MIDI in on_midi(), applies the mono rules and asks
 * the VoiceList for a voice, and that voice's instance then gets note_on() followed by a
 * UET_PITCH_GLIDE event. process_block() writes the voice's outputs and also moves the primary's
 * glide tracker. Tracker and voice glide are computed separately from the same start, target and
 * time formula, so a change to one must be made in the other.
 */
#include "modules/midi/ug_midi_to_cv.h"

#include "engine/QvAudioMaster.h"
#include "engine/Voice.h"
#include "engine/VoiceList.h"
#include "engine/connector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// The gate rises this many samples after the voice starts, so that a
// retriggered gate shows 0 V first.
constexpr uint32_t gate_delay = 3;

// Samples left to a slide's target, rounded; 0 when it is there (or the
// distance is not a number), so the slide snaps instead of stalling.
int samples_to(float target, float value, float step) {
    // Target 0.6, value 0.5 and step 0.03 give 3.33 + 0.5, cut to 3 samples. A value already past
    // its target gives a negative quotient.
    const float q = (target - value) / step + 0.5f;
    // Written as a negated test because a NaN fails every ordered comparison and so ends up here
    // too.
    if (!(q > 0.0f)) return 0;
    // This is the largest float below 2^31; converting anything greater to int would be undefined.
    if (q >= 2147483520.0f) return std::numeric_limits<int>::max();
    return static_cast<int>(q);
}

int32_t float_bits(float f) {
    return std::bit_cast<int32_t>(f);
}
} // namespace

ug_midi_to_cv::ug_midi_to_cv() {
    // -1 marks an empty slot, since 0 is a valid note number.
    std::fill(std::begin(history_), std::end(history_), int8_t{-1});
    set_process(&ug_midi_to_cv::process_routine);
}

ug_base* ug_midi_to_cv::create_instance() {
    return new (std::nothrow) ug_midi_to_cv;
}

float ug_midi_to_cv::note_pitch(int note) {
    // A semitone is 1/120 and an octave 0.1, which is 1 V: note 69 gives 0.5, note 81 gives 0.6.
    return 0.5f + static_cast<float>(note - 69) * 0.008333334f;
}

float ug_midi_to_cv::portamento_seconds(float v) {
    // For v = 0.5 the exponent is (3 * 1200 - 8000) / 1200 = -3.667, about 0.079 s. Even v = 0
    // gives some 2.5 ms, so play_note_on() tests for 0 itself to make the pitch jump.
    return std::exp2(((v * 10.0f - 2.0f) * 12000.0f * 0.1f - 8000.0f) / 1200.0f);
}

void ug_midi_to_cv::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    // The note source's pins must come first, as the pin enum here starts at
    // pn_notesource_pin_count; the order of the calls below has to match that enum.
    ug_notesource::list_interface(list);
    pins.enum_in("Bend Range", &bend_range_)
        .default_text("12")
        .list("range 0,12")
        .hint("Maximum MIDI bender range in semitones");
    pins.audio_out("Gate").default_text("0").hint("Use this to control an envelope (ADSR)");
    pins.audio_out("Pitch", &pitch_)
        .default_text("0")
        .hint("Use this to control an Oscillator or Filter Pitch");
    pins.audio_out("Velocity")
        .default_text("0")
        .hint("Provides MIDI velocity level (How fast you hit the key)");
    pins.audio_out("Aftertouch").default_text("0").hint("Provides MIDI Aftertouch level");
    pins.enum_in("Mono Mode", &mono_mode)
        .default_text("0")
        .list("On=1,Off=0")
        .flags(IO_SETTING)
        .hint("Limit sound to one voice. Enables the Retrigger option");
    pins.enum_in("Retrigger", &retrigger)
        .default_text("1")
        .list("On=1,Off=0")
        .flags(IO_SETTING)
        .hint("Retrigger Envelopes when playing legato (you hit a note before releasing previous). Used with "
              "Mono Mode.");
    pins.audio_in("Portamento Time")
        .default_text("0")
        .flags(IO_NO_VOICE_MARKING | IO_SETTING)
        .hint("Time for pitch to slide to a new note (When you play legato)");
    pins.enum_in("Mono Note Priority", &mono_note_priority)
        .default_text("3")
        .list("Off,Low,High,Last")
        .flags(IO_SETTING);
}

void ug_midi_to_cv::open() {
    ug_notesource::open();
    // process_block() writes the pitch straight into this buffer; the other three outputs go
    // through smart_output.
    pitch_ = get_plug(pn_pitch)->GetSamplePtr();
    velocity_.attach(get_plug(pn_velocity));
    aftertouch_.attach(get_plug(pn_aftertouch));
    gate_.attach(get_plug(pn_gate));
}

void ug_midi_to_cv::wake() {
    ug_notesource::wake();
    gate_.reset_countdown();
    velocity_.reset_countdown();
    aftertouch_.reset_countdown();
}

void ug_midi_to_cv::handle_event(ug_event* e) {
    if (e->kind == UET_PITCH_GLIDE) {
        // The two floats travel as raw bits in the event's integer parameters; play_note_on()
        // packs them with float_bits().
        start_glide(std::bit_cast<float>(e->parm1), std::bit_cast<float>(e->parm2));
        return;
    }
    ug_notesource::handle_event(e);
}

void ug_midi_to_cv::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    if (is_primary() && c && plug_count() > pn_mono_mode && c->destination == get_plug(pn_mono_mode)) {
        const bool was_on = last_mono_mode_ != 0;
        last_mono_mode_ = mono_mode;
        // Only the step from off to on is handled here, and it is not passed on. Every other
        // change, switching off included, goes to the note source.
        if (mono_mode != 0 && !was_on) {
            switch_mono_on(time);
            return;
        }
    }
    ug_notesource::on_plug_state_change(time, c, s);
}

float ug_midi_to_cv::portamento_input() const {
    return plug_count() > pn_portamento_time ? get_plug(pn_portamento_time)->GetSampleValue() : 0.0f;
}

int ug_midi_to_cv::lowest_held() const {
    for (int n = 0; n < 128; ++n)
        if (notes_[n].held) return n;
    return -1;
}

int ug_midi_to_cv::highest_held() const {
    for (int n = 127; n >= 0; --n)
        if (notes_[n].held) return n;
    return -1;
}

bool ug_midi_to_cv::held_below(int note) const {
    // -1 for "no key held" would compare below every note, hence the extra test; held_above()
    // needs none, because -1 is never above a note.
    const int low = lowest_held();
    return low >= 0 && low < note;
}

bool ug_midi_to_cv::held_above(int note) const {
    return highest_held() > note;
}

// --- the primary: notes ---------------------------------------------------------

void ug_midi_to_cv::on_midi(uint32_t time, uint32_t message) {
    int status = static_cast<int>(message & 0xF0);
    if (status == 0xF0) return;
    const int channel = static_cast<int>(message & 0x0F);
    // Masking to seven bits keeps the note within notes_[128], which is indexed without a further
    // check.
    const int d1 = static_cast<int>((message >> 8) & 0x7F);
    const int d2 = static_cast<int>((message >> 16) & 0x7F);
    if (status == 0x90 && d2 == 0) status = 0x80;
    if (status == 0x90)
        play_note_on(time, d1, d2, channel);
    else if (status == 0x80)
        play_note_off(time, d1, d2, channel);
    else
        ug_notesource::on_midi(time, message);
}

void ug_midi_to_cv::play_note_on(uint32_t time, int note, int velocity, int channel) {
    // The key and its place in the history are recorded before the priority test, so a key that is
    // refused now can still be returned to when the sounding one is released.
    notes_[note] = {1, static_cast<uint8_t>(velocity), static_cast<uint8_t>(channel)};
    // The history is a ring of 16 slots; starting from -1, the first note lands in slot 0.
    history_index_ = (history_index_ + 1) % 16;
    history_[history_index_] = static_cast<int8_t>(note);
    if (mono_mode) {
        // Only remembered while a key of higher priority is held.
        if (mono_note_priority == priority_low && held_below(note)) return;
        if (mono_note_priority == priority_high && held_above(note)) return;
    }

    target_pitch_ = note_pitch(note);
    // sounding_ is negative once the last accepted note has been released, so only overlapping
    // notes glide.
    const float portamento = sounding_ < 0 ? 0.0f : portamento_input();
    if (portamento == 0.0f) {
        current_pitch_ = target_pitch_;
        tracker_step_ = 0.0f;
    } else {
        const auto fs = static_cast<float>(get_engine()->GetSampleRate());
        // The glide starts from wherever the tracker is now, not from the last target, so a key
        // pressed in mid-glide continues without a jump. A distance of 0.1 over 4410 samples gives
        // about 0.0000227 per sample.
        tracker_step_ = (target_pitch_ - current_pitch_) / (portamento_seconds(portamento) * fs);
        // The tracker only moves inside process_block(), so the primary has to be running while it
        // glides.
        reactivate();
        set_process(&ug_midi_to_cv::process_routine);
    }
    sounding_ = note;

    VoiceList* voices = voice_list();
    if (!voices) return;
    // Mono mode always plays on voice 0; otherwise -1 names no voice and the returned index tells
    // which one was used.
    const int index = voices->NoteOn(time, static_cast<int16_t>(channel), static_cast<int16_t>(note),
                                     static_cast<int16_t>(velocity), mono_mode ? 0 : -1);
    // Without a usable voice no glide event is posted, but the tracker and sounding_ have already
    // moved on to the new note.
    if (index < 0 || index >= voices->voice_count()) return;
    // After the voice's note-on, at the same time: where its pitch starts.
    if (ug_base* instance = voices->GetVoice(index)->note_source)
        instance->add_event(
            instance->new_event(time, UET_PITCH_GLIDE, float_bits(current_pitch_), float_bits(target_pitch_)),
            true);
}

void ug_midi_to_cv::play_note_off(uint32_t time, int note, int velocity, int channel) {
    // Clearing this makes the next note start at its own pitch unless the mono return below sets
    // it again.
    if (note == sounding_) sounding_ = -1;
    notes_[note].held = 0;
    if (mono_mode) {
        int back_to = -1;
        switch (mono_note_priority) {
        case priority_low: {
            // If the lowest key left is above the released one, the released one was the lowest.
            // With 60 and 64 held, releasing 60 returns to 64; releasing 64 finds 60 and changes
            // nothing.
            const int g = lowest_held();
            if (g >= 0 && g > note) back_to = g;
            break;
        }
        case priority_high: {
            const int g = highest_held();
            if (g >= 0 && g < note) back_to = g;
            break;
        }
        case priority_last:
            // Only releasing the newest key returns to an older one. Press 60, 64, 67 into slots 0
            // to 2 and release 64: nothing is replayed. Release 67: slots 2 and 1 are cleared, as
            // neither key is held, and 60 in slot 0 is replayed. The index steps back to 15 so
            // that the replay writes 60 into slot 0 again. The count of 16 ends the walk when the
            // ring holds no empty slot.
            if (history_index_ >= 0 && history_[history_index_] == note) {
                int i = history_index_;
                for (int visited = 0; visited < 16; ++visited) {
                    const int h = history_[i];
                    if (h < 0) break;
                    if (notes_[h].held) {
                        back_to = h;
                        i = (i + 15) % 16; // the replayed note-on advances it again
                        break;
                    }
                    history_[i] = -1;
                    i = (i + 15) % 16;
                }
                history_index_ = i;
            }
            break;
        default:
            break;
        }
        if (back_to >= 0) {
            // The voice changes pitch (gliding, as the note counts as
            // sounding) without a note-off.
            sounding_ = note;
            // The key returns with the velocity and channel of its original press. It passes the
            // priority test because it is now the lowest or highest key held.
            play_note_on(time, back_to, notes_[back_to].velocity, notes_[back_to].channel);
            return;
        }
    }
    VoiceList* voices = voice_list();
    if (!voices) return;
    // With the sustain pedal down the note is handed over as sustained, and no note-off is sent
    // for it here.
    if (sustain_down(channel))
        voices->SustainNote(static_cast<int16_t>(channel), static_cast<int16_t>(note));
    else
        voices->NoteOff(time, static_cast<int16_t>(channel), static_cast<int16_t>(note),
                        static_cast<int16_t>(velocity));
}

void ug_midi_to_cv::switch_mono_on(uint32_t time) {
    int keep = -1;
    switch (mono_note_priority) {
    case priority_low:
        keep = lowest_held();
        break;
    case priority_high:
        keep = highest_held();
        break;
    default:
        // The newest note is kept only if its key is still down; older entries are not searched.
        if (history_index_ >= 0) {
            const int h = history_[history_index_];
            if (h >= 0 && notes_[h].held) keep = h;
        }
        break;
    }
    // The release comes before the replay, at the same time stamp, so that the kept note starts
    // after it.
    if (VoiceList* voices = voice_list()) voices->NoteOff(time, 0, -1, 0);
    if (keep < 0) return;
    // Marking the note as sounding makes play_note_on() treat it as legato and apply the
    // portamento time.
    sounding_ = keep;
    play_note_on(time, keep, notes_[keep].velocity, notes_[keep].channel);
}

bool ug_midi_to_cv::advance_tracker(int count) {
    if (tracker_step_ == 0.0f) return true;
    const float next = current_pitch_ + tracker_step_ * static_cast<float>(count);
    // The direction decides which side counts as arrived, and an overshoot lands exactly on the
    // target: 0.598 + 64 * 0.00005 = 0.6012 becomes 0.6.
    const bool there = tracker_step_ > 0.0f ? next >= target_pitch_ : next <= target_pitch_;
    if (there || !std::isfinite(next)) {
        current_pitch_ = target_pitch_;
        tracker_step_ = 0.0f;
        return true;
    }
    current_pitch_ = next;
    return false;
}

// --- every instance: its voice -----------------------------------------------------

void ug_midi_to_cv::note_on(int16_t channel, int16_t note, int16_t velocity) {
    ug_notesource::note_on(channel, note, velocity);
    reactivate();
    set_process(&ug_midi_to_cv::process_routine);
    const channel_controls* cc = controls(channel);
    // A new note takes the channel's current bend at once, without the slide. A bend of 1 with a
    // range of 12 gives 0.1, one octave.
    bend_value_ = bend_target_ = (cc ? cc->bend : 0.0f) * static_cast<float>(bend_range_) / 120.0f;
    bend_step_ = 0.0f;
    // In mono mode with retrigger off the gate stays where it is, so a legato note does not
    // restart the envelopes.
    if (retrigger || !mono_mode) gate_.set_value(clock, 0.0f);
    const float v = static_cast<float>(velocity) / 127.0f;
    // One voice carries on between notes here, so velocity ramps instead of jumping: no change
    // takes 60 samples, a change of 0.5 takes 90.
    if (mono_mode)
        velocity_.set_value_ramped(clock, v,
                                   static_cast<int32_t>((std::fabs(v - velocity_.value) + 1.0f) * 60.0f));
    else
        velocity_.set_value_ramped(clock, v, 0);
    gate_level_ = 1.0f;
    post_function_event<&ug_midi_to_cv::apply_gate_level>(clock + gate_delay);
}

void ug_midi_to_cv::note_off(int16_t, int16_t, int16_t) {
    reactivate();
    gate_level_ = 0.0f;
    set_process(&ug_midi_to_cv::process_routine);
    gate_.set_value(clock, 0.0f);
    // Cancels a rise still pending from a note-on in the last samples.
    post_function_event<&ug_midi_to_cv::apply_gate_level>(clock + gate_delay);
}

void ug_midi_to_cv::hard_stop(int16_t channel, int16_t note, int16_t velocity) {
    note_off(channel, note, velocity);
    post_hard_stop_to_envelopes(channel, velocity, note);
}

void ug_midi_to_cv::apply_gate_level() {
    set_process(&ug_midi_to_cv::process_routine);
    // The level is read when the event runs, not when it was posted, so the latest call wins.
    // After a note-on at sample 100 and a note-off at 101, the events at 103 and 104 both write 0.
    gate_.set_value(clock, gate_level_);
}

void ug_midi_to_cv::set_aftertouch(float pressure) {
    set_process(&ug_midi_to_cv::process_routine);
    aftertouch_.set_value(clock, pressure);
}

void ug_midi_to_cv::set_pitch_bend(float bend) {
    reactivate();
    // Tells a slide that starts from one that is merely redirected; only a start has to announce
    // ST_RUN.
    const float before = bend_step_;
    bend_target_ = static_cast<float>(bend_range_) * bend / 120.0f;
    const auto slide = static_cast<float>(get_engine()->GetSampleRate() / 60.0);
    // The step is measured from the bend reached so far, so a new value in mid-slide causes no
    // jump. At 44100 Hz the slide lasts 735 samples.
    bend_step_ = (bend_target_ - bend_value_) / slide;
    if (before == 0.0f && bend_step_ != 0.0f) {
        set_process(&ug_midi_to_cv::process_routine);
        reset_sleep_countdown();
        get_plug(pn_pitch)->TransmitState(clock, ST_RUN);
    }
}

void ug_midi_to_cv::start_glide(float start, float target) {
    // Sets no process routine itself: it relies on note_on(), which runs just before it at the
    // same time.
    glide_value_ = start;
    glide_target_ = target;
    glide_step_ = 0.0f;
    if (target != start) {
        const auto fs = static_cast<float>(get_engine()->GetSampleRate());
        glide_step_ = (target - start) / (portamento_seconds(portamento_input()) * fs);
    }
    get_plug(pn_pitch)->TransmitState(clock, glide_step_ != 0.0f || bend_step_ != 0.0f ? ST_RUN : ST_STATIC);
    // process_block() writes the pitch only while this countdown is positive, so without the reset
    // a new constant pitch might never reach the buffer.
    reset_sleep_countdown();
}

void ug_midi_to_cv::process_block(int offset, int count) {
    // A moving tracker keeps the primary awake; asleep, it would stop short and the next glide
    // would start from a stale pitch.
    bool may_sleep = advance_tracker(count);
    if (sleep_countdown > 0) {
        float* out = pitch_ + offset;
        if (glide_step_ != 0.0f || bend_step_ != 0.0f) {
            may_sleep = false;
            int done = 0;
            // The block is cut into runs that end where the nearer slide ends. With 64 samples, 10
            // left of the glide and 30 of the bend: 10 samples move both, 20 move the bend alone,
            // and the last 34 are filled with the final pitch.
            while (done < count && (glide_step_ != 0.0f || bend_step_ != 0.0f)) {
                const int to_glide = glide_step_ != 0.0f
                                         ? samples_to(glide_target_, glide_value_, glide_step_)
                                         : std::numeric_limits<int>::max();
                const int to_bend = bend_step_ != 0.0f ? samples_to(bend_target_, bend_value_, bend_step_)
                                                       : std::numeric_limits<int>::max();
                // A run of 0 samples writes nothing, but its slide is still snapped and its step
                // cleared below, so the loop always gets on.
                const int d = std::min({count - done, to_glide, to_bend});
                for (int i = 0; i < d; ++i)
                    out[done + i] = (bend_value_ += bend_step_) + (glide_value_ += glide_step_);
                done += d;
                bool ended = false;
                if (glide_step_ != 0.0f && to_glide <= d) {
                    glide_value_ = glide_target_;
                    glide_step_ = 0.0f;
                    ended = true;
                }
                if (bend_step_ != 0.0f && to_bend <= d) {
                    bend_value_ = bend_target_;
                    bend_step_ = 0.0f;
                    ended = true;
                }
                // Announced once, when the later of the two slides has ended, and stamped just
                // after the last sample that moved.
                if (ended && glide_step_ == 0.0f && bend_step_ == 0.0f)
                    get_plug(pn_pitch)->TransmitState(clock + static_cast<uint32_t>(done) + 1, ST_STOP);
            }
            std::fill(out + done, out + count, bend_value_ + glide_value_);
        } else {
            std::fill_n(out, count, bend_value_ + glide_value_);
            // Counts down only in blocks without a slide, so the constant pitch is written for the
            // whole countdown before the module may sleep.
            sleep_countdown -= count;
            if (sleep_countdown > 0) may_sleep = false;
        }
    }
    gate_.process(offset, count, may_sleep);
    velocity_.process(offset, count, may_sleep);
    aftertouch_.process(offset, count, may_sleep);
    if (may_sleep) set_process(&ug_base::process_sleep);
}
