#include "ug_doubles_fixture.h"

#include "engine/Module_Info.h"
#include "engine/USampBlock.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using piece = recording_module::piece;

// Two recording modules, source -> sink on the float pins ("Value" into
// "A" and into "B"), opened on an engine with sub-blocks of 64; the open
// announcements are run off by one block.
struct UgBaseWired : ::testing::Test {
    test_application app;
    QvAudioMaster engine{&app};
    recording_module source, sink;
    connector* to_a = nullptr;
    connector* to_b = nullptr;

    void SetUp() override {
        engine.SetSubBlockSize(64);
        make_plugs(source, engine);
        make_plugs(sink, engine);
        to_a = connect_plugs(source.get_plug(3), sink.get_plug(1));
        to_b = connect_plugs(source.get_plug(3), sink.get_plug(4));
        source.sort_number = 4;
        sink.sort_number = 0;
        start_modules(engine, {&source, &sink});
        engine.RunBlock(64);
        sink.pieces.clear();
        sink.events.clear();
    }
};

TEST_F(UgBaseWired, PiecesEndAtEventTimesAndValuesComeBeforeHandling) {
    const uint32_t t0 = engine.now(); // 64: the start of a sub-block
    source.value = 0.5f;
    sink.post_state_event(t0 + 10, to_b, ST_STATIC); // carries 0.5 for "B"
    source.value = 0.25f;
    sink.post_state_event(t0 + 10, to_a, ST_STATIC); // carries 0.25 for "A"
    sink.post_function_event<&recording_module::marker>(t0 + 20);

    engine.RunBlock(64);

    EXPECT_EQ(sink.pieces, (std::vector<piece>{{0, 10, t0}, {10, 10, t0 + 10}, {20, 44, t0 + 20}}));
    ASSERT_EQ(sink.events.size(), 3u);
    // Plug order at one time: "A" (plug 1) first; both values were in place
    // before the first was handled.
    EXPECT_EQ(sink.events[0].kind, UET_STAT_CHANGE);
    EXPECT_EQ(sink.events[0].a, 0.25f);
    EXPECT_EQ(sink.events[0].b, 0.5f);
    EXPECT_EQ(sink.events[1].kind, UET_STAT_CHANGE);
    EXPECT_EQ(sink.events[2].kind, UET_CALL);
    EXPECT_EQ(sink.markers, (std::vector<uint32_t>{t0 + 20}));
    // ST_STATIC is a one-off: the input reads ST_STOP afterwards.
    EXPECT_EQ(sink.get_plug(1)->state, ST_STOP);
}

TEST_F(UgBaseWired, ABlockOfNoSamplesRunsDueEventsAndLeavesLaterOnesQueued) {
    const uint32_t t0 = engine.now();
    sink.post_function_event<&recording_module::marker>(t0);
    sink.post_function_event<&recording_module::marker>(t0 + 5);
    engine.RunBlock(0);
    EXPECT_EQ(engine.now(), t0);
    EXPECT_EQ(sink.markers, (std::vector<uint32_t>{t0}));
    engine.RunBlock(64);
    EXPECT_EQ(sink.markers, (std::vector<uint32_t>{t0, t0 + 5}));
}

TEST_F(UgBaseWired, StaticRoutineSleepsAfterOneSubBlockAndAnEventWakesItAtItsTime) {
    sink.go_static();            // countdown 64 = the sub-block size
    engine.SetSubBlockSize(128); // fixed once started: stays 64
    EXPECT_EQ(engine.sub_block_size(), 64);

    engine.RunBlock(32);
    engine.RunBlock(32); // the countdown runs out: the routine becomes process_sleep
    EXPECT_TRUE(engine.IsLinked(&sink));
    engine.RunBlock(32); // idle in process_sleep: it leaves the run list
    EXPECT_FALSE(engine.IsLinked(&sink));
    EXPECT_TRUE(sink.waiting);
    EXPECT_EQ(sink.pieces.size(), 2u);

    engine.RunBlock(64);
    EXPECT_EQ(sink.pieces.size(), 2u); // costs nothing while waiting

    const uint32_t now = engine.now();
    sink.post_function_event<&recording_module::marker>(now + 5);
    EXPECT_TRUE(engine.IsLinked(&sink));
    EXPECT_FALSE(sink.waiting);
    EXPECT_EQ(sink.clock, now);
    engine.RunBlock(32);
    EXPECT_EQ(sink.markers, (std::vector<uint32_t>{now + 5}));
}

