#pragma once
// A SoundFont 2 bank held in memory: the raw record arrays of "pdta", the
// 16-bit sample data of "sdta", a bank and preset chosen per MIDI channel and
// the playable zones built for each channel's choice.
//
// A disk file's records and sample data are read once per process and
// shared read-only by every bank of that file (soundfont_records.h); the
// choices and zones are each bank's own.
//
// The file is untrusted. Load refuses a bank whose preset, instrument, bag or
// generator structure points outside its arrays, and one whose sample data
// or records pass the bounds of framework/input_bounds.h before reading
// them (LoadError tells why, naming the chunk at fault); zone
// building skips a zone whose sample or positions leave the sample data. The
// sample data has 8 zero words before and after it, so an interpolating
// reader near either end stays inside.
//
// Threads: the records and sample data are read-only after Load and may be
// read anywhere. Channel choices and zones change through SetChannelPreset,
// SetChannelBank and BuildChannelZones, by one thread at a time: the audio
// thread while a DSP module holds the bank. Those and FindZone allocate
// nothing (the zone list gets its full capacity at load). The count, the
// selections and the enabled flags are atomic, so the UI thread may read
// the selections and write the flags while the audio thread plays.

#include "modules/soundfont/Jzone.h"
#include "modules/soundfont/soundfont_records.h"

#include "framework/CString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CFile;

enum : uint16_t {
    SF_SAMPLE_MONO = 1,
    SF_SAMPLE_RIGHT = 2,
    SF_SAMPLE_LEFT = 4,
    SF_SAMPLE_COMPRESSED = 0x10, // Ogg data of a later format: not played here
    SF_SAMPLE_ROM = 0x8000,
};

class SoundFontBank {
public:
    struct ChannelSelection {
        uint8_t preset = 255; // from 128 up: none
        uint8_t bank = 255;   // 255: none
        uint8_t enabled = 1;
    };
    struct sample_header {
        uint32_t start = 0, end = 0, loop_start = 0, loop_end = 0; // words from the data start
        uint32_t sample_rate = 0;
        uint8_t original_pitch = 0;
        int8_t pitch_correction = 0; // cents
        uint16_t sample_link = 0;
        uint16_t sample_type = 0;
        // Its data is not in this bank's data (ROM, or a compressed form).
        bool not_held() const { return (sample_type & (SF_SAMPLE_ROM | SF_SAMPLE_COMPRESSED)) != 0; }
    };
    // Where a zone plays, in words from the data start; the primary sample
    // is the right one of a stereo pair.
    struct zone_play {
        sample_header sample, partner;
        bool stereo = false;
        bool rom = false;  // nothing to play: its sample is not held
        int loop_mode = 0; // 0 none, 1 always, 3 while the gate is high
        int64_t position = 0, loop_start = 0, loop_end = 0, end = 0;
        int64_t partner_offset = 0;
    };
    struct preset_header {
        char name[21] = {};
        uint16_t preset = 0, bank = 0, bag = 0;
    };

    SoundFontBank();
    ~SoundFontBank();
    SoundFontBank(const SoundFontBank&) = delete;
    SoundFontBank& operator=(const SoundFontBank&) = delete;

    // Reads an SF2 file from an open disk or memory file; true on failure.
    bool Load(CFile& file);
    // Why the load failed: "not a SoundFont 2 bank (...)", "damaged at chunk
    // 'pgen': ...", or a bound passed ("N bytes of sample data, above the
    // limit of M bytes"; LoadTooLarge is then true).
    const CString& LoadError() const { return load_error_; }
    bool LoadTooLarge() const { return too_large_; }

