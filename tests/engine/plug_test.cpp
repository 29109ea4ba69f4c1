/*
 * Tests the signal graph at the level of plugs and wires: state changes, MIDI delivery, value
 * hand-over on connecting, adders for several wires into one input, text values, splicing and the
 * sample block. Most tests build a small graph on test modules that record what reaches them, then
 * compare those records and the plugs' own fields. The connect_plugs function does more than join
 * two plugs, as it follows aliases, passes the source's value on and may insert an adder. Tests
 * that need a bare wire therefore construct a connector directly.
 */
#include "engine/USampBlock.h"
#include "engine/connector.h"
#include "engine/midi_io.h"
#include "engine_doubles_fixture.h"

#include <cfloat>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The engine and the container are declared first because the modules take their addresses;
// members are built in this order and destroyed in reverse, so both outlive the modules.
struct plug_fixture {
    test_engine engine;
    test_container box{&engine};
    test_module a{&engine, &box};
    test_module b{&engine, &box};
    test_module c{&engine, &box};
};

} // namespace

TEST(EnginePlugState, TransmitStateTable) {
    struct step {
        uint32_t time;
        state_type state;
    };
    struct row {
        const char* name;
        int32_t datatype;
        std::vector<step> steps;
        int delivered; // per wire
        state_type final_state;
    };
    // A static leaves the plug in ST_STOP, and a repeat of the current run or stop is dropped. On
    // audio a second static at the same time is dropped as well, but not after a run in between:
    // static at 5, run at 6 and static at 5 give three deliveries. Value plugs send each static,
    // even at an equal time.
    const row rows[] = {
        {"static twice at one time on audio: one", DT_AUDIO, {{5, ST_STATIC}, {5, ST_STATIC}}, 1, ST_STOP},
        {"static at two times on audio: two", DT_AUDIO, {{5, ST_STATIC}, {6, ST_STATIC}}, 2, ST_STOP},
        {"run twice: one", DT_AUDIO, {{5, ST_RUN}, {9, ST_RUN}}, 1, ST_RUN},
        {"static while running at the last static time is sent",
         DT_AUDIO,
         {{5, ST_STATIC}, {6, ST_RUN}, {5, ST_STATIC}},
         3,
         ST_STOP},
        {"stop on a stopped plug: none", DT_AUDIO, {{5, ST_STOP}}, 0, ST_STOP},
        {"static twice at one time on a value plug: two",
         DT_FLOAT,
         {{5, ST_STATIC}, {5, ST_STATIC}},
         2,
         ST_STOP},
        {"run, then stop", DT_FLOAT, {{5, ST_RUN}, {8, ST_STOP}}, 2, ST_STOP},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        plug_fixture f;
        UPlug* out = f.a.add(DR_OUT, r.datatype);
        // Built directly, because connect_plugs may itself change the source's state before the
        // first step is sent.
        new connector(out, f.b.add(DR_IN, r.datatype));
        new connector(out, f.c.add(DR_IN, r.datatype));
        for (const step& s : r.steps) out->TransmitState(s.time, s.state);
        EXPECT_EQ(static_cast<int>(f.b.state_posts.size()), r.delivered);
        EXPECT_EQ(static_cast<int>(f.c.state_posts.size()), r.delivered);
        EXPECT_EQ(out->state, r.final_state);
        // The wire to b was made first, so it is connectors[0]; a post must name the wire it came
        // through.
        for (const state_post& p : f.b.state_posts) EXPECT_EQ(p.wire, out->connectors[0]);
    }
}

