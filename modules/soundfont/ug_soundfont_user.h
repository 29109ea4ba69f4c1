#pragma once
// What the SoundFont players share: the bank they hold, the zone chosen at
// the last note start with the sample positions it plays, the 8.24 phase and
// the interpolating read of the sample words.
//
// Audio thread, apart from construction and destruction.

#include "modules/soundfont/SoundFontBank.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class soundfont_bank_slot;

class ug_soundfont_user {
public:
    enum select_result { no_zone, rom_sample, zone_found };

    ug_soundfont_user() = default;
    virtual ~ug_soundfont_user() = default;

    // Finds the zone for the key and velocity on the bank's channel and sets
    // the positions from it; nothing changes unless a zone is found.
    select_result SelectZone(int channel, int key, int velocity);
    // The sample at position + phase (fraction in the low 24 bits), read
    // through the 8-tap kernel: 3 words before to 4 after.
    float Interpolate(const int16_t* position, uint32_t phase) const;

    // 1 while the last note start found a ROM sample (voice 0's is shown;
    // the panel reads it on the UI thread).
    std::atomic<int> rom_indicator{0};

protected:
    // Hands the held bank back to the slot (the audio thread frees nothing)
    // and takes the slot's newest, drums on channel 10; without a slot the
    // bank is released here.
    void TakeBankFrom(soundfont_bank_slot* s);

    const Jzone* zone_ = nullptr;
    SoundFontBank::sample_header sample_;
    SoundFontBank::sample_header partner_;
    bool stereo_ = false;
    int loop_mode_ = 0;
    uint32_t increment_ = 0;
    uint32_t phase_ = 0;
    // Positions in words from the start of the bank's sample data.
    const int16_t* data_ = nullptr;
    int64_t position_ = 0;
    int64_t loop_start_ = 0;
    int64_t loop_end_ = 0;
    int64_t end_ = 0;
    int64_t boundary_ = 0;
    int64_t partner_offset_ = 0;
    SoundFontBank* bank_ = nullptr;
    const float* interpolation_table_ = nullptr;
};
