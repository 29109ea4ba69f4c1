#include "ug_doubles_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Commands written on the UI thread while the audio thread runs blocks and
// audio is not marked alive: the writer drains the ring itself whenever no
// block is under way, and leaves it to the next block otherwise. The
// modules are never entered by both threads at once, and no command is lost.
TEST(EngineDriverThreads, DirectDrainsNeverOverlapABlock) {
    test_application app;
    QvAudioMaster engine(&app);
    engine.SetSubBlockSize(32);
    test_document doc;
    doc.handle = 60;
    doc.engine = &engine;
    recording_module m;
    m.setup_from_document(&doc);
    start_modules(engine, {&m});
    engine.SetRunning(true);

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load(std::memory_order_acquire)) engine.RunBlock(64);
    });
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) m.queue_command(100, i);
    stop.store(true, std::memory_order_release);
    audio.join();
    engine.RunBlock(64); // whatever the last direct drain left for a block

    ASSERT_EQ(m.commands.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(m.commands[static_cast<size_t>(i)].second, i);
    EXPECT_EQ(engine.GetDiscardedMessageCount(), 0u);
}

} // namespace
