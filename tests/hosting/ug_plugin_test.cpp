// Engine objects of external modules: the host callback's answers, runs cut
// at events, pins and text variables, bad callbacks and "sdk" messages,
// through the test libraries' real instances.
#include "tests/hosting/external_module_fixture.h"
#include "tests/plugins/module_library/gain_module.h"
#include "tests/plugins/module_library/probe_module.h"

#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/midi_io.h"
#include "hosting/sdk_message.h"
#include "hosting/ug_plugin2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The two kinds of instance keep different records, so the flag has to be read before the record
// is cast; the wrong type would read the log from the wrong place.
probe::log& log_of(const ug_plugin& m) {
    if (m.instance().newer) return external_module_rig::record_of<probe::newer_instance>(m).log;
    return external_module_rig::record_of<probe::older_instance>(m).log;
}

// Valid only for modules made from the gain library, since the record is cast without a check.
gain_module::engine_state& state_of(const ug_plugin& m) {
    return external_module_rig::record_of<gain_module::engine_instance>(m).state;
}

// Copies the sample counts of the process calls logged so far, one entry per call; a log reset to
// zero calls gives an empty list.
std::vector<int32_t> call_counts(const probe::log& log) {
    return {log.call_counts, log.call_counts + log.calls};
}

// The plug's data is taken to be a CString, so only text plugs may be asked for.
CString text_of(const ug_plugin& m, int plug) {
    return *static_cast<const CString*>(m.get_plug(plug)->data);
}

// Records what reaches its one MIDI input.
class midi_sink : public ug_base {
public:
    ug_base* create_instance() override { return new midi_sink; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(&in, pin_value_type::midi_input, "MIDI In", DR_IN, DT_MIDI, "", "", 0, "", nullptr);
    }
    // Keeps each message as it arrives, with its time. The plug is ignored because the sink has a
    // single input.
    void post_midi_event(uint32_t time, int32_t message, UPlug*) override { seen.push_back({time, message}); }
    std::vector<midi_record> seen;
    midi_input in;
};

TEST(UgPlugin, HostCallbackAnswersVersionCountsAndNothingOutsideItsTable) {
    external_module_rig r;
    r.load("probe.qvm");
    r.load("older_probe.qvm");
    for (const char* id : {"probe.module", "older.probe"}) {
        SCOPED_TRACE(id);
        ug_plugin& m = r.add(id);
        EXPECT_EQ(m.instance().newer, std::string(id) == "probe.module");
        // The engine class follows the kind of instance: a newer one is run by ug_plugin2, an
        // older one by another ug_plugin, and the flag and the class must agree.
        EXPECT_EQ(dynamic_cast<ug_plugin2*>(&m) != nullptr, m.instance().newer);
        EXPECT_EQ(probe_call(m, QVM_HOST_VERSION), 101300);
        EXPECT_EQ(probe_call(m, QVM_HOST_PLUG_COUNT), probe::pin_count);
        EXPECT_EQ(probe_call(m, QVM_HOST_AUDIO_INPUTS), 1);
        EXPECT_EQ(probe_call(m, QVM_HOST_AUDIO_OUTPUTS), 1);
        EXPECT_EQ(probe_call(m, QVM_HOST_HANDLE), static_cast<intptr_t>(r.document_of(m).handle));
        EXPECT_EQ(probe_call(m, QVM_HOST_SAMPLES, probe::pn_out),
                  reinterpret_cast<intptr_t>(m.get_plug(probe::pn_out)->GetSamplePtr()));
        EXPECT_EQ(probe_call(m, QVM_HOST_REREAD_PROCESS), 0);
        // One value below zero, 25, and two far larger ones: an opcode outside the table has to be
        // answered 0, even with an index and a value that would suit other opcodes.
        for (int32_t outside : {-1, 25, 99, 1 << 20}) EXPECT_EQ(probe_call(m, outside, 1, 1), 0) << outside;
    }
}

