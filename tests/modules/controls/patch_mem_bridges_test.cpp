// The patch-memory bridges alone (a value in is the value out at once, and
// any input state change announces the output), and the patch-parameter
// watcher reporting what a watched output carries.
#include "modules/controls/ug_patch_mem_bridges.h"
#include "modules/controls/ug_patch_param_watcher.h"

#include "document/dsp_patch_parameter.h"
#include "document/persistance_registry.h"
#include "engine/ModuleRegistry.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/pin_list.h"
#include "tests/document/patch_rig_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace patch_test;

namespace {

// A text output and a text input that records what it was told.
class text_source : public ug_base {
public:
    ug_base* create_instance() override { return new text_source; }
    // Binds the pin to the member, so a test sets text first and then calls TransmitState on plug
    // 0 to announce it.
    void list_interface(InterfaceObjectArray& list) override { pin_list(list).text_out("Text", &text); }
    CString text;
};

class text_sink : public ug_base {
public:
    ug_base* create_instance() override { return new text_sink; }
    void list_interface(InterfaceObjectArray& list) override { pin_list(list).text_in("Text", &text); }
    void on_plug_state_change(uint32_t time, connector*, state_type s) override {
        // The std::string takes a copy, so an entry keeps the text as it stood at this call,
        // whatever the member holds later.
        seen.push_back({time, s, text.c_str()});
    }
    CString text;
    struct entry {
        uint32_t time;
        state_type state;
        std::string text;
    };
    // In order of arrival. Tests clear it after start(), so that only their own announcements are
    // counted.
    std::vector<entry> seen;
};

// One bridge set up from a document module, with an engine but no container. The bench deletes the
// bridge it is given; the source and sink stay with the test.
struct bridge_bench {
    test_application app;
    // Declared after app, which it points to, and so destroyed before it.
    QvAudioMaster engine{&app};
    test_document doc;
    ug_base* bridge;

