/*
 * Drives effects the way a host does, through the AEffect record: call sends an opcode to the
 * record's dispatcher, which leads to the virtual methods of the C++ object. probe_effect writes
 * each operation it is reached by into a log, and the tests compare that log and the answer. Calls
 * in the other direction are collected in host_calls, and probe_editor logs into a string the test
 * owns. Each effect is made with new and deleted by effClose, so neither the object nor its record
 * may be used after that.
 */
#include "tests/framework/effect_call_fixture.h"
#include "framework/message_box.h"
#include "framework/vst2/AEffEditor.h"
#include "framework/vst2/AudioEffectX.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records every operation the dispatcher reaches, one word per call.
class probe_effect : public AudioEffectX {
public:
    // Gives the effect 16 programs and 4 parameters, the numbers the range checks below rely on.
    // Without a host callback it runs alone.
    explicit probe_effect(audioMasterCallback host = nullptr, bool* destroyed = nullptr)
        : AudioEffectX(host, 16, 4), destroyed_(destroyed) {}
    // The flag lies outside the object because the object can't be asked once it is deleted.
    ~probe_effect() override {
        if (destroyed_) *destroyed_ = true;
    }

    std::string log;
    bool throw_in_close = false, throw_in_process = false;

    // Puts one space between entries and none in front, so a whole sequence compares as one
    // string.
    void note(const std::string& s) { log += (log.empty() ? "" : " ") + s; }
    void open() override { note("open"); }
    void close() override {
        // Noted before the throw, so the log shows that close was reached even when it fails.
        note("close");
        if (throw_in_close) throw std::runtime_error("close failed");
    }
    void suspend() override { note("suspend"); }
    void resume() override { note("resume"); }
    void setProgram(VstInt32 p) override {
        note("setProgram" + std::to_string(p));
        // The base class keeps the number, which effGetProgram reads back later.
        AudioEffectX::setProgram(p);
    }
    void setSampleRate(float r) override {
        note("rate" + std::to_string(static_cast<int>(r)));
        AudioEffectX::setSampleRate(r);
    }
    void setBlockSize(VstInt32 n) override {
        note("block" + std::to_string(n));
        AudioEffectX::setBlockSize(n);
    }
    // Only logs the value and doesn't store it. std::to_string prints six decimals, so 0.5 appears
    // as "0.500000".
    void setParameter(VstInt32 i, float v) override {
        note("set" + std::to_string(i) + "=" + std::to_string(v));
    }
    void getParameterName(VstInt32 i, char* t) override {
        note("name" + std::to_string(i));
        // The limit doesn't count the closing zero, so the caller's buffer needs 32 bytes.
        vst_copy_text(t, "Cutoff", 31);
    }
    // Hands out its own address and a made-up size of 7. The tests compare the two and must not
    // read the chunk as data.
    VstInt32 getChunk(void** data, bool preset) override {
        note(preset ? "getChunkProgram" : "getChunkBank");
        *data = this;
        return 7;
    }
    // Looks at the size alone and never at the data, so the tests may name a size that doesn't
    // match their buffer.
    VstInt32 setChunk(void*, VstInt32 size, bool preset) override {
        note(std::string(preset ? "setChunkProgram" : "setChunkBank") + std::to_string(size));
        return 0;
    }
    VstInt32 processEvents(VstEvents* ev) override {
        note("events" + std::to_string(ev->numEvents));
        return 1;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override {
        note("indexed" + std::to_string(category) + "/" + std::to_string(index));
        vst_copy_text(text, "Prog", 24);
        return true;
    }
    VstInt32 canDo(char* text) override {
        note(std::string("canDo:") + text);
        return std::string(text) == "receiveVstMidiEvent" ? 1 : -1;
    }
    VstInt32 fxIdle() override {
        note("idle");
        return 1;
    }
    // Writes one sample before it may throw, so that a failing block leaves something behind for
    // the caller to clear. It needs two output channels and at least one frame.
    void processReplacing(float**, float** out, VstInt32 frames) override {
        out[0][0] = 1.0f;
        if (throw_in_process) throw std::runtime_error("dsp failed");
        for (VstInt32 i = 0; i < frames; ++i) out[0][i] = out[1][i] = 0.25f;
    }

private:
    // Not owned, and null when the test doesn't ask about destruction.
    bool* destroyed_;
};

} // namespace

