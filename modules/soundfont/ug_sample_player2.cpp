/*
 * Plays MIDI notes as sound, one zone of the held SoundFont bank per voice. note_on picks the
 * zone, copies its envelope and tuning values and sets a process routine; process_play then steps
 * through the sample words with an 8.24 phase, loops them and scales them by the envelope level.
 * AdvanceEnvelope moves the envelope from stage to stage, called by process_play when a timed
 * stage runs out and by note_on, note_off and hard_stop. EndVoice finishes a voice, after which
 * process_stopping, process_silence and sleep follow in turn. A voice must end before its bank is
 * exchanged.
 */
#include "modules/soundfont/ug_sample_player2.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/VoiceList.h"
#include "engine/connector.h"
#include "engine/dsp_document_module.h"
#include "modules/soundfont/soundfont_bank_slot.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr double max_increment = double(255u << 24); // phase + increment never wraps
constexpr int SF_GEN_ATTACK_VOL_ENV = 34;
constexpr int SF_GEN_DECAY_VOL_ENV = 36;
constexpr int SF_GEN_SUSTAIN_VOL_ENV = 37;
constexpr int SF_GEN_RELEASE_VOL_ENV = 38;
constexpr float hard_stop_release = -1.0f; // -9200 timecents, about 4.9 ms
} // namespace

ug_sample_player2::ug_sample_player2() {
    set_process(&ug_sample_player2::process_silence);
}

ug_sample_player2::~ug_sample_player2() {
    // Released directly, not through the slot as TakeBankFrom does, because destruction does not
    // happen on the audio thread.
    if (bank_) bank_->Release();
}

ug_base* ug_sample_player2::create_instance() {
    return new (std::nothrow) ug_sample_player2;
}

// The pins are listed in the order of enum pin, whose values get_plug is called with, so a new pin
// needs the same place in both.
void ug_sample_player2::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).default_text("0");
    pins.audio_out("Left Out", &left_);
    pins.audio_out("Right Out", &right_);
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
}

// start_stage undoes this scaling: 0 timecents become 6.667 and last 2^0 = 1 second, 1200 become
// 7.667 and last 2 seconds. The upper limit of 8000 is about 102 seconds.
float ug_sample_player2::TimeParameter(int timecents) {
    return static_cast<float>(std::clamp(timecents, -12000, 8000) + 8000) / 1200.0f;
}

// AdvanceEnvelope multiplies the result by 0.1 to get a level: 250 centibels give 7.5 and a level
// of 0.75. At 1000 the result is 0, and the voice ends as soon as its decay does.
float ug_sample_player2::SustainParameter(int centibels) {
    return 10.0f - static_cast<float>(std::clamp(centibels, 0, 1000)) / 100.0f;
}

soundfont_bank_slot* ug_sample_player2::slot() const {
    dsp_document_module* doc = get_document_module();
    return doc ? doc->GetSoundFontBank() : nullptr;
}

int ug_sample_player2::selected_channel() const {
    soundfont_bank_slot* s = slot();
    return s ? s->selected_channel() : 0;
}

void ug_sample_player2::open() {
    ug_notesource::open();
    const channel_controls* c = controls(0);
    bend_ = c ? c->bend : 0.0f;
    stage_ = st_off;
    level_ = 0.0f;
    slope_ = 0.0f;
    timed_ = false;
    ULookup* table = get_sinc_interpolation_table();
    interpolation_table_ = table ? table->data : nullptr;
    TakeBank();
    set_process(&ug_sample_player2::process_silence);
}

void ug_sample_player2::TakeBank() {
    TakeBankFrom(slot());
}

void ug_sample_player2::on_command(int32_t command, int32_t argument) {
    if (command == cmd_apply_selection) {
        soundfont_bank_slot* s = slot();
        // The selection is copied from the slot into the held bank, so both are needed; without
        // either the command does nothing.
        if (!bank_ || !s) return;
        for (int ch = 0; ch < channel_count; ++ch) {
            bank_->SetChannelBank(ch, s->chosen_bank(ch));
            bank_->SetChannelPreset(ch, s->chosen_preset(ch));
        }
        request_refresh();
    } else if (command == cmd_new_bank) {
        // Must come before TakeBank: process_play reads data_ and zone_, which point into the bank
        // about to be handed back, and EndVoice replaces that routine.
        EndVoice();
        TakeBank();
    } else {
        ug_notesource::on_command(command, argument);
    }
}