    void SetChannelPreset(int channel, int preset);
    void SetChannelBank(int channel, int bank);
    // True when the preset exists.
    bool BuildChannelZones(int channel, int bank, int preset);
    const Jzone* FindZone(int channel, int key, int velocity) const;
    ChannelSelection GetChannelSelection(int channel) const;
    // Any thread: a disabled channel's MIDI is ignored by the players.
    void SetChannelEnabled(int channel, bool enabled) { enabled_[channel & 15].store(enabled ? 1 : 0); }
    bool IsChannelEnabled(int channel) const { return enabled_[channel & 15].load(std::memory_order_relaxed) != 0; }
    const std::vector<Jzone>& GetZones() const { return zones_; }

    // Index below SampleCount (the terminal record excluded).
    sample_header GetSampleHeader(int index) const;
    int SampleCount() const { return data_->count[SHDR] ? int(data_->count[SHDR]) - 1 : 0; }
    // The first word of the sample data; GetSampleWords words follow.
    const int16_t* GetSampleData() const { return data_->words() + guard_words; }
    uint32_t GetSampleWords() const { return data_->count[SMPL]; }
    // The records and sample data, which other banks of the file share.
    const soundfont_records& Records() const { return *data_; }

    // False when the zone cannot play: a sample or link index outside the
    // headers, a sample rate of 0, or positions (after the zone's offsets)
    // outside the data. A ROM sample answers true with rom set. A loop of
    // no length, and the reserved mode 2, play as no loop; a loop end past
    // the end is cut to it.
    bool GetZonePlay(const Jzone& zone, zone_play& play) const;

    int PresetCount() const { return data_->count[PHDR] ? int(data_->count[PHDR]) - 1 : 0; }
    preset_header GetPresetHeader(int index) const;
    // Index of the first header with the bank and preset (preset as a signed
    // byte, so 255 finds nothing), or -1.
    int FindPresetHeader(int bank, int preset) const;
    CString GetPresetName(int bank, int preset) const;
    // 0: reaches a sample held in the file; 2: reaches only ROM samples;
    // 1: no such preset, or it reaches no sample.
    int GetPresetSampleState(int bank, int preset) const;
    bool IsRomOnlyBank(int bank) const;

    // Any thread. The holder that brings the count to 0 deletes the bank; a
    // holder on the audio thread uses soundfont_bank_slot::release instead.
    void AddRef() { references_.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // Lowers the count; true when it reached 0 (the caller then owns the
    // deletion).
    bool DropReference() { return references_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int GetRefCount() const { return references_.load(); }

    static constexpr int guard_words = soundfont_records::guard_words;
    SoundFontBank* next_retired = nullptr; // soundfont_bank_slot's link

private:
    enum record { SMPL, PHDR, PBAG, PMOD, PGEN, INST, IBAG, IMOD, IGEN, SHDR, RECORD_KINDS };
    static_assert(int(RECORD_KINDS) == int(soundfont_records::KINDS) && int(SHDR) == int(soundfont_records::SHDR));

    // Reads the file into records of this bank's own; true on failure.
    bool read_records(CFile& file);
    static bool read_samples(CFile& file, uint32_t offset, soundfont_records& into);
    bool refuse(const char* why);
    bool check_structure();
    record check_bags(record headers, record bags, record gens) const;
    bool check_indices(record bags, record gens, int op, uint32_t below) const;
    bool count_preset_zones(soundfont_records& into);
    void FreeChunks();

    const uint8_t* record_at(record kind, uint32_t index) const;
    uint16_t header_bag(record headers, uint32_t index) const;
    uint16_t bag_generator(record bags, uint32_t index) const;
    void add_instrument_zones(int channel, uint16_t instrument);
    // Calls f(sample header) for every sample a preset reaches.
    template <class F> void for_each_sample(int preset_index, F&& f) const;

    std::shared_ptr<const soundfont_records> data_;
    std::atomic<int> references_{0};
    // bank << 8 | preset, 255 each for none.
    std::atomic<uint16_t> choices_[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::atomic<uint8_t> enabled_[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<Jzone> zones_;
    CString load_error_;
    bool too_large_ = false;
};