TEST(UgPlugin, OpenAndCloseTellTheModuleInOrderAndTextVariablesEndNull) {
    external_module_rig r(32, 48000.0);
    r.load("gain_module.qvm");
    Module_Info_Plugin& t = r.type(gain_module::id);
    // The face pin is the document's: listed, flagged, and no engine plug.
    ASSERT_EQ(t.GetPinList().size(), static_cast<size_t>(gain_module::pin_count));
    EXPECT_EQ(t.GetPinList()[gain_module::pn_face].GetFlags(), IO_UI_FEATURE);
    ug_plugin& m = r.add(gain_module::id);
    ASSERT_EQ(m.plug_count(), gain_module::plug_count);
    EXPECT_EQ(m.get_plug(gain_module::pl_label)->datatype, DT_TEXT);

    gain_module::engine_state& s = state_of(m);
    // Text-pin records count engine pins only: the face is skipped.
    EXPECT_EQ(m.text_variable(gain_module::pl_label), &s.label);
    EXPECT_EQ(m.text_variable(gain_module::pl_sample_file), &s.sample_file);
    // The gain plug has no text variable, so the lookup gives null and not a neighbour's address.
    EXPECT_EQ(m.text_variable(gain_module::pl_gain), nullptr);

    r.rig.set_value_text(m, gain_module::pl_label, "Loud");
    r.rig.start();
    EXPECT_EQ(s.sample_rate, 48000.0f);
    EXPECT_EQ(s.block_size, 32);
    ASSERT_NE(s.label, nullptr);
    EXPECT_STREQ(s.label, "Loud");
    // No text was set on this pin, yet after the start its variable points to an empty string:
    // while open, the module can read its text variables without a null test.
    ASSERT_NE(s.sample_file, nullptr);
    EXPECT_STREQ(s.sample_file, "");

    m.close();
    // Both variables go back to null on close, the empty one too, so the module is left with no
    // pointer to text beyond that point.
    EXPECT_EQ(s.label, nullptr);
    EXPECT_EQ(s.sample_file, nullptr);
}

TEST(UgPlugin, OpenSendsRateBlockSizeThenOpenAndCloseSendsClose) {
    external_module_rig r(16, 96000.0);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    probe::log& log = log_of(m);
    // Drops what was logged while the module was being made, so that entries 0 to 2 are the first
    // three opcodes sent by the start.
    log.opcodes = 0;
    r.rig.start();
    // Other opcodes may follow the open, so only a minimum is asked; it also guards the copy of
    // three entries below.
    ASSERT_GE(log.opcodes, 3);
    EXPECT_EQ(std::vector<int32_t>(log.opcode_log, log.opcode_log + 3),
              (std::vector<int32_t>{QVM_SET_SAMPLE_RATE, QVM_SET_BLOCK_SIZE, QVM_OPEN}));
    EXPECT_EQ(log.sample_rate, 96000.0f);
    EXPECT_EQ(log.block_size, 16);
    m.close();
    EXPECT_EQ(log.closed, 1);
}

// An event at t + 10 of a 32-sample run: a makeModule instance computes up
// to it, takes it and computes the rest; an older one gets it first
// (opcode 7), then one call for the whole run.
TEST(UgPlugin, RunsAreCutAtEventsForMakeModuleAndWholeForOlderInstances) {
    // calls holds the sample count of each process call and offsets where each one begins in the
    // block; calls_before_event says how many calls had been made when the event arrived.
    struct expectation {
        const char* library;
        const char* id;
        std::vector<int32_t> calls;
        int32_t calls_before_event;
        std::vector<int32_t> offsets;
    };
    // In both rows the counts add up to the 32 samples of the run: 10 + 22 with a cut at the
    // event, or 32 in one piece.
    const expectation cases[] = {
        {"probe.qvm", "probe.module", {10, 22}, 1, {0, 10}},
        {"older_probe.qvm", "older.probe", {32}, 0, {0}},
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.id);
        external_module_rig r(32);
        r.load(c.library);
        ug_plugin& m = r.add(c.id);
        // A first run lets the module take its start-up events, so that the counters cleared below
        // record nothing but the note.
        r.rig.run(32);
        probe::log& log = log_of(m);
        log.calls = log.events = 0;
        const uint32_t t = m.clock;
        // Status, note and velocity sit in the low, second and third byte: 0x90, 60 and 100 give
        // 0x643C90.
        const int32_t note_on = 0x90 | 60 << 8 | 100 << 16;
        m.post_midi_event(t + 10, note_on, m.get_plug(probe::pn_midi_in));
        r.rig.run(32);

        EXPECT_EQ(call_counts(log), c.calls);
        EXPECT_EQ(std::vector<int32_t>(log.call_offsets, log.call_offsets + log.calls), c.offsets);
        ASSERT_EQ(log.events, 1);
        EXPECT_EQ(log.calls_before_event[0], c.calls_before_event);
        const qvm_event& e = log.event_log[0];
        // The module gets the time on the engine's clock, not the offset 10 within the block.
        EXPECT_EQ(e.time, static_cast<intptr_t>(t + 10));
        EXPECT_EQ(e.kind, UET_MIDI);
        EXPECT_EQ(e.parm1, note_on);
        EXPECT_EQ(e.parm2, 0); // the first MIDI input
        EXPECT_EQ(m.clock, t + 32);
    }
}

