/*
 * Builds a polyphonic container around a probe note source and a pass-through, wires it to a
 * capture outside, and lets a test post MIDI words and read what came of them. An event goes from
 * midi() to the source, which logs it as text and changes its level and stream state;
 * process_block writes that level out, and pass_through copies it and hands the state on. That
 * state also decides how pass_through runs: a streaming input keeps it copying, anything else
 * starts a countdown to sleep.
 */
#include "tests/modules/midi/voice_fixture.h"

#include "engine/Voice.h"
#include "engine/connector.h"

void probe_note_source::list_interface(InterfaceObjectArray& pins) {
    ug_notesource::list_interface(pins);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                      &out_);
}

void probe_note_source::note_on(int16_t channel, int16_t note, int16_t velocity) {
    ug_notesource::note_on(channel, note, velocity);
    log += "+" + std::to_string(note) + "@" + std::to_string(clock) + " ";
    level_ = 0.1f;
    // Cancels a tail left by an earlier note, whose end time would otherwise silence this one.
    tail_pending_ = false;
    get_plug(2)->TransmitState(clock, ST_RUN);
}

void probe_note_source::note_off(int16_t, int16_t note, int16_t) {
    log += "-" + std::to_string(note) + "@" + std::to_string(clock) + " ";
    // A note-off at clock 40 with a tail of 14 gives 54: samples 40 to 53 keep the level and
    // sample 54 is the first at 0.
    stream_until_ = clock + static_cast<uint32_t>(tail);
    tail_pending_ = true;
    if (tail == 0) fall_silent(clock);
}

void probe_note_source::hard_stop(int16_t, int16_t note, int16_t) {
    log += "x" + std::to_string(note) + "@" + std::to_string(clock) + " ";
}

void probe_note_source::on_program_change(int32_t channel, int32_t program) {
    log += "p" + std::to_string(channel) + ":" + std::to_string(program) + " ";
}

void probe_note_source::on_bank_select(int channel, int bank) {
    log += "k" + std::to_string(channel) + ":" + std::to_string(bank) + " ";
}

void probe_note_source::fall_silent(uint32_t time) {
    tail_pending_ = false;
    level_ = 0.0f;
    get_plug(2)->TransmitState(time, ST_STATIC);
}

void probe_note_source::process_block(int offset, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t t = clock + static_cast<uint32_t>(i);
        // Checked before the write, so the sample at stream_until_ is already 0 and the static
        // state carries that sample's time, not the block's.
        if (tail_pending_ && t == stream_until_) fall_silent(t);
        out_[offset + i] = level_;
    }
}

void pass_through::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "", &in_);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                      &out_);
}

void pass_through::on_plug_state_change(uint32_t time, connector*, state_type s) {
    if (s == ST_RUN) {
        set_process(&pass_through::process_copy);
    } else {
        set_process(&pass_through::process_static);
        reset_sleep_countdown();
    }
    get_plug(1)->TransmitState(time, s == ST_RUN ? ST_RUN : ST_STATIC);
}

void pass_through::process_copy(int offset, int count) {
    for (int i = 0; i < count; ++i) out_[offset + i] = in_[offset + i];
}

void pass_through::process_static(int offset, int count) {
    // Copying goes on during the countdown, so the output buffer is filled with the settled value
    // before the module sleeps.
    process_copy(offset, count);
    if ((sleep_countdown -= count) <= 0) set_process(&ug_base::process_sleep);
}

voice_rig::voice_rig(int voices, int sub_block_size) : container_rig(sub_block_size) {
    synth = add_container();
    synth->polyphony = static_cast<int16_t>(voices);
    source = add<probe_note_source>(synth);
    pass = add<pass_through>(synth);
    UPlug* out = add_wall(*synth, DR_OUT, DT_AUDIO);
    sink = add<rig_capture>();
    connect_plugs(source->get_plug(2), pass->get_plug(0));
    connect_plugs(pass->get_plug(1), out->linked_plug);
    connect_plugs(out, sink->get_plug(0));
}

void voice_rig::midi(uint32_t word, int after) {
    source->post_midi_event(engine.now(), static_cast<int32_t>(word), source->get_plug(0));
    if (after > 0) run(after);
}

probe_note_source* voice_rig::instance(int voice) const {
    return static_cast<probe_note_source*>(synth->GetVoice(voice)->note_source);
}

std::vector<std::string> voice_rig::logs() const {
    std::vector<std::string> out;
    for (int v = 0; v < synth->voice_count(); ++v) {
        std::string s = instance(v)->log;
        // Each entry ends in a space, so "+60@0 -60@16 " becomes "+60@0 -60@16". The check is
        // needed because pop_back on an empty string is undefined; a voice that logged nothing
        // stays in the list as "".
        if (!s.empty()) s.pop_back();
        out.push_back(s);
    }
    return out;
}
