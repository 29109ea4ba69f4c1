/*
 * Drives QvAudioMaster through RunBlock and checks how host blocks are cut into slices on the
 * sub-block grid, in which order modules run, when ring messages are handled, and how errors, host
 * time and the FPU state are treated. The modules are recording_module doubles: each slice leaves
 * a piece (offset in the sub-block, length, clock), and the `during` hook lets a test act in the
 * middle of a pass. Engine time carries over from block to block, so the expected numbers depend
 * on the blocks run before.
 */
#include "ug_doubles_fixture.h"

#include "engine/QvException.h"
#include "engine/USampBlock.h"
#include "engine/fpu_state.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using piece = recording_module::piece;
using pieces = std::vector<piece>;

// For positive sizes the result divides the host size, as in 441 = 7 x 63 and 1000 = 10 x 100, so
// the grid meets every host block's end when the size stays the same. The prime 1009 keeps its
// full size, and zero or less gives 1.
TEST(EngineDriver, SubBlockSizeFromHostBlockSize) {
    struct row {
        int host, sub;
    };
    const row rows[] = {{-64, 1},  {0, 1},     {1, 1},      {64, 64},     {95, 95},
                        {96, 96},  {97, 97},   {192, 96},   {256, 128},   {441, 63},
                        {480, 96}, {512, 128}, {1000, 100}, {1009, 1009}, {4096, 128}};
    for (const row& r : rows) EXPECT_EQ(QvAudioMaster::ComputeSubBlockSize(r.host), r.sub) << r.host;
}

TEST(EngineDriver, GridContinuesAcrossHostBlocks) {
    QvAudioMaster engine(nullptr);
    engine.SetSubBlockSize(256); // 128
    recording_module m;
    make_plugs(m, engine);
    start_modules(engine, {&m});
    for (int i = 0; i < 3; ++i) engine.RunBlock(100);
    // A slice ends at the host block's end or at a multiple of 128, whichever comes first. The
    // second block covers 100 to 200 and is cut at 128 into 28 and 72 samples.
    EXPECT_EQ(m.pieces, (pieces{{0, 100, 0}, {100, 28, 100}, {0, 72, 128}, {72, 56, 200}, {0, 44, 256}}));
    // 300 lies in the third sub-block, which began at 2 x 128.
    EXPECT_EQ(engine.sub_block_start(), 256u);
    EXPECT_EQ(engine.now(), 300u);
    EXPECT_EQ(m.clock, 300u);
}

TEST(EngineDriver, EmptyHostBlockServesWorkAndRunsEveryModuleOnce) {
    test_application app;
    QvAudioMaster engine(&app);
    recording_module a, b;
    make_plugs(a, engine);
    make_plugs(b, engine);
    start_modules(engine, {&a, &b});
    engine.FlagApplicationWork();
    EXPECT_TRUE(engine.RunBlock(0));
    EXPECT_EQ(app.pending_value_calls, 1);
    EXPECT_EQ(a.pieces, (pieces{{0, 0, 0}}));
    EXPECT_EQ(b.pieces, (pieces{{0, 0, 0}}));
    engine.RunBlock(0);
    EXPECT_EQ(app.pending_value_calls, 1); // the flag was cleared
}

// Three modules in run order, sort numbers 10, 5 and 1; the middle one
// changes the run list while it runs.
struct EngineDriverRunList : ::testing::Test {
    QvAudioMaster engine{nullptr};
    recording_module high, running, low;
    std::vector<recording_module*> order; // who ran, in order

    void SetUp() override {
        engine.SetSubBlockSize(64);
        for (auto* m : {&high, &running, &low}) {
            make_plugs(*m, engine);
            m->during = [this](recording_module& self, int, int) { order.push_back(&self); };
        }
        high.sort_number = 10;
        running.sort_number = 5;
        low.sort_number = 1;
        // Passed out of order, so the run order seen by the tests has to come from the sort
        // numbers.
        start_modules(engine, {&low, &high, &running});
        // This block brings the clocks to 64, where each test's first slice then starts, and its
        // entries are dropped from order.
        engine.RunBlock(64);
        order.clear();
    }

