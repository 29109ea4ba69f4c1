// What the system asks of a loaded nested plug-in and what the plug-in's
// host calls are answered: whatever the plug-in writes or counts is kept to
// bounds, the quirks of particular plug-ins hold, and requests made on the
// wrapper's own thread reach the owner at once.
#include "tests/hosting/nested_plugin_fixture.h"

#include "framework/message_box.h"
#include "hosting/VstEventList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

TEST(NestedPluginCalls, NamesAreCutAndCountsBounded) {
    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    EXPECT_EQ(rig.wrapper.GetName(), "Nested Test");
    EXPECT_EQ(rig.wrapper.GetParameterName(0), "ABCDEFGHIJKLMNOPQRST") << "23 characters give 20";
    EXPECT_EQ(rig.wrapper.GetParameterName(1), "Level") << "a sixth byte above 127 ends the name";
    EXPECT_EQ(rig.wrapper.GetParameterName(2), CString('n', 20)) << "200 bytes written into the buffer";
    EXPECT_EQ(rig.wrapper.GetParameterDisplay(0), "0.5");
    EXPECT_EQ(rig.wrapper.GetParameterLabel(0), "dB");
    EXPECT_EQ(rig.wrapper.GetNumParams(), 3);
    EXPECT_EQ(rig.wrapper.GetProgramNameAt(2), "Three");
    // Three programs have indices 0 to 2, so 3 is the first one past the end; it and -1 give an
    // empty name without failing.
    EXPECT_EQ(rig.wrapper.GetProgramNameAt(3), "");
    EXPECT_EQ(rig.wrapper.GetProgramNameAt(-1), "");
    EXPECT_TRUE(rig.wrapper.CanProcessReplacing());

    // Each row is a form with counts the system has to cope with. Excessive program and parameter
    // counts are held at 10000 and negative ones become 0, while 80 outputs are passed on as they
    // are. The name list has to have the same length as the bounded program count.
    const struct {
        const char* form;
        int programs, params, inputs, outputs;
    } bounded[] = {{"huge_programs", 10000, 10000, 2, 65}, {"negative_counts", 0, 0, 2, 2},
                   {"outputs80", 3, 3, 0, 80}};
    for (const auto& b : bounded) {
        nested_rig r;
        ASSERT_EQ(r.load(b.form), 0) << b.form;
        EXPECT_EQ(r.wrapper.GetNumPrograms(), b.programs) << b.form;
        EXPECT_EQ(r.wrapper.GetProgramNameCount(), b.programs) << b.form;
        EXPECT_EQ(r.wrapper.GetNumParams(), b.params) << b.form;
        EXPECT_EQ(r.wrapper.GetNumInputs(), b.inputs) << b.form;
        EXPECT_EQ(r.wrapper.GetNumOutputs(), b.outputs) << b.form;
    }
}

// The wrapper never loads anything here, so each call has to return by itself. The editor
// rectangle is still 20 wide, the same fallback a plug-in without a rectangle gets, and OpenEditor
// must not ask the owner for idle calls.
TEST(NestedPluginCalls, WithoutAPluginNothingIsSentAndAnswersAreNeutral) {
    recording_host host;
    VST_Wrapper w(&host);
    w.SetProgramName("x");
    w.OpenEditor(nullptr);
    EXPECT_EQ(w.SetProgram(3), 0);
    EXPECT_EQ(w.GetVstVersion(), 0);
    EXPECT_FALSE(w.CanDo("sendVstMidiEvent"));
    EXPECT_EQ(w.GetParameterName(0), "");
    EXPECT_EQ(w.GetNumParams(), 0);
    EXPECT_EQ(w.GetEditorRect().right, 20);
    EXPECT_TRUE(w.Idle());
    EXPECT_FALSE(w.IsEditorOpen());
    EXPECT_EQ(host.idle_requests, 0);
}