TEST(UgPlugin, AStateChangeReachesTheModuleWithItsPlugIndexAndValue) {
    external_module_rig r(32);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    auto& in = r.rig.stream([](uint32_t) { return 0.5f; });
    r.rig.connect(in, 0, m, probe::pn_in);
    auto& out = r.rig.capture(m, probe::pn_out);
    r.rig.run(64);
    probe::log& log = log_of(m);
    // Earlier events are allowed; the checks below read the last one, and without this guard an
    // empty log would be indexed at -1.
    ASSERT_GE(log.events, 1);
    const qvm_event& last = log.event_log[log.events - 1];
    EXPECT_EQ(last.kind, UET_STAT_CHANGE);
    // For a state change the pointer field carries the plug's index as a number, not an address.
    EXPECT_EQ(last.pointer, probe::pn_in);
    EXPECT_EQ(last.parm1, ST_RUN);
    EXPECT_EQ(m.get_plug(probe::pn_in)->state, ST_RUN);
    EXPECT_EQ(out.samples.back(), 0.5f); // the probe copies In to Out
}

TEST(UgPlugin, AStateAtATimeBeforeTheClockChangesNothing) {
    external_module_rig r(32);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    auto& out = r.rig.capture(m, probe::pn_out);
    r.rig.run(64);
    // Taken after two blocks, so the states sent at the start are already counted and any later
    // growth comes from the calls below.
    const size_t seen = out.states.size();
    const uint32_t t = m.clock;
    // The state's time travels as a number inside the pointer argument. At t - 5 it lies before
    // the clock, so the request is dropped and not moved up to the present. The answer is 0 here
    // as well, so only the captured states tell the difference.
    EXPECT_EQ(
        probe_call(m, QVM_HOST_SET_STATE, probe::pn_out, ST_RUN, reinterpret_cast<void*>(uintptr_t{t - 5})),
        0);
    r.rig.run(64);
    EXPECT_EQ(out.states.size(), seen);
    // The clock has moved on by 64 since t was read, so this time lies 3 samples into the coming
    // run, and the change has to be seen at exactly t + 67.
    probe_call(m, QVM_HOST_SET_STATE, probe::pn_out, ST_RUN, reinterpret_cast<void*>(uintptr_t{t + 64 + 3}));
    r.rig.run(64);
    ASSERT_EQ(out.states.size(), seen + 1);
    EXPECT_EQ(out.states.back().state, ST_RUN);
    EXPECT_EQ(out.states.back().time, t + 67);
}