void ug_sample_player2::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    const UPlug* p = c ? c->destination : nullptr;
    if (p && p == get_plug(pn_bank)) {
        // Only the primary instance acts on the pin, for the slot's selected channel, or channel 0
        // without a slot.
        if (is_primary()) on_bank_select(selected_channel(), bank_pin_);
    } else if (p && p == get_plug(pn_patch)) {
        if (is_primary()) on_program_change(selected_channel(), patch_pin_);
    } else {
        ug_notesource::on_plug_state_change(time, c, s);
    }
}

// Voices share the indicator of the instance get_original returns; if that is no SoundFont player,
// this instance's own is used.
void ug_sample_player2::set_rom_indicator(int value) {
    auto* original = dynamic_cast<ug_soundfont_user*>(get_original());
    (original ? original : this)->rom_indicator = value;
}

int ug_sample_player2::original_rom_indicator() {
    auto* original = dynamic_cast<ug_soundfont_user*>(get_original());
    return (original ? original : this)->rom_indicator;
}

void ug_sample_player2::on_program_change(int32_t channel, int32_t program) {
    set_rom_indicator(0);
    if (bank_) bank_->SetChannelPreset(channel, program);
    request_refresh();
}

void ug_sample_player2::on_bank_select(int channel, int bank) {
    set_rom_indicator(0);
    if (bank_) bank_->SetChannelBank(channel, bank);
    request_refresh();
}

void ug_sample_player2::on_channel_changed() {
    request_refresh();
}

void ug_sample_player2::on_midi(uint32_t time, uint32_t message) {
    // The low four bits of the message are its channel. Without a bank, or on a disabled channel,
    // the note source never sees the message.
    if (!bank_ || !bank_->IsChannelEnabled(static_cast<int>(message & 0x0F))) return;
    ug_notesource::on_midi(time, message);
}

// --- notes -------------------------------------------------------------------------

void ug_sample_player2::note_on(int16_t channel, int16_t note, int16_t velocity) {
    ug_notesource::note_on(channel, note, velocity);
    channel_ = channel;
    key_ = note;
    reactivate();
    const channel_controls* c = controls(channel);
    bend_ = c ? c->bend : 0.0f;
    // Read before the process routine is replaced below, to tell whether the outputs still have to
    // be stopped.
    const bool was_running = get_process() != static_cast<ug_base::process_routine>(&ug_sample_player2::process_silence);
    // Interpolate cannot work without the kernel table, so a note without it is treated as having
    // no zone.
    const select_result found = interpolation_table_ ? SelectZone(channel, note, velocity) : no_zone;
    if (found != zone_found) {
        if (found == rom_sample) {
            set_rom_indicator(1);
            request_refresh();
        }
        // SelectZone keeps the previous note's zone when it finds none, so it has to be cleared
        // here.
        zone_ = nullptr;
        stage_ = st_off;
        level_ = 0.0f;
        timed_ = false;
        // Outputs left running by a note this voice played are stopped.
        if (was_running)
            set_process(&ug_sample_player2::process_stopping);
        else
            set_process(&ug_sample_player2::process_silence);
        return;
    }
    // Cleared only when set, so that ordinary notes do not each request a refresh.
    if (original_rom_indicator()) {
        set_rom_indicator(0);
        request_refresh();
    }
    if (stereo_)
        set_process(&ug_sample_player2::process_play<true>);
    else
        set_process(&ug_sample_player2::process_play<false>);
    attack_ = TimeParameter(zone_->GetGenerator(SF_GEN_ATTACK_VOL_ENV));
    decay_ = TimeParameter(zone_->GetGenerator(SF_GEN_DECAY_VOL_ENV));
    sustain_ = SustainParameter(zone_->GetGenerator(SF_GEN_SUSTAIN_VOL_ENV));
    release_ = TimeParameter(zone_->GetGenerator(SF_GEN_RELEASE_VOL_ENV));
    // A negative root key generator means the zone sets none, and the sample header's pitch is
    // used.
    root_ = zone_->GetGenerator(SF_GEN_ROOT_KEY) >= 0 ? zone_->GetGenerator(SF_GEN_ROOT_KEY) : sample_.original_pitch;
    scale_tuning_ = zone_->GetGenerator(SF_GEN_SCALE_TUNING);
    // Cents are divided by 100 to add to the coarse semitones: fine 25, correction 5 and coarse -2
    // give -1.7.
    tune_ = (zone_->GetGenerator(SF_GEN_FINE_TUNE) + sample_.pitch_correction) / 100.0f +
            zone_->GetGenerator(SF_GEN_COARSE_TUNE);
    get_plug(pn_left)->TransmitState(clock, ST_RUN);
    get_plug(pn_right)->TransmitState(clock, ST_RUN);
    UpdateIncrement();
    // Needs the increment just computed. process_play adds it before reading, and the unsigned sum
    // wraps to exactly 0, so position_ has not moved at the first output sample.
    phase_ = 0u - increment_; // the first step lands on the start
    // From st_off, AdvanceEnvelope starts the attack at level 0, even if this voice was still
    // sounding.
    stage_ = st_off;
    AdvanceEnvelope(clock);
}

