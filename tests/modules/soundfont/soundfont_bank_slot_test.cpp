// The bank slot between a SoundFont document and its DSP modules: banks let
// go on the audio thread wait for the UI thread, and takes racing a new bank
// never touch a freed one.

#include "modules/soundfont/SoundFontBank.h"
#include "modules/soundfont/soundfont_bank_slot.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(SoundFontBankSlot, ABankLetGoOnTheAudioThreadWaitsForCollect) {
    soundfont_bank_slot slot;
    EXPECT_EQ(slot.take(), nullptr);
    auto* first = new SoundFontBank;
    slot.set(first);
    SoundFontBank* held = slot.take();
    ASSERT_EQ(held, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    slot.set(new SoundFontBank);
    EXPECT_EQ(first->GetRefCount(), 1);
    slot.release(held); // the last reference: not freed here
    EXPECT_EQ(slot.collect(), 1);
    EXPECT_EQ(slot.collect(), 0);
    slot.release(nullptr);
}

TEST(SoundFontBankSlotThreads, TakesRacingNewBanksHoldLiveBanks) {
    soundfont_bank_slot slot;
    slot.set(new SoundFontBank);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load()) {
            SoundFontBank* b = slot.take();
            if (b) {
                EXPECT_GE(b->GetRefCount(), 1);
            }
            slot.release(b);
        }
    });
    int freed = 0;
    for (int i = 0; i < 2000; ++i) {
        slot.set(new SoundFontBank);
        freed += slot.collect();
    }
    done = true;
    audio.join();
    freed += slot.collect();
    EXPECT_LE(freed, 2000);
}