// Each request names a plug of the wrong kind, or none, or asks for too
// much: answered 0, with nothing written anywhere.
TEST(UgPlugin, BadCallbacksAreAnsweredZeroAndWriteNothing) {
    external_module_rig r(32);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    // The capture and the MIDI sink are there to notice anything that a refused call lets through
    // to the outputs.
    auto& out = r.rig.capture(m, probe::pn_out);
    auto& sink = r.rig.add(new midi_sink);
    r.rig.connect(m, probe::pn_midi_out, sink, 0);
    // A known text, set before the start, lets the end of the test see whether a refused text call
    // changed the plug or the module's copy.
    r.rig.set_value_text(m, probe::pn_text, "kept");
    r.rig.run(64);
    const size_t states_seen = out.states.size();
    const uint32_t now = m.clock;
    void* const at_now = reinterpret_cast<void*>(uintptr_t{now});
    // The fill byte serves as a marker: the buffer is handed to many of the calls, and all 5,000
    // marks must still be there afterwards.
    std::vector<unsigned char> big(5000, 0x5A);
    char text[] = "written";
    // The fields are time, kind, parm1, pointer and parm2. This request and the next carry the
    // buffer's address as their pointer, so a host that took it for a wire or a plug and wrote to
    // it would spoil the marks.
    qvm_event_request wire_state{now, UET_STAT_CHANGE, ST_RUN, &big[0], 0};
    qvm_event_request plug_midi{now, UET_MIDI, 0x90, &big[0], 0};
    qvm_event_request unknown{now, 99, 0, nullptr, 0};

    // What index, value and ptr mean depends on the opcode. Setting a state passes its time in
    // ptr, setting a text passes the text in value, and the static form passes it in ptr instead.
    const struct bad_call {
        const char* what;
        int32_t opcode;
        intptr_t index, value;
        void* ptr;
    } calls[] = {
        {"state on an input", QVM_HOST_SET_STATE, probe::pn_in, ST_RUN, at_now},
        {"state on no plug", QVM_HOST_SET_STATE, probe::pin_count, ST_RUN, at_now},
        {"state on a negative plug", QVM_HOST_SET_STATE, -1, ST_RUN, at_now},
        {"state 7", QVM_HOST_SET_STATE, probe::pn_out, 7, at_now},
        {"state -1", QVM_HOST_SET_STATE, probe::pn_out, -1, at_now},
        {"active source of an output", QVM_HOST_HAS_ACTIVE_SOURCE, probe::pn_out, 0, nullptr},
        {"active source of no plug", QVM_HOST_HAS_ACTIVE_SOURCE, 1000, 0, nullptr},
        {"text into audio", QVM_HOST_SET_TEXT, probe::pn_in, reinterpret_cast<intptr_t>(text), nullptr},
        {"text into MIDI", QVM_HOST_SET_TEXT, probe::pn_midi_in, reinterpret_cast<intptr_t>(text), nullptr},
        {"text into no plug", QVM_HOST_SET_TEXT, 77, reinterpret_cast<intptr_t>(text), nullptr},
        {"MIDI out of an input", QVM_HOST_SEND_MIDI, probe::pn_midi_in, 0x90, at_now},
        {"MIDI out of audio", QVM_HOST_SEND_MIDI, probe::pn_out, 0x90, at_now},
        {"MIDI out of no plug", QVM_HOST_SEND_MIDI, -3, 0x90, at_now},
        {"samples of text", QVM_HOST_SAMPLES, probe::pn_text, 0, nullptr},
        {"samples of MIDI", QVM_HOST_SAMPLES, probe::pn_midi_out, 0, nullptr},
        {"samples of no plug", QVM_HOST_SAMPLES, probe::pin_count, 0, nullptr},
        {"path of audio", QVM_HOST_FULL_PATH, probe::pn_in, 100, big.data()},
        {"path into no room", QVM_HOST_FULL_PATH, probe::pn_text, 0, big.data()},
        {"static text into audio", QVM_HOST_SET_TEXT_STATIC, probe::pn_out, 0, text},
        {"payload of 5,000 bytes", QVM_HOST_SDK_MESSAGE, 5000, 1, big.data()},
        {"payload of -1 bytes", QVM_HOST_SDK_MESSAGE, -1, 1, big.data()},
        {"payload without bytes", QVM_HOST_SDK_MESSAGE, 10, 1, nullptr},
        {"event of a wire's state", QVM_HOST_ADD_EVENT, 0, 0, &wire_state},
        {"event of a plug's MIDI", QVM_HOST_ADD_EVENT, 0, 0, &plug_midi},
        {"event of an unknown kind", QVM_HOST_ADD_EVENT, 0, 0, &unknown},
        {"no event", QVM_HOST_ADD_EVENT, 0, 0, nullptr},
        {"UTF-16 path into no room", QVM_HOST_FULL_PATH_UTF16, reinterpret_cast<intptr_t>(u"a.wav"), 0,
         big.data()},
    };
    for (const bad_call& c : calls) EXPECT_EQ(probe_call(m, c.opcode, c.index, c.value, c.ptr), 0) << c.what;

    // The refused event requests must not have been queued, not even to be thrown away later.
    EXPECT_EQ(m.event_count(), 0);
    EXPECT_EQ(std::count(big.begin(), big.end(), 0x5A), 5000);
    EXPECT_EQ(text_of(m, probe::pn_text), "kept");
    EXPECT_STREQ(log_of(m).text, "kept");
    // Nothing went to the document side either, so the refused payloads left no partial message in
    // the ring.
    EXPECT_FALSE(r.rig.app.to_ui.has_unread());
    // A change or message queued by mistake would show only when its time comes, so one more run
    // is needed before the sink and the states are checked.
    r.rig.run(64);
    EXPECT_TRUE(sink.seen.empty());
    EXPECT_EQ(out.states.size(), states_seen);
}

