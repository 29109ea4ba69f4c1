/*
 * Plays one sample zone at a time, pitched by an input and triggered by a gate. StartNote turns
 * pitch and velocity into a zone and a step size, ChooseProcess picks the routine that fits the
 * pin states, and process_play steps through the sample data in fixed point. Gate, pin and program
 * changes arrive as events, but a gate that runs as a signal is scanned by process_gated, which
 * splits the block at its edges. A change to playing_ or to the gate or pitch state needs
 * ChooseProcess again.
 */
#include "modules/soundfont/ug_osc_sf.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/dsp_document_module.h"
#include "modules/soundfont/soundfont_bank_slot.h"

#include <cmath>
#include <new>

namespace {
// Phase keeps 24 fraction bits, so the largest sum is 0xFFFFFF + 0xFF000000 = 0xFFFFFFFF, which
// still fits 32 bits.
constexpr uint32_t max_increment = 255u << 24; // phase + increment never wraps

// The negated test makes NaN give 0. Values in between are cut, not rounded.
int limit_7bit(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 127.0f ? 127 : static_cast<int>(v);
}
} // namespace

ug_osc_sf::ug_osc_sf() {
    set_process(&ug_osc_sf::process_silence);
}

ug_osc_sf::~ug_osc_sf() {
    if (bank_) bank_->Release();
}

ug_base* ug_osc_sf::create_instance() {
    return new (std::nothrow) ug_osc_sf;
}

void ug_osc_sf::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.text_param("Unused", &file_name_)
        .range("sf2")
        .flags(IO_FILENAME | IO_SETTING | IO_HIDE_PIN)
        .hint("A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)");
    pins.enum_in("Bank", &bank_pin_)
        .default_text("0")
        .list("1,2,3")
        .hint("Provides external choice of bank. NOTE: Changing bank via external control only works while audio "
              "engine is running");
    pins.enum_in("Patch", &patch_pin_)
        .default_text("0")
        .list("1,2,3")
        .hint("Provides external choice of patch. NOTE: Changing patch via external control only works while audio "
              "engine is running");
    pins.audio_in("Gate", &gate_in_).default_text("0").hint("Triggers the sample when greater then 0 V ");
    pins.audio_in("Pitch", &pitch_in_)
        .default_text("5")
        .range("100, 0, 10, 0")
        .hint("1 Volt per Octave, 5V = Middle A");
    pins.audio_in("Velocity", &velocity_in_)
        .default_text("8")
        .range("100, 0, 10, 0")
        .hint("Chooses between velocity-split samples in soundfont file (if any)");
    pins.audio_out("Left (mono)", &left_);
    pins.audio_out("Right", &right_);
    pins.bool_param("Ignore Program Change", &ignore_program_change_)
        .default_text("1")
        .hint("Prevents this control responding to patch changes from 'Patch Select' module");
}

soundfont_bank_slot* ug_osc_sf::slot() const {
    dsp_document_module* doc = get_document_module();
    return doc ? doc->GetSoundFontBank() : nullptr;
}

void ug_osc_sf::open() {
    ug_base::open();
    ULookup* table = get_sinc_interpolation_table();
    interpolation_table_ = table ? table->data : nullptr;
    TakeBank();
    playing_ = false;
    ChooseProcess();
}

void ug_osc_sf::TakeBank() {
    TakeBankFrom(slot());
}

void ug_osc_sf::on_command(int32_t command, int32_t argument) {
    if (command == cmd_apply_selection) {
        soundfont_bank_slot* s = slot();
        if (!bank_ || !s) return;
        bank_->SetChannelBank(0, s->chosen_bank(0));
        bank_->SetChannelPreset(0, s->chosen_preset(0));
        request_refresh();
    } else if (command == cmd_new_bank) {
        // The note must end before the bank is replaced, since process_play reads its sample data.
        StopNote(clock);
        TakeBank();
    } else {
        ug_base::on_command(command, argument);
    }
}

void ug_osc_sf::on_program_change(int32_t channel, int32_t program) {
    set_rom_indicator(0);
    if (bank_) {
        soundfont_bank_slot* s = slot();
        // A negative channel means the one the document's panel shows, or 0 without a slot.
        bank_->SetChannelPreset(channel >= 0 ? channel : s ? s->selected_channel() : 0, program);
    }
    request_refresh();
}