    // Lets `running` do something once, in the next pass.
    void in_next_pass(std::function<void()> act) {
        // The closure keeps `done` between calls, so later passes still record the order but do
        // not repeat act.
        running.during = [this, act, done = false](recording_module& self, int, int) mutable {
            order.push_back(&self);
            if (!done) act();
            done = true;
        };
    }
};

TEST_F(EngineDriverRunList, ModulesRunInNonIncreasingSortOrder) {
    engine.RunBlock(64);
    EXPECT_EQ(order, (std::vector<recording_module*>{&high, &running, &low}));
}

TEST_F(EngineDriverRunList, InsertionAboveTheRunningModuleStartsAtTheSliceEndBelowItRunsNow) {
    recording_module above, below, equal;
    for (auto* m : {&above, &below, &equal}) {
        make_plugs(*m, engine);
        m->during = [this](recording_module& self, int, int) { order.push_back(&self); };
    }
    above.sort_number = 8;
    below.sort_number = 3;
    equal.sort_number = 5;
    in_next_pass([&] {
        // The slice 64 to 96 is under way at sort number 5. Number 8 has been passed, 3 is still
        // ahead, and an equal number goes in behind the running module and so is still ahead too.
        engine.InsertModule(&above);
        engine.InsertModule(&below);
        engine.InsertModule(&equal);
    });
    engine.RunBlock(32);
    EXPECT_EQ(order, (std::vector<recording_module*>{&high, &running, &equal, &below, &low}));
    EXPECT_EQ(above.clock, 96u); // the slice end: it would already have run
    EXPECT_EQ(below.pieces, (pieces{{0, 32, 64}}));
    EXPECT_EQ(equal.pieces, (pieces{{0, 32, 64}}));

    order.clear();
    engine.RunBlock(32);
    EXPECT_EQ(order, (std::vector<recording_module*>{&high, &above, &running, &equal, &below, &low}));
    // Offset 32 is the second half of the sub-block that began at 64.
    EXPECT_EQ(above.pieces, (pieces{{32, 32, 96}}));
}

TEST_F(EngineDriverRunList, ModulesLeavingDuringAPassNeitherSkipNorRepeat) {
    // The running module leaves, and takes the next one with it.
    in_next_pass([&] {
        // The module whose call is in progress leaves, then the one that would come next. The pass
        // has to end here instead of following a link to a module no longer in the list.
        running.sleep();
        low.sleep();
    });
    engine.RunBlock(64);
    EXPECT_EQ(order, (std::vector<recording_module*>{&high, &running}));

    // A module that ran, left and came back in the same pass runs once.
    running.wake();
    low.wake();
    order.clear();
    in_next_pass([&] {
        // high has already run in this slice. Its return must not give it a second turn, and its
        // clock has to stand at the slice end like the others.
        engine.RemoveModule(&high);
        engine.InsertModule(&high);
        running.sleep();
        running.wake();
    });
    engine.RunBlock(64);
    EXPECT_EQ(order, (std::vector<recording_module*>{&high, &running, &low}));
    EXPECT_EQ(high.clock, engine.now());
    EXPECT_EQ(running.clock, engine.now());
}