TEST(EnginePlugState, LastStaticTimeStartsUnsetAndResetsOnOtherStates) {
    plug_fixture f;
    UPlug* out = f.a.add(DR_OUT, DT_AUDIO);
    // The unset mark is the largest uint32_t, while a later state other than static sets the field
    // to 0.
    EXPECT_EQ(out->last_static_time, 0xFFFFFFFFu);
    out->TransmitState(7, ST_STATIC);
    EXPECT_EQ(out->last_static_time, 7u);
    out->TransmitState(3, ST_RUN);
    EXPECT_EQ(out->last_static_time, 0u);
    EXPECT_EQ(GetStatString(ST_STOP), "ST_STOP");
    EXPECT_EQ(GetStatString(ST_STATIC), "ST_STATIC");
    EXPECT_EQ(GetStatString(ST_RUN), "ST_RUN");
    EXPECT_EQ(GetStatString(3), "GetStatString ERROR");
}

TEST(EngineMidiFilter, ChannelFilterTable) {
    plug_fixture f;
    UPlug* out = f.a.add(DR_OUT, DT_MIDI);
    // -1 accepts each channel; any other value accepts that channel alone.
    const int16_t filters[] = {-1, 3, 0};
    std::vector<UPlug*> ins;
    for (int16_t filter : filters) {
        UPlug* in = f.b.add(DR_IN, DT_MIDI);
        static_cast<midi_input*>(in->data)->channel_filter = filter;
        connect_plugs(out, in);
        // The input has to know its plug, as the posts checked below identify the receiver by it.
        EXPECT_EQ(static_cast<midi_input*>(in->data)->plug, in);
        ins.push_back(in);
    }
    auto* mo = static_cast<midi_output*>(out->data);
    ASSERT_EQ(mo->plug, out);

    struct row {
        int32_t message;
        bool all, ch3, ch0;
    };
    // The low byte is the MIDI status and its low four bits are the channel, so 0x403C93 is on
    // channel 3. 0xB4 is on channel 4 and reaches only the unfiltered input. From 0xF0 up there is
    // no channel: the low digit of 0xF3 is not a 3 to filter on, and all three inputs get it.
    const row rows[] = {
        {0x403C93, true, true, false}, // note on, channel 3
        {0x403C90, true, false, true}, // note on, channel 0
        {0x83, true, true, false},     {0xB4, true, false, false}, {0xF0, true, true, true},
        {0xF3, true, true, true},      {0xF8, true, true, true},   {0xFF, true, true, true},
    };
    uint32_t t = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.message);
        // Emptied for each row so that the posts belong to this message alone. The module's event
        // queue is not cleared, which the check after the loop relies on.
        f.b.midi_posts.clear();
        mo->send({++t, r.message});
        std::vector<UPlug*> got;
        for (const midi_post& p : f.b.midi_posts) {
            EXPECT_EQ(p.message, r.message);
            EXPECT_EQ(p.time, t);
            got.push_back(p.input);
        }
        std::vector<UPlug*> want;
        if (r.all) want.push_back(ins[0]);
        if (r.ch3) want.push_back(ins[1]);
        if (r.ch0) want.push_back(ins[2]);
        // Comparing whole vectors also checks the order: inputs are served in the order they were
        // wired.
        EXPECT_EQ(got, want);
    }
    // The messages reach the receiver's queue as UET_MIDI events.
    ASSERT_TRUE(f.b.has_events());
    EXPECT_EQ(f.b.first_event()->kind, UET_MIDI);
    // The front of the queue is still the first row's message, which went to the unfiltered input
    // first.
    EXPECT_EQ(f.b.first_event()->pointer_as<UPlug>(), ins[0]);
}