TEST(Vst2Effect, RecordStartsWithTheUsualDefaults) {
    auto* fx = new probe_effect;
    AEffect* e = fx->getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    // Also compared with the plain number, so a change to the constant itself is noticed.
    EXPECT_EQ(e->magic, 0x56737450);
    // The way back from the C record to its object, which callbacks need because they are given
    // only the record.
    EXPECT_EQ(AudioEffect::fromAeffect(e), fx);
    EXPECT_TRUE(e->dispatcher && e->process && e->processReplacing && e->processDoubleReplacing &&
                e->setParameter && e->getParameter);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->numParams, 4);
    EXPECT_EQ(e->flags, 0);
    EXPECT_EQ(fx->getSampleRate(), 44100.0f);
    EXPECT_EQ(fx->getBlockSize(), 1024);
    EXPECT_EQ(fx->getMasterVersion(), 0); // no host
    EXPECT_EQ(call(e, effGetPlugCategory), kPlugCategUnknown);
    // flags is 0 up to here, and each of these calls adds its own bit. The category follows from
    // the same bit: unknown before, synth after.
    fx->isSynth();
    fx->canProcessReplacing();
    EXPECT_EQ(e->flags, effFlagsIsSynth | effFlagsCanReplacing);
    EXPECT_EQ(call(e, effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(call(e, effGetVstVersion), 2400);
    call(e, effClose);
}

TEST(Vst2Effect, DispatcherReachesTheOperations) {
    // An empty log means that the dispatcher gave the answer without reaching an operation that
    // the probe records.
    struct row {
        VstInt32 op, index;
        VstIntPtr value;
        float opt;
        const char* text; // ptr argument, copied into a buffer; null passes null
        const char* log;
        VstIntPtr answer;
    };
    // With 16 programs the valid numbers are 0 to 15, so 16 and -1 are dropped silently. A name
    // request without a buffer goes no further either. For effGetProgramNameIndexed the index
    // argument is the program and the value is the category, so 5 and 1 are logged as
    // "indexed1/5". The combined opcode sets the rate before the block size.
    const row rows[] = {
        {effOpen, 0, 0, 0, nullptr, "open", 0},
        {effSetProgram, 0, 3, 0, nullptr, "setProgram3", 0},
        {effSetProgram, 0, 16, 0, nullptr, "", 0}, // one past the last program
        {effSetProgram, 0, -1, 0, nullptr, "", 0},
        {effSetSampleRate, 0, 0, 48000.0f, nullptr, "rate48000", 0},
        {effSetBlockSize, 0, 256, 0, nullptr, "block256", 0},
        {effSetBlockSizeAndSampleRate, 0, 64, 96000.0f, nullptr, "rate96000 block64", 1},
        {effMainsChanged, 0, 1, 0, nullptr, "resume", 0},
        {effMainsChanged, 0, 0, 0, nullptr, "suspend", 0},
        {effGetParamName, 2, 0, 0, "", "name2", 0},
        {effGetParamName, 2, 0, 0, nullptr, "", 0},
        {effGetProgramNameIndexed, 5, 1, 0, "", "indexed1/5", 1},
        {effCanDo, 0, 0, 0, "receiveVstMidiEvent", "canDo:receiveVstMidiEvent", 1},
        {effCanDo, 0, 0, 0, "sendVstMidiEvent", "canDo:sendVstMidiEvent", -1},
        {effIdle, 0, 0, 0, nullptr, "idle", 1},
        {effSetChunk, 0, 12, 0, "", "setChunkBank12", 0},
        {effSetChunk, 1, 5, 0, "", "setChunkProgram5", 0},
        {effCanBeAutomated, 1, 0, 0, nullptr, "", 1},
        {effGetVendorVersion, 0, 0, 0, nullptr, "", 0},
        {effBeginSetProgram, 0, 0, 0, nullptr, "", 0},
        {9999, 0, 0, 0, nullptr, "", 0},
    };
    for (const row& r : rows) {
        // A new effect for each row, so a log holds the trace of a single opcode.
        auto* fx = new probe_effect;
        AEffect* e = fx->getAeffect();
        // The text is copied because some opcodes write their answer through the same pointer.
        char buf[256] = {};
        if (r.text) snprintf(buf, sizeof buf, "%s", r.text);
        EXPECT_EQ(call(e, r.op, r.index, r.value, r.text ? buf : nullptr, r.opt), r.answer) << r.op;
        EXPECT_EQ(fx->log, r.log) << "opcode " << r.op;
        call(e, effClose);
    }
}

TEST(Vst2Effect, PointersAndNumbersTravelBothWays) {
    auto* fx = new probe_effect;
    AEffect* e = fx->getAeffect();
    call(e, effSetProgram, 0, 7);
    EXPECT_EQ(call(e, effGetProgram), 7);
    // Starts as "junk" to show that the name is really written.
    char name[64] = "junk";
    call(e, effGetParamName, 1, 0, name);
    EXPECT_STREQ(name, "Cutoff");
    void* chunk = nullptr;
    // Index 1 asks for the chunk of the current program and 0 for the whole bank. The argument is
    // the address of the pointer, which the effect fills in.
    EXPECT_EQ(call(e, effGetChunk, 1, 0, &chunk), 7);
    EXPECT_EQ(chunk, fx);
    VstEvents events{};
    events.numEvents = 2;
    EXPECT_EQ(call(e, effProcessEvents, 0, 0, &events), 1);
    // Without an event list the answer is 0 and the effect is not called, so the log below holds a
    // single "events2".
    EXPECT_EQ(call(e, effProcessEvents, 0, 0, nullptr), 0);
    // Parameters go through their own function in the record and not through the dispatcher.
    e->setParameter(e, 3, 0.5f);
    EXPECT_EQ(fx->log, "setProgram7 name1 getChunkProgram events2 set3=0.500000");
    call(e, effClose);
}

// A host lets go of the effect after effClose whatever happens, so an exception from close must
// not keep the object alive. It is reported once, and the answer is 1 either way.
TEST(Vst2Effect, CloseDeletesTheEffectEvenWhenCloseFails) {
    for (bool fail : {false, true}) {
        // Made anew in each round so that the count starts at 0.
        qv::scoped_capture cap;
        bool destroyed = false;
        auto* fx = new probe_effect(nullptr, &destroyed);
        fx->throw_in_close = fail;
        EXPECT_EQ(call(fx->getAeffect(), effClose), 1);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(cap.sink.count(), fail ? 1u : 0u);
    }
}

TEST(Vst2Effect, ExceptionsStayOnThePluginSide) {
    qv::scoped_capture cap;
    // Throws a std::exception from one method and a plain int from the other; the int is caught
    // only by a handler for any type.
    struct thrower : probe_effect {
        float getParameter(VstInt32) override { throw std::runtime_error("param"); }
        void suspend() override { throw 42; }
    };
    auto* fx = new thrower;
    AEffect* e = fx->getAeffect();
    // Both calls fall back to 0 and leave one report each. suspend fails first, so the report that
    // names "param" is at position 1.
    EXPECT_EQ(call(e, effMainsChanged, 0, 0), 0);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    ASSERT_EQ(cap.sink.count(), 2u);
    EXPECT_NE(cap.sink.at(1).text.Find("param"), -1);

    // A block that fails half way is answered with silence, not with what
    // the effect had written so far.
    float l[8], r[8];
    float* outs[2] = {l, r};
    // The arrays are not initialised and the probe writes 1.0 to l[0] before it throws, so zeros
    // in all 8 frames have to come from the wrapper.
    fx->throw_in_process = true;
    e->processReplacing(e, nullptr, outs, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(l[i] + r[i], 0.0f);
    fx->throw_in_process = false;
    // One failed block doesn't switch the effect off: the next is processed as usual and adds no
    // report, so the count is the two from above and one for the failed block.
    e->processReplacing(e, nullptr, outs, 8);
    EXPECT_EQ(l[7], 0.25f);
    EXPECT_EQ(cap.sink.count(), 3u);
    call(e, effClose);
}

namespace {

// One call to the host, with its arguments in the order in which the callback gets them.
struct host_record {
    VstInt32 opcode, index;
    VstIntPtr value;
    void* ptr;
    float opt;
};
// Global because the callback is a plain function with no context of its own. The records stay
// from one test to the next, so a test has to clear them first.
std::vector<host_record> host_calls;
// Lives as long as the program, so its address can be handed out as the host's time record.
VstTimeInfo host_time{};

// Answers 1 where the helpers turn the result into true and 0 for the rest, such as
// audioMasterAutomate. A pointer answer travels as an integer of pointer size.
VstIntPtr recording_host_callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    host_calls.push_back({opcode, index, value, ptr, opt});
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&host_time);
    case audioMasterWantMidi:
    case audioMasterNeedIdle:
    case audioMasterUpdateDisplay:
    case audioMasterProcessEvents:
        return 1;
    default:
        return 0;
    }
}

} // namespace