// Opcodes 11, 16 and 23 copy at most the buffer given, with their ends.
TEST(UgPlugin, TextsAreCopiedCutToTheBufferAndTerminated) {
    external_module_rig r(32);
    r.rig.app.folder = "/files";
    // Longer than the vendor text may be, to force the cut.
    r.rig.app.branded_vendor = CString(std::string(70, 'v').c_str());
    r.load("gain_module.qvm");
    ug_plugin& m = r.add(gain_module::id);
    r.rig.set_value_text(m, gain_module::pl_sample_file, "tone");
    r.rig.start();

    char vendor[64];
    std::memset(vendor, 'x', sizeof vendor);
    // This opcode is given no buffer size: it writes at most 50 bytes, 49 characters and the end.
    // Of the 64 bytes here, the one at index 50 must keep its 'x'.
    EXPECT_EQ(m.dispatcher(QVM_HOST_VENDOR, 0, 0, vendor, 0), 1);
    EXPECT_EQ(std::string(vendor), std::string(49, 'v'));
    EXPECT_EQ(vendor[50], 'x');

    char path[32];
    std::memset(path, 'x', sizeof path);
    // Room for 8 bytes holds the 7 characters of "/files/" and the end at index 7; the file name
    // is cut off whole and index 8 stays untouched.
    EXPECT_EQ(m.dispatcher(QVM_HOST_FULL_PATH, gain_module::pl_sample_file, 8, path, 0), 0);
    EXPECT_EQ(std::string(path), "/files/");
    EXPECT_EQ(path[8], 'x');
    EXPECT_EQ(m.dispatcher(QVM_HOST_FULL_PATH, gain_module::pl_sample_file, sizeof path, path, 0), 0);
    EXPECT_EQ(std::string(path), "/files/tone.wav"); // the pin's file kind

    char16_t wide[12];
    std::fill(std::begin(wide), std::end(wide), u'x');
    // Here the name's address goes in index and the room in value, counted in 16-bit units and not
    // bytes: 5 units hold "/fil" and the end, so wide[5] is left alone.
    EXPECT_EQ(m.dispatcher(QVM_HOST_FULL_PATH_UTF16, reinterpret_cast<intptr_t>(u"loop.aif"), 5, wide, 0), 0);
    EXPECT_EQ(std::u16string(wide), u"/fil");
    EXPECT_EQ(wide[5], u'x');
    // No pin is named, so there is no file kind to add an extension from. The 11 characters and
    // the end fill the 12 units exactly.
    EXPECT_EQ(m.dispatcher(QVM_HOST_FULL_PATH_UTF16, reinterpret_cast<intptr_t>(u"loop"), 12, wide, 0), 0);
    EXPECT_EQ(std::u16string(wide), u"/files/loop");
}