TEST(EngineDriver, NotiIsHandledAtOnceBeforeTheEngineRunsAndAsAnEventAfter) {
    test_application app;
    QvAudioMaster engine(&app);
    engine.SetSubBlockSize(64);
    test_document doc;
    doc.handle = 31;
    doc.engine = &engine;
    recording_module m, hidden; // hidden: made by the engine, no handle
    m.setup_from_document(&doc);
    make_plugs(hidden, engine);

    // The engine has not been started, so the command is handled before queue_command returns. The
    // hidden module gets its command too, although it has no handle for a ring message to find.
    m.queue_command(7, 3);
    hidden.queue_command(9, 1);
    EXPECT_EQ(m.commands, (std::vector<std::pair<int32_t, int32_t>>{{7, 3}}));
    EXPECT_EQ(hidden.commands, (std::vector<std::pair<int32_t, int32_t>>{{9, 1}}));

    start_modules(engine, {&m});
    engine.SetRunning(true);
    engine.SetAudioAlive(true);
    engine.RunBlock(64);
    m.queue_command(8, 4);
    EXPECT_EQ(m.commands.size(), 1u); // waits for the next block
    // Cleared so that pieces shows the next block alone.
    m.pieces.clear();
    engine.RunBlock(64);
    ASSERT_EQ(m.commands.size(), 2u);
    EXPECT_EQ(m.commands[1], std::make_pair(8, 4));
    ASSERT_FALSE(m.events.empty());
    EXPECT_EQ(m.events.back().kind, UET_UI_NOTIFY);
    EXPECT_EQ(m.events.back().time, 64u);
    EXPECT_EQ(m.pieces, (pieces{{0, 64, 64}})); // handled before the block's samples

    // Running without audio: drained on the writer's thread, still an event.
    engine.SetAudioAlive(false);
    m.queue_command(5, 0);
    EXPECT_EQ(m.commands.size(), 2u);
    EXPECT_TRUE(m.has_events());
    engine.RunBlock(64);
    EXPECT_EQ(m.commands.back(), std::make_pair(5, 0));
}

TEST(EngineDriver, HandleMapKeepsTheFirstEntryAndForgetsDeletedModules) {
    test_application app;
    QvAudioMaster engine(&app);
    EXPECT_EQ(engine.FindMsgTarget(app.handle), &engine);
    dsp_msg_target first, second;
    engine.RegisterMsgTarget(&first, 12);
    // The map keeps first under 12, yet second still takes 12 as its own handle, so a target's
    // handle does not prove that the map leads to it.
    engine.RegisterMsgTarget(&second, 12);
    EXPECT_EQ(engine.FindMsgTarget(12), &first);
    EXPECT_EQ(second.get_handle(), 12u);
    engine.RegisterMsgTarget(&second, qv::no_handle);
    EXPECT_EQ(engine.FindMsgTarget(qv::no_handle), nullptr);

    test_document doc;
    doc.handle = 40;
    doc.engine = &engine;
    {
        // The inner scope destroys the module while the engine lives on; an entry left behind
        // would hand out a dangling pointer.
        recording_module m;
        m.setup_from_document(&doc);
        EXPECT_EQ(engine.FindMsgTarget(40), &m);
    }
    EXPECT_EQ(engine.FindMsgTarget(40), nullptr);
}

TEST(EngineDriver, AMessageToAnUnknownHandleDiscardsTheRestOfTheRing) {
    test_application app;
    QvAudioMaster engine(&app);
    test_document doc;
    doc.handle = 50;
    doc.engine = &engine;
    recording_module m;
    m.setup_from_document(&doc);
    start_modules(engine, {&m});
    engine.SetRunning(true);
    engine.SetAudioAlive(true); // messages wait for the block
    {
        my_msg_que_output_stream s(engine.GetUiQueue(), 51, fourcc("junk"));
        s.write_int(50); // would look like a handle if the drain skipped 4 bytes only
        s.write_int(fourcc("noti"));
        s.send();
    }
    // A valid message behind the unknown one is lost with it, because the drain drops whatever is
    // still unread. The counter goes up once for the drop, not once per message.
    m.queue_command(1, 0);
    EXPECT_TRUE(engine.RunBlock(16));
    EXPECT_TRUE(m.commands.empty());
    EXPECT_EQ(engine.GetDiscardedMessageCount(), 1u);
    EXPECT_FALSE(engine.GetUiQueue().has_unread());
}

