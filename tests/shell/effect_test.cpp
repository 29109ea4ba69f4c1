// The effect class through the host's entry: construction and its refusals,
// the host parameter list, programs, names, pins, capabilities, the audio
// call's gate and events, and the set-up roads.
#include "tests/framework/effect_call_fixture.h"
#include "tests/shell/host_module_double_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/my_stream.h"
#include "framework/gui/editor_session.h"
#include "framework/message_box.h"
#include "shell/QvVst.h"
#include "shell/corvalune_main.h"
#include "shell/effect_host_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The host: answers its version and records every call.
struct host_log {
    // A test sets this to 0 before open() to play a host that gives no version; the entry then
    // returns null.
    VstIntPtr version = 2400;
    std::vector<VstInt32> calls;
    std::vector<int> event_counts; // of audioMasterProcessEvents
    int count(VstInt32 opcode) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), opcode));
    }
};
// The callback reaches the log through this pointer, so one bench at a time can be watched. A
// second bench would redirect it, and the first destructor to run would clear it for both.
host_log* g_host = nullptr;

// The effect argument is ignored, so calls of several instances made from one bench land in the
// same log, in the order they arrive.
VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    if (!g_host) return 0;
    g_host->calls.push_back(opcode);
    // Just the length of the list is kept. The events belong to the caller and are not looked at
    // after this call returns.
    if (opcode == audioMasterProcessEvents && ptr)
        g_host->event_counts.push_back(static_cast<VstEvents*>(ptr)->numEvents);
    // Every other opcode gets 0, the answer of a host that supports nothing beyond its version.
    return opcode == audioMasterVersion ? g_host->version : 0;
}

// The fields are spliced in as raw JSON after a comma, so they must hold at least one member and
// must not end in a comma.
std::string host_module(const std::string& fields) {
    return R"({"class": "CTestContainer", "title": "Main", "children": [{"class": "CTestHostModule", )" +
           fields + "}]}";
}

// The header goes between two members, so a non-empty one has to bring its own trailing comma, as
// in "flags": 0, while the module fields must not have one.
std::string effect_document(const std::string& module_fields, const std::string& header = "") {
    return document_json(R"("unique_id": "QvTs", "programs": 8, )" + header + R"("root": )" +
                         host_module(module_fields));
}

// One patch in a scratch folder and the effects made from it; all are
// closed through the host's close call.
struct effect_bench {
    // Organ.so is a path and no file: the constructor writes Organ.dat alone, and the entry finds
    // the patch beside the library name it is given.
    explicit effect_bench(const std::string& document) : library(folder.file("Organ.so")) {
        register_host_module_double();
        g_host = &host;
        write_file(folder.file("Organ.dat"), patch_bytes(document));
    }
    // The effects are closed while g_host still points at the log, so host calls made during
    // closing are recorded in a live object. effClose destroys the effect, so a test must not
    // close one from open() itself.
    ~effect_bench() {
        for (AEffect* e : made) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        g_host = nullptr;
    }
    // A refused construction gives null and is not stored, so the destructor has nothing to close
    // for it.
    AEffect* open() {
        AEffect* e = corvalune_main_for(&host_callback, library.c_str());
        if (e) made.push_back(e);
        return e;
    }
    static QvVst* effect(AEffect* e) { return static_cast<QvVst*>(AudioEffect::fromAeffect(e)); }
    // The result is null when the top module is of another class, whereas effect() above trusts
    // its cast and must be given an effect made by the entry.
    static CTestHostModule* top(AEffect* e) {
        return dynamic_cast<CTestHostModule*>(effect(e)->GetTopModule());
    }

    // This must stay declared before library: members are initialised in declaration order, and
    // the constructor builds the library path from the folder.
    scratch_folder folder;
    std::string library;
    host_log host;
    std::vector<AEffect*> made;
};

// The buffer is filled with 'x' first, so an empty result means the effect really wrote a
// terminator and did not just leave the buffer alone. The dispatcher's own answer is dropped;
// tests that need it use call().
std::string text_of(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) {
    char text[256];
    std::memset(text, 'x', sizeof text);
    call(e, opcode, index, value, text);
    return text;
}

// Switching on comes last, so the engine is built for the rate and block size sent just before it.
// Tests may also call this on an effect that is already running.
void resume(AEffect* e, float rate = 44100.0f, int block = 256) {
    call(e, effSetSampleRate, 0, 0, nullptr, rate);
    call(e, effSetBlockSize, 0, block);
    call(e, effMainsChanged, 0, 1);
}

} // namespace