TEST(NestedPluginCalls, ProgramNamesFallBackToSelectingEachAndEndOnTheFormerProgram) {
    for (const char* form : {"no_indexed", "vst1"}) {
        nested_rig rig;
        ASSERT_EQ(rig.load(form), 0) << form;
        // The no_indexed form starts on program 1, so going back to the former program can be told
        // apart from simply ending on program 0.
        const int former = std::string(form) == "no_indexed" ? 1 : 0;
        EXPECT_EQ(rig.wrapper.GetProgram(), former) << form;
        const char* names[] = {"One", "Two", "Three"};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.wrapper.GetProgramNameAt(i), names[i]) << form;
        std::vector<std::pair<int, int>> selected;
        // The log holds all the opcodes the plug-in received; only the program selections matter
        // here.
        for (auto [op, value] : rig.dispatched())
            if (op == effSetProgram) selected.emplace_back(op, value);
        // For no_indexed the selections are 0, 1, 2 and then 1 again. Three name requests cause
        // just one walk through the programs and one return, so the names are read together and
        // not once per request.
        EXPECT_EQ(selected, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}, {2, former}})) << form;
    }
    nested_rig old;
    ASSERT_EQ(old.load("vst1"), 0);
    EXPECT_EQ(old.wrapper.GetName(), "qv_nested_vst1") << "an old plug-in is named after its file";

    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    rig.wrapper.SetProgram(1);
    rig.wrapper.SetProgramName(CString('w', 60));
    // The wrapper's own list keeps all 60 characters, whereas GetCurrentProgramName shows what the
    // plug-in holds: 31 characters and a terminating zero in its 32 bytes.
    EXPECT_EQ(rig.wrapper.GetProgramNameAt(1), CString('w', 60));
    EXPECT_EQ(rig.wrapper.GetCurrentProgramName(), CString('w', 31)) << "sent cut, kept by the plug-in in 32";
}

TEST(NestedPluginCalls, QuirksOfParticularPlugins) {
    const struct {
        const char* form;
        int params;
        bool sends_midi;
    } quirks[] = {
        {"gakstoar", 1000, false}, {"sampletank", 0, false}, {"rnbw", 3, true}, {"plain", 3, false}};
    for (const auto& q : quirks) {
        nested_rig rig;
        ASSERT_EQ(rig.load(q.form), 0) << q.form;
        EXPECT_EQ(rig.wrapper.GetNumParams(), q.params) << q.form;
        EXPECT_EQ(rig.wrapper.CanDo("sendVstMidiEvent"), q.sends_midi) << q.form;
        EXPECT_TRUE(rig.wrapper.CanDo("receiveVstMidiEvent")) << q.form;
        // These 99 characters merely end in a known name, so the answer has to be no.
        EXPECT_FALSE(rig.wrapper.CanDo(CString('r', 80) + "receiveVstMidiEvent")) << q.form;
    }
}

TEST(NestedPluginCalls, AnIdleAnswerOf0StopsIdleCallsUntilThePluginAsksAgain) {
    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    // Nobody has asked for idle time yet, so this call must not reach the plug-in.
    rig.wrapper.Idle();
    EXPECT_EQ(rig.query(nested_query::idle_calls), 0);
    rig.query(nested_query::need_idle);
    EXPECT_EQ(rig.host.idle_requests, 1) << "on the UI thread at once";
    EXPECT_TRUE(rig.wrapper.WantsIdle());
    // Only the first of the three is passed on. The plug-in answers it with 0, which withdraws the
    // request, and the count stays at 1 until need_idle is sent again.
    for (int i = 0; i < 3; ++i) rig.wrapper.Idle();
    EXPECT_EQ(rig.query(nested_query::idle_calls), 1);
    EXPECT_FALSE(rig.wrapper.WantsIdle());
    rig.query(nested_query::need_idle);
    rig.wrapper.Idle();
    EXPECT_EQ(rig.query(nested_query::idle_calls), 2);
}

TEST(NestedPluginCalls, EditorRectanglesAreKeptSane) {
    // ERect lists top, left, bottom, right, but CRect left, top, right, bottom, which is why 10,
    // 20, 210, 320 turns into 20, 10, 320, 210. A height of -5 makes the whole rectangle fall back
    // to 20 by 20, even though its width of 300 is usable. Sizes that are too large are cut to
    // 4096 on each side.
    const struct {
        ERect given;
        CRect want;
    } rects[] = {
        {{10, 20, 210, 320}, {20, 10, 320, 210}},
        {{0, 0, 0, 0}, {0, 0, 20, 20}},
        {{0, 0, -5, 300}, {0, 0, 20, 20}},
        {{0, 0, 9000, 30000}, {0, 0, 4096, 4096}},
    };
    nested_rig rig;
    ASSERT_EQ(rig.load("editor"), 0);
    // Taken by value because the query needs a pointer to a rectangle that isn't const.
    for (auto r : rects) {
        rig.query(nested_query::set_rect, 0, &r.given);
        const CRect got = rig.wrapper.GetEditorRect();
        EXPECT_EQ(std::tie(got.left, got.top, got.right, got.bottom),
                  std::tie(r.want.left, r.want.top, r.want.right, r.want.bottom))
            << r.given.right << " x " << r.given.bottom;
    }
    nested_rig none;
    ASSERT_EQ(none.load("editor_no_rect"), 0);
    const CRect got = none.wrapper.GetEditorRect();
    EXPECT_EQ(std::tie(got.left, got.top, got.right, got.bottom), std::make_tuple(0, 0, 20, 20));
}