TEST(EngineDriver, AutomationWaitsForLiveAudioAndAFullUiRingIsDrainedByItsWriter) {
    struct recorder : dsp_msg_target {
        std::vector<int32_t> ids;
        void on_message(int32_t id, my_input_stream& s) override {
            ids.push_back(id);
            // send() writes one int after the id, and the handler has to consume it so that the
            // stream stands at the next message.
            s.read_int();
        }
    } target;
    QvAudioMaster engine(nullptr);
    engine.RegisterMsgTarget(&target, 70);
    engine.Start(nullptr);
    engine.SetRunning(true);
    // The id parameter takes a literal of four characters and its terminator, which is why the
    // three-letter id is written with an explicit zero.
    auto send = [&](lock_free_fifo& ring, const char(&id)[5]) {
        my_msg_que_output_stream s(ring, 70, fourcc(id));
        s.write_int(0);
        s.send();
    };

    send(engine.GetAutomationQueue(), "ppca"); // audio not alive: it waits in the ring
    engine.RunBlock(16);
    EXPECT_TRUE(target.ids.empty());
    engine.SetAudioAlive(true);
    send(engine.GetAutomationQueue(), "ppca");
    send(engine.GetUiQueue(), "ppc\0");
    engine.RunBlock(16); // automation first, then the UI ring
    // The first ppca is the one that waited through the earlier block: it arrives late but is not
    // lost.
    EXPECT_EQ(target.ids, (std::vector<int32_t>{fourcc("ppca"), fourcc("ppca"), fourcc("ppc")}));

    target.ids.clear();
    send(engine.GetUiQueue(), "meta");
    EXPECT_TRUE(target.ids.empty());
    // Draining here also marks the audio as no longer alive, as the last check shows.
    engine.DrainUiQueueNow(); // the ring's full hook, on the writer's thread
    EXPECT_EQ(target.ids, (std::vector<int32_t>{fourcc("meta")}));
    EXPECT_FALSE(engine.IsAudioAlive());
}

// A host whose transport stands at a known place.
VstTimeInfo host_time;
// The host callback is a plain function with no object to carry state, so the time it hands out
// and the flags it was asked for are globals.
VstIntPtr asked_flags = 0;
VstIntPtr fake_host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr value, void*, float) {
    if (opcode != audioMasterGetTime) return 0;
    asked_flags = value;
    return reinterpret_cast<VstIntPtr>(&host_time);
}