void ug_sample_player2::note_off(int16_t, int16_t, int16_t) {
    reactivate();
    // Attack, decay and sustain all go to release this way: AdvanceEnvelope leaves st_sustain for
    // st_release, falling from the current level. A voice already releasing or off is left alone.
    if (stage_ < st_release) {
        stage_ = st_sustain;
        AdvanceEnvelope(clock);
    }
}

void ug_sample_player2::hard_stop(int16_t channel, int16_t note, int16_t velocity) {
    reactivate();
    // Unlike note_off, this also cuts short a release already under way. At 44100 Hz the level
    // reaches 0 in about 217 samples.
    if (stage_ < st_off) {
        const float release = release_;
        release_ = hard_stop_release;
        stage_ = st_sustain;
        AdvanceEnvelope(clock);
        note_off(channel, note, velocity);
        // The release stage has already turned release_ into slope_ and change_time_, so the
        // zone's own value can be put back.
        release_ = release;
    }
}

void ug_sample_player2::set_pitch_bend(float bend) {
    // A bend without a zone need not be kept, since note_on reads the channel's bend afresh.
    if (!zone_) return;
    bend_ = bend;
    UpdateIncrement();
}

void ug_sample_player2::UpdateIncrement() {
    const channel_controls* c = controls(channel_);
    const float range = c ? c->bend_range : 2.0f;
    // Scale tuning is in cents per key. Key 81 over root 69 at 100 gives 12 semitones; with equal
    // sample and engine rates and no bend or tuning, that is 2 * 16777216, two words per output
    // sample.
    const double semitones =
        double(range) * bend_ + (key_ - root_) * double(scale_tuning_) / 100.0 + double(tune_);
    const double rate = get_engine() ? get_engine()->GetSampleRate() : 44100.0;
    const double steps = std::exp2(semitones / 12.0) * (sample_.sample_rate / rate) * 16777216.0;
    // The negated test also turns a NaN into 0, and the upper limit keeps the conversion to
    // uint32_t in range.
    increment_ = !(steps > 0.0) ? 0u : steps >= max_increment ? 255u << 24 : static_cast<uint32_t>(steps);
}

// --- envelope ----------------------------------------------------------------------

void ug_sample_player2::start_stage(uint32_t now, float target, float time_parameter) {
    const double rate = get_engine() ? get_engine()->GetSampleRate() : 44100.0;
    double length = std::exp2((double(time_parameter) * 1200.0 - 8000.0) / 1200.0) * rate;
    // At least one sample, so change_time_ lies after now and process_play cannot meet the same
    // change again without moving on.
    if (length < 1.0) length = 1.0;
    // The slope starts from the current level, so a stage entered early, such as a release during
    // the attack, makes no jump.
    slope_ = static_cast<float>((target - level_) / length);
    change_time_ = now + static_cast<uint32_t>(length);
    timed_ = true;
}

void ug_sample_player2::AdvanceEnvelope(uint32_t now) {
    // Stages that call start_stage set this again; sustain does not, and so lasts until a note
    // event.
    timed_ = false;
    switch (stage_) {
    case st_off:
        stage_ = st_attack;
        level_ = 0.0f;
        start_stage(now, 1.0f, attack_);
        break;
    case st_attack:
        stage_ = st_decay;
        start_stage(now, sustain_ * 0.1f, decay_);
        break;
    case st_decay:
        stage_ = st_sustain;
        // Set exactly, to drop the rounding error the added slopes have gathered.
        level_ = sustain_ * 0.1f;
        slope_ = 0.0f;
        if (sustain_ <= 0.0f) EndVoice();
        break;
    case st_sustain:
        stage_ = st_release;
        start_stage(now, 0.0f, release_);
        break;
    default:
        EndVoice();
        break;
    }
}