TEST_F(UgBaseWired, SleepAndWake) {
    sink.sleep();
    EXPECT_FALSE(engine.IsLinked(&sink));
    EXPECT_TRUE(sink.flags & UGF_SLEEP);
    // Events queue while asleep but do not bring it back.
    sink.post_function_event<&recording_module::marker>(engine.now() + 1);
    engine.RunBlock(64);
    EXPECT_TRUE(sink.pieces.empty());
    sink.wake();
    EXPECT_TRUE(engine.IsLinked(&sink));
    engine.RunBlock(64);
    // The overdue event is handled at the rejoin time.
    EXPECT_EQ(sink.markers, (std::vector<uint32_t>{128}));

    // A module that never sleeps stays in the run list.
    source.flags |= UGF_NEVER_SLEEPS;
    source.sleep();
    EXPECT_TRUE(engine.IsLinked(&source));
    EXPECT_FALSE(source.flags & UGF_SLEEP);
}

TEST_F(UgBaseWired, AsleepAndWaitingRejoinsOnlyWithEventsQueued) {
    sink.sleep_until_event();
    sink.sleep();
    sink.wake();
    EXPECT_FALSE(engine.IsLinked(&sink)); // nothing queued: still waiting
    sink.sleep();
    sink.post_function_event<&recording_module::marker>(engine.now());
    EXPECT_FALSE(engine.IsLinked(&sink));
    sink.wake();
    EXPECT_TRUE(engine.IsLinked(&sink));
}

TEST_F(UgBaseWired, CommandOneTransmitsPendingOutputsOnly) {
    sink.on_command(1, 0); // nothing pending
    source.on_command(1, 0);
    EXPECT_FALSE(sink.has_events());

    source.get_plug(3)->flags |= PF_VALUE_PENDING;
    source.value = 2.0f;
    source.on_command(1, 0);
    EXPECT_FALSE(source.get_plug(3)->flags & PF_VALUE_PENDING);
    engine.RunBlock(64);
    ASSERT_EQ(sink.events.size(), 2u); // one per wire
    EXPECT_EQ(sink.events[0].a, 2.0f);
    EXPECT_EQ(sink.events[0].b, 2.0f);
}

TEST_F(UgBaseWired, SetPinEventSetsTheValueAndAnnouncesIt) {
    ug_event* e =
        source.new_event(engine.now() + 3, UET_SET_PIN, 0, 0, reinterpret_cast<intptr_t>(source.get_plug(3)));
    const float v = 7.5f;
    std::memcpy(&e->parm2, &v, 4);
    source.add_event(e, true);
    engine.RunBlock(64);
    EXPECT_EQ(source.value, 7.5f);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].time, engine.now() - 64 + 3);
    EXPECT_EQ(sink.a, 7.5f);
}

TEST(UgBaseMessages, ShowMessageNamesTheModuleAndRefreshIsSentOnce) {
    test_application app;
    QvAudioMaster engine(&app);
    recording_module m;
    make_plugs(m, engine);
    m.show_message("cannot open file", 0x30);

    test_document doc;
    doc.handle = 77;
    doc.engine = &engine;
    doc.title = "Osc 2";
    recording_module named;
    named.setup_from_document(&doc);
    named.show_message("bad");
    named.request_refresh();
    named.request_refresh(); // still pending on the UI side: nothing sent

    const auto sent = app.take_messages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].id, fourcc("mbox"));
    EXPECT_EQ(sent[0].handle, app.handle);
    EXPECT_EQ(sent[0].text, "recording_module : cannot open file");
    EXPECT_EQ(sent[0].flags, 0x30);
    EXPECT_EQ(sent[1].text, "Osc 2 : bad");
    EXPECT_EQ(sent[2].id, fourcc("refr"));
    EXPECT_EQ(sent[2].handle, 77u);
}

TEST(UgBaseMessages, ARefreshTheFullRingRefusedCanBeAskedAgain) {
    test_application app;
    QvAudioMaster engine(&app);
    test_document doc;
    doc.handle = 5;
    doc.engine = &engine;
    recording_module m;
    m.setup_from_document(&doc);
    int fillers = 0;
    while (my_msg_que_output_stream(app.to_ui, 9, fourcc("fill")).send()) ++fillers;
    m.request_refresh();
    EXPECT_FALSE(doc.refresh_pending) << "the claim is given back";
    const auto drained = app.take_messages();
    ASSERT_EQ(static_cast<int>(drained.size()), fillers);
    m.request_refresh();
    const auto sent = app.take_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, fourcc("refr"));
    EXPECT_TRUE(doc.refresh_pending);
}