TEST(Vst2Effect, HostCallHelpersReachTheHost) {
    host_calls.clear();
    auto* fx = new probe_effect(recording_host_callback);
    EXPECT_EQ(fx->getMasterVersion(), 2400);
    fx->setParameterAutomated(2, 0.75f);
    EXPECT_EQ(fx->log, "set2=0.750000"); // the effect's own value first
    // The answer is the host's own record and not a copy, so the addresses are compared.
    EXPECT_EQ(fx->getTimeInfo(kVstTempoValid), &host_time);
    VstEvents ev{};
    EXPECT_TRUE(fx->sendVstEventsToHost(&ev));
    EXPECT_TRUE(fx->wantEvents());
    EXPECT_TRUE(fx->needIdle());
    EXPECT_TRUE(fx->updateDisplay());

    // One record for the version query and one for each helper after it, in the order of the calls
    // above. The size is asserted first because the indexes below would otherwise run past the
    // end.
    ASSERT_EQ(host_calls.size(), 7u);
    EXPECT_EQ(host_calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(host_calls[1].index, 2);
    EXPECT_EQ(host_calls[1].opt, 0.75f);
    EXPECT_EQ(host_calls[2].opcode, audioMasterGetTime);
    EXPECT_EQ(host_calls[2].value, kVstTempoValid);
    EXPECT_EQ(host_calls[3].opcode, audioMasterProcessEvents);
    EXPECT_EQ(host_calls[3].ptr, &ev);
    EXPECT_EQ(host_calls[4].opcode, audioMasterWantMidi);
    EXPECT_EQ(host_calls[4].value, 1);
    EXPECT_EQ(host_calls[5].opcode, audioMasterNeedIdle);
    EXPECT_EQ(host_calls[6].opcode, audioMasterUpdateDisplay);
    call(fx->getAeffect(), effClose);
}

namespace {

// Logs what reaches the editor. The string and the flag belong to the test and must outlive the
// editor, whose destructor still writes to the flag.
class probe_editor : public AEffEditor {
public:
    probe_editor(AudioEffect* fx, std::string* log, bool* destroyed)
        : AEffEditor(fx), log_(log), destroyed_(destroyed) {
        // The order is top, left, bottom, right: 400 high and 600 wide.
        rect_ = {0, 0, 400, 600};
    }
    ~probe_editor() override { *destroyed_ = true; }
    // Hands out the address of a member, so the rectangle is valid only while the editor lives.
    bool getRect(ERect** r) override {
        *r = &rect_;
        return true;
    }
    bool open(void* window) override {
        // The base class notes that the editor is open, which isOpen reports later.
        AEffEditor::open(window);
        *log_ += "open ";
        return true;
    }
    void update() override { *log_ += "update "; }
    VstInt32 onKeyDown(VstKeyCode& k) override {
        *log_ += "key" + std::to_string(k.character) + "/" + std::to_string(k.virt) + "/" +
                 std::to_string(k.modifier) + " ";
        return 1;
    }
    bool onWheel(float d) override {
        *log_ += "wheel" + std::to_string(static_cast<int>(d)) + " ";
        return true;
    }
    bool setKnobMode(VstInt32 m) override {
        *log_ += "knob" + std::to_string(m) + " ";
        return true;
    }

private:
    ERect rect_;
    std::string* log_;
    bool* destroyed_;
};

} // namespace

TEST(Vst2Editor, EditorOpcodesReachTheEditor) {
    auto* fx = new probe_effect;
    AEffect* e = fx->getAeffect();
    // An address that is not null and must not be read, so the check for null below proves that
    // the call cleared it.
    ERect* rect = reinterpret_cast<ERect*>(1);
    EXPECT_EQ(call(e, effEditGetRect, 0, 0, &rect), 0); // no editor yet
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(call(e, effEditOpen, 0, 0, &rect), 0);

    std::string log;
    bool editor_gone = false;
    // The effect takes the editor over and raises effFlagsHasEditor, by which a host learns that
    // there is one.
    fx->setEditor(new probe_editor(fx, &log, &editor_gone));
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    EXPECT_EQ(call(e, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 400);
    EXPECT_EQ(rect->right, 600);

    int window = 0;
    EXPECT_EQ(call(e, effEditOpen, 0, 0, &window), 1);
    EXPECT_TRUE(fx->getEditor()->isOpen());
    call(e, effEditIdle); // nothing posted: no update
    // One posted update is drawn by the next idle call and then forgotten, so the two calls that
    // follow leave a single "update" in the log.
    fx->getEditor()->postUpdate();
    call(e, effEditIdle);
    call(e, effEditIdle);
    // A key comes in three parts: the character as the index, the virtual key as the value and the
    // modifiers as the float. 'a', 37 and 2.0 are logged as "key97/37/2".
    EXPECT_EQ(call(e, effEditKeyDown, 'a', 37, nullptr, 2.0f), 1);
    EXPECT_EQ(call(e, effSetEditKnobMode, 0, 2), 1);
    // The mouse wheel has no opcode of its own here. It comes as a vendor-specific call marked by
    // two four-letter codes, with the distance in the float.
    EXPECT_EQ(call(e, effVendorSpecific, vst_fourcc('s', 't', 'C', 'A'), vst_fourcc('W', 'h', 'e', 'e'),
                   nullptr, -1.0f),
              1);
    call(e, effEditClose);
    EXPECT_FALSE(fx->getEditor()->isOpen());
    EXPECT_EQ(log, "open update key97/37/2 knob2 wheel-1 ");

    call(e, effClose);
    EXPECT_TRUE(editor_gone); // the effect owns its editor
}

TEST(Vst2Effect, CopyTextCutsAndTerminates) {
    char buf[8];
    // The limit of 7 leaves out the closing zero: seven of the nine letters and the zero fill the
    // 8 bytes exactly.
    vst_copy_text(buf, "Resonance", 7);
    EXPECT_STREQ(buf, "Resonan");
    // A null source counts as empty text and replaces what the buffer held.
    vst_copy_text(buf, nullptr, 7);
    EXPECT_STREQ(buf, "");
}