TEST(EngineMidiRing, KeepsTheNewestRecordsWhenFull) {
    midi_ring_buffer ring;
    EXPECT_EQ(ring.capacity(), 400);
    // Reading an empty ring yields a record with timestamp 0. That value marks the end of the
    // data, so the records pushed below start at time 1.
    midi_record empty = ring.peek(ring.read_cursor());
    EXPECT_EQ(empty.timestamp, 0u);
    EXPECT_EQ(empty.message, 0);

    // One record more than the 400 slots: the record with time 1 is overwritten and counted as one
    // overrun, leaving times 2 to 401.
    for (uint32_t i = 1; i <= 401; ++i) ring.push({i, static_cast<int32_t>(0x90 + i)});
    EXPECT_EQ(ring.overruns(), 1u);
    int cursor = ring.read_cursor();
    std::vector<uint32_t> times;
    // pop moves the caller's cursor forward, and the loop ends at the first record with timestamp
    // 0.
    for (midi_record r = ring.pop(cursor); r.timestamp; r = ring.pop(cursor)) times.push_back(r.timestamp);
    ASSERT_EQ(times.size(), 400u);
    EXPECT_EQ(times.front(), 2u); // the oldest is gone, the rest in order
    EXPECT_EQ(times.back(), 401u);
    EXPECT_EQ(ring.read_cursor(), cursor);
    EXPECT_EQ(ring.peek(cursor).timestamp, 0u);

    ring.set_capacity(1000); // the host output's size
    EXPECT_EQ(ring.capacity(), 1000);
    // Taken anew after the resize, so that the cursor belongs to the ring in its new size.
    int c2 = ring.read_cursor();
    // Popping an empty ring must not move the cursor, because the record pushed next is read
    // through the same c2.
    EXPECT_EQ(ring.pop(c2).timestamp, 0u);
    ring.push({7, 0x80});
    EXPECT_EQ(ring.peek(c2).timestamp, 7u);
    EXPECT_EQ(ring.peek(c2).timestamp, 7u); // peek does not move
    EXPECT_EQ(ring.pop(c2).message, 0x80);
}

TEST(EnginePlugConnect, HandsTheSourceValueOverByDatatype) {
    plug_fixture f;
    struct row {
        int32_t datatype;
        const char* text;
    };
    // The values are picked to expose a wrong type: -70000 does not fit in 16 bits, and the text
    // holds a two-byte UTF-8 character. The fractions are exact in binary, so they can be compared
    // for equality.
    const row rows[] = {{DT_ENUM, "-3"},    {DT_BOOL, "1"},       {DT_FLOAT, "2.5"},
                        {DT_INT, "-70000"}, {DT_DOUBLE, "0.125"}, {DT_TEXT, "h\xC3\xA9llo"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.datatype);
        UPlug* out = f.a.add(DR_OUT, r.datatype);
        UPlug* in = f.b.add(DR_IN, r.datatype);
        // The value is set before the wire exists, so the input can only have received it from
        // connect_plugs.
        out->ParseValue(r.text);
        connect_plugs(out, in);
        // data is an untyped pointer, and the datatype decides what it points to; an enum, for
        // one, is stored as int16_t, not int.
        switch (r.datatype) {
        case DT_ENUM:
            EXPECT_EQ(*static_cast<int16_t*>(in->data), -3);
            break;
        case DT_BOOL:
            EXPECT_TRUE(*static_cast<bool*>(in->data));
            break;
        case DT_FLOAT:
            EXPECT_EQ(*static_cast<float*>(in->data), 2.5f);
            break;
        case DT_INT:
            EXPECT_EQ(*static_cast<int32_t*>(in->data), -70000);
            break;
        case DT_DOUBLE:
            EXPECT_EQ(*static_cast<double*>(in->data), 0.125);
            break;
        case DT_TEXT:
            EXPECT_EQ(*static_cast<CString*>(in->data), CString("h\xC3\xA9llo"));
            break;
        }
        // The source is left in ST_STATIC here, unlike after TransmitState, where a static settles
        // at ST_STOP.
        EXPECT_EQ(out->state, ST_STATIC) << "opening the receiver announces the value";
    }

    // Audio: the input reads the output's own block.
    UPlug* aout = f.a.add(DR_OUT, DT_AUDIO);
    UPlug* ain = f.b.add(DR_IN, DT_AUDIO);
    // An audio input has no samples of its own until it is wired.
    EXPECT_EQ(ain->GetSamplePtr(), nullptr);
    connect_plugs(aout, ain);
    // Same block, not a copy: whatever the source writes is what the input reads.
    EXPECT_EQ(ain->GetSampleBlock(), aout->GetSampleBlock());
    EXPECT_EQ(ain->GetSamplePtr(), aout->GetSamplePtr());

    // A parameter plug or MIDI destination leaves the source's state alone.
    UPlug* pout = f.a.add(DR_OUT, DT_FLOAT);
    connect_plugs(pout, f.b.add(DR_PARAMETER, DT_FLOAT));
    EXPECT_EQ(pout->state, ST_STOP);
    UPlug* mout = f.a.add(DR_OUT, DT_MIDI);
    connect_plugs(mout, f.b.add(DR_IN, DT_MIDI));
    EXPECT_EQ(mout->state, ST_STOP);
    // A running source stays running.
    UPlug* rout = f.a.add(DR_OUT, DT_AUDIO);
    // Set by hand, so no state is sent before the wire is made.
    rout->state = ST_RUN;
    connect_plugs(rout, f.c.add(DR_IN, DT_AUDIO));
    EXPECT_EQ(rout->state, ST_RUN);
}