// A document with the recording module's five pins, a spare copy of pin 1
// (made from direction and datatype alone) after plug 1, an unused spare and
// a feature plug that has no DSP side.
struct UgBaseDocument : ::testing::Test {
    test_application app;
    QvAudioMaster engine{&app};
    Module_Info type{"Recorder", "", 0, 0, nullptr, nullptr, 0, "", -1};
    test_document doc;

    void SetUp() override {
        doc.handle = 900;
        doc.engine = &engine;
        doc.type = &type; // lists its own pins
        auto plug = [](int pin, int dir, int dt, int flags = 0) {
            document_plug_info p;
            p.pin_index = pin;
            p.direction = dir;
            p.datatype = dt;
            p.flags = flags;
            return p;
        };
        doc.plugs = {plug(0, DR_IN, DT_AUDIO),
                     plug(1, DR_IN, DT_FLOAT),
                     plug(1, DR_IN, DT_FLOAT, IO_AUTODUPLICATE),
                     plug(1, DR_IN, DT_FLOAT, IO_AUTODUPLICATE),
                     plug(9, DR_PARAMETER, DT_TEXT, IO_UI_FEATURE),
                     plug(2, DR_OUT, DT_AUDIO),
                     plug(3, DR_OUT, DT_FLOAT),
                     plug(4, DR_IN, DT_FLOAT)};
        doc.plugs[3].unused_spare = true;
        doc.plugs[1].uses_own_value = true;
        doc.plugs[1].value_text = "1.5";
        doc.plugs[6].uses_own_value = true;
        doc.plugs[6].value_text = "4";
    }
};

TEST_F(UgBaseDocument, PlugsFollowTheDocumentAndRegisterUnderItsHandle) {
    recording_module m;
    m.setup_from_document(&doc);
    ASSERT_EQ(m.plug_count(), 6);
    EXPECT_EQ(m.get_plug(1)->data, &m.a);
    EXPECT_EQ(m.get_plug(2)->data, nullptr); // the spare copy has no variable
    EXPECT_EQ(m.get_plug(2)->datatype, DT_FLOAT);
    EXPECT_EQ(m.get_plug(3)->direction, DR_OUT);
    EXPECT_EQ(m.get_plug(5)->data, &m.b);
    EXPECT_EQ(m.audio_inputs, 1);
    EXPECT_EQ(m.audio_outputs, 1);
    EXPECT_EQ(engine.FindMsgTarget(900), &m);
    EXPECT_EQ(m.get_plug_by_name("B"), m.get_plug(5));
    EXPECT_EQ(m.get_plug_by_name("b"), nullptr);
    const char* const names[] = {"b", "B", "A"};
    UPlug* found[3];
    m.get_plugs_by_name(names, found, 3);
    EXPECT_EQ(found[0], nullptr);
    EXPECT_EQ(found[1], m.get_plug(5));
    EXPECT_EQ(found[2], m.get_plug_by_name("A"));
    EXPECT_THROW(m.get_plug(6), std::out_of_range);

    // A second object of the same document keeps the first registration.
    recording_module second;
    second.setup_from_document(&doc);
    EXPECT_EQ(engine.FindMsgTarget(900), &m);
    EXPECT_EQ(second.get_handle(), 900u);
    EXPECT_EQ(second.get_original(), &m);
}