TEST(UgPlugin, TextFromTheModuleReplacesThePlugsTextAndItsCopy) {
    external_module_rig r(32);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    // The module has to be open first, as its text variables are set by then.
    r.rig.run(32);
    probe::log& log = log_of(m);
    // 0 is the answer for success as well as for a refusal, so the outcome is read from the plug's
    // text and from the module's own copy, which must both change.
    EXPECT_EQ(probe_call(m, QVM_HOST_SET_TEXT, probe::pn_text, reinterpret_cast<intptr_t>("from the module")),
              0);
    EXPECT_EQ(text_of(m, probe::pn_text), "from the module");
    EXPECT_STREQ(log.text, "from the module");
    EXPECT_EQ(probe_call(m, QVM_HOST_SET_TEXT_STATIC, probe::pn_text_out, 0, const_cast<char*>("out")), 0);
    EXPECT_EQ(text_of(m, probe::pn_text_out), "out");
    EXPECT_STREQ(log.text_out, "out");
    // The static form also stamps the plug with the time of the change, which is the module's
    // clock at the call.
    EXPECT_EQ(m.get_plug(probe::pn_text_out)->last_static_time, m.clock);
}

TEST(UgPlugin, SdkMessagesTravelWholeBothWaysAndAFullRingDropsThemWhole) {
    external_module_rig r(32);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    r.rig.start();
    std::vector<unsigned char> bytes(100);
    // Steps of 7 wrap at 256 (entry 37 is 259 - 256 = 3) and give 100 different values, so a lost,
    // repeated or swapped byte would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(probe_call(m, QVM_HOST_SDK_MESSAGE, 100, 7, bytes.data()), 0);

    // The stream reads the ring in the order it was written: the handle of the module's document
    // object, the message id, then the payload. Reading a field out of turn would shift all that
    // follow.
    my_msg_que_input_stream in(r.rig.app.to_ui);
    EXPECT_EQ(in.read_int(), static_cast<int32_t>(r.document_of(m).handle));
    EXPECT_EQ(in.read_int(), sdk_message_id);
    sdk_payload p;
    ASSERT_TRUE(read_sdk_payload(in, p));
    EXPECT_EQ(p.value, 7);
    // Must hold before the range below is built from the count.
    ASSERT_EQ(p.count, 100);
    EXPECT_EQ(std::vector<unsigned char>(p.bytes, p.bytes + 100), bytes);
    EXPECT_FALSE(r.rig.app.to_ui.has_unread());

    // From the document object: the module's opcode 12.
    ASSERT_TRUE(send_sdk_message(r.rig.engine.GetUiQueue(), r.document_of(m).handle, 5, 3, "abc"));
    probe::log& log = log_of(m);
    // No run lies between the send and these checks, so the module must have been given the
    // message by the time the send returns.
    EXPECT_EQ(log.sdk_messages, 1);
    EXPECT_EQ(log.sdk_value, 5);
    EXPECT_EQ(log.sdk_count, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(log.sdk_bytes), 3), "abc");

    // Two of the largest fit the ring; the third is dropped and counted.
    std::vector<unsigned char> largest(sdk_max_bytes, 1);
    // Nothing is read between the three sends, so the ring, empty until now, has to hold them all
    // at once.
    for (int i = 0; i < 3; ++i) probe_call(m, QVM_HOST_SDK_MESSAGE, sdk_max_bytes, i, largest.data());
    EXPECT_EQ(m.dropped_messages(), 1u);
    for (int i = 0; i < 2; ++i) {
        // The handle was checked above; here it is read only to reach the message id.
        in.read_int();
        EXPECT_EQ(in.read_int(), sdk_message_id);
        ASSERT_TRUE(read_sdk_payload(in, p));
        // Values 0 and 1 show that the messages already in the ring were kept and the newest was
        // dropped.
        EXPECT_EQ(p.value, i);
        EXPECT_EQ(p.count, sdk_max_bytes);
    }
    // An empty ring also proves that no part of the third message was written before it was given
    // up.
    EXPECT_FALSE(r.rig.app.to_ui.has_unread());
}