TEST(EnginePlugConnect, AliasesAreFollowedOnBothEnds) {
    plug_fixture f;
    UPlug* out = f.a.add(DR_OUT, DT_FLOAT);
    UPlug* proxy_out = f.c.add(DR_CONTAINER_IO, DT_FLOAT);
    proxy_out->alias = out;
    UPlug* in = f.b.add(DR_IN, DT_FLOAT);
    UPlug* proxy_in = f.c.add(DR_CONTAINER_IO, DT_FLOAT);
    proxy_in->alias = in;
    // Both ends are resolved before the wire is made, so it joins out and in directly and the two
    // container plugs gain no connector.
    connector* w = connect_plugs(proxy_out, proxy_in);
    EXPECT_EQ(w->source, out);
    EXPECT_EQ(w->destination, in);
    EXPECT_FALSE(proxy_out->IsConnected());
    EXPECT_FALSE(proxy_in->IsConnected());
}

TEST(EnginePlugConnect, ASecondAudioWireIntoOneInputGoesThroughOneAdder) {
    plug_fixture f;
    UPlug* s1 = f.a.add(DR_OUT, DT_AUDIO);
    UPlug* s2 = f.a.add(DR_OUT, DT_AUDIO);
    UPlug* s3 = f.c.add(DR_OUT, DT_AUDIO);
    UPlug* in = f.b.add(DR_IN, DT_AUDIO);
    f.b.add_event(f.b.new_event(0, UET_STAT_CHANGE, ST_STATIC, 0, 0), true); // unrelated event survives
    connect_plugs(s1, in);
    // The last argument carries the wire's address, which ties this event to the wire from s1. The
    // event queued before it carries 0 there and belongs to no wire.
    ug_event* first_wire_event =
        f.b.new_event(4, UET_STAT_CHANGE, ST_RUN, 0, reinterpret_cast<intptr_t>(in->connectors[0]));
    f.b.add_event(first_wire_event, true);
    // Wiring s2 makes the container create an adder. The wire from s1 moves to the adder's input,
    // and a single new wire, returned here, runs from the adder to the original input.
    connector* result = connect_plugs(s2, in);

    ASSERT_EQ(f.box.adders.size(), 1u);
    EXPECT_EQ(f.box.adder_types, std::vector<int32_t>{DT_AUDIO});
    test_module& adder = *f.box.adders[0];
    UPlug* adder_out = adder.plugs[0];
    UPlug* adder_in = adder.plugs[1];
    ASSERT_EQ(in->connectors.size(), 1u);
    EXPECT_EQ(in->connectors[0], result);
    EXPECT_EQ(result->source, adder_out);
    // The alias sends later connections to the adder, which is how s3 joins it below without a
    // second adder.
    EXPECT_EQ(in->alias, adder_in);
    EXPECT_EQ(in->GetSampleBlock(), adder_out->GetSampleBlock());
    // Of the two queued events only the one without a wire is left; the other would still name a
    // wire that no longer feeds this input.
    EXPECT_EQ(f.b.event_count(), 1) << "the replaced wire's state change went with it";

    auto* inputs = static_cast<test_input_array*>(adder_in->data);
    // Each input is keyed by its source's data pointer. The new source comes first and the moved
    // one second.
    EXPECT_EQ(inputs->keys, (std::vector<const void*>{s2->data, s1->data}));
    // With several sources there is no single block to point at, so samples are reached through
    // the array.
    EXPECT_EQ(adder_in->GetSamplePtr(), nullptr);

    connect_plugs(s3, in); // joins the same adder
    EXPECT_EQ(f.box.adders.size(), 1u);
    EXPECT_EQ(in->connectors.size(), 1u);
    EXPECT_EQ(adder_in->connectors.size(), 3u);
    EXPECT_EQ(inputs->keys.size(), 3u);
    // Keys and states run in parallel, one entry for each wire.
    EXPECT_EQ(inputs->states.size(), 3u);

    // The array follows its wires: a new state reaches the input keyed by
    // its source, and a removed wire takes its input along.
    inputs->set_input_state(adder_in->connectors[2], ST_RUN);
    EXPECT_EQ(inputs->states, (std::vector<state_type>{ST_STOP, ST_STOP, ST_RUN}));
    // This is the wire from s2, so s1 and s3 must remain, in that order.
    connector* w = adder_in->connectors[0];
    // Unhooks the wire from both plugs and drops its entry in the array; the connector object is
    // then deleted separately.
    w->Disconnect();
    delete w;
    EXPECT_EQ(inputs->keys, (std::vector<const void*>{s1->data, s3->data}));
}