TEST(ShellEffect, EntryRefusesWithoutHostVersionOrPatchAndLaterCallsBuildNormally) {
    qv::scoped_capture boxes;
    effect_bench bench(effect_document(R"("title": "Synth")"));
    // The patch file is in place and valid, so the version is the sole ground for this refusal.
    bench.host.version = 0;
    EXPECT_EQ(bench.open(), nullptr);
    EXPECT_EQ(boxes.sink.count(), 0u) << "nothing was loaded";

    bench.host.version = 2400;
    // No Missing.dat exists in the folder, so the version check passes and the refusal comes from
    // the search for the patch, this time with a message.
    const std::string missing = bench.folder.file("Missing.so");
    EXPECT_EQ(corvalune_main_for(&host_callback, missing.c_str()), nullptr);
    EXPECT_NE(boxes.sink.last_text().Find("Can't find plugin data file"), -1) << boxes.sink.last_text();

    // A document whose top is not fit for the host gives no effect either.
    write_file(bench.folder.file("Plain.dat"), patch_bytes(document_json(R"("root": )" + simple_root())));
    EXPECT_EQ(corvalune_main_for(&host_callback, bench.folder.file("Plain.so").c_str()), nullptr);

    // The refused attempts above also asked for the version. Without this the exact comparison
    // below would see their calls too.
    bench.host.calls.clear();
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(bench.host.calls, (std::vector<VstInt32>{audioMasterVersion, audioMasterNeedIdle}))
        << "no host call before construction ends";
}

TEST(ShellEffect, RecordFollowsTheDocumentAndTheTopModule) {
    struct record_case {
        const char* module;
        const char* header;
        int programs, inputs, outputs;
        VstInt32 set, clear;
    };
    // Builds without an editor say so.
    const VstInt32 editor = qv::gui::editor_session::available ? effFlagsHasEditor : 0;
    // editor is either the flag or 0, and the XOR yields the other one. The editor bit is thereby
    // demanded in one of the two masks and absent from the other, whichever way the build was
    // made.
    const VstInt32 no_editor = editor ^ effFlagsHasEditor;
    // Both documents ask for 8 programs, but the second module has no patch_select, so its effect
    // must report a single program.
    const record_case cases[] = {
        {R"("title": "Synth", "outputs": 2, "patch_select": true)", R"("flags": 1, "can_mono": 1,)", 8, 0, 2,
         effFlagsProgramChunks | effFlagsCanReplacing | effFlagsIsSynth | effFlagsCanMono | editor,
         effFlagsHasVu | effFlagsHasClip | no_editor},
        {R"("title": "Fx", "inputs": 2, "outputs": 4)", R"("flags": 0, "can_mono": 0,)", 1, 2, 4,
         effFlagsProgramChunks | effFlagsCanReplacing | editor, effFlagsIsSynth | effFlagsCanMono | no_editor},
    };
    for (const record_case& c : cases) {
        SCOPED_TRACE(c.module);
        effect_bench bench(effect_document(c.module, c.header));
        AEffect* e = bench.open();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->numPrograms, c.programs);
        EXPECT_EQ(e->numInputs, c.inputs);
        EXPECT_EQ(e->numOutputs, c.outputs);
        // Masks are used so that bits named in neither set nor clear may take any value.
        EXPECT_EQ(e->flags & c.set, c.set);
        EXPECT_EQ(e->flags & c.clear, 0);
        EXPECT_EQ(e->uniqueID, fourcc("QvTs"));
        EXPECT_EQ(bench.top(e)->current, 0);
        EXPECT_EQ(call(e, effGetPlugCategory),
                  (c.set & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown);
    }
}

TEST(ShellEffect, HostParametersAreSortedInputsFirstThenByNameKeepingCollectionOrder) {
    effect_bench bench(effect_document(
        R"("title": "Synth", "params": [">Level", "Cutoff", "Attack", ">Env", "Cutoff", "A very long parameter name that runs on"])"));
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->numParams, 6);
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) names.push_back(text_of(e, effGetParamName, i));
    // The two names marked with ">" come last and lose the mark. The long name is cut to 31 bytes,
    // ending after "that", and precedes "Attack" because a space sorts before a letter.
    EXPECT_EQ(names, (std::vector<std::string>{"A very long parameter name that", "Attack", "Cutoff",
                                               "Cutoff", "Env", "Level"}));
    // Equal names keep collection order; each knows its host index.
    const auto& made = bench.top(e)->made;
    QvVst* fx = effect_bench::effect(e);
    // In the collection Level is 0 and the two Cutoffs are 1 and 4. Sorting moves them to host
    // indices 2 and 3, and 1 must still come before 4.
    EXPECT_EQ(fx->GetHostParameter(2), made[1]);
    EXPECT_EQ(fx->GetHostParameter(3), made[4]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<test_host_parameter*>(fx->GetHostParameter(i))->host_index, i);
    // Outputs are not automated by the host; out of range answers nothing.
    EXPECT_EQ(call(e, effCanBeAutomated, 1), 1);
    // Index 5 is Level, an output. Index 6 equals the parameter count and is the first one out of
    // range.
    EXPECT_EQ(call(e, effCanBeAutomated, 5), 0);
    EXPECT_EQ(call(e, effCanBeAutomated, 6), 0);
    EXPECT_EQ(text_of(e, effGetParamName, 6), "");
    EXPECT_EQ(text_of(e, effGetParamLabel, -1), "");
    EXPECT_EQ(text_of(e, effGetParamLabel, 0), "dB");
    EXPECT_EQ(e->getParameter(e, 9), 0.0f);
}

