#pragma once
// What a SoundFont file holds: its record arrays and sample data, read once
// and never changed afterwards, so that every bank of the process that
// plays the same file shares one copy (a 140 MB bank is read and held once
// however many modules and instances play it). The channel choices and
// zones stay with each bank.
//
// The last holder frees the records: banks are deleted on the UI thread
// only (soundfont_bank_slot), so the records are too.

#include "framework/CFile.h"
#include "framework/large_buffer.h"

#include <cstdint>
#include <functional>
#include <memory>

struct soundfont_records {
    enum kind { SMPL, PHDR, PBAG, PMOD, PGEN, INST, IBAG, IMOD, IGEN, SHDR, KINDS };
    static constexpr int guard_words = 8;

    soundfont_records() = default;
    ~soundfont_records();
    soundfont_records(const soundfont_records&) = delete;
    soundfont_records& operator=(const soundfont_records&) = delete;

    uint32_t count[KINDS] = {};
    uint8_t* records[KINDS] = {}; // owned
    // guard_words zeros, count[SMPL] words, guard_words zeros
    qv::large_buffer samples;
    const int16_t* words() const { return static_cast<const int16_t*>(samples.data()); }
    // The most zones one preset gives a channel.
    uint64_t largest_preset_zones = 0;

    // Records with no data, only the guard words.
    static std::shared_ptr<const soundfont_records> empty();
};

// The records of the disk file `id` names: those a bank of the process
// already holds, else what `load` answers (none when it fails), shared
// from then on. `load` runs with the file's entry locked, so a second
// bank of the same file waits for the first load instead of reading the
// file again. Any thread but the audio thread.
std::shared_ptr<const soundfont_records> shared_soundfont_records(
    const file_identity& id, const std::function<std::shared_ptr<const soundfont_records>()>& load);

// Files whose records are held now (for tests).
size_t shared_soundfont_file_count();