TEST(EnginePlugConnect, ASecondMidiWireGoesThroughAMidiAdder) {
    plug_fixture f;
    UPlug* s1 = f.a.add(DR_OUT, DT_MIDI);
    UPlug* s2 = f.c.add(DR_OUT, DT_MIDI);
    UPlug* in = f.b.add(DR_IN, DT_MIDI);
    connect_plugs(s1, in);
    connect_plugs(s2, in);
    ASSERT_EQ(f.box.adder_types, std::vector<int32_t>{DT_MIDI});
    UPlug* adder_in = f.box.adders[0]->plugs[1];
    EXPECT_EQ(adder_in->connectors.size(), 2u);
    // The message has to arrive at the adder's input, since the second source no longer has a
    // direct wire to the receiver.
    static_cast<midi_output*>(s2->data)->send({3, 0x90});
    ASSERT_EQ(f.box.adders[0]->midi_posts.size(), 1u);
    EXPECT_EQ(f.box.adders[0]->midi_posts[0].input, adder_in);
}

TEST(EnginePlugConnect, FanInOfOtherDatatypesIsRefused) {
    plug_fixture f;
    UPlug* in = f.b.add(DR_IN, DT_FLOAT);
    connect_plugs(f.a.add(DR_OUT, DT_FLOAT), in);
    // Only audio and MIDI are shown to go through an adder; a second float wire throws, and the
    // first wire must survive the failed attempt.
    EXPECT_THROW(connect_plugs(f.c.add(DR_OUT, DT_FLOAT), in), std::invalid_argument);
    EXPECT_EQ(in->connectors.size(), 1u);
}