TEST(ShellEffect, SetParameterActsOnTheDocumentOnTheUiThreadAndAtTheNextBlockElsewhere) {
    effect_bench bench(effect_document(R"("title": "Synth", "params": ["Cutoff"])"));
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    auto* p = static_cast<test_host_parameter*>(effect_bench::effect(e)->GetHostParameter(0));
    e->setParameter(e, 0, 0.0f); // its current value
    e->setParameter(e, 7, 0.5f); // out of range
    EXPECT_EQ(p->ui_sets, 0);
    e->setParameter(e, 0, 0.5f);
    EXPECT_EQ(p->ui_sets, 1);
    EXPECT_EQ(e->getParameter(e, 0), 0.5f);
    EXPECT_EQ(text_of(e, effGetParamDisplay, 0), "0.50");

    // Off the UI thread the document is never touched, engine or not: the
    // value waits for a block, also from before resume to the first one.
    std::vector<float> left(64), right(64);
    float* outs[] = {left.data(), right.data()};
    // The thread is joined at once, so nothing here runs in parallel. It merely gives the call a
    // thread that is not the UI thread, a part played by the test's own thread.
    std::thread([&] { e->setParameter(e, 0, 0.25f); }).join();
    EXPECT_EQ(p->ui_sets, 1);
    // The host reads back the waiting value at once, although the parameter in the document has
    // not been set.
    EXPECT_EQ(e->getParameter(e, 0), 0.25f);
    resume(e);
    // Resuming builds the engine but does not hand the value over; the first block does.
    EXPECT_TRUE(p->from_host.empty());
    e->processReplacing(e, nullptr, outs, 64);
    EXPECT_EQ(p->from_host, std::vector<float>{0.25f});

    // A burst between two blocks ends on its last value, applied once.
    std::thread([&] {
        // The last step is 300/300, exactly 1.0, so the comparison below needs no tolerance.
        for (int i = 1; i <= 300; ++i) e->setParameter(e, 0, static_cast<float>(i) / 300.0f);
    }).join();
    EXPECT_EQ(p->ui_sets, 1);
    e->processReplacing(e, nullptr, outs, 64);
    // A second block shows that the value was consumed by the first and is not applied again.
    e->processReplacing(e, nullptr, outs, 64);
    EXPECT_EQ(p->from_host, (std::vector<float>{0.25f, 1.0f}));

    // A later value set on the UI thread wins over a waiting one.
    std::thread([&] { e->setParameter(e, 0, 0.125f); }).join();
    e->setParameter(e, 0, 0.75f);
    e->processReplacing(e, nullptr, outs, 64);
    // The waiting 0.125 was discarded: from_host keeps its two old entries, and 0.75 went through
    // the UI road, which raises ui_sets to 2.
    EXPECT_EQ(p->from_host.size(), 2u);
    EXPECT_EQ(p->ui_sets, 2);
    EXPECT_EQ(e->getParameter(e, 0), 0.75f);
}

