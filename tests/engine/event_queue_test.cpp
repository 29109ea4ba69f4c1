/*
 * Checks the time-ordered event queue of a module: how events are sorted, when one state change
 * replaces another, what becomes of overdue events, and how events return to the engine's pool.
 * Many tests build a small network of two sources and one receiver, label each event with a letter
 * or number, and then read the queue back in order without removing anything. Events mostly enter
 * through new_event followed by add_event, once through a plug's TransmitState. No audio block
 * runs, so tests set the receiver's clock and the engine's times by hand, before the posts that
 * depend on them.
 */
#include "engine/connector.h"
#include "engine/event_pool.h"
#include "engine_doubles_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A receiver with five single inputs (plugs 0..4) and a multi-input (plug
// 5) fed by two wires, so kind-0 events can name a plug and a connector.
struct queue_fixture {
    // Declared before the modules because they take its address: members are built in this order
    // and destroyed in reverse, so the engine outlives them.
    test_engine engine;
    test_module source{&engine};
    test_module source2{&engine};
    test_module receiver{&engine};
    std::vector<connector*> wires; // wires[i] ends at plug i; wires[5], wires[6] at plug 5

    // The order of these calls fixes the numbering that tests rely on. Wires 0 to 5 leave the
    // first source and only wire 6 leaves the second, so one change sent by the first source makes
    // six events.
    queue_fixture() {
        UPlug* out = source.add(DR_OUT, DT_FLOAT);
        UPlug* out2 = source2.add(DR_OUT, DT_FLOAT);
        for (int i = 0; i < 5; ++i) wires.push_back(new connector(out, receiver.add(DR_IN, DT_FLOAT)));
        UPlug* multi = receiver.add(DR_IN, DT_FLOAT, PF_MULTI_INPUT);
        wires.push_back(new connector(out, multi));
        wires.push_back(new connector(out2, multi));
    }

    // The label of an event is kept in parm2.
    void post(char label, uint32_t time, int kind, int wire = -1) {
        // State changes carry the address of their connector as an integer. A negative wire means
        // no connector and stores 0.
        intptr_t ptr = wire >= 0 ? reinterpret_cast<intptr_t>(wires[static_cast<size_t>(wire)]) : 0;
        // The true makes this a waking post, which may put a waiting receiver back into the run
        // list.
        receiver.add_event(receiver.new_event(time, kind, 0, label, ptr), true);
    }

    std::string order() const {
        std::string s;
        for (ug_event* e = receiver.first_event(); e; e = receiver.next_event(e))
            s += static_cast<char>(e->parm2);
        return s;
    }
    std::vector<uint32_t> times() const {
        std::vector<uint32_t> t;
        for (ug_event* e = receiver.first_event(); e; e = receiver.next_event(e)) t.push_back(e->timestamp);
        return t;
    }
};

// The wire is an index into queue_fixture::wires, or -1 for events that name no connector.
struct post_spec {
    char label;
    uint32_t time;
    int kind;
    int wire;
};

} // namespace

