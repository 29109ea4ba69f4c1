// The GUI instance's host callback, called as the library calls it: plain
// answers, the module's plugs by index (checked), GUI-side pins, texts cut
// to the units given, and the calls that reach the application.
#include "tests/hosting/external_face_fixture.h"

#include "document/CPlug2.h"
#include "document/CUG_with_patches.h"
#include "engine/engine_application.h"
#include "framework/os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// In the fixture's namespace: the tests share units with others.
namespace external_face_test {
namespace {

// Adds to face_rig the two helpers these tests share, one for adding a pin through the callback
// and one for reading back UTF-16 buffers.
class CPlugin2Host : public face_rig {
protected:
    // A GUI-side pin added as the library adds one; its plug index.
    int add_pin(CPlugin2* m, intptr_t direction, intptr_t datatype, const char* name) {
        // The answer of opcode 8 is not used: the pin counts as added if the plug count grew by
        // exactly one, and the old count is then its index, because a new plug goes to the end.
        // With 3 plugs before and 4 after the result is 3; a refused pin gives -1.
        const int before = m->GetPlugCount();
        face_call(*m, 8, direction, datatype, const_cast<char*>(name));
        return m->GetPlugCount() == before + 1 ? before : -1;
    }
    // Reads up to the first zero unit, so a buffer passed here must have been ended by the
    // callback or by its initialiser.
    static std::u16string utf16_of(const char16_t* units) { return units; }
};

// As the application's: "." and the kind follow a name without extension.
struct folder_files : fx_file_services {
    void BrowseForFile(bool, const CString&, const CString&, answer) override {}
    // A dot anywhere in the path counts as an extension. For "notes" a dot is added even if the
    // extension is empty, giving "C:\modules\notes.", while the path test below expects the name
    // without that trailing dot.
    CString MakeFullPath(const CString& path, const CString& extension) override {
        const CString full = "C:\\modules\\" + path;
        return path.Find('.') >= 0 ? full : full + "." + extension;
    }
};

} // namespace

TEST_F(CPlugin2Host, PlainAnswers) {
    CPlugin2* m = add_gain();
    // clang-format off
    const struct {
        int32_t opcode;
        intptr_t answer;
    } cases[] = {
        {25, 2},
        {5, gain_plug_count},
        {31, 1},
        {1, static_cast<intptr_t>(m->get_handle())},
        {12, 0}, // software windows have no handle
        {27, 0},
        {33, 0}, // past the table
        {-1, 0},
        {100000, 0},
    }; // clang-format on
    for (const auto& c : cases) EXPECT_EQ(face_call(*m, c.opcode), c.answer) << c.opcode;
    // Opcode 31 follows the document's loaded state: the same module that answered 1 in the table
    // now answers 0.
    doc.loaded = false;
    EXPECT_EQ(face_call(*m, 31), 0);
}

TEST_F(CPlugin2Host, GuiPinsTakeOnlyTheirDirectionsAndDatatypes) {
    CPlugin2* m = add_gain();
    // Accepted and refused rows are mixed on purpose, so a refusal is also checked between and
    // after successful additions. The last direction, 1 << 40, has all its low 32 bits zero: cut
    // to 32 bits before the range check, it would turn into 0.
    const struct {
        intptr_t direction, datatype;
        bool added;
    } cases[] = {
        {DR_IN, DT_ENUM, true},  {DR_OUT, DT_FLOAT, true}, {DR_IN, DT_TEXT, true},
        {DR_IN, DT_BOOL, true},  {DR_IN, DT_INT, true},    {DR_IN, DT_AUDIO, false},
        {DR_IN, DT_MIDI, false}, {DR_IN, 99, false},       {DR_IN, -1, false},
        {2, DT_FLOAT, false},    {-1, DT_FLOAT, false},    {intptr_t(1) << 40, DT_FLOAT, false},
    };
    // Index the next accepted pin must get. It moves on with accepted rows and stays put for
    // refused ones, so it is also the plug count expected after each row.
    int expected = gain_plug_count;
    for (const auto& c : cases) {
        const int index = add_pin(m, c.direction, c.datatype, "Pin");
        if (c.added) {
            ASSERT_EQ(index, expected) << c.direction << "/" << c.datatype;
            ++expected;
            const CPlug2* p = m->GetPlugAt(index);
            EXPECT_EQ(p->GetDirection(), c.direction);
            EXPECT_EQ(p->GetDatatype(), c.datatype);
            EXPECT_EQ(p->GetName(), "Pin");
            // Pin indexes need not equal plug indexes; what counts is that they keep rising, so
            // the new pin sorts behind the plug before it.
            EXPECT_GT(p->GetPinIndex(), m->GetPlugAt(index - 1)->GetPinIndex()); // after every plug
        } else {
            EXPECT_EQ(index, -1) << c.direction << "/" << c.datatype;
        }
        EXPECT_EQ(m->GetPlugCount(), expected);
    }
}

TEST_F(CPlugin2Host, ChoiceListsGoOutInUtf16CutToTheUnitsGiven) {
    CPlugin2* m = add_gain();
    const int mode = add_pin(m, DR_IN, DT_ENUM, "Mode");
    ASSERT_GE(mode, 0);
    face_call(*m, 16, mode, 0, const_cast<char*>("abc"));
    // A null buffer asks for the size needed: "abc" is three units plus the ending zero, so 4.
    // With a buffer the same opcode fills it and answers 0.
    EXPECT_EQ(face_call(*m, 17, mode, 0, nullptr), 4); // the length and its end
    char16_t units[10];
    for (const auto& [given, expected] :
         {std::pair<intptr_t, const char16_t*>{8, u"abc"}, {4, u"abc"}, {3, u"ab"}, {1, u""}}) {
        // The marker is written afresh for each size, so a unit that is still '#' was not touched
        // by this call. With 3 units given, "ab" and its end fill units 0 to 2 and unit 3 must
        // still be '#'.
        std::fill(std::begin(units), std::end(units), u'#');
        EXPECT_EQ(face_call(*m, 17, mode, given, units), 0);
        EXPECT_EQ(utf16_of(units), expected) << given;
        EXPECT_EQ(units[given], u'#') << "nothing past the units given";
    }
    // An output takes no list.
    const int out = add_pin(m, DR_OUT, DT_ENUM, "Shown");
    face_call(*m, 16, out, 0, const_cast<char*>("x,y"));
    // One unit is the ending zero alone, so the list sent to the output was not kept.
    EXPECT_EQ(face_call(*m, 17, out, 0, nullptr), 1);
}

TEST_F(CPlugin2Host, ValuesAsNumbersAndAsText) {
    CPlugin2* m = add_gain();
    // The module's own float plug, through its text.
    face_call(*m, 15, gain, 0, nullptr, 0.75f);
    float real = 0;
    face_call(*m, 14, gain, 0, &real);
    EXPECT_EQ(real, 0.75f);
    EXPECT_EQ(m->GetPlugAt(gain)->GetValueText(), "0.75");
    // GUI-side pins through their variables.
    const int count = add_pin(m, DR_IN, DT_INT, "Count");
    const int on = add_pin(m, DR_IN, DT_BOOL, "On");
    const int level = add_pin(m, DR_IN, DT_FLOAT, "Level");
    int32_t whole = 0;
    // Opcode 15 takes whole numbers and booleans in the value argument and floats in the last one;
    // opcode 14 writes the result through the pointer, so the variable behind it must match the
    // plug's datatype.
    face_call(*m, 15, count, -42);
    face_call(*m, 14, count, 0, &whole);
    EXPECT_EQ(whole, -42);
    face_call(*m, 15, on, 5);
    face_call(*m, 14, on, 0, &whole);
    // Any non-zero value would do for true, but it is read back as 1, not as the 5 that was set.
    EXPECT_EQ(whole, 1);
    face_call(*m, 15, level, 0, nullptr, 2.5f);
    face_call(*m, 14, level, 0, &real);
    EXPECT_EQ(real, 2.5f);
    // Not a number: nothing changes.
    face_call(*m, 15, level, 0, nullptr, std::numeric_limits<float>::quiet_NaN());
    face_call(*m, 14, level, 0, &real);
    EXPECT_EQ(real, 2.5f);
    // Text in and out.
    face_call(*m, 6, label, 0, const_cast<char*>("Loud"));
    // Opcode 7 answers with the address of the text as an integer, hence the cast back to a
    // character pointer.
    EXPECT_STREQ(reinterpret_cast<const char*>(face_call(*m, 7, label)), "Loud");
    face_call(*m, 6, level, 0, const_cast<char*>("0.5"));
    EXPECT_STREQ(reinterpret_cast<const char*>(face_call(*m, 7, level)), "0.5");
}

TEST_F(CPlugin2Host, EachModuleAnswersValueTextsFromABufferOfItsOwn) {
    CPlugin2* a = add_gain(4, 4);
    CPlugin2* b = add_gain(4, 60);
    face_call(*a, 6, label, 0, const_cast<char*>("one"));
    face_call(*b, 6, label, 0, const_cast<char*>("two"));
    // Both addresses are fetched before either text is compared. With one buffer for both modules
    // the second call would overwrite the first answer, and text_a would read "two".
    const auto* text_a = reinterpret_cast<const char*>(face_call(*a, 7, label));
    const auto* text_b = reinterpret_cast<const char*>(face_call(*b, 7, label));
    EXPECT_STREQ(text_a, "one");
    EXPECT_STREQ(text_b, "two");
}

TEST_F(CPlugin2Host, PlugIndexesOutsideTheModuleChangeNothing) {
    CPlugin2* m = add_gain();
    // Kept as a separate string, so the final comparison is with the text from before the calls.
    const std::string gain_text = m->GetPlugAt(gain)->GetValueText().c_str();
    // The plug count is the first index past the end. The last two values have all their low 32
    // bits zero, so an index narrowed before its check would land on plug 0 instead of being
    // refused.
    for (intptr_t index : {intptr_t(-1), intptr_t(gain_plug_count), intptr_t(1) << 40, INTPTR_MIN}) {
        for (int32_t opcode : {6, 7, 9, 14, 15, 16, 17, 26}) {
            char bytes[8] = "kept";
            EXPECT_EQ(face_call(*m, opcode, index, 8, bytes, 1.0f), 0) << opcode << " " << index;
            EXPECT_STREQ(bytes, "kept") << opcode;
        }
    }
    EXPECT_EQ(m->GetPlugCount(), gain_plug_count);
    EXPECT_EQ(m->GetPlugAt(gain)->GetValueText(), gain_text.c_str());
}

TEST_F(CPlugin2Host, RemovingAPlugStopsARunningEngineAroundIt) {
    CPlugin2* m = add_gain();
    const int extra = add_pin(m, DR_IN, DT_INT, "Extra");
    ASSERT_GE(extra, 0);
    doc.app.running = true;
    face_call(*m, 26, extra);
    EXPECT_EQ(m->GetPlugCount(), gain_plug_count);
    // The counters in the test application show the order of events around the removal: one stop,
    // one restart, and an engine that runs again afterwards.
    EXPECT_EQ(doc.app.stops, 1);
    EXPECT_EQ(doc.app.restarts, 1);
    EXPECT_TRUE(doc.app.running);
    // Stopped: nothing to restart.
    doc.app.running = false;
    face_call(*m, 26, label);
    EXPECT_EQ(m->GetPlugCount(), gain_plug_count - 1);
    // Both counters still hold 1 from the first removal, so taking a plug from a stopped engine
    // neither stops nor starts it.
    EXPECT_EQ(doc.app.stops, 1);
    EXPECT_EQ(doc.app.restarts, 1);
}

TEST_F(CPlugin2Host, AnEngineThatWillNotStopKeepsThePlug) {
    stuck_engine_doc stuck;
    // Set before the module is added and put back at the end: the stuck document is local to this
    // test and root must not go on pointing to it.
    root->SetDocument(&stuck);
    CPlugin2* m = add_gain();
    stuck.stuck.running = true;
    face_call(*m, 26, label);
    EXPECT_EQ(m->GetPlugCount(), gain_plug_count);
    // The stop was asked for once and did not succeed, so the plug stays and no restart follows.
    EXPECT_EQ(stuck.stuck.stops, 1);
    EXPECT_EQ(stuck.stuck.restarts, 0);
    root->SetDocument(&doc);
}

TEST_F(CPlugin2Host, PathsAreCutToTheUnitsGivenAndEnded) {
    CPlugin2* m = add_gain();
    const std::u16string library = qv::native_path(gains.type()->GetLibraryPath()).to_utf16();
    // Makes sure the cut to 4 units below really shortens the path.
    ASSERT_GT(library.size(), 4u);
    std::vector<char16_t> units(library.size() + 8, u'#');
    // The size is given in UTF-16 units, not bytes. The 8 spare units leave room for the end.
    face_call(*m, 23, 0, static_cast<intptr_t>(units.size()), units.data());
    EXPECT_EQ(utf16_of(units.data()), library);
    std::fill(units.begin(), units.end(), u'#');
    // Four units hold three of the path and the ending zero; the fifth must keep its marker.
    face_call(*m, 23, 0, 4, units.data());
    EXPECT_EQ(utf16_of(units.data()), library.substr(0, 3));
    EXPECT_EQ(units[4], u'#');

    // A name made a path of the module folder, without a default extension.
    folder_files files;
    doc.app.file_dialog = &files;
    char16_t name[64] = u"tone.wav";
    face_call(*m, 24, 0, 64, name);
    EXPECT_EQ(utf16_of(name), qv::native_path("C:\\modules\\tone.wav").to_utf16());
    char16_t bare[64] = u"notes";
    face_call(*m, 24, 0, 64, bare);
    EXPECT_EQ(utf16_of(bare), qv::native_path("C:\\modules\\notes").to_utf16());
    // The buffer is both input and output: "notes" and its end fill all 6 units, so the longer
    // path is cut to its first 5 units and ended.
    char16_t cut[6] = u"notes";
    face_call(*m, 24, 0, 6, cut);
    EXPECT_EQ(utf16_of(cut), qv::native_path("C:\\modules\\notes").to_utf16().substr(0, 5));
    // No name, or no folder to find it in: the buffer stays.
    char16_t empty[4] = u"";
    face_call(*m, 24, 0, 4, empty);
    EXPECT_EQ(utf16_of(empty), u"");
    // Gives the "no folder" case, and also drops the pointer to the local files object before that
    // goes out of scope.
    doc.app.file_dialog = nullptr;
    char16_t kept[64] = u"notes";
    face_call(*m, 24, 0, 64, kept);
    EXPECT_EQ(utf16_of(kept), u"notes");
}

TEST_F(CPlugin2Host, IdleCallsAreAskedForAndCancelled) {
    doc.app.record_idle = true;
    CPlugin2* m = add_gain();
    face_call(*m, 22, 1);
    EXPECT_EQ(doc.app.idle_clients, std::vector<CDocOb*>{m});
    face_call(*m, 22, 0);
    EXPECT_TRUE(doc.app.idle_clients.empty());
    // The instance keeps them while it answers opcode 10 with non-zero.
    EXPECT_FALSE(m->OnIdle());
    // The last opcode the instance heard is 10, so the false answer above came after asking it.
    EXPECT_EQ(opcodes_heard(*probe_of(*m)).back(), 10);
}

namespace {

// Holds the arguments of one call to outer_host, so the test can compare them one by one.
struct forwarded_call {
    AEffect* effect;
    VstInt32 opcode, index;
    VstIntPtr value;
    void* ptr;
    float opt;
};
// At namespace scope because the host callback is a plain function pointer and can carry no state
// of its own.
forwarded_call last_forwarded{};
VstIntPtr outer_host(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) {
    last_forwarded = {effect, opcode, index, value, ptr, opt};
    // An arbitrary non-zero answer that shows the outer host's result comes back through opcode
    // 21.
    return 77;
}

} // namespace

TEST_F(CPlugin2Host, OuterHostCallsGoThroughThePlugInsHostCallback) {
    // Static because a member function of a local class, here GetEffect, cannot use an automatic
    // variable of the enclosing function.
    static AEffect effect{};
    struct plugin_app : plug_test::test_app, engine_application {
        qv::msg_handle GetApplicationHandle() const override { return 1; }
        lock_free_fifo* GetDspToUiQueue() override { return nullptr; }
        audioMasterCallback GetHostCallback() const override { return &outer_host; }
        AEffect* GetEffect() const override { return &effect; }
    };
    struct plugin_doc : plug_test::test_doc {
        plugin_app plugin;
        application_services* GetApplication() override { return &plugin; }
    } hosted;
    CPlugin2* m = add_gain();
    int payload = 0;
    // Opcode 7, index 3, value 9, pointer and float. The effect is not part of the record; it
    // comes from the application's GetEffect.
    qvm_host_call call{7, 3, 9, &payload, 0.5f};
    // Without a plug-in around the document: nothing to forward to.
    EXPECT_EQ(face_call(*m, 21, 0, 0, &call), 0);
    root->SetDocument(&hosted);
    EXPECT_EQ(face_call(*m, 21, 0, 0, &call), 77);
    EXPECT_EQ(last_forwarded.effect, &effect);
    EXPECT_EQ(last_forwarded.opcode, 7);
    EXPECT_EQ(last_forwarded.index, 3);
    EXPECT_EQ(last_forwarded.value, 9);
    EXPECT_EQ(last_forwarded.ptr, &payload);
    EXPECT_EQ(last_forwarded.opt, 0.5f);
    // A null record is refused with 0 even though a host callback is now there to take it.
    EXPECT_EQ(face_call(*m, 21, 0, 0, nullptr), 0);
    // The hosted document is local, so root goes back to the fixture's document before it is
    // destroyed.
    root->SetDocument(&doc);
}

} // namespace external_face_test