TEST(ShellEffect, TheHostReadsEveryParameterWithinZeroToOne) {
    effect_bench bench(effect_document(R"("title": "Synth", "params": ["Cutoff"])"));
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    auto* p = static_cast<test_host_parameter*>(effect_bench::effect(e)->GetHostParameter(0));
    const struct {
        float held, read;
    } cases[] = {{-0.5f, 0.0f}, {1.5f, 1.0f}, {std::nanf(""), 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        // The value is written straight into the parameter, past setParameter, so what is tested
        // is the limiting done on reading. A NaN has to read as 0, since it would fail any range
        // comparison.
        p->value = c.held;
        EXPECT_EQ(e->getParameter(e, 0), c.read) << c.held;
    }
}

TEST(ShellEffect, ProgramsNamesAndSwitchingFromBothThreads) {
    effect_bench bench(effect_document(
        R"("title": "Synth", "patch_select": true, "programs": ["Init", "Bright Pad With A Long Long Name"])"));
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    CTestHostModule* top = bench.top(e);
    // The cut counts bytes and trims nothing, so the space after "Long" remains as the 23rd byte,
    // leaving one of 24 for the terminator.
    EXPECT_EQ(text_of(e, effGetProgramNameIndexed, 1, -1), "Bright Pad With A Long ") << "23 bytes";
    // The document names two programs; the others answer with "Program " and their zero-based
    // index.
    EXPECT_EQ(text_of(e, effGetProgramNameIndexed, 7), "Program 7");
    EXPECT_EQ(call(e, effGetProgramNameIndexed, 8, 0, std::vector<char>(64).data()), 0);
    EXPECT_EQ(call(e, effGetProgramNameIndexed, -1, 0, std::vector<char>(64).data()), 0);

    effect_bench::effect(e)->setProgram(8); // the program count: ignored
    EXPECT_EQ(call(e, effGetProgram), 0);
    call(e, effSetProgram, 0, 1);
    EXPECT_EQ(top->current, 1);
    EXPECT_EQ(text_of(e, effGetProgramName), "Bright Pad With A Long ");
    char name[] = "Lead";
    call(e, effSetProgramName, 0, 0, name);
    EXPECT_EQ(top->GetPatchName(1), "Lead");
    // The source is the current program, 1, which was just renamed to "Lead". Index 8 below equals
    // the program count and is refused with 0.
    EXPECT_EQ(call(e, effCopyProgram, 5), 1);
    EXPECT_EQ(top->GetPatchName(5), "Lead");
    EXPECT_EQ(call(e, effCopyProgram, 8), 0);

    // From another thread: the document is left alone, and the next block
    // hands the program to the engine's patch manager ("patc"), once.
    resume(e);
    // The engine exists only while the effect is resumed, so it has to be fetched after resume().
    QvAudioMaster* engine = effect_bench::effect(e)->GetApp().GetEngine();
    ASSERT_NE(engine, nullptr);
    // Stands in for the patch manager on the engine's side and notes the program number of each
    // "patc" message, ignoring other ids.
    struct manager_double : dsp_msg_target {
        void on_message(int32_t id, my_input_stream& s) override {
            if (id == fourcc("patc")) programs.push_back(s.read_int());
        }
        std::vector<int32_t> programs;
    } manager;
    engine->RegisterMsgTarget(&manager, top->manager_handle);
    // Earlier steps already changed the program on the UI thread, so the counter is compared with
    // this value and not with zero.
    const int sets = top->patch_sets;
    std::thread([&] {
        call(e, effSetProgram, 0, 2);
        call(e, effSetProgram, 0, 3);
    }).join();
    EXPECT_EQ(top->patch_sets, sets);
    // The host sees program 3 immediately, though neither the document nor the engine has been
    // given it yet.
    EXPECT_EQ(call(e, effGetProgram), 3);
    EXPECT_TRUE(manager.programs.empty());
    std::vector<float> left(64), right(64);
    float* outs[] = {left.data(), right.data()};
    e->processReplacing(e, nullptr, outs, 64);
    e->processReplacing(e, nullptr, outs, 64);
    // Program 2 was overwritten by 3 before any block ran, and the second block sends nothing, so
    // a single message arrives.
    EXPECT_EQ(manager.programs, std::vector<int32_t>{3});

    // A program set on the UI thread after it wins over a waiting one.
    std::thread([&] { call(e, effSetProgram, 0, 4); }).join();
    call(e, effSetProgram, 0, 1);
    e->processReplacing(e, nullptr, outs, 64);
    // The waiting 4 never reaches the manager, because the later choice on the UI thread cancels
    // it.
    EXPECT_EQ(manager.programs, std::vector<int32_t>{3});
    EXPECT_EQ(top->current, 1);
    EXPECT_EQ(call(e, effGetProgram), 1);
    // The engine lives until the bench closes the effect, which happens after manager has been
    // destroyed, so the registration must end here.
    engine->UnregisterMsgTarget(&manager);
}

TEST(ShellEffect, CanDoAnswersTheThreeTextsExactly) {
    struct can_do_case {
        const char* module;
        const char* header;
        // The expected answers in the VST 2 convention: 1 for yes, -1 for no, 0 for unknown.
        int receive, send, time;
    };
    const can_do_case cases[] = {
        {R"("title": "A", "midi_in": true)", R"("flags": 8,)", 1, -1, 1},
        {R"("title": "B", "midi_out": true)", R"("flags": 0,)", -1, 1, -1},
    };
    for (const can_do_case& c : cases) {
        effect_bench bench(effect_document(c.module, c.header));
        AEffect* e = bench.open();
        ASSERT_NE(e, nullptr);
        auto can_do = [&](const char* text) {
            // The dispatcher takes a writable pointer, so the literal is copied into a string
            // first.
            std::string t = text;
            return call(e, effCanDo, 0, 0, t.data());
        };
        EXPECT_EQ(can_do("receiveVstMidiEvent"), c.receive);
        EXPECT_EQ(can_do("sendVstMidiEvent"), c.send);
        EXPECT_EQ(can_do("sendVstTimeInfo"), c.time);
        // One trailing space makes the text unknown: the whole text is compared, not its
        // beginning.
        EXPECT_EQ(can_do("receiveVstMidiEvent "), 0);
        EXPECT_EQ(can_do("bypass"), 0);
        EXPECT_EQ(call(e, effCanDo, 0, 0, nullptr), 0);
    }
}

TEST(ShellEffect, NamesFitTheHostsBuffers) {
    const std::string forty = "Forty character title for the effect nam";
    struct name_case {
        std::string title;
        const char* header;
        std::string name;
    };
    // A name may fill 31 bytes plus the terminator. The suffix " - Corvalune" takes 12, which
    // leaves 19 for the title; with flags 4 there is no suffix and the title gets all 31.
    const name_case cases[] = {
        {forty, R"("flags": 0,)", forty.substr(0, 19) + " - Corvalune"},
        {forty, R"("flags": 4, "vendor": "Own Maker",)", forty.substr(0, 31)},
        // A cut never ends inside a character.
        {"Eighteen letters \xC3\xA9\xC3\xA9", R"("flags": 0,)", "Eighteen letters \xC3\xA9 - Corvalune"},
    };
    for (const name_case& c : cases) {
        effect_bench bench(effect_document(R"("title": ")" + c.title + R"(")", c.header));
        AEffect* e = bench.open();
        ASSERT_NE(e, nullptr);
        const std::string name = text_of(e, effGetEffectName);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), 31u);
        EXPECT_EQ(call(e, effGetVendorVersion), 1);
        EXPECT_EQ(call(e, effGetEffectName), 0) << "no buffer";
    }
    effect_bench own(
        effect_document(R"("title": "S")", R"("flags": 4, "vendor": "Own Maker", "product": "Thing",)"));
    AEffect* e = own.open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(text_of(e, effGetVendorString), "Own Maker");
    EXPECT_EQ(text_of(e, effGetProductString), "") << "the plug-in keeps its own product text";
}

