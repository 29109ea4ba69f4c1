#include "ug_control_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The panel writes the document control's slot and sends command 1 on the
// UI thread, and reads the shown value back (its refresh), while the audio
// thread reloads the value from the slot in its blocks.
TEST(ControlsThreads, PanelValuesReachTheAudioThreadAndBack) {
    ControlRig rig("A,B,C,D", 7);
    rig.engine.SetRunning(true);
    rig.engine.SetAudioAlive(true); // commands wait for the audio thread's blocks

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load(std::memory_order_acquire)) rig.engine.RunBlock(64);
    });
    for (int i = 0; i < 2000; ++i) {
        rig.doc.slots[0] = i % 4;
        rig.box.queue_command(1, 0);
        EXPECT_FALSE(rig.box.get_value_text().IsEmpty()); // the refresh reads it meanwhile
    }
    rig.doc.slots[0] = 2;
    rig.box.queue_command(1, 0);
    stop.store(true, std::memory_order_release);
    audio.join();
    rig.engine.RunBlock(64); // whatever the last block left queued

    EXPECT_EQ(rig.box.get_value(), 2);
    EXPECT_EQ(rig.box.get_value_text(), "2");
    ASSERT_FALSE(rig.sender.automation.empty());
    EXPECT_FLOAT_EQ(rig.sender.automation.back().value, 2.0f / 3.0f);
    EXPECT_EQ(rig.engine.GetDiscardedMessageCount(), 0u);
}

} // namespace