// The module's own events come back to it at their time; a time before its
// clock is its clock.
TEST(UgPlugin, EventsTheModulePostsComeBackAtTheirTime) {
    external_module_rig r(32);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    r.rig.run(32);
    probe::log& log = log_of(m);
    log.calls = log.events = 0;
    const uint32_t t = m.clock;
    // For a controller event the number 42 travels in the pointer field and has to come back
    // unchanged; it is never an address.
    qvm_event_request later{t + 20, UET_CONTROLLER, 7, reinterpret_cast<void*>(intptr_t{42}), 64};
    // Its time is 30 samples in the past, so it is moved to t. It is posted second but has to
    // arrive first, as events are ordered by time and not by posting.
    qvm_event_request earlier{t - 30, UET_UI_NOTIFY, 1, nullptr, 2};
    probe_call(m, QVM_HOST_ADD_EVENT, 0, 0, &later);
    probe_call(m, QVM_HOST_ADD_EVENT, 0, 0, &earlier);
    r.rig.run(32);
    ASSERT_EQ(log.events, 2);
    EXPECT_EQ(log.event_log[0].kind, UET_UI_NOTIFY);
    EXPECT_EQ(log.event_log[0].time, static_cast<intptr_t>(t));
    EXPECT_EQ(log.event_log[1].kind, UET_CONTROLLER);
    EXPECT_EQ(log.event_log[1].time, static_cast<intptr_t>(t + 20));
    EXPECT_EQ(log.event_log[1].parm1, 7);
    EXPECT_EQ(log.event_log[1].parm2, 64);
    EXPECT_EQ(log.event_log[1].pointer, 42);
    // The event at t + 20 cuts the run into 20 and 12 samples. The one at t falls on the start of
    // the run and causes no empty call.
    EXPECT_EQ(call_counts(log), (std::vector<int32_t>{20, 12}));
}

// The outer host is called only from inside the module's run.
TEST(UgPlugin, TheOuterHostIsReachedOnlyInsideTheRun) {
    // Static because the host below is a plain function pointer, and a lambda that becomes one
    // cannot capture locals. The count is set to zero by hand, since a static keeps its value if
    // the test is repeated.
    static int host_calls;
    static VstTimeInfo time{};
    host_calls = 0;
    external_module_rig r(32);
    // Returns the address of the time record when asked for the time and 77 for anything else, so
    // an answer of 77 can only have come from this host.
    r.rig.app.host = [](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
        ++host_calls;
        return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&time) : 77;
    };
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    r.rig.run(32);
    qvm_host_call forwarded{audioMasterVersion, 0, 0, nullptr, 0};
    // Called from the test and not from within a run: the answer is 0 and the host's count must
    // not move.
    EXPECT_EQ(probe_call(m, QVM_HOST_CALL_HOST, 0, 0, &forwarded), 0);
    EXPECT_EQ(probe_call(m, QVM_HOST_TIME_INFO, 0, 0), 0);
    EXPECT_EQ(host_calls, 0);

    // The call is stored and made by the module during the next run, so the run has to come before
    // the answer is read, and the forwarded record has to live until then.
    probe_call_in_process(m, QVM_HOST_CALL_HOST, 0, 0, &forwarded);
    r.rig.run(32);
    EXPECT_EQ(log_of(m).pending_answer, 77);
    probe_call_in_process(m, QVM_HOST_TIME_INFO, 0, 0);
    r.rig.run(32);
    EXPECT_NE(log_of(m).pending_answer, 0);
    // One host call for each of the two requests made inside a run, and none for the earlier two.
    EXPECT_EQ(host_calls, 2);
}