TEST_F(UgBaseDocument, ValuesGoToTheDspPlugOfTheSamePosition) {
    // Hidden sources for unwired inputs come from the container's I/O module.
    struct test_box : ug_base, plug_container {
        recording_module io;
        ug_base* create_instance() override { return nullptr; }
        plug_container* as_plug_container() override { return this; }
        plug_owner* create_adder(int32_t) override { return nullptr; }
        plug_owner* get_io_module() override { return &io; }
        plug_owner* get_setter_module() override { return &io; }
    } box;
    box.io.set_engine(&engine);
    doc.plugs[5].uses_own_value = true; // the audio output
    doc.plugs[5].value_text = "2.5";
    doc.plugs[7].uses_own_value = true; // "B", after the unused spare
    doc.plugs[7].value_text = "3";

    recording_module m;
    m.set_parent_container(&box);
    m.setup_from_document(&doc);
    m.load_plug_values();

    EXPECT_EQ(m.a, 1.5f);
    EXPECT_EQ(m.b, 3.0f);
    EXPECT_EQ(m.get_plug(3)->GetSampleBlock()->GetAt(0), 0.25f);
    EXPECT_EQ(box.io.plug_count(), 2);
    // The output's value is announced through command 1, handled at once
    // while the engine is not running.
    EXPECT_EQ(m.commands, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    EXPECT_FALSE(m.get_plug(3)->flags & PF_VALUE_PENDING);
}

TEST_F(UgBaseDocument, ACloneBuildsEveryPlugLikeTheOriginal) {
    recording_module m;
    m.setup_from_document(&doc);
    struct no_clones : clone_lookup {
        ug_base* find_clone(const ug_base*) const override { return nullptr; }
    } lookup;
    m.flags |= UGF_POLYPHONIC | UGF_OPEN;
    m.sort_number = 12;
    std::unique_ptr<ug_base> c(m.clone(lookup));
    auto* clone = static_cast<recording_module*>(c.get());
    ASSERT_EQ(clone->plug_count(), m.plug_count());
    for (int i = 0; i < m.plug_count(); ++i) {
        EXPECT_EQ(clone->get_plug(i)->direction, m.get_plug(i)->direction) << i;
        EXPECT_EQ(clone->get_plug(i)->datatype, m.get_plug(i)->datatype) << i;
    }
    EXPECT_EQ(clone->get_plug(1)->data, &clone->a);
    EXPECT_EQ(clone->get_plug(5)->data, &clone->b);
    EXPECT_NE(clone->get_plug(3)->data, m.get_plug(3)->data); // its own sample block
    EXPECT_EQ(clone->flags, UGF_POLYPHONIC | UGF_CLONE);
    EXPECT_EQ(clone->sort_number, 12);
    EXPECT_EQ(m.next_clone, clone);
    EXPECT_EQ(clone->get_handle(), 900u);
    EXPECT_EQ(engine.FindMsgTarget(900), &m);
    EXPECT_EQ(clone->get_original(), &m);
}

// Damaged stored layouts: the five pins each get one plug, in pin order,
// bound to the module's variables; what fits no pin is left out and named.
struct damage_case {
    const char* what;
    void (*damage)(std::vector<document_plug_info>& plugs);
    int left_out;
};
const damage_case damage_cases[] = {
    {"sound", [](auto&) {}, 0},
    {"pin index beyond the pins", [](auto& p) { p[2].pin_index = 0x7fff; }, 1},
    {"negative pin index", [](auto& p) { p[0].pin_index = -1; }, 1},
    {"direction not the pin's", [](auto& p) { p[1].direction = DR_OUT; }, 1},
    {"data type not the pin's", [](auto& p) { p[4].datatype = DT_TEXT; }, 1},
    {"a second record of a pin", [](auto& p) { p[4].pin_index = 1; }, 1},
    {"stored out of pin order", [](auto& p) { std::reverse(p.begin(), p.end()); }, 0},
    {"records missing", [](auto& p) { p.erase(p.begin(), p.begin() + 2); }, 0},
};

TEST_F(UgBaseDocument, DamagedLayoutsGiveEveryPinItsPlugInPinOrder) {
    doc.title = "Rec";
    const std::vector<document_plug_info> sound = {doc.plugs[0], doc.plugs[1], doc.plugs[5], doc.plugs[6],
                                                   doc.plugs[7]};
    for (const damage_case& c : damage_cases) {
        SCOPED_TRACE(c.what);
        doc.plugs = sound;
        c.damage(doc.plugs);
        recording_module m;
        m.setup_from_document(&doc);
        ASSERT_EQ(m.plug_count(), 5);
        EXPECT_EQ(m.get_plug(0)->buffer_pointer, &m.in);
        EXPECT_EQ(m.get_plug(1)->data, &m.a);
        EXPECT_EQ(m.get_plug(2)->buffer_pointer, &m.out);
        EXPECT_EQ(m.get_plug(3)->data, &m.value);
        EXPECT_EQ(m.get_plug(4)->data, &m.b);
        // Every record kept maps to the plug of its pin.
        for (int i = 0; i < doc.GetPlugCount(); ++i) {
            const int k = m.plug_of_document_plug(i);
            if (k >= 0) {
                EXPECT_EQ(m.get_plug(k)->datatype, doc.plugs[static_cast<size_t>(i)].datatype);
            }
        }
        const auto sent = app.take_messages();
        ASSERT_EQ(sent.size(), c.left_out ? 1u : 0u);
        if (c.left_out) {
            EXPECT_EQ(sent[0].text, "Rec : 1 of its stored plugs fit none of its pins and are left out.");
        }
    }
}

TEST_F(UgBaseDocument, PinsTheDocumentLacksTakeTheirDefaults) {
    struct test_box : ug_base, plug_container {
        recording_module io;
        ug_base* create_instance() override { return nullptr; }
        plug_container* as_plug_container() override { return this; }
        plug_owner* create_adder(int32_t) override { return nullptr; }
        plug_owner* get_io_module() override { return &io; }
        plug_owner* get_setter_module() override { return &io; }
    } box;
    box.io.set_engine(&engine);
    doc.plugs = {doc.plugs[5]}; // "Out" only
    recording_module m;
    m.set_parent_container(&box);
    m.setup_from_document(&doc);
    m.load_plug_values();
    // A hidden source for each input: "In", "A" and "B".
    EXPECT_EQ(box.io.plug_count(), 3);
    for (int k : {0, 1, 4}) EXPECT_EQ(m.get_plug(k)->connectors.size(), 1u) << k;
}

} // namespace

