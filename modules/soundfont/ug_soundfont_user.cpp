/*
 * Moves a player from one bank to the next and finds what a note plays. SelectZone copies the
 * positions of the chosen zone into the members, and Interpolate then reads words at those
 * positions. The pointers lead into the held bank, so they are valid only until TakeBankFrom runs
 * again.
 */
#include "modules/soundfont/ug_soundfont_user.h"

#include "modules/soundfont/soundfont_bank_slot.h"

namespace {
constexpr int percussion_channel = 9;
constexpr int percussion_bank = 128;
} // namespace

void ug_soundfont_user::TakeBankFrom(soundfont_bank_slot* s) {
    if (bank_) {
        if (s)
            s->release(bank_);
        else
            bank_->Release();
    }
    zone_ = nullptr;
    bank_ = s ? s->take() : nullptr;
    if (bank_) bank_->SetChannelBank(percussion_channel, percussion_bank);
}

// Every check comes before the first assignment, so a failed search leaves the previous note's
// values whole.
ug_soundfont_user::select_result ug_soundfont_user::SelectZone(int channel, int key, int velocity) {
    if (!bank_) return no_zone;
    const Jzone* zone = bank_->FindZone(channel, key, velocity);
    SoundFontBank::zone_play play;
    if (!zone || !bank_->GetZonePlay(*zone, play)) return no_zone;
    if (play.rom) return rom_sample;
    zone_ = zone;
    sample_ = play.sample;
    partner_ = play.partner;
    stereo_ = play.stereo;
    loop_mode_ = play.loop_mode;
    data_ = bank_->GetSampleData();
    position_ = play.position;
    loop_start_ = play.loop_start;
    loop_end_ = play.loop_end;
    end_ = play.end;
    boundary_ = loop_end_ < end_ ? loop_end_ : end_;
    partner_offset_ = play.partner_offset;
    return zone_found;
}

// The phase must be below 2^24: its top 5 bits pick row 0 to 31, and row 32 must exist as the last
// neighbour.
float ug_soundfont_user::Interpolate(const int16_t* position, uint32_t phase) const {
    // Rows r and r + 1 of the kernel, weighted by the phase's low 19 bits;
    // a word of 32767 through a row summing to 1 gives 0.25.
    const float* row = interpolation_table_ + 8 * (phase >> 19);
    const float w = static_cast<float>(phase & 0x7FFFF) * (1.0f / 524288.0f);
    const int16_t* s = position - 3;
    float a = 0.0f, b = 0.0f;
    for (int k = 0; k < 8; ++k) {
        a += s[k] * row[k];
        b += s[k] * row[k + 8];
    }
    return (a + (b - a) * w) * (1.0f / 131072.0f);
}