TEST(EngineDriver, TimeInfoMovesTheHostPositionsToTheSubBlockStart) {
    test_application app;
    app.host = &fake_host;
    QvAudioMaster engine(&app);
    engine.SetSampleRate(48000);
    engine.SetSubBlockSize(256); // 128
    recording_module m;
    make_plugs(m, engine);
    start_modules(engine, {&m});
    engine.RunBlock(100); // the next host block starts 28 samples before a boundary

    struct row {
        int32_t flags;
        double tempo;
        bool moves_ppq;
    };
    const row rows[] = {{0, 120.0, false},
                        {kVstPpqPosValid, 120.0, true},
                        {kVstPpqPosValid | kVstBarsValid, 120.0, true},
                        {kVstPpqPosValid, 0.0, false},
                        {kVstPpqPosValid, std::numeric_limits<double>::quiet_NaN(), false}};
    for (const row& r : rows) {
        host_time = VstTimeInfo{};
        host_time.samplePos = 4800;
        host_time.ppqPos = 10.3;
        host_time.barStartPos = 8;
        host_time.tempo = r.tempo;
        std::vector<VstTimeInfo> seen;
        m.during = [&](recording_module&, int, int) {
            if (VstTimeInfo* t = engine.GetTimeInfo(r.flags)) seen.push_back(*t);
        };
        engine.RunBlock(100);
        engine.RunBlock(-1);                   // an odd host call: runs nothing but serves work
        ASSERT_EQ(seen.size(), 3u) << r.flags; // slices 28, 72 and the empty one
        // The engine asks the host for these bits on top of the ones its caller wanted.
        EXPECT_EQ(asked_flags, r.flags | 0xA00);
        // First slice: its sub-block began 100 samples before this host block.
        EXPECT_EQ(seen[0].samplePos, 4800 - 100);
        // The second slice starts on the grid boundary, 28 samples into the host block, so its
        // position moves forward where the first one's moved back.
        EXPECT_EQ(seen[1].samplePos, 4800 + 28);
        const double quarter_per_sample = 120.0 / 60.0 / 48000.0;
        if (r.moves_ppq) {
            EXPECT_NEAR(seen[0].ppqPos, 10.3 - 100 * quarter_per_sample, 1e-9);
            EXPECT_NEAR(seen[1].ppqPos, 10.3 + 28 * quarter_per_sample, 1e-9);
            EXPECT_TRUE(seen[1].flags & kVstPpqPosValid);
            EXPECT_EQ(seen[1].barStartPos, (r.flags & kVstBarsValid) ? 10.0 : 8.0);
            // MIDI clocks (24 per quarter): 10.3 + 28 samples = clock 247.23;
            // the last clock lay 0.23 clocks back.
            const double position = 10.3 * 24 + 28 * quarter_per_sample * 24;
            // At 120 bpm and 48000 Hz a sample is 0.001 clocks, so 0.228 clocks are about 228
            // samples; the sign is negative because that clock lies in the past.
            const int back = static_cast<int>((std::floor(position) - position) / (quarter_per_sample * 24));
            EXPECT_EQ(seen[1].samplesToNextClock, back);
        } else {
            // Without the ppq request, or with a tempo of 0 or NaN, the musical positions pass
            // through as the host gave them, and samplePos alone is moved.
            EXPECT_EQ(seen[1].ppqPos, 10.3);
            EXPECT_EQ(seen[1].barStartPos, 8.0);
            EXPECT_EQ(seen[1].samplesToNextClock, 0);
        }
        // The lambda refers to this row's `seen` and must not outlive it.
        m.during = nullptr;
        // 100 + 100 + 28 samples put the engine 128 further on, so each row starts at the same
        // offset, 100, in a sub-block.
        engine.RunBlock(28); // back to the same place in the grid
    }
}

TEST(EngineDriver, TimeInfoWithoutAnswerIsNone) {
    test_application app;
    QvAudioMaster engine(&app);
    // No host callback is set, so a module that asks for the time has to be ready for null.
    EXPECT_EQ(engine.GetTimeInfo(0), nullptr);
    EXPECT_EQ(engine.CallHost(audioMasterVersion, 0, 0, nullptr, 0), 0);
}

TEST(EngineDriver, AnErrorInsideABlockSilencesItAndIsReportedOnce) {
    test_application app;
    QvAudioMaster engine(&app);
    engine.SetSubBlockSize(64);
    recording_module bad, after;
    make_plugs(bad, engine);
    make_plugs(after, engine);
    bad.sort_number = 1;
    start_modules(engine, {&bad, &after});
    bad.throw_in_process = true;
    EXPECT_FALSE(engine.RunBlock(100));
    EXPECT_FALSE(engine.RunBlock(100));
    EXPECT_EQ(engine.GetBlockErrorCount(), 2u);
    // Both failing blocks are counted, but one message goes out; a module that fails in each block
    // would otherwise send one per block.
    const auto sent = app.take_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, fourcc("mbox"));
    EXPECT_NE(sent[0].text.Find("module failed"), -1);

    // Time kept pace with the host; the modules stand at the block's end.
    EXPECT_EQ(engine.now(), 200u);
    EXPECT_EQ(after.clock, 200u);
    bad.throw_in_process = false;
    after.pieces.clear();
    EXPECT_TRUE(engine.RunBlock(100));
    // Time 200 is 8 samples into the sub-block that began at 192, which leaves 56 for the first
    // slice.
    EXPECT_EQ(after.pieces, (pieces{{8, 56, 200}, {0, 44, 256}}));
}

