#pragma once
// The bank a SoundFont document module holds, handed to its DSP modules
// without locks. The document puts a newly loaded bank in the slot (UI
// thread) and tells its DSP modules, which take it on the audio thread. A
// DSP module that lets go of a bank on the audio thread never frees it: a
// bank whose count reaches 0 there waits in the slot until the UI thread
// collects it.
//
//     slot.set(bank);               // UI thread, after a load
//     SoundFontBank* b = slot.take();  // audio or build thread
//     slot.release(b);              // audio thread
//     slot.collect();               // UI thread, at idle
//
// The slot outlives every DSP module holding one of its banks (the engine is
// deleted before the document).

#include <atomic>
#include <cstdint>

class SoundFontBank;

class soundfont_bank_slot {
public:
    soundfont_bank_slot() = default;
    ~soundfont_bank_slot(); // releases the current bank, frees collected ones
    soundfont_bank_slot(const soundfont_bank_slot&) = delete;
    soundfont_bank_slot& operator=(const soundfont_bank_slot&) = delete;

    // UI thread: the bank (none allowed) becomes current, with a reference
    // of the slot's own; the bank before is released once no take can still
    // reach it.
    void set(SoundFontBank* bank);
    // Any thread: the current bank with a reference raised, or none.
    SoundFontBank* take();
    // Audio thread: lowers the count (none is ignored); at 0 the bank waits
    // for collect.
    void release(SoundFontBank* bank);
    // UI thread: frees the banks released to 0 on the audio thread; answers
    // how many.
    int collect();

    // The document's choices, which its DSP modules apply when told (code
    // 1, "Bank", "Patch"): the channel its panel shows and the bank and
    // preset it chose per channel (255: none). UI thread writes, any reads.
    void set_choice(int channel, int bank, int preset) {
        choices_[channel & 15].store(static_cast<uint16_t>((bank & 0xFF) << 8 | (preset & 0xFF)));
    }
    int chosen_bank(int channel) const { return choices_[channel & 15].load() >> 8; }
    int chosen_preset(int channel) const { return choices_[channel & 15].load() & 0xFF; }
    void set_selected_channel(int channel) { selected_channel_.store(channel & 15); }
    int selected_channel() const { return selected_channel_.load(); }

private:
    std::atomic<uint16_t> choices_[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::atomic<int> selected_channel_{0};
    std::atomic<SoundFontBank*> current_{nullptr};
    std::atomic<SoundFontBank*> retired_{nullptr};
    std::atomic<int> takers_{0};
};