// Events sort by time first. At equal times state changes come before other kinds and go by plug
// number, and whatever still ties keeps its arrival order. In the mixed row, time 10 gives E (plug
// 0), C (plug 2), then B; time 20 gives F before A; D at 30 ends it: "ECBFAD".
TEST(EngineEventQueue, OrderTable) {
    struct row {
        const char* name;
        uint32_t clock;
        std::vector<post_spec> posts;
        const char* expected;
    };
    // In the wrap row the clock is 0xFFFFFF00, so B lies 240 ahead, C 256 and A 272, although A
    // and C are smaller as plain numbers. In the first stale row, B at 40 and D at 99 are both
    // raised to 100; D is a state change and moves to the front, while B queues behind A.
    const row rows[] = {
        {"empty queue takes the event at the head", 0, {{'A', 5, UET_MIDI, -1}}, "A"},
        {"equal times keep arrival order; a state change goes first",
         0,
         {{'A', 10, UET_MIDI, -1}, {'B', 10, UET_CONTROLLER, -1}, {'C', 10, UET_MIDI, -1}, {'S', 10, 0, 2}},
         "SABC"},
        {"state changes of one time go in plug order", 0, {{'A', 7, 0, 3}, {'B', 7, 0, 1}}, "BA"},
        {"a second change for one connector at one time replaces the first",
         0,
         {{'A', 7, 0, 3}, {'B', 7, 0, 1}, {'C', 7, 0, 3}},
         "BC"},
        {"same connector at another time is kept", 0, {{'A', 7, 0, 3}, {'B', 8, 0, 3}}, "AB"},
        {"two wires into one multi-input keep arrival order",
         0,
         {{'A', 7, 0, 5}, {'B', 7, 0, 6}, {'C', 7, 0, 4}},
         "CAB"},
        {"replacement holds for a multi-input wire too", 0, {{'A', 7, 0, 5}, {'B', 7, 0, 5}}, "B"},
        {"earlier than the head goes to the head",
         0,
         {{'A', 20, UET_MIDI, -1}, {'B', 3, UET_MIDI, -1}},
         "BA"},
        {"mixed times and kinds",
         0,
         {{'A', 20, UET_MIDI, -1},
          {'B', 10, UET_MIDI, -1},
          {'C', 10, 0, 2},
          {'D', 30, 0, 1},
          {'E', 10, 0, 0},
          {'F', 20, 0, 4}},
         "ECBFAD"},
        {"times across the clock wrap order by difference",
         0xFFFFFF00u,
         {{'A', 0x10u, UET_MIDI, -1}, {'B', 0xFFFFFFF0u, UET_MIDI, -1}, {'C', 0x0u, 0, 1}},
         "BCA"},
        {"a stale event runs at the clock, after what is already due then",
         100,
         {{'A', 100, UET_MIDI, -1}, {'B', 40, UET_MIDI, -1}, {'C', 101, UET_MIDI, -1}, {'D', 99, 0, 1}},
         "DABC"},
        {"a stale time just across the wrap is still stale",
         0x10u,
         {{'A', 0x10u, UET_MIDI, -1}, {'B', 0xFFFFFFF0u, UET_MIDI, -1}},
         "AB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        queue_fixture f;
        // Must come before the posts, since an event is stale or not by comparison with this
        // clock.
        f.receiver.clock = r.clock;
        for (const post_spec& p : r.posts) f.post(p.label, p.time, p.kind, p.wire);
        EXPECT_EQ(f.order(), r.expected);
        // Order alone would not show whether a stale event kept its old time. time_before compares
        // by difference, so the check also holds across the wrap.
        for (uint32_t t : f.times()) EXPECT_FALSE(time_before(t, r.clock)) << "event older than the clock";
    }
}

TEST(EngineEventQueue, TheReplacingChangeCarriesItsOwnValue) {
    queue_fixture f;
    f.receiver.add_event(
        f.receiver.new_event(7, UET_STAT_CHANGE, ST_RUN, 111, reinterpret_cast<intptr_t>(f.wires[3])), true);
    f.receiver.add_event(
        f.receiver.new_event(7, UET_STAT_CHANGE, ST_STATIC, 222, reinterpret_cast<intptr_t>(f.wires[3])),
        true);
    ASSERT_EQ(f.receiver.event_count(), 1);
    EXPECT_EQ(f.receiver.first_event()->parm1, ST_STATIC);
    EXPECT_EQ(f.receiver.first_event()->parm2, 222);
    // Two events were made but one is live, so a replacement doesn't leave the other taken from
    // the pool.
    EXPECT_EQ(f.engine.get_event_pool().live(), 1);
}

TEST(EngineEventQueue, AWaitingProcessorRejoinsAndItsOverdueEventsRunAtTheRejoinTime) {
    queue_fixture f;
    // A waiting module is outside the run list. Posts with false only queue the event, so its
    // times may fall behind the engine's.
    f.receiver.waiting = true;
    f.receiver.add_event(f.receiver.new_event(5, UET_MIDI, 0, 'A'), false); // stays out of the run list
    f.receiver.add_event(f.receiver.new_event(8, UET_CONTROLLER, 0, 'B'), false);
    f.receiver.add_event(f.receiver.new_event(200, UET_MIDI, 0, 'C'), false);
    EXPECT_TRUE(f.engine.inserted.empty());

    // Asleep: a waking post still does not link it.
    f.receiver.flags |= UGF_SLEEP;
    f.post('D', 9, UET_MIDI);
    EXPECT_TRUE(f.engine.inserted.empty());
    EXPECT_TRUE(f.receiver.waiting);

    f.receiver.flags &= ~UGF_SLEEP;
    f.engine.now = 100;
    // Awake again, the module is linked by this post and its clock jumps to the engine's 100. A, B
    // and D, due at 5, 8 and 9, are moved to 100 and keep their order ahead of E. C at 200 is not
    // yet due and stays as it was.
    f.post('E', 100, UET_MIDI);
    ASSERT_EQ(f.engine.inserted.size(), 1u);
    EXPECT_FALSE(f.receiver.waiting);
    EXPECT_EQ(f.receiver.clock, 100u);
    EXPECT_EQ(f.order(), "ABDEC");
    EXPECT_EQ(f.times(), (std::vector<uint32_t>{100, 100, 100, 100, 200}));
}

TEST(EngineEventQueue, ASleepingModuleKeepsOnlyTheNewestStaleChangePerConnector) {
    queue_fixture f;
    f.receiver.flags |= UGF_SLEEP;
    f.engine.start = 64; // the current sub-block starts at 64
    // Of the changes before 64, only the one at 30 still matters for this connector, so 10 and 20
    // go. Those at 70 and 80 are not stale, and the one at 15 belongs to another wire, so all
    // three stay.
    for (uint32_t t : {10u, 20u, 30u, 70u, 80u})
        f.receiver.add_event(f.receiver.new_event(t, UET_STAT_CHANGE, ST_STATIC, static_cast<int32_t>(t),
                                                  reinterpret_cast<intptr_t>(f.wires[1])),
                             false);
    f.receiver.add_event(
        f.receiver.new_event(15, UET_STAT_CHANGE, ST_RUN, 15, reinterpret_cast<intptr_t>(f.wires[2])), false);
    f.receiver.drop_stale_state_events(f.wires[1]);
    EXPECT_EQ(f.times(), (std::vector<uint32_t>{15, 30, 70, 80}));

    // Through the module's own posts, as the base does while asleep: each
    // post first thins the stale changes of its connector.
    queue_fixture g;
    g.receiver.flags |= UGF_SLEEP;
    g.engine.start = 64;
    UPlug* out = g.source.plugs[0];
    out->TransmitState(10, ST_RUN);
    out->TransmitState(20, ST_STOP);
    out->TransmitState(30, ST_RUN);
    // Thinning comes before adding: this post finds 20 and 30 queued, drops 20, then adds 70.
    // Without it, 20 and 30 would both still be there.
    out->TransmitState(70, ST_STOP);
    std::vector<uint32_t> wire1;
    for (ug_event* e = g.receiver.first_event(); e; e = g.receiver.next_event(e))
        if (e->pointer_as<connector>() == g.wires[1]) wire1.push_back(e->timestamp);
    EXPECT_EQ(wire1, (std::vector<uint32_t>{30, 70}));
    // Two events are left on each of the six wires; the second source sent nothing.
    EXPECT_EQ(g.receiver.event_count(), 2 * 6); // six wires from the source
}

TEST(EngineEventQueue, RemovingAWireDropsItsQueuedStateChanges) {
    queue_fixture f;
    f.post('A', 5, 0, 1);
    f.post('B', 5, 0, 2);
    f.post('C', 6, UET_MIDI);
    connector* c = f.wires[1];
    // Queued events hold the connector's address, so they have to be gone by the time it is freed.
    // Changes for other wires and events of other kinds stay. f.wires[1] must not be used after
    // the delete.
    c->Disconnect();
    delete c;
    EXPECT_EQ(f.order(), "BC");
}

TEST(EngineEventQueue, HeadRemovalAndClearingReturnEventsAndTextsToThePool) {
    test_engine engine;
    test_module m{&engine};
    event_pool& pool = engine.get_event_pool();
    const int capacity = pool.capacity();
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 300; ++i) {
            ug_event* e = m.new_event(static_cast<uint32_t>(i % 7), UET_SET_PIN, 0, i);
            ASSERT_NE(e, nullptr);
            // The array belongs to the event from here on; the test never frees it itself. Six of
            // the 300 events in a round carry one.
            if (i % 50 == 0) e->extra = new char16_t[4]{u'a', u'b', u'c', 0};
            m.add_event(e, true);
        }
        // Half the events leave one by one from the head and the rest through clear_events, so
        // both ways out must bring the live count to 0.
        for (int i = 0; i < 150; ++i) EventProcessor::delete_event(m.remove_first_event());
        m.clear_events();
        EXPECT_EQ(pool.live(), 0);
    }
    // Steady state: the pool grew once, for the peak, and then no more.
    EXPECT_GE(pool.capacity(), 300);
    // 6000 events pass through in 20 rounds, but at most 300 are live at once. One chunk of slack
    // covers growth in whole chunks, and the max covers a pool that started out larger.
    EXPECT_LE(pool.capacity(), std::max(capacity, 300 + event_pool::chunk_size));
    EXPECT_EQ(m.remove_first_event(), nullptr);
}

// Events come from the engine's pool, so a module without an engine gets null from new_event.
// add_event ignores null, which lets a caller pass that result straight on.
TEST(EngineEventQueue, WithoutAnEngineThereIsNoEventAndAddingNullIsHarmless) {
    test_module orphan{nullptr};
    EXPECT_EQ(orphan.new_event(0, UET_MIDI), nullptr);
    orphan.add_event(nullptr, true);
    EXPECT_FALSE(orphan.has_events());
    EXPECT_EQ(orphan.block_position(), 0);
}

TEST(EngineEventQueue, BlockPositionIsTheClocksOffsetIntoTheSubBlock) {
    test_engine engine;
    test_module m{&engine};
    engine.start = 0xFFFFFFF8u; // a sub-block that straddles the wrap
    // The unsigned difference 0x4 - 0xFFFFFFF8 is 12: 8 steps up to the wrap and 4 after it.
    m.clock = 0x4u;
    EXPECT_EQ(m.block_position(), 12);
}