void ug_osc_sf::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    if (!c) return;
    const UPlug* p = c->destination;
    if (p == get_plug(pn_gate)) {
        ChooseProcess(); // the gate scanner on or off
        // A running gate is left to process_gated, which finds the edges itself; a steady one is
        // applied once here.
        if (s != ST_RUN) OnGateLevel(time, p->GetSampleValue());
    } else if (p == get_plug(pn_pitch)) {
        ChooseProcess();
    } else if (p == get_plug(pn_bank)) {
        set_rom_indicator(0);
        if (bank_) {
            soundfont_bank_slot* sl = slot();
            bank_->SetChannelBank(sl ? sl->selected_channel() : 0, bank_pin_);
        }
        request_refresh();
        Retrigger(time);
    } else if (p == get_plug(pn_patch)) {
        soundfont_bank_slot* sl = slot();
        on_program_change(sl ? sl->selected_channel() : 0, patch_pin_);
        Retrigger(time);
    }
}

// Restarts a sounding note so that it picks its zone again after a bank or patch change. StopNote
// clears playing_, which makes StartNote announce the outputs as running again.
void ug_osc_sf::Retrigger(uint32_t time) {
    if (!playing_) return;
    StopNote(time);
    StartNote(time, get_plug(pn_pitch)->GetSampleValue(), get_plug(pn_velocity)->GetSampleValue());
}

// A closing gate stops no note by itself: it clears gate_state_, which process_play reads to leave
// a loop of mode 3 and play on to the end.
void ug_osc_sf::OnGateLevel(uint32_t time, float value) {
    gate_state_ = value > 0.0f;
    if (gate_state_) StartNote(time, get_plug(pn_pitch)->GetSampleValue(), get_plug(pn_velocity)->GetSampleValue());
}

void ug_osc_sf::set_rom_indicator(int value) {
    auto* original = dynamic_cast<ug_soundfont_user*>(get_original());
    (original ? original : this)->rom_indicator = value;
}

void ug_osc_sf::StartNote(uint32_t time, float pitch, float velocity) {
    if (!bank_ || !interpolation_table_) return;
    if (!std::isfinite(pitch)) {
        if (playing_) StopNote(time);
        return;
    }
    // A pitch of 0.5 is key 69 and 1.0 spans 120 semitones. The extra half makes floor round to
    // the nearest key.
    const int key = limit_7bit(std::floor((pitch - 0.5f) * 120.0f + 69.5f));
    const int vel = limit_7bit(velocity * 127.0f);
    const select_result found = SelectZone(0, key, vel);
    if (found != zone_found) {
        if (found == rom_sample) {
            set_rom_indicator(1);
            request_refresh();
        }
        if (playing_)
            StopNote(time);
        else
            ChooseProcess();
        return;
    }
    auto* original = dynamic_cast<ug_soundfont_user*>(get_original());
    if ((original ? original : this)->rom_indicator) {
        set_rom_indicator(0);
        request_refresh();
    }
    const int root = zone_->GetGenerator(SF_GEN_ROOT_KEY) >= 0 ? zone_->GetGenerator(SF_GEN_ROOT_KEY)
                                                                 : sample_.original_pitch;
    // Fine tuning and the sample's correction count hundredths of a semitone, coarse tuning whole
    // ones: 50, 0 and 2 give 2.5.
    const float tune = (zone_->GetGenerator(SF_GEN_FINE_TUNE) + sample_.pitch_correction) * 0.01f +
                       zone_->GetGenerator(SF_GEN_COARSE_TUNE);
    pitch_scale_ = zone_->GetGenerator(SF_GEN_SCALE_TUNING) * 0.1f;
    // The key only chooses the zone: the pitch plays relative to the root.
    pitch_reference_ = 0.5f + (static_cast<float>(root - 69) - tune) / 120.0f;
    uint32_t increment = 0;
    if (!PitchToIncrement(pitch, increment)) {
        if (playing_) StopNote(time);
        return;
    }
    increment_ = increment;
    phase_ = 0u - increment_; // the first step lands on the start
    const bool was_playing = playing_;
    // Set before ChooseProcess, which reads it and may end the note again if the pitch cannot be
    // converted; hence the second test of playing_ below.
    playing_ = true;
    ChooseProcess();
    if (!was_playing && playing_) {
        get_plug(pn_left)->TransmitState(time, ST_RUN);
        get_plug(pn_right)->TransmitState(time, ST_RUN);
    }
}

void ug_osc_sf::StopNote(uint32_t time) {
    if (playing_) {
        get_plug(pn_left)->TransmitState(time, ST_STOP);
        get_plug(pn_right)->TransmitState(time, ST_STOP);
    }
    // Cleared before ChooseProcess, which could otherwise call StopNote again without end.
    playing_ = false;
    zone_ = nullptr;
    ChooseProcess();
}