TEST(ShellEffect, OutputPinsArePairedOnlyForAnEvenCountWithTheStereoFlag) {
    struct pin_case {
        int outputs;
        int flags;
        VstInt32 pin_flags;
    };
    // The first case has both the flag and an even count. The other two each lack one of them, and
    // their pins must all come out single.
    for (const pin_case c : {pin_case{4, 2, kVstPinIsActive | kVstPinIsStereo},
                             pin_case{3, 2, kVstPinIsActive}, pin_case{4, 0, kVstPinIsActive}}) {
        effect_bench bench(effect_document(R"("title": "S", "outputs": )" + std::to_string(c.outputs),
                                           "\"flags\": " + std::to_string(c.flags) + ","));
        AEffect* e = bench.open();
        ASSERT_NE(e, nullptr);
        // Declared outside the loop because the label checks after it look at the last pin filled,
        // index outputs - 1, whose label counts from one.
        VstPinProperties pin;
        for (int i = 0; i < c.outputs; ++i) {
            ASSERT_EQ(call(e, effGetOutputProperties, i, 0, &pin), 1);
            EXPECT_EQ(pin.flags, c.pin_flags);
        }
        EXPECT_STREQ(pin.label, ("Output Channel " + std::to_string(c.outputs)).c_str());
        // The short label holds 7 characters and a terminator, so the text is cut just before
        // "Channel".
        EXPECT_STREQ(pin.shortLabel, "Output ");
        // The filler makes the zero below evidence that the refused call wrote to the record.
        std::memset(&pin, 0x55, sizeof pin);
        EXPECT_EQ(call(e, effGetOutputProperties, c.outputs, 0, &pin), 0);
        EXPECT_EQ(pin.flags, 0) << "the record is cleared";
    }
}