TEST(NestedPluginCalls, UnloadClosesAnOpenEditorBeforeThePlugin) {
    nested_rig rig;
    ASSERT_EQ(rig.load("editor"), 0);
    // The handle is made up: this test looks at the order of calls, not at a window.
    rig.wrapper.OpenEditor(reinterpret_cast<void*>(uintptr_t(0x1234)));
    EXPECT_TRUE(rig.wrapper.IsEditorOpen());
    // Opening the editor asks for idle calls by itself, without a request from the plug-in.
    EXPECT_EQ(rig.host.idle_requests, 1);
    rig.wrapper.Idle();
    rig.wrapper.Unload();
    EXPECT_FALSE(rig.wrapper.IsEditorOpen());
    EXPECT_GE(rig.host.idle_cancels, 1);
    EXPECT_EQ(rig.wrapper.GetPath(), rig.path.c_str()) << "the path stays";
    std::vector<int> editor_and_close;
    // The plug-in is gone by now and can't be queried, so its calls are read from the log it left.
    // Other opcodes are dropped, which leaves the order of the editor calls relative to the final
    // close.
    for (auto [op, value] : closed_log(rig.path))
        if (op == effEditOpen || op == effEditIdle || op == effEditClose || op == effClose)
            editor_and_close.push_back(op);
    EXPECT_EQ(editor_and_close, (std::vector<int>{effEditOpen, effEditIdle, effEditClose, effClose}));
}

TEST(NestedPluginCalls, HostCallsAnswerFixedValuesAndWriteOnlyWhatTheyMay) {
    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    EXPECT_EQ(rig.query(nested_query::version), 2200) << "asked inside the entry point";
    EXPECT_EQ(rig.query(nested_query::directory), 1) << "asked inside the entry point";
    // Tempo is answered in ten-thousandths of a beat per minute, so 1200000 is 120, the same as in
    // the default time record below. The last row is an opcode the host doesn't know, which gets
    // 0.
    const std::pair<VstInt32, VstIntPtr> answers[] = {
        {audioMasterVersion, 2200},
        {audioMasterWantMidi, 1},
        {audioMasterTempoAt, 1200000},
        {audioMasterGetParameterQuantization, 1},
        {audioMasterGetSampleRate, 48000},
        {audioMasterGetBlockSize, 96},
        {audioMasterGetVendorVersion, 1},
        {audioMasterGetLanguage, 1},
        {audioMasterSetTime, 1},
        {audioMasterCurrentId, 0},
        {audioMasterIOChanged, 0},
        {audioMasterSizeWindow, 0},
        {audioMasterCanDo, 0},
        {audioMasterBeginEdit, 0},
        {audioMasterEndEdit, 0},
        {audioMasterCloseFileSelector, 0},
        {9999, 0},
    };
    for (auto [opcode, want] : answers) EXPECT_EQ(rig.host_call(opcode), want) << opcode;
    // The plug-in is told 1 all the same, as the table above expects.
    EXPECT_EQ(rig.host.set_times, 0) << "set-time reaches the owner only from the process call";

    for (auto [opcode, text] :
         {std::pair{audioMasterGetVendorString, "Halvoren"}, {audioMasterGetProductString, "Corvalune"}}) {
        char buf[64];
        // The filler makes a write past the text visible. A text of 8 characters takes bytes 0 to
        // 8 with its zero, and byte 9 must still hold 0x7f.
        std::memset(buf, 0x7f, sizeof buf);
        EXPECT_EQ(rig.host_call(opcode, 0, 0, buf), 0);
        const size_t n = std::strlen(text);
        EXPECT_EQ(std::string(buf, n + 1), std::string(text, n + 1)) << text;
        EXPECT_EQ(buf[n + 1], 0x7f) << text << ": nothing past its terminating zero";
    }
    // The answer is an address carried in an integer. The text behind it is the full path the
    // plug-in was loaded from, not just its folder.
    const auto* dir = reinterpret_cast<const char*>(rig.host_call(audioMasterGetDirectory));
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir), rig.path);

    // Without an engine the time is the default record.
    const auto* t =
        reinterpret_cast<const VstTimeInfo*>(rig.host_call(audioMasterGetTime, 0, kVstTempoValid));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sampleRate, 44100.0);
    EXPECT_EQ(t->tempo, 120.0);
    EXPECT_EQ(t->samplePos, 0.0);
    // The tempo was asked for with kVstTempoValid, yet no flag is set, so the default record
    // doesn't claim any of its fields as valid.
    EXPECT_EQ(t->flags, 0);

    // Automation and display updates reach the owner at once, with no process call running, unlike
    // the events and set-time calls.
    rig.query(nested_query::automate, 2);
    rig.host_call(audioMasterUpdateDisplay);
    EXPECT_EQ(rig.host.automated, (std::vector<std::pair<int, float>>{{2, 0.25f}}));
    EXPECT_EQ(rig.host.display_updates, 1);
}