void ug_sample_player2::EndVoice() {
    set_process(&ug_sample_player2::process_stopping);
    if (VoiceList* voices = voice_list()) voices->ClearVoiceNote(this);
    // process_play looks at zone_ after AdvanceEnvelope to learn that the voice has ended, and
    // then zeroes the rest of its block.
    zone_ = nullptr;
    stage_ = st_off;
    level_ = 0.0f;
    slope_ = 0.0f;
    timed_ = false;
}

// --- process routines -----------------------------------------------------------------

void ug_sample_player2::zero(int offset, int count) {
    std::fill(left_ + offset, left_ + offset + count, 0.0f);
    std::fill(right_ + offset, right_ + offset + count, 0.0f);
}

void ug_sample_player2::process_silence(int offset, int count) {
    zero(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void ug_sample_player2::process_stopping(int offset, int count) {
    zero(offset, count);
    // ST_STOP is timed at the end of this piece, after its zeros have been written.
    const uint32_t end = time_at(offset + count);
    get_plug(pn_left)->TransmitState(end, ST_STOP);
    get_plug(pn_right)->TransmitState(end, ST_STOP);
    reset_sleep_countdown();
    set_process(&ug_sample_player2::process_silence);
}

template <bool Stereo> void ug_sample_player2::process_play(int offset, int count) {
    uint32_t now = time_at(offset);
    int i = 0;
    while (i < count) {
        if (timed_ && now == change_time_) {
            AdvanceEnvelope(now);
            if (!zone_) return zero(offset + i, count - i);
            continue;
        }
        int piece = count - i;
        // Cuts the block where the stage changes: with 96 samples to run and a change 40 away, the
        // pieces are 40 and 56. The unsigned difference stays right when the clock wraps.
        if (timed_ && change_time_ - now < static_cast<uint32_t>(piece)) piece = static_cast<int>(change_time_ - now);
        const bool held = stage_ < st_release;
        float* left = left_ + offset + i;
        float* right = right_ + offset + i;
        for (int k = 0; k < piece; ++k) {
            phase_ += increment_;
            if (phase_ > 0xFFFFFF) {
                position_ += phase_ >> 24;
                phase_ &= 0xFFFFFF;
                if (position_ >= boundary_) {
                    // Without a loop, or in mode 3 once released, the loop end is passed by: the
                    // boundary moves to the sample's end, and only reaching that ends the voice.
                    if (loop_mode_ == 0 || (loop_mode_ == 3 && !held)) {
                        boundary_ = end_;
                        if (position_ >= end_) {
                            EndVoice();
                            return zero(offset + i + k, count - i - k);
                        }
                    } else {
                        // Keeps the overshoot so the pitch stays even: in a loop from 100 to 110,
                        // position 123 becomes 100 + 13 % 10 = 103. The modulo matters because one
                        // step can be longer than the loop.
                        position_ = loop_start_ + (position_ - loop_end_) % (loop_end_ - loop_start_);
                    }
                }
            }
            level_ += slope_;
            if constexpr (Stereo) {
                right[k] = Interpolate(data_ + position_, phase_) * level_;
                // The partner is read at a fixed distance with the same phase, so the two channels
                // cannot drift apart.
                left[k] = Interpolate(data_ + position_ + partner_offset_, phase_) * level_;
            } else {
                left[k] = right[k] = Interpolate(data_ + position_, phase_) * level_;
            }
        }
        i += piece;
        now += static_cast<uint32_t>(piece);
    }
    // A stage that changes right at the block's end changes now, so a note
    // event of that time finds the new stage.
    if (timed_ && now == change_time_) AdvanceEnvelope(now);
}

// --- the obsolete sample player ------------------------------------------------------

ug_base* ug_sample_player::create_instance() {
    return new (std::nothrow) ug_sample_player;
}

void ug_sample_player::list_interface(InterfaceObjectArray& list) {
    // The note source's pins must come first, because this class's pin numbers start at
    // pn_notesource_pin_count.
    ug_notesource::list_interface(list);
    pin_list pins(list);
    pins.text_in("File Name", &file_name_)
        .default_text("SoundFont")
        .range("sf2")
        .flags(IO_FILENAME)
        .hint("A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)");
    pins.audio_out("Left Out");
    pins.audio_out("Right Out");
}