namespace {
// The host I/O side as a double: counts blocks, keeps delivered events and
// hands the host one event after every block.
struct io_double : effect_host_io {
    // Writes 0.5 to the first channel, and only for a replacing block, so a test can tell sound
    // made here from the effect's silence and from its own 1.0 filling.
    void begin_audio_block(float**, int, float** outputs, int, int frames, bool replacing) override {
        ++blocks;
        last_replacing = replacing;
        if (replacing)
            for (int i = 0; i < frames; ++i) outputs[0][i] = 0.5f;
    }
    // Events are kept by value, so they can be examined after the block, whatever happens to the
    // records passed in.
    void deliver_host_event(const VstEvent& e) override { delivered.push_back(e); }
    // The list and its event are members, so the pointer stays good after the return. The frame
    // count is ignored: one event goes out per block.
    VstEvents* collect_midi_output(int) override {
        block.numEvents = 1;
        block.events[0] = reinterpret_cast<VstEvent*>(&out_event);
        return &block;
    }
    void set_replacing(bool on) override { replacing_set = on; }

    int blocks = 0;
    bool last_replacing = false;
    bool replacing_set = false;
    std::vector<VstEvent> delivered;
    VstEvents block{};
    // The char cast is required: 0x90 does not fit a signed char, and braces refuse a narrowing
    // conversion.
    VstMidiEvent out_event{kVstMidiType, 24, 0, 0, 0, 0, {char(0x90), 60, 100, 0}, 0, 0, 0, 0};
};

// An effect built directly, not through the entry, so that its audio call and events go to io. The
// caller must check failed and let scope end the object; effClose is not for it. io is constructed
// after the QvVst base, so it is not available during the base's construction.
struct io_effect : QvVst {
    io_effect(const std::string& library, bool& failed) : QvVst(&host_callback, failed, library.c_str()) {}
    effect_host_io* host_io() override { return &io; }
    io_double io;
};

VstMidiEvent note(int delta, int key) {
    return VstMidiEvent{kVstMidiType, 24, delta, 0, 0, 0, {char(0x90), char(key), 100, 0}, 0, 0, 0, 0};
}
} // namespace

TEST(ShellEffect, AudioCallRunsOnlyWhileResumedAndKeepsEveryEventOfTheBlock) {
    effect_bench bench(effect_document(R"("title": "S", "outputs": 2, "midi_in": true, "midi_out": true)"));
    bool failed = false;
    // Declared after the bench and therefore destroyed before it, while the log and the patch
    // folder still exist.
    io_effect fx(bench.library, failed);
    ASSERT_FALSE(failed);
    AEffect* e = fx.getAeffect();
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    float* outs[] = {left.data(), right.data()};

    // Not running: replacing writes silence, accumulating leaves the buffers.
    e->process(e, nullptr, outs, 64);
    EXPECT_EQ(left[10], 1.0f);
    e->processReplacing(e, nullptr, outs, 64);
    EXPECT_EQ(left[10], 0.0f);
    EXPECT_EQ(right[63], 0.0f);
    EXPECT_EQ(fx.io.blocks, 0);

    resume(e);
    EXPECT_TRUE(fx.io.replacing_set);
    EXPECT_EQ(bench.host.count(audioMasterWantMidi), 1);
    VstMidiEvent a = note(-5, 60), b = note(3, 62), c = note(7, 64);
    VstEvents first{1, 0, {reinterpret_cast<VstEvent*>(&a), nullptr}};
    VstEvents second{2, 0, {reinterpret_cast<VstEvent*>(&b), reinterpret_cast<VstEvent*>(&c)}};
    // Two lists arrive before one block. The second must add to the first, which gives the three
    // events expected below.
    EXPECT_EQ(call(e, effProcessEvents, 0, 0, &first), 1);
    EXPECT_EQ(call(e, effProcessEvents, 0, 0, &second), 1);
    e->process(e, nullptr, outs, 64);
    EXPECT_FALSE(fx.io.last_replacing);
    ASSERT_EQ(fx.io.delivered.size(), 3u);
    EXPECT_EQ(fx.io.delivered[0].deltaFrames, 0) << "clamped in the copy";
    EXPECT_EQ(a.deltaFrames, -5) << "the host's record is left alone";
    EXPECT_EQ(fx.io.delivered[2].deltaFrames, 7);
    // The double's single event reached the host once, after the one block that has run so far.
    EXPECT_EQ(bench.host.event_counts, std::vector<int>{1});

    // Consumed: the next block gets none of them again.
    e->processReplacing(e, nullptr, outs, 64);
    EXPECT_TRUE(fx.io.last_replacing);
    EXPECT_EQ(fx.io.delivered.size(), 3u);
    EXPECT_EQ(left[0], 0.5f);

    // Suspended: silence again, and the events of the gap are dropped.
    call(e, effMainsChanged, 0, 0);
    EXPECT_EQ(fx.GetApp().GetEngine(), nullptr);
    // Sent while suspended. The size check at the end, still 3 after another resume and block,
    // shows this event was not saved up.
    call(e, effProcessEvents, 0, 0, &first);
    e->processReplacing(e, nullptr, outs, 64);
    EXPECT_EQ(left[0], 0.0f);
    // The two blocks are the ones run while resumed; the suspended call wrote its silence without
    // reaching the I/O side.
    EXPECT_EQ(fx.io.blocks, 2);
    resume(e);
    e->processReplacing(e, nullptr, outs, 64);
    EXPECT_EQ(fx.io.delivered.size(), 3u);
}