TEST(UgPlugin, SleepIdleAndWakeAreTheModules) {
    external_module_rig r(32);
    r.load("probe.qvm");
    ug_plugin& m = r.add("probe.module");
    r.rig.run(32);
    probe::log& log = log_of(m);
    EXPECT_FALSE(m.is_idle());
    // The idle state is the module's own answer, asked anew each time, so changing the answer is
    // enough.
    log.idle_answer = 1;
    EXPECT_TRUE(m.is_idle());

    // The module asks to sleep from inside its run; the block after that one must bring it no
    // process call.
    probe_call_in_process(m, QVM_HOST_SLEEP);
    r.rig.run(32);
    EXPECT_EQ(log.pending_answer, 1);
    EXPECT_TRUE(m.waiting);
    log.calls = log.opcodes = 0;
    r.rig.run(32);
    EXPECT_EQ(log.calls, 0);

    // An event that arrives while the module sleeps wakes it at once, with no run needed.
    m.post_midi_event(m.clock, 0x90, m.get_plug(probe::pn_midi_in));
    EXPECT_FALSE(m.waiting);
    ASSERT_EQ(log.opcodes, 1);
    EXPECT_EQ(log.opcode_log[0], QVM_RESUMED);
    // The index tells the module why it resumed: 0 after an event, 1 after a direct wake as below.
    EXPECT_EQ(log.opcode_index[0], 0);

    log.opcodes = 0;
    m.sleep();
    m.wake();
    ASSERT_EQ(log.opcodes, 1);
    EXPECT_EQ(log.opcode_log[0], QVM_RESUMED);
    EXPECT_EQ(log.opcode_index[0], 1);
}

TEST(UgPlugin, TypesWithUnknownPinCodesAreRefusedAndFlagsMasked) {
    external_module_rig r(32);
    r.load("probe.qvm");
    EXPECT_EQ(r.registry.LookupModule("probe.bad_type"), nullptr);
    EXPECT_EQ(r.registry.LookupModule("probe.bad_direction"), nullptr);
    // One message box for each of the two refused types; the direction's box came last. The
    // library's other types still load, as the lookup below shows.
    ASSERT_EQ(r.boxes.sink.count(), 2u);
    const std::string path = r.folder.file("probe.qvm");
    EXPECT_EQ(r.boxes.sink.last_text(),
              CString::Formatted(
                  "Can't load QV Plugin module 'probe.bad_direction': pin 2 has the unknown direction "
                  "7. (%s).",
                  path.c_str()));

    const InterfaceObjectArray& pins = r.type("probe.flags").GetPinList();
    ASSERT_EQ(pins.size(), static_cast<size_t>(probe::pin_count));
    // The two pins differ in a single flag: the text pin loses IO_MULTI_INPUT while the MIDI pin
    // keeps it, so the mask depends on the pin's type.
    EXPECT_EQ(pins[probe::pn_text].GetFlags(), 0x3FFFF & ~IO_MULTI_INPUT);
    EXPECT_EQ(pins[probe::pn_midi_in].GetFlags(), 0x3FFFF);
}

TEST(UgPlugin, ThePlaceholderHasTwentySparePins) {
    // Looked up in the program's own registry and not in a rig's, as no library is loaded here.
    Module_Info* placeholder = ModuleRegistry::Instance().LookupModule("Plugin");
    ASSERT_NE(placeholder, nullptr);
    ASSERT_TRUE(placeholder->HasDspFactory());
    const InterfaceObjectArray& pins = placeholder->GetPinList();
    ASSERT_EQ(pins.size(), 20u);
    for (const InterfaceObject& p : pins) {
        EXPECT_EQ(p.GetName(), "");
        EXPECT_EQ(p.GetDirection(), DR_CONTAINER_IO);
        EXPECT_EQ(p.GetDatatype(), DT_AUDIO);
        EXPECT_EQ(p.GetDefault(), "0");
        EXPECT_EQ(p.GetFlags(), 0x44);
    }
    std::unique_ptr<ug_base> bare(placeholder->CreateDspObject());
    auto* plugin = dynamic_cast<ug_plugin*>(bare.get());
    ASSERT_NE(plugin, nullptr);
    // An object made from the placeholder has no library instance behind it, so its record is null
    // and asking whether it is idle has to work without a module to ask.
    EXPECT_EQ(plugin->instance().record, nullptr);
    EXPECT_FALSE(plugin->is_idle());
}

} // namespace