// Gives the step per output sample in 8.24 fixed point: a 22050 Hz sample at its reference pitch
// in a 44100 Hz engine gives 0.5 * 16777216 = 8388608. On false, increment is left untouched.
bool ug_osc_sf::PitchToIncrement(float pitch, uint32_t& increment) const {
    const double rate = get_engine() ? get_engine()->GetSampleRate() : 44100.0;
    const double steps = std::exp2((static_cast<double>(pitch) - pitch_reference_) * pitch_scale_) *
                         (sample_.sample_rate / rate) * 16777216.0;
    if (!std::isfinite(steps)) return false;
    increment = steps >= max_increment ? max_increment : steps > 0.0 ? static_cast<uint32_t>(steps) : 0u;
    return true;
}

void ug_osc_sf::ChooseProcess() {
    process_routine routine = static_cast<process_routine>(&ug_osc_sf::process_silence);
    if (playing_) {
        const bool streaming = get_plug(pn_pitch)->state == ST_RUN;
        // A steady pitch is converted once here; a running one is converted for each output sample
        // in process_play.
        if (!streaming) {
            uint32_t increment = 0;
            if (!PitchToIncrement(get_plug(pn_pitch)->GetSampleValue(), increment)) {
                StopNote(clock);
                return;
            }
            increment_ = increment;
        }
        if (stereo_)
            routine = streaming ? static_cast<process_routine>(&ug_osc_sf::process_play<true, true>)
                                : static_cast<process_routine>(&ug_osc_sf::process_play<true, false>);
        else
            routine = streaming ? static_cast<process_routine>(&ug_osc_sf::process_play<false, true>)
                                : static_cast<process_routine>(&ug_osc_sf::process_play<false, false>);
    }
    // Kept apart from the active routine, since process_gated calls it between gate edges.
    chosen_ = routine;
    if (get_plug(pn_gate)->state == ST_RUN) {
        set_process(&ug_osc_sf::process_gated);
    } else {
        if (!playing_) reset_sleep_countdown();
        set_process(routine);
    }
}

// --- process routines ---------------------------------------------------------------

void ug_osc_sf::process_silence(int offset, int count) {
    for (int i = 0; i < count; ++i) left_[offset + i] = right_[offset + i] = 0.0f;
    // Under the gate scanner the routine runs on; alone it may rest.
    if (get_process() != static_cast<process_routine>(&ug_osc_sf::process_silence)) return;
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

// StopNote changes the routine for later calls, but process_play returns at once, so the rest of
// its run must be zeroed here.
void ug_osc_sf::end_at(int offset, int i, int count) {
    StopNote(time_at(offset + i));
    for (; i < count; ++i) left_[offset + i] = right_[offset + i] = 0.0f;
}

template <bool Stereo, bool Streaming> void ug_osc_sf::process_play(int offset, int count) {
    for (int i = 0; i < count; ++i) {
        if constexpr (Streaming) {
            if (!PitchToIncrement(pitch_in_[offset + i], increment_)) return end_at(offset, i, count);
        }
        phase_ += increment_;
        if (phase_ > 0xFFFFFF) {
            position_ += phase_ >> 24;
            phase_ &= 0xFFFFFF;
            if (position_ >= boundary_) {
                if (loop_mode_ == 0 || (loop_mode_ == 3 && !gate_state_)) {
                    // From here on the loop end is no longer a limit, so the tail after it plays
                    // until end_.
                    boundary_ = end_;
                    if (position_ >= end_) return end_at(offset, i, count);
                } else {
                    // The remainder handles steps longer than the loop: with a loop of 100..110,
                    // position 125 becomes 100 + 15 % 10 = 105. The length must be above 0;
                    // GetZonePlay gives mode 0 to loops where it is not.
                    position_ = loop_start_ + (position_ - loop_end_) % (loop_end_ - loop_start_);
                }
            }
        }
        if constexpr (Stereo) {
            right_[offset + i] = Interpolate(data_ + position_, phase_);
            left_[offset + i] = Interpolate(data_ + position_ + partner_offset_, phase_);
        } else {
            left_[offset + i] = right_[offset + i] = Interpolate(data_ + position_, phase_);
        }
    }
}

// For a gate that opens at sample 10 of 64, chosen_ runs for 0..9, StartNote may change it, and
// the routine then chosen runs from 10. Flipping gate_state_ at an edge ensures that the next pass
// advances.
void ug_osc_sf::process_gated(int offset, int count) {
    int i = 0;
    while (i < count) {
        int j = i;
        while (j < count && (gate_in_[offset + j] > 0.0f) == gate_state_) ++j;
        if (j > i) (this->*chosen_)(offset + i, j - i);
        if (j == count) break;
        gate_state_ = !gate_state_;
        if (gate_state_) StartNote(time_at(offset + j), pitch_in_[offset + j], velocity_in_[offset + j]);
        i = j;
    }
}