    // The document needs its engine and type before setup_from_document() reads it. Plug data is
    // allocated last, once the plugs exist and are counted.
    bridge_bench(const char* type, ug_base* b) : bridge(b) {
        engine.SetSubBlockSize(64);
        doc.engine = &engine;
        doc.handle = 0x6100;
        doc.type = ModuleRegistry::Instance().LookupModule(type);
        bridge->setup_from_document(&doc);
        bridge->count_stream_plugs();
        bridge->allocate_plug_data();
    }
    ~bridge_bench() {
        // Connectors go before the plugs they join. Sources and sinks are declared after the bench
        // in the tests and die first, so the tests cut their own ends before leaving.
        for (int i = 0; i < bridge->plug_count(); ++i) bridge->get_plug(i)->DeleteConnectors();
        delete bridge;
    }
    // Sources run before the bridge, sinks after it.
    void start(ug_base& source, ug_base& sink) {
        // The higher sort number runs first: 8, 4, 0. A value can then cross the bridge and reach
        // the sink within one block.
        source.sort_number = 8;
        bridge->sort_number = 4;
        sink.sort_number = 0;
        engine.Start(nullptr);
        for (ug_base* m : {&source, bridge, &sink}) m->open();
        // Lets the announcements made at opening pass, so that tests can clear the sink and start
        // from nothing.
        engine.RunBlock(64);
    }
};

TEST(PatchMemBridges, AValueInIsTheValueOutAtTheSameSampleAndAnnouncedStatic) {
    struct {
        const char* type;
        // A factory rather than an object, since each bench deletes its bridge. The lambdas
        // capture nothing and so convert to plain function pointers.
        ug_base* (*make)();
        int in, out, value_plug; // value_plug: the source's and sink's (0 float, 1 enum)
    } cases[] = {
        {"PatchMemFloatIn", [] { return static_cast<ug_base*>(new ug_param_float_in2); }, ug_param_float_in2::pl_value,
         ug_param_float_in2::pl_value_out, 0},
        {"PatchMemFloatOut", [] { return static_cast<ug_base*>(new ug_param_float_out2); },
         ug_param_float_out2::pl_value_in, ug_param_float_out2::pl_p, 0},
        {"PatchMemFloatOutB", [] { return static_cast<ug_base*>(new ug_param_float_out2); },
         ug_param_float_out2::pl_value_in, ug_param_float_out2::pl_p, 0},
        {"PatchMemListIn2", [] { return static_cast<ug_base*>(new ug_param_enum_in2); }, ug_param_enum_in2::pl_value,
         ug_param_enum_in2::pl_list_out, 1},
    };
    for (const auto& c : cases) {
        bridge_bench b(c.type, c.make());
        ASSERT_EQ(b.bridge->plug_count(), 2) << c.type << ": the panel-side pins have no plug";
        param_source src;
        param_sink sink;
        make_plugs(src, b.engine);
        make_plugs(sink, b.engine);
        connect_plugs(src.get_plug(c.value_plug), b.bridge->get_plug(c.in));
        connect_plugs(b.bridge->get_plug(c.out), sink.get_plug(c.value_plug));
        b.start(src, sink);
        sink.values.clear();
        // Ten samples into the next block, so a bridge that announced at the block's start instead
        // would show a different time.
        const uint32_t t = b.engine.now() + 10;
        // Both values are set, but only the plug chosen by value_plug is announced.
        src.f = 2.5f;
        src.e = 2;
        src.get_plug(c.value_plug)->TransmitState(t, ST_STATIC);
        b.engine.RunBlock(64);
        // An assertion that stops the test, since the lines below read values[0].
        ASSERT_EQ(sink.values.size(), 1u) << c.type;
        EXPECT_EQ(sink.values[0].time, t) << c.type;
        if (c.value_plug == 0)
            EXPECT_EQ(sink.values[0].f, 2.5f) << c.type;
        else
            EXPECT_EQ(sink.values[0].e, 2) << c.type;
        // The same value again still re-announces the output.
        src.get_plug(c.value_plug)->TransmitState(t + 64, ST_STATIC);
        // The engine has moved on 64 samples, so t + 64 is again ten samples into this block. The
        // count rises from 1 to 2 although the value stays the same.
        b.engine.RunBlock(64);
        EXPECT_EQ(sink.values.size(), 2u) << c.type;
        // The bridge lives until the end of the loop body, after src and sink are gone, so no
        // connector may still lead to them.
        for (ug_base* m : {static_cast<ug_base*>(&src), static_cast<ug_base*>(&sink)})
            for (int i = 0; i < m->plug_count(); ++i) m->get_plug(i)->DeleteConnectors();
    }
}

TEST(PatchMemBridges, TheTextBridgePassesItsText) {
    bridge_bench b("Patch Mem - Text in", new ug_param_text_in);
    text_source src;
    text_sink sink;
    make_plugs(src, b.engine);
    make_plugs(sink, b.engine);
    connect_plugs(src.get_plug(0), b.bridge->get_plug(ug_param_text_in::pl_value));
    connect_plugs(b.bridge->get_plug(ug_param_text_in::pl_text_out), sink.get_plug(0));
    b.start(src, sink);
    sink.seen.clear();
    const uint32_t t = b.engine.now() + 5;
    // Set before the announcement, because the bridge passes on what the output holds when it is
    // told.
    src.text = "Grand Piano";
    src.get_plug(0)->TransmitState(t, ST_STATIC);
    b.engine.RunBlock(64);
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0].time, t);
    EXPECT_EQ(sink.seen[0].state, ST_STATIC);
    EXPECT_EQ(sink.seen[0].text, "Grand Piano");
    src.get_plug(0)->DeleteConnectors();
    sink.get_plug(0)->DeleteConnectors();
}

// "ppc" messages of one twin: the flag byte, then the value's bytes.
std::vector<std::vector<uint8_t>> ppc_of(test_application& app, qv::msg_handle twin, int value_size) {
    // Walks the bytes sent to the UI as messages of handle, id, flag and value, and keeps those of
    // one twin without their 8-byte header. A negative value_size means text. The buffer must hold
    // values of one kind, as messages of other twins are measured by the same value_size.
    std::vector<std::vector<uint8_t>> out;
    const std::vector<uint8_t> bytes = take_bytes(app.to_ui);
    size_t i = 0;
    // Copied with memcpy because words can start at odd offsets, such as the text count at i + 9.
    const auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    while (i + 8 <= bytes.size()) {
        const uint32_t handle = word(i), id = word(i + 4);
        EXPECT_EQ(id, static_cast<uint32_t>(fourcc("ppc")));
        // The flag byte plus the value: 5 for a float, which makes a message of 13 bytes with its
        // header.
        size_t n = 1 + static_cast<size_t>(value_size);
        // "kick.wav" and its closing zero are 9 units, so n = 1 + 4 + 18 = 23.
        if (value_size < 0) n = 1 + 4 + 2 * word(i + 9); // text: count, then UTF-16 units
        if (handle == twin) out.emplace_back(bytes.begin() + long(i + 8), bytes.begin() + long(i + 8 + n));
        i += 8 + n;
    }
    return out;
}