TEST(NestedPluginCalls, EventsAndTimeReachTheOwnerOnlyInsideThePluginsProcessCall) {
    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    VstTimeInfo engine_time{};
    // Rate and tempo differ from the default record's 44100 and 120, so the checks below can tell
    // which record was handed out.
    engine_time.sampleRate = 96000;
    engine_time.tempo = 90;
    rig.host.time = &engine_time;
    float in_l[4] = {1, 2, 3, 4}, in_r[4] = {}, out_l[4] = {}, out_r[4] = {};
    float* ins[] = {in_l, in_r};
    float* outs[] = {out_l, out_r};

    VstMidiEvent note{kVstMidiType, 24, 5, 0, 0, 0, {char(0x90), 60, 100, 0}, 0, 0, 0, 0};
    // Its stated size of 8 bytes is less than a MIDI event needs, which is the reason it gets
    // skipped.
    VstMidiEvent short_midi{kVstMidiType, 8, 0, 0, 0, 0, {char(0x80), 60, 0, 0}, 0, 0, 0, 0};
    VstEvent other{kVstSysExType, 16, 0, 0, {}};
    // Laid out like VstEvents, but with room for four pointers where that type declares two.
    struct {
        VstInt32 count;
        VstIntPtr reserved;
        VstEvent* events[4];
    } block{4,
            0,
            {reinterpret_cast<VstEvent*>(&note), nullptr, reinterpret_cast<VstEvent*>(&short_midi), &other}};
    // This only leaves the block with the plug-in, which sends it on during the next process call.
    rig.query(nested_query::send_events, 0, &block);
    rig.wrapper.ProcessReplacing(ins, 2, outs, 2, 4);
    EXPECT_EQ(out_l[3], 4.0f);
    ASSERT_EQ(rig.host.events.size(), 1u);
    EXPECT_EQ(rig.host.events[0], (std::vector<VstEvent*>{reinterpret_cast<VstEvent*>(&note), &other}))
        << "null events and short MIDI events are skipped";
    // Inside the process call the plug-in gets the engine's own record, not a copy. Its samplePos
    // goes up by one per call in this test: 1 here, and 3 after the two calls of the loop below.
    EXPECT_EQ(rig.query(nested_query::time), reinterpret_cast<VstIntPtr>(&engine_time));
    EXPECT_EQ(engine_time.samplePos, 1.0);

    // The block has only four slots, so a count of 1025 must be refused before any slot is read.
    // Neither count is cut down to something usable: the whole block is dropped.
    for (VstInt32 count : {-1, 1025}) {
        block.count = count;
        rig.query(nested_query::send_events, 0, &block);
        rig.wrapper.ProcessReplacing(ins, 2, outs, 2, 4);
    }
    rig.query(nested_query::send_events, 0, nullptr);
    rig.host_call(audioMasterProcessEvents, 0, 0, nullptr);
    // With a count of 1 the block is valid again, so it is dropped only because no process call is
    // running.
    block.count = 1;
    rig.host_call(audioMasterProcessEvents, 0, 0, &block);
    EXPECT_EQ(rig.host.events.size(), 1u) << "bad counts, a null block and calls outside the process call";

    // Elsewhere: a copy of what the process call got.
    const auto* t = reinterpret_cast<const VstTimeInfo*>(rig.host_call(audioMasterGetTime));
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t, &engine_time);
    EXPECT_EQ(t->sampleRate, 96000.0);
    EXPECT_EQ(t->samplePos, 3.0);

    nested_rig acc;
    ASSERT_EQ(acc.load("accumulate"), 0);
    EXPECT_FALSE(acc.wrapper.CanProcessReplacing());
    out_l[3] = 1;
    acc.wrapper.ProcessReplacing(ins, 2, outs, 2, 4);
    EXPECT_EQ(out_l[3], 1.0f) << "nothing to call";
    acc.wrapper.Process(ins, 2, outs, 2, 4);
    // Process adds to what the buffer holds: 1 + 4 = 5.
    EXPECT_EQ(out_l[3], 5.0f);
}