TEST(EngineDriver, BlocksRunWithDenormalsFlushedAndLeaveTheCallersFpuStateAlone) {
    QvAudioMaster engine(nullptr);
    recording_module m;
    make_plugs(m, engine);
    start_modules(engine, {&m});
    uint32_t inside = 0;
    float tiny = 1e-30f;
    float product = 1;
    m.during = [&](recording_module&, int, int) {
        // Read from within the block, because RunBlock puts the caller's state back before it
        // returns.
        inside = current_fpu_state();
        // volatile keeps the compiler from working out the product in advance, outside the block's
        // FPU state. 1e-30 times 1e-10 is 1e-40, below the smallest normal float of about 1.2e-38.
        volatile float t = tiny;
        product = t * 1e-10f; // a denormal result
    };
    const uint32_t caller = current_fpu_state();
    set_fpu_state(caller & ~0x0200u); // the host unmasked divide-by-zero
    const uint32_t before = current_fpu_state();
    engine.RunBlock(32);
    EXPECT_EQ(current_fpu_state(), before);
    // The caller's state comes back before the remaining checks, so the rest of the process does
    // not run with divide-by-zero unmasked.
    set_fpu_state(caller);
    EXPECT_EQ(inside & scoped_audio_fpu_state::block_bits, scoped_audio_fpu_state::block_bits);
    EXPECT_EQ(product, 0.0f);
}

TEST(EngineDriver, TwoInstancesKeepTheirOwnSubBlockGrids) {
    QvAudioMaster first(nullptr), second(nullptr);
    first.SetSubBlockSize(64);
    second.SetSubBlockSize(441); // 63
    recording_module a, b;
    make_plugs(a, first);
    make_plugs(b, second);
    start_modules(first, {&a});
    start_modules(second, {&b});
    // The two engines take turns with equal host blocks, so a grid position shared between them
    // would show up in the slices below.
    for (int i = 0; i < 2; ++i) {
        first.RunBlock(100);
        second.RunBlock(100);
    }
    EXPECT_EQ(a.pieces, (pieces{{0, 64, 0}, {0, 36, 64}, {36, 28, 100}, {0, 64, 128}, {0, 8, 192}}));
    // The second host block starts 37 samples into the sub-block that began at 63, so 26 are left
    // of its 63.
    EXPECT_EQ(b.pieces, (pieces{{0, 63, 0}, {0, 37, 63}, {37, 26, 100}, {0, 63, 126}, {0, 11, 189}}));
    EXPECT_EQ(a.get_plug(2)->GetSampleBlock()->GetSize(), 64);
    EXPECT_EQ(b.get_plug(2)->GetSampleBlock()->GetSize(), 63);
}

TEST(EngineDriver, WithoutApplicationCommandsStillArriveAndStopsAreFlagged) {
    QvAudioMaster engine(nullptr);
    recording_module hidden;
    make_plugs(hidden, engine);
    hidden.queue_command(3, 4);
    EXPECT_EQ(hidden.commands, (std::vector<std::pair<int32_t, int32_t>>{{3, 4}}));
    EXPECT_EQ(engine.GetDiscardedMessageCount(), 0u);

    EXPECT_FALSE(engine.IsStopRequested());
    engine.RequestStop();
    EXPECT_TRUE(engine.IsStopRequested());
    // Start clears a stop request left from before, so a stop meant for a later run has to be
    // requested after it.
    engine.Start(nullptr);
    EXPECT_FALSE(engine.IsStopRequested());
    EXPECT_EQ(engine.Run(), 0);
    EXPECT_TRUE(engine.IsStarted());

    recording_module a;
    // A module that feeds itself is a loop of one, so the same module is named twice.
    const QvException e(QvException::feedback_path, &a, &a);
    EXPECT_EQ(e.GetCode(), 1);
    EXPECT_EQ(e.GetFirst(), &a);
    EXPECT_EQ(e.GetSecond(), &a);
}

} // namespace