TEST(EnginePlugValues, SetValueTextRoutes) {
    plug_fixture f;
    // An unwired audio output: volts times 0.1 into every sample.
    UPlug* aout = f.a.add(DR_OUT, DT_AUDIO);
    aout->SetValueText("2.5");
    // 2.5 volts times 0.1 is 0.25 in each sample of the block. ASSERT stops at the first bad
    // sample instead of reporting all of them.
    for (int i = 0; i < f.engine.size; ++i) ASSERT_EQ(aout->GetSampleBlock()->GetAt(i), 0.25f);
    EXPECT_TRUE(aout->flags & PF_VALUE_PENDING);
    EXPECT_EQ(f.a.commands, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));

    // An unwired input: a hidden source on the I/O module holds the value.
    UPlug* fin = f.b.add(DR_IN, DT_FLOAT);
    fin->SetValueText("0.75");
    ASSERT_EQ(f.box.io.plugs.size(), 1u);
    UPlug* hidden = f.box.io.plugs[0];
    EXPECT_EQ(hidden->direction, DR_OUT);
    EXPECT_EQ(hidden->datatype, DT_FLOAT);
    ASSERT_EQ(fin->connectors.size(), 1u);
    EXPECT_EQ(fin->connectors[0]->source, hidden);
    // The first text reaches the input at once, through the wire from the new hidden source.
    EXPECT_EQ(*static_cast<float*>(fin->data), 0.75f);

    // A parameter plug's hidden source sits on the setter.
    UPlug* pin = f.b.add(DR_IN, DT_ENUM, PF_PARAMETER);
    pin->SetValueText("4");
    ASSERT_EQ(f.box.setter.plugs.size(), 1u);
    EXPECT_EQ(*static_cast<int16_t*>(pin->data), 4);

    // A wired input: the text goes into its source, sent on the audio thread.
    fin->SetValueText("-1.5");
    // The check reads the source and not the input: the value is stored there and flagged as
    // pending until the audio thread sends it on.
    EXPECT_EQ(*static_cast<float*>(hidden->data), -1.5f);
    EXPECT_TRUE(hidden->flags & PF_VALUE_PENDING);
    EXPECT_EQ(f.box.io.commands.size(), 1u);
    // The hidden source made by the first text is used again, not joined by a second one.
    EXPECT_EQ(f.box.io.plugs.size(), 1u);

    // A container plug whose partner is spliced: the text follows the alias.
    UPlug* wall = f.c.add(DR_CONTAINER_IO, DT_INT);
    UPlug* partner = f.c.add(DR_CONTAINER_IO, DT_INT);
    UPlug* inner = f.b.add(DR_IN, DT_INT);
    wall->linked_plug = partner;
    partner->alias = inner;
    // The text goes from wall to its linked partner, then through the partner's alias to inner,
    // which ends up holding 12. The wall itself gets no wire.
    wall->SetValueText("12");
    EXPECT_EQ(*static_cast<int32_t*>(inner->data), 12);
    EXPECT_FALSE(wall->IsConnected());

    // MIDI plugs and value outputs ignore text.
    UPlug* min = f.b.add(DR_IN, DT_MIDI);
    min->SetValueText("5");
    EXPECT_FALSE(min->IsConnected());
    UPlug* vout = f.a.add(DR_OUT, DT_FLOAT);
    vout->SetValueText("5");
    EXPECT_EQ(*static_cast<float*>(vout->data), 0.0f);
    // Still just the command from the audio output at the top, so the value output queued nothing.
    EXPECT_EQ(f.a.commands.size(), 1u);
}

TEST(EnginePlugValues, ParseValueIsLocaleFreeAndBounded) {
    struct row {
        int32_t datatype;
        const char* text;
        double expected;
    };
    // Values out of range stop at the limit of the type instead of wrapping: 70000 cut to 16 bits
    // would be 4464, but 32767 is expected. Likewise 1e300 gives FLT_MAX and not infinity. Text
    // that is no number gives 0, any nonzero number makes a bool true, and parsing ends at the
    // first character that does not fit, so "1,5" is 1.
    const row rows[] = {
        {DT_ENUM, "7", 7},
        {DT_ENUM, "70000", 32767},
        {DT_ENUM, "-70000", -32768},
        {DT_INT, "99999999999", INT32_MAX},
        {DT_INT, "-42", -42},
        {DT_INT, "junk", 0},
        {DT_BOOL, "0", 0},
        {DT_BOOL, "2", 1},
        {DT_FLOAT, "2.5", 2.5},
        {DT_FLOAT, "1e300", FLT_MAX},
        {DT_FLOAT, "-1e300", -FLT_MAX},
        {DT_FLOAT, "1,5", 1}, // a comma is never a decimal point
        {DT_DOUBLE, "1e300", 1e300},
        {DT_DOUBLE, "0.1", 0.1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " as type " + std::to_string(r.datatype));
        test_engine engine;
        test_module m{&engine};
        UPlug* p = m.add(DR_OUT, r.datatype);
        p->ParseValue(r.text);
        // A double holds each of the tested types without loss, so one exact comparison serves all
        // rows.
        double got = 0;
        switch (r.datatype) {
        case DT_ENUM:
            got = *static_cast<int16_t*>(p->data);
            break;
        case DT_INT:
            got = *static_cast<int32_t*>(p->data);
            break;
        case DT_BOOL:
            got = *static_cast<bool*>(p->data);
            break;
        case DT_FLOAT:
            got = *static_cast<float*>(p->data);
            break;
        case DT_DOUBLE:
            got = *static_cast<double*>(p->data);
            break;
        }
        EXPECT_EQ(got, r.expected);
    }
}