TEST(ShellEffect, EventsBeyondTheRoomOfABlockAreCountedAndReportedOnce) {
    qv::scoped_capture boxes;
    effect_bench bench(effect_document(R"("title": "S", "outputs": 2, "midi_in": true)"));
    bool failed = false;
    io_effect fx(bench.library, failed);
    ASSERT_FALSE(failed);
    AEffect* e = fx.getAeffect();
    resume(e, 44100.0f, 4096);
    EXPECT_EQ(fx.GetEventCapacity(), 4096) << "a frame's worth for every frame of the block";
    // A smaller block does not shrink the room below the minimum: 64 frames still get
    // min_pending_events.
    resume(e, 44100.0f, 64);
    ASSERT_EQ(fx.GetEventCapacity(), QvVst::min_pending_events);

    std::vector<VstMidiEvent> notes(1500, note(0, 60));
    // VstEvents declares a short array at its end, so a longer list needs raw storage with
    // pointers for all 1500 notes behind the header.
    std::vector<uint8_t> storage(sizeof(VstEvents) + notes.size() * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<VstInt32>(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&notes[i]);
    std::vector<float> left(64), right(64);
    float* outs[] = {left.data(), right.data()};
    call(e, effProcessEvents, 0, 0, list);
    e->processReplacing(e, nullptr, outs, 64);
    EXPECT_EQ(fx.io.delivered.size(), static_cast<size_t>(QvVst::min_pending_events));
    EXPECT_EQ(fx.GetDroppedEventCount(), 1500u - QvVst::min_pending_events);

    EXPECT_EQ(boxes.sink.count(), 0u) << "not from the audio call";
    call(e, effIdle);
    ASSERT_EQ(boxes.sink.count(), 1u);
    // 1500 events less the 1024 that fit gives 476.
    EXPECT_NE(boxes.sink.last_text().Find("476 were dropped"), -1) << boxes.sink.last_text();
    call(e, effProcessEvents, 0, 0, list);
    e->processReplacing(e, nullptr, outs, 64);
    call(e, effIdle);
    EXPECT_EQ(boxes.sink.count(), 1u);
    // The counter goes on to 952 over both blocks, although the user is told about the first
    // overflow only.
    EXPECT_EQ(fx.GetDroppedEventCount(), 2u * (1500u - QvVst::min_pending_events));
}

TEST(ShellEffect, SuspendAndResumeTakeANewBlockSizeAndSampleRate) {
    effect_bench bench(effect_document(R"("title": "S")"));
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    QvVst* fx = effect_bench::effect(e);
    resume(e, 44100.0f, 256);
    QvAudioMaster* engine = fx->GetApp().GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetSampleRate(), 44100.0);
    EXPECT_EQ(engine->sub_block_size(), QvAudioMaster::ComputeSubBlockSize(256));

    call(e, effMainsChanged, 0, 0);
    resume(e, 96000.0f, 32);
    // Fetched again because suspending destroyed the earlier engine, which leaves the old pointer
    // dangling.
    engine = fx->GetApp().GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetSampleRate(), 96000.0);
    EXPECT_EQ(engine->sub_block_size(), QvAudioMaster::ComputeSubBlockSize(32));

    // A new rate while running rebuilds at once; the same rate changes nothing.
    call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    ASSERT_NE(fx->GetApp().GetEngine(), nullptr);
    EXPECT_EQ(fx->GetApp().GetEngine()->GetSampleRate(), 48000.0);
    engine = fx->GetApp().GetEngine();
    call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // The same pointer shows that no rebuild took place, so pointers into the engine survive a
    // repeated rate.
    EXPECT_EQ(fx->GetApp().GetEngine(), engine);
    EXPECT_GE(bench.host.count(audioMasterNeedIdle), 4);
}

