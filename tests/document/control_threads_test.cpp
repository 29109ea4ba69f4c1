// The engine reads a control's slots on the audio thread while the UI
// thread edits them and changes programs: every read gives a value that was
// written whole, and the sanitizer sees no race.
#include "tests/document/control_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace control_test;

TEST(DocControlThreads, TheAudioThreadReadsWhileTheUiThreadWrites) {
    program_box box;
    auto* c = box.add_control<CTestControlDouble>();
    dsp_control_slots* slots = c->GetControlSlots();
    std::atomic<bool> done{false};
    std::atomic<int> odd{0};
    // Values written are k + 0.5 for a whole k: anything else is torn.
    auto whole = [](double v) { return v == 0.0 || v - std::floor(v) == 0.5; };
    std::thread audio([&] {
        while (!done.load()) {
            if (!whole(slots->GetSlotDouble(-1))) odd.fetch_add(1);
            if (!whole(slots->GetSlotDouble(3))) odd.fetch_add(1);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        c->SetSlotDouble(i % 8, i + 0.5);
        if (i % 97 == 0) box.select(i % 8);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(odd.load(), 0);
}
