#pragma once
// "Soundfont Oscillator": plays one SoundFont sample, chosen by pitch and
// velocity on channel 1 of its document's bank, each time "Gate" rises above
// 0 V. No envelope and no velocity scaling: velocity only picks between
// velocity-split zones. Loops follow the zone's sample mode: 1 always, 3
// while the gate is high (then on to the end); others play once.
//
// Audio thread, apart from construction, the pin list, open and destruction
// (where the engine is built and torn down).

#include "engine/ug_base.h"
#include "modules/soundfont/ug_soundfont_user.h"

#include <cstdint>

class soundfont_bank_slot;

class ug_osc_sf : public ug_base, public ug_soundfont_user {
public:
    enum pin : int { pn_file_name, pn_bank, pn_patch, pn_gate, pn_pitch, pn_velocity, pn_left, pn_right, pn_ignore_pc };
    enum command : int32_t { cmd_apply_selection = 1, cmd_new_bank = 9 };

    ug_osc_sf();
    ~ug_osc_sf() override;
    ug_base* create_instance() override;

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_command(int32_t command, int32_t argument) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void on_program_change(int32_t channel, int32_t program) override;

    bool is_playing() const { return playing_; }
    uint32_t increment() const { return increment_; }
    SoundFontBank* bank() const { return bank_; }
    // Words from the sample data's start to the current position.
    int64_t position_in_data() const { return position_; }

    // The fixed-point step for a "Pitch" (1.0 = 10 V) under the zone's
    // tuning: the sample's rate over the engine's, at most 255 words.
    // False when it is not a finite number.
    bool PitchToIncrement(float pitch, uint32_t& increment) const;

private:
    void TakeBank();
    soundfont_bank_slot* slot() const;
    void StartNote(uint32_t time, float pitch, float velocity);
    void StopNote(uint32_t time);
    void Retrigger(uint32_t time);
    void OnGateLevel(uint32_t time, float value);
    void ChooseProcess();
    void set_rom_indicator(int value);
    // Time of a sample at a buffer offset within the piece being run.
    uint32_t time_at(int offset) const { return clock + static_cast<uint32_t>(offset - block_position()); }

    void process_silence(int offset, int count);
    void process_gated(int offset, int count);
    template <bool Stereo, bool Streaming> void process_play(int offset, int count);
    // The note ended at offset + i: outputs stop there and are 0 after.
    void end_at(int offset, int i, int count);

    CString file_name_;
    int16_t bank_pin_ = 0;
    int16_t patch_pin_ = 0;
    bool ignore_program_change_ = true;
    float* gate_in_ = nullptr;
    float* pitch_in_ = nullptr;
    float* velocity_in_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;
    bool gate_state_ = false;
    bool playing_ = false;
    float pitch_reference_ = 0.5f;
    float pitch_scale_ = 10.0f;
    process_routine chosen_ = nullptr;
};