// A plug-in may declare other channels once resumed: it is called only
// with arrays that hold what it declares now, and never with counts out of
// bounds. The counts of the load stay what the plugs were made for.
TEST(NestedPluginCalls, AProcessCallNeedsRoomForTheChannelsThePluginDeclaresNow) {
    float in[4] = {1, 2, 3, 4}, out[3][4] = {};
    float* ins[] = {in};
    float* outs[] = {out[0], out[1], out[2]};
    nested_rig more;
    ASSERT_EQ(more.load("resume_outputs3"), 0);
    // The third output appears only now. GetNumOutputs keeps the 2 from loading, while
    // GetDeclaredOutputs follows the plug-in.
    more.wrapper.Resume();
    EXPECT_EQ(more.wrapper.GetNumOutputs(), 2);
    EXPECT_EQ(more.wrapper.GetDeclaredOutputs(), 3);
    // Two arrays are too few for three outputs, since the plug-in would write through a pointer
    // that isn't there. Both kinds of call return false, and the call count of 0 shows that the
    // plug-in was never entered.
    EXPECT_FALSE(more.wrapper.ProcessReplacing(ins, 1, outs, 2, 4));
    EXPECT_FALSE(more.wrapper.Process(ins, 1, outs, 2, 4));
    EXPECT_EQ(more.query(nested_query::calls), 0);
    EXPECT_TRUE(more.wrapper.ProcessReplacing(ins, 1, outs, 3, 4));
    EXPECT_FLOAT_EQ(out[2][3], 0.3f);
    EXPECT_EQ(more.query(nested_query::calls), 1);

    nested_rig negative;
    ASSERT_EQ(negative.load("resume_inputs_minus3"), 0);
    negative.wrapper.Resume();
    // The declared count is given as it is, without being raised to 0. One input array is more
    // than -3, so a check for enough room alone would let the call through; a negative count has
    // to be refused separately.
    EXPECT_EQ(negative.wrapper.GetDeclaredInputs(), -3);
    EXPECT_FALSE(negative.wrapper.ProcessReplacing(ins, 1, outs, 3, 4));
    EXPECT_EQ(negative.query(nested_query::calls), 0);
}

TEST(NestedPluginCalls, TheEventListGrowsByTenKeepingItsEventsInOrder) {
    VstEventList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCapacity(), 10);
    std::vector<VstEvent*> added;
    for (int i = 0; i < 11; ++i) {
        // The list owns each event from Add on, so the test keeps only the pointers for comparison
        // and deletes none of them.
        auto* e = new VstMidiEvent{};
        e->type = kVstMidiType;
        e->deltaFrames = i;
        added.push_back(reinterpret_cast<VstEvent*>(e));
        list.Add(added.back());
        // The first ten events fit the initial room; the eleventh, at i = 10, raises it to 20.
        EXPECT_EQ(list.GetCapacity(), i < 10 ? 10 : 20);
    }
    VstEvents* block = list.GetEvents();
    EXPECT_EQ(block->numEvents, 11);
    EXPECT_EQ(block->reserved, 0);
    // In a 64-bit build the slots start at byte 16, after a 4-byte count, 4 bytes of padding and
    // the 8-byte reserved field. Going through the raw address allows reading more than the two
    // slots VstEvents declares.
    auto* const* slots = reinterpret_cast<VstEvent* const*>(reinterpret_cast<char*>(block) + 16);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(slots[i], added[i]) << i;
    // With eleven events in twenty slots, index 11 is the first free one.
    EXPECT_EQ(slots[11], nullptr) << "new room is cleared";
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    list.Add(reinterpret_cast<VstEvent*>(new VstMidiEvent{}));
    // The destructor deletes what is left (the leak checker would see it).
}