TEST(EnginePlugWires, RemovingAndSplicingKeepBothEndsConsistent) {
    // Container walls dissolve into direct wires: the alias takes the
    // wall's place on each of its wires.
    plug_fixture f;
    UPlug* out = f.a.add(DR_OUT, DT_FLOAT);
    UPlug* wall_out = f.c.add(DR_CONTAINER_IO, DT_FLOAT);
    UPlug* in1 = f.b.add(DR_IN, DT_FLOAT);
    UPlug* in2 = f.b.add(DR_IN, DT_FLOAT);
    new connector(wall_out, in1);
    new connector(wall_out, in2);
    wall_out->alias = out;
    // Here the wall is the source end of its wires: each one is moved to start at out, in the same
    // order, and the wall is left unconnected.
    wall_out->SpliceOut();
    EXPECT_FALSE(wall_out->IsConnected());
    ASSERT_EQ(out->connectors.size(), 2u);
    EXPECT_EQ(out->connectors[0]->destination, in1);
    EXPECT_EQ(out->connectors[1]->destination, in2);

    UPlug* wall_in = f.c.add(DR_CONTAINER_IO, DT_FLOAT);
    UPlug* in3 = f.b.add(DR_IN, DT_FLOAT);
    new connector(out, wall_in);
    wall_in->alias = in3;
    // The same on the destination end: the wire from out into the wall now ends at in3, which
    // makes it the third wire on out.
    wall_in->SpliceOut();
    ASSERT_EQ(in3->connectors.size(), 1u);
    EXPECT_EQ(in3->connectors[0]->source, out);
    EXPECT_EQ(out->connectors.size(), 3u);

    // Deleting a plug unhooks its wires from the partners.
    UPlug* in4 = f.c.add(DR_IN, DT_FLOAT);
    connect_plugs(out, in4);
    EXPECT_EQ(out->connectors.size(), 4u);
    // in4 was the last plug added to this module. Its entry must go before the delete, or the
    // module would keep a pointer to a destroyed plug.
    f.c.plugs.pop_back();
    delete in4;
    EXPECT_EQ(out->connectors.size(), 3u);

    EXPECT_TRUE(in1->HasActiveSource());
    f.a.flags |= 0x01; // an I/O module's outputs count as no active source
    EXPECT_FALSE(in1->HasActiveSource());
    // An output counts as its own active source, even on the module just flagged; only inputs look
    // at where their wire comes from.
    EXPECT_TRUE(out->HasActiveSource());
    EXPECT_FALSE(f.b.add(DR_IN, DT_FLOAT)->HasActiveSource());
    // The index is the plug's position in its module: in1 is 0 and in2 is 1.
    EXPECT_EQ(in2->GetIndex(), 1);

    // Marking sets the plug's flag and is passed on to the module that owns the plug, once for
    // each direction.
    in1->MarkDownstream();
    EXPECT_TRUE(in1->flags & PF_MARKED);
    EXPECT_EQ(f.b.downstream_marks, 1);
    in1->MarkUpstream();
    EXPECT_EQ(f.b.upstream_marks, 1);
}