TEST(PatchParamWatcher, EveryStaticAnnouncementSendsTheValueEvenWhenUnchanged) {
    twin_rig rig;
    auto* twin = rig.init(DSP_PP_TYPE_FLOAT, 0x9001, -1, -1, std::vector<uint8_t>{0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0x80, 0x3f});
    ASSERT_NE(twin, nullptr);
    // Ties the parameter to the float output that the watcher will listen to.
    twin->SetPlug(rig.source.get_plug(0));
    ug_patch_param_watcher w;
    make_plugs(w, rig.engine);
    w.watch_parameter(twin);
    // Watching one parameter brings the count to 3, with the new input at index 2, which twin_of()
    // maps back to the twin.
    ASSERT_EQ(w.plug_count(), 3);
    EXPECT_EQ(w.twin_of(2), twin);
    w.open();
    rig.run(); // what it watches from the start
    // Drops what the first run sent, so the count below covers the two announcements alone.
    take_bytes(rig.app.to_ui);
    rig.source.f = 0.75f;
    // Both rounds announce the same 0.75, three samples into a block; a watcher that compared
    // values would send only one message.
    for (int i = 0; i < 2; ++i) {
        rig.source.get_plug(0)->TransmitState(rig.engine.now() + 3, ST_STATIC);
        rig.run();
    }
    const auto sent = ppc_of(rig.app, 0x9001, 4);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& m : sent) {
        float v;
        // The value starts at byte 1, behind the flag, and is copied because it need not be
        // aligned.
        std::memcpy(&v, &m[1], 4);
        EXPECT_EQ(m[0], 0);
        EXPECT_EQ(v, 0.75f);
    }
    // w is destroyed before rig, so its input is cut from the source while both still exist.
    w.get_plug(2)->DeleteConnectors();
}

TEST(PatchParamWatcher, ATextParameterGetsTextStorageAndSendsItsText) {
    twin_rig rig;
    std::vector<uint8_t> empty_text{1, 0, 0, 0, 0, 0};
    auto* twin = rig.init(DSP_PP_TYPE_TEXT, 0x9004, -1, -1, empty_text, empty_text);
    ASSERT_NE(twin, nullptr);
    text_source src;
    make_plugs(src, rig.engine);
    twin->SetPlug(src.get_plug(0));
    ug_patch_param_watcher w;
    make_plugs(w, rig.engine);
    w.watch_parameter(twin);
    ASSERT_EQ(w.plug_count(), 3);
    UPlug* in = w.get_plug(2);
    // The input takes the type of the watched parameter, where the float parameter needed no
    // storage check.
    EXPECT_EQ(in->datatype, DT_TEXT);
    ASSERT_NE(in->data, nullptr) << "text storage";
    w.open();
    src.open();
    rig.run();
    take_bytes(rig.app.to_ui);
    src.text = "kick.wav";
    src.get_plug(0)->TransmitState(rig.engine.now() + 1, ST_STATIC);
    rig.run();
    const auto sent = ppc_of(rig.app, 0x9004, -1);
    ASSERT_EQ(sent.size(), 1u);
    std::u16string text;
    // Units start at byte 5, after the flag and the 4-byte count, low byte first: 0x6B | 0x00 << 8
    // is 'k'.
    for (size_t k = 5; k + 1 < sent[0].size(); k += 2) text += static_cast<char16_t>(sent[0][k] | sent[0][k + 1] << 8);
    // The closing zero is sent as a unit of its own and counted, so it belongs to the expected
    // string.
    EXPECT_EQ(text, std::u16string(u"kick.wav") + u'\0');
    in->DeleteConnectors();
}

} // namespace