TEST(ShellEffect, ChunksOfOneInstanceRestoreAnotherAndInstancesKeepTheirOwnState) {
    effect_bench bench(effect_document(R"("title": "S", "patch_select": true, "programs": ["A", "B", "C"])"));
    AEffect* one = bench.open();
    AEffect* two = bench.open();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    call(one, effSetProgram, 0, 2);
    char name[] = "Renamed";
    call(one, effSetProgramName, 0, 0, name);
    EXPECT_EQ(bench.top(two)->current, 0) << "the second instance is untouched";
    EXPECT_EQ(text_of(two, effGetProgramName), "A");

    // 0 asks for the whole bank and 1 for the current program alone; the first byte of the chunk,
    // 'B' or 'P', tells them apart.
    for (int preset : {0, 1}) {
        void* data = nullptr;
        const auto size = static_cast<VstInt32>(call(one, effGetChunk, preset, 0, &data));
        ASSERT_GT(size, 0);
        // The memory behind data belongs to the effect, so it is copied before any further chunk
        // call.
        const std::vector<char> saved(static_cast<char*>(data), static_cast<char*>(data) + size);
        EXPECT_EQ(saved[0], preset ? 'P' : 'B');
        // 0 is also the answer to the empty chunk at the end, so it proves nothing about the
        // restore. The proof is the second instance saving the very same bytes.
        EXPECT_EQ(call(two, effSetChunk, preset, size, const_cast<char*>(saved.data())), 0);
        void* again = nullptr;
        const auto resaved = static_cast<VstInt32>(call(two, effGetChunk, preset, 0, &again));
        ASSERT_EQ(resaved, size);
        EXPECT_EQ(std::memcmp(again, saved.data(), saved.size()), 0);
    }
    EXPECT_EQ(text_of(two, effGetProgramNameIndexed, 2), "Renamed");
    EXPECT_EQ(call(two, effSetChunk, 0, 0, nullptr), 0);
}

TEST(ShellEffect, IdlePumpsTheEngineMessagesAndAnswersOne) {
    effect_bench bench(effect_document(R"("title": "S")"));
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    QvVst* fx = effect_bench::effect(e);
    resume(e);
    qv::scoped_capture boxes;
    fx->GetApp().GetEngine()->ShowMessageBox("from the engine", 0);
    // A message raised by the engine waits in a queue; the idle call on the UI thread is what
    // shows it.
    EXPECT_EQ(boxes.sink.count(), 0u);
    EXPECT_EQ(call(e, effIdle), 1);
    EXPECT_EQ(boxes.sink.last_text(), "from the engine");
}

TEST(ShellEffect, TheProgramParameterSelectsItsProgramAndTellsTheHost) {
    effect_bench bench(effect_document(R"("title": "S", "patch_select": true)"));
    AEffect* e = bench.open();
    ASSERT_NE(e, nullptr);
    CTestHostModule* top = bench.top(e);
    EXPECT_EQ(bench.host.count(audioMasterUpdateDisplay), 0) << "watching starts quietly";
    // Changes the parameter itself, as opposed to effSetProgram, and the effect has to follow by
    // selecting program 5 and notifying the host.
    top->program_parameter.SetValueText("5");
    EXPECT_EQ(call(e, effGetProgram), 5);
    EXPECT_EQ(top->current, 5);
    EXPECT_EQ(bench.host.count(audioMasterUpdateDisplay), 1);
    top->program_parameter.SetValueText("5"); // no change
    top->program_parameter.SetValueText("8"); // beyond the program count
    EXPECT_EQ(call(e, effGetProgram), 5);
}

TEST(ShellEffect, AFailedBuildLeavesNoEngineAndEveryAudioCallWritesSilence) {
    qv::scoped_capture boxes;
    effect_bench bench(document_json(
        R"("programs": 8, "root": {"class": "CTestContainer", "title": "Main", "fault": 3, "children": [{"class": "CTestHostModule", "title": "S"}]})"));
    AEffect* e = bench.open();
    // The fault in the document does not stop construction. It shows when resume() tries to build
    // the engine.
    ASSERT_NE(e, nullptr);
    resume(e);
    EXPECT_EQ(effect_bench::effect(e)->GetApp().GetEngine(), nullptr);
    EXPECT_NE(boxes.sink.last_text().Find("could not be built"), -1) << boxes.sink.last_text();
    // The buffers start at 1.0, so the zeros below must have been written by the call, in both
    // channels and up to the last frame.
    std::vector<float> left(32, 1.0f), right(32, 1.0f);
    float* outs[] = {left.data(), right.data()};
    e->processReplacing(e, nullptr, outs, 32);
    EXPECT_EQ(left[31], 0.0f);
    EXPECT_EQ(right[0], 0.0f);
}