TEST(EnginePlugWires, PlugsFromPinsAndClones) {
    test_engine engine;
    test_module m{&engine};
    float value = 0;
    float* block_ptr = nullptr;
    InterfaceObject audio_in(nullptr, pin_value_type::none, "In", DR_IN, DT_AUDIO, "", "", 0, "", &block_ptr);
    InterfaceObject multi(nullptr, pin_value_type::none, "Ins", DR_IN, DT_AUDIO, "", "", IO_MULTI_INPUT, "",
                          nullptr);
    // The pin's IO_ flags become PF_ flags on the plug: IO_PATCH_PARAM_INPUT yields PF_PARAMETER,
    // and IO_NO_VOICE_MARKING keeps PF_VOICE_MARKING off.
    InterfaceObject param(&value, pin_value_type::float32, "P", DR_IN, DT_FLOAT, "", "",
                          IO_NO_VOICE_MARKING | IO_PATCH_PARAM_INPUT, "", nullptr);
    UPlug a(audio_in, &m), b(multi, &m), c(param, &m);
    EXPECT_EQ(a.flags, static_cast<uint32_t>(PF_VOICE_MARKING));
    EXPECT_EQ(a.buffer_pointer, &block_ptr);
    EXPECT_EQ(b.flags, static_cast<uint32_t>(PF_VOICE_MARKING | PF_MULTI_INPUT));
    EXPECT_EQ(c.flags, static_cast<uint32_t>(PF_PARAMETER));
    EXPECT_EQ(c.data, &value);
    // The plug uses the pin's variable as its storage, so parsing writes straight into value,
    // which must outlive the plug.
    c.ParseValue("3.5");
    EXPECT_EQ(value, 3.5f);

    // A clone's copy owns nothing until it allocates its own storage.
    UPlug text(&m, DR_IN, DT_TEXT);
    text.AllocateData();
    EXPECT_TRUE(text.flags & PF_OWNS_DATA);
    // The data pointer is not copied. If it were, two plugs would refer to storage that only one
    // of them owns.
    UPlug copy(text, &m);
    EXPECT_EQ(copy.data, nullptr);
    copy.AllocateData();
    ASSERT_NE(copy.data, nullptr);
    EXPECT_NE(copy.data, text.data);
}

TEST(EngineSampleBlock, AlignedZeroedWithSpareFloats) {
    // Sizes that are not multiples of four are included so that a fill or add working on groups of
    // floats would show errors at the tail.
    for (int size : {1, 7, 64, 1009}) {
        SCOPED_TRACE(size);
        USampBlock b(size), other(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetBuffer()) % 16, 0u);
        // The block may be read past its size, up to the spare floats, and these must start at
        // zero too.
        for (int i = 0; i < size + USampBlock::spare; ++i) ASSERT_EQ(b.GetAt(i), 0.0f);
        b.Fill(1.0f);
        for (int i = 0; i < size; ++i) ASSERT_EQ(b.GetAt(i), 1.0f);
        EXPECT_EQ(b.GetAt(size), 0.0f) << "Fill covers the sub-block only";
        // Takes a start, a count and a value, so it sets samples 1 and 2. In a block of size 1
        // both lie among the spare floats, hence the size check below.
        other.FillRange(1, 2, 0.5f);
        b.Add(other);
        EXPECT_EQ(b.GetAt(0), 1.0f);
        if (size >= 3) {
            EXPECT_EQ(b.GetAt(1), 1.5f);
            EXPECT_EQ(b.GetAt(2), 1.5f);
        }
        other.FillRange(size, 100, 2.0f); // clipped to the spare floats
        // A count of 100 is cut at the end of the spare floats, and the last of them must still be
        // written.
        EXPECT_EQ(other.GetAt(size + USampBlock::spare - 1), 2.0f);
        b.Clear();
        EXPECT_EQ(b.GetAt(0), 0.0f);
    }
    // A block without samples is refused by the constructor.
    EXPECT_THROW(USampBlock(0), std::invalid_argument);
}