namespace {

// The module of ug_base.h's comment, as written there.
class ug_gain : public ug_base {
public:
    ug_gain() { set_process(&ug_gain::process_run); }
    ug_base* create_instance() override { return new (std::nothrow) ug_gain; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal In", DR_IN, DT_AUDIO, "0", "", 0,
                          "", &in_);
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal Out", DR_OUT, DT_AUDIO, "0", "",
                          0, "", &out_);
    }
    void on_plug_state_change(uint32_t t, connector*, state_type) override {
        if (get_plug(0)->state == ST_RUN) {
            set_process(&ug_gain::process_run);
            get_plug(1)->TransmitState(t, ST_RUN);
        } else {
            set_process(&ug_gain::process_static);
            reset_sleep_countdown();
            get_plug(1)->TransmitState(t, ST_STATIC);
        }
    }

private:
    void process_run(int offset, int count) {
        for (int i = 0; i < count; ++i) out_[offset + i] = 0.5f * in_[offset + i];
    }
    void process_static(int offset, int count) {
        process_run(offset, count);
        sleep_countdown -= count;
        if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
    }
    float* in_ = nullptr;
    float* out_ = nullptr;
};

// source -> gain -> sink on the audio pins: the gain settles while its input
// stands still, costs nothing asleep, and follows its input when it moves.
TEST(UgBaseExample, GainSettlesSleepsAndFollowsItsInput) {
    QvAudioMaster engine(nullptr);
    engine.SetSubBlockSize(64);
    recording_module source, sink;
    ug_gain gain;
    for (ug_base* m : std::initializer_list<ug_base*>{&source, &gain, &sink}) make_plugs(*m, engine);
    connect_plugs(source.get_plug(2), gain.get_plug(0));
    connect_plugs(gain.get_plug(1), sink.get_plug(0));
    source.sort_number = 8;
    gain.sort_number = 4;
    sink.sort_number = 0;
    USampBlock& in = *source.get_plug(2)->GetSampleBlock();
    USampBlock& out = *gain.get_plug(1)->GetSampleBlock();
    in.Fill(0.8f);
    start_modules(engine, {&source, &gain, &sink});

    engine.RunBlock(64);
    engine.RunBlock(64);
    EXPECT_FALSE(engine.IsLinked(&gain));
    EXPECT_FLOAT_EQ(out.GetAt(0), 0.4f);
    EXPECT_FLOAT_EQ(out.GetAt(63), 0.4f);

    // The source starts to move 16 samples into the next block.
    source.during = [&](recording_module& self, int offset, int count) {
        for (int i = 0; i < count; ++i) in.SetAt(offset + i, static_cast<float>(offset + i));
        if (self.clock == 128) self.get_plug(2)->TransmitState(128 + 16, ST_RUN);
    };
    engine.RunBlock(64);
    EXPECT_TRUE(engine.IsLinked(&gain));
    EXPECT_FLOAT_EQ(out.GetAt(15), 0.4f); // still the settled value
    EXPECT_FLOAT_EQ(out.GetAt(16), 8.0f);
    EXPECT_FLOAT_EQ(out.GetAt(63), 31.5f);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.back().time, 144u); // the gain passed ST_RUN on at once
    EXPECT_EQ(sink.get_plug(0)->state, ST_RUN);
}

} // namespace
