// The patch-memory stream and the state chunk: golden bytes, round trips,
// the older tags, matching by identity or name, and damaged chunks that
// must change nothing.

#include "document/CPatchManager.h"
#include "document/PatchParameter.h"
#include "document/patch_chunk.h"
#include "document/patch_program_container.h"
#include "framework/message_box.h"
#include "tests/document/fake_parameter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// A panel-control module's side of the stream: one text per program.
struct slot_parameter : fake_parameter, program_slot_texts {
    // The test's own identity, matched against the identities stored in a chunk. Tests build
    // further slot parameters with 12, 20 or 21 to get entries that do or do not find a partner.
    int id = 0;
    std::array<CString, 128> slots;
    explicit slot_parameter(int identity, const char* prefix = "s") : id(identity) {
        // Each program's text carries its own number, so a text stored in the wrong program shows:
        // program 5 starts as "s5".
        for (int i = 0; i < 128; ++i) slots[static_cast<size_t>(i)] = CString::Formatted("%s%d", prefix, i);
    }
    int GetParameterId() const override { return id; }
    CString GetSlotText(int program) const override { return slots[static_cast<size_t>(program)]; }
    void SetSlotText(int program, const CString& t) override { slots[static_cast<size_t>(program)] = t; }
};

struct box : patch_program_container {
    // The order of this list is the order in which identities and texts are stored; tests replace
    // the list to shift or drop entries.
    std::vector<generic_parameter*> list;
    void SetCurrentPatch(int) override {}
    CString GetPatchName(int) override { return CString(); }
    void CollectSortedParameters(std::vector<generic_parameter*>& out) override { out = list; }
    QvAudioMaster* GetPatchEngine() override { return nullptr; }
};

void put32(bytes& b, int32_t v) {
    // Least significant byte first: the tag 852172 (0x000D00CC) becomes CC 00 0D 00. The cast to
    // unsigned makes the shift of a negative value such as -1 well defined.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void put_float(bytes& b, float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}
void put_text(bytes& b, const std::string& s) {
    // One length byte and then the characters, without a terminator, so "Lead" takes five bytes.
    b.push_back(static_cast<uint8_t>(s.size())); // short texts only
    b.insert(b.end(), s.begin(), s.end());
}
std::string name_of(int program) {
    char t[24];
    // The default program name: the number counts from 1 and is padded to width 3, so program 2 is
    // "Patch   3".
    std::snprintf(t, sizeof t, "Patch %3d", program + 1);
    return t;
}

// A container with a slot parameter (identity 11) and a plain one
// (identity 0), and a manager with a float (key 5) and a bool that ignores
// program changes (key 9).
struct rig {
    // Declared before manager, which takes its address; members are destroyed in reverse order, so
    // the container outlives the manager.
    box container;
    slot_parameter slots{11};
    fake_parameter plain{DT_TEXT, "v"};
    CPatchManager manager{&container};
    // Handed to the manager in the constructor; rig only uses the pointer afterwards and does not
    // delete it.
    PatchParameterFloat* f = new PatchParameterFloat(0.5f);
    PatchParameterBool* b = new PatchParameterBool(true);

    rig() {
        container.list = {&slots, &plain};
        f->SetKey(5);
        b->SetKey(9);
        b->SetIgnoreProgramChange(true);
        manager.AddParameter(f);
        manager.AddParameter(b);
        // Program 2 is the one that differs in name and float, so a value taken from another
        // program is noticed.
        manager.SetProgramName("Lead", 2);
        f->SetProgramValue(2, 0.25f);
    }
    bytes get(bool preset) {
        patch_chunk c;
        const uint8_t* d = nullptr;
        const size_t n = c.Get(manager, &container, preset, &d);
        // Copied while c still exists, because d was obtained from it.
        return bytes(d, d + n);
    }
    bool set(const bytes& b, bool preset) {
        return patch_chunk::Set(manager, &container, b.data(), b.size(), preset);
    }
    // Everything a chunk can change, as one text.
    std::string state() const {
        // Learned controller ids and the current program are left out, so a test that cares about
        // them has to check them itself.
        std::string s;
        for (int i = 0; i < 128; ++i)
            s += manager.GetProgramName(i).c_str() + std::string("|") +
                 slots.slots[static_cast<size_t>(i)].c_str() + "|" + f->GetSlotValueText(i).c_str() + "|" +
                 b->GetSlotValueText(i).c_str() + ";";
        return s + plain.value.c_str();
    }
};

// After the tag come the count of container parameters, the count of the manager's parameters, the
// identities, the keys and the number of programs. So {2, 2, 11, 0, 5, 9, 1} means two of each
// kind, identities 11 and 0, keys 5 and 9, and one program.
bytes header(int32_t tag, std::initializer_list<int32_t> rest) {
    bytes b;
    put32(b, tag);
    for (int32_t v : rest) put32(b, v);
    return b;
}

} // namespace

TEST(PatchMemory, GoldenPresetChunk) {
    rig r;
    // A preset is taken from the current program, which is why "Lead", "s2" and 0.25 are expected.
    r.manager.SetCurrentProgram(2);
    bytes want = header(852172, {2, 2, 11, 0, 5, 9, 1});
    put_text(want, "Lead");
    put_text(want, "s2");
    put_text(want, "v");
    put32(want, 6); // float: type id, count, value
    put32(want, 1);
    put_float(want, 0.25f);
    put32(want, 4); // bool: one value, program 0
    put32(want, 1);
    want.push_back(1);
    EXPECT_EQ(r.get(true), want);
}

TEST(PatchMemory, GoldenBankChunk) {
    rig r;
    bytes want = header(852172, {2, 2, 11, 0, 5, 9, 128});
    // The values are grouped by parameter, not by program: all 128 names, then 128 texts for each
    // container parameter, then the manager's records.
    for (int i = 0; i < 128; ++i) put_text(want, i == 2 ? "Lead" : name_of(i));
    for (int i = 0; i < 128; ++i) put_text(want, "s" + std::to_string(i));
    for (int i = 0; i < 128; ++i) put_text(want, "v"); // a plain parameter repeats its value
    put32(want, 6);
    put32(want, 128);
    for (int i = 0; i < 128; ++i) put_float(want, i == 2 ? 0.25f : 0.5f);
    put32(want, 4); // ignores program changes: one value
    put32(want, 1);
    want.push_back(1);
    EXPECT_EQ(r.get(false), want);
}

TEST(PatchMemory, BankRoundTripRestoresEveryProgram) {
    rig r;
    // A text, a float and the name of the last program are changed. In an untouched rig these
    // places hold "s7", 0.5 and "Patch 128", so a program left out would break the comparison.
    r.slots.slots[7] = "seven";
    r.f->SetProgramValue(100, 0.125f);
    r.manager.SetProgramName("Pad", 127);
    const bytes chunk = r.get(false);
    const std::string before = r.state();

    rig other; // the same document, values untouched
    ASSERT_TRUE(other.set(chunk, false));
    EXPECT_EQ(other.state(), before);
    EXPECT_EQ(other.f->GetProgramValue(100), 0.125f);
}

TEST(PatchMemory, PresetGoesToTheCurrentProgramOrToProgramZero) {
    rig r;
    r.manager.SetCurrentProgram(2);
    const bytes chunk = r.get(true);

    rig a;
    // Not the program the preset came from, which was 2, so the values must follow the receiver's
    // selection and not the sender's.
    a.manager.SetCurrentProgram(40);
    ASSERT_TRUE(a.set(chunk, true));
    EXPECT_EQ(a.manager.GetProgramName(40), "Lead");
    EXPECT_EQ(a.slots.slots[40], "s2");
    EXPECT_EQ(a.f->GetProgramValue(40), 0.25f);
    EXPECT_EQ(a.f->GetValue().GetValue(), 0.25f); // applied: program 40 is current
    EXPECT_EQ(a.f->GetProgramValue(2), 0.25f);    // its own value before
    EXPECT_EQ(a.slots.slots[39], "s39");
    EXPECT_EQ(a.manager.GetProgramName(39), name_of(39).c_str());

    rig b;
    b.manager.SetCurrentProgram(40);
    ASSERT_TRUE(b.set(chunk, false)); // read as a one-program bank: program 0
    EXPECT_EQ(b.manager.GetProgramName(0), "Lead");
    EXPECT_EQ(b.f->GetProgramValue(0), 0.25f);
    // The current program is not the target here and keeps its text.
    EXPECT_EQ(b.slots.slots[40], "s40");
}

TEST(PatchMemory, BankReadAsPresetStaysAlignedAndTakesTheFirstProgram) {
    rig r;
    r.slots.slots[0] = "first";
    r.f->SetProgramValue(0, 0.75f);
    const bytes chunk = r.get(false);
    rig a;
    a.manager.SetCurrentProgram(9);
    // Only the first of a parameter's 128 values is kept, but the other 127 must be read past, or
    // the next text or type id would be taken from the middle of them.
    ASSERT_TRUE(a.set(chunk, true));
    EXPECT_EQ(a.slots.slots[9], "first");
    EXPECT_EQ(a.f->GetProgramValue(9), 0.75f);
    EXPECT_EQ(a.f->GetProgramValue(10), 0.5f);
    EXPECT_TRUE(a.b->GetProgramValue(0)); // the record after the float's 128 values
}

TEST(PatchMemory, ReorderedParametersAreMatchedByIdentity) {
    rig r;
    slot_parameter other(12, "o");
    r.container.list = {&r.slots, &other, &r.plain};
    const bytes chunk = r.get(false);

    rig a;
    slot_parameter other2(12, "x");
    // Without this the slots would already hold "s5", and the check below would pass even if
    // nothing was loaded.
    a.slots.slots.fill("x");
    a.container.list = {&a.plain, &other2, &a.slots}; // reversed
    qv::scoped_capture cap;
    ASSERT_TRUE(a.set(chunk, false));
    EXPECT_EQ(a.slots.slots[5], "s5");
    EXPECT_EQ(other2.slots[5], "o5");
    EXPECT_EQ(a.plain.value, "v");
    EXPECT_EQ(cap.sink.count(), 0u);
}

TEST(PatchMemory, ParametersWithoutCounterpartAreSkippedAndReportedOnce) {
    rig r;
    slot_parameter gone1(20), gone2(21);
    // The texts of identity 20 are stored first and must be read past to reach those of 11;
    // neither 20 nor 21 exists in the receiving rig.
    r.container.list = {&gone1, &r.slots, &gone2};
    const bytes chunk = r.get(false);
    rig a;
    a.slots.slots.fill("x");
    qv::scoped_capture cap;
    ASSERT_TRUE(a.set(chunk, false));
    EXPECT_EQ(a.slots.slots[3], "s3");
    // Two parameters were skipped, yet there is one message for the whole chunk.
    ASSERT_EQ(cap.sink.count(), 1u);
    EXPECT_EQ(cap.sink.last_text(), "Some parameters could not be loaded");
}

TEST(PatchMemory, IdentityZeroParametersAreMatchedInListOrder) {
    fake_parameter p1{DT_TEXT, "a"}, p2{DT_TEXT, "b"};
    box c;
    // Both have identity 0, which does not tell them apart, so the first stored text goes to the
    // first such entry and the second to the next.
    c.list = {&p1, &p2};
    CPatchManager m(&c);
    patch_chunk chunk;
    const uint8_t* d = nullptr;
    const size_t n = chunk.Get(m, &c, true, &d);
    const bytes saved(d, d + n);
    // Overwritten so that "a" and "b" can only come from the chunk.
    p1.value = p2.value = "z";
    ASSERT_TRUE(patch_chunk::Set(m, &c, saved.data(), saved.size(), true));
    EXPECT_EQ(p1.value, "a");
    EXPECT_EQ(p2.value, "b");
}

// One fixture per older tag: two container parameters, and for 852171 the
// float's record without a type id.
TEST(PatchMemory, OlderTagsAreRead) {
    struct form {
        int32_t tag;
        bool reversed; // the stored order against the list's
        bool records;
        bool expect_slots; // identity or name found the slot parameter
    };
    // 852154 stores identities but goes by position, so a reversed order exchanges the texts.
    // 852170 and 852171 go by identity, and 852218 stores names in place of identities. Of these
    // fixtures only the one for 852171 carries a record for the float.
    for (const form& t :
         {form{852154, false, false, true}, form{852154, true, false, false}, form{852170, true, false, true},
          form{852171, true, true, true}, form{852218, true, false, true}}) {
        SCOPED_TRACE(t.tag);
        rig a;
        a.slots.name = "Cutoff";
        a.plain.name = "Mode";
        a.slots.slots.fill("x");
        bytes b;
        put32(b, t.tag);
        put32(b, 2);
        // The count of the manager's parameters is written only where records are stored; the key
        // follows the identities further down.
        if (t.records) put32(b, 1);
        if (t.tag == 852218) {
            put_text(b, t.reversed ? "Mode" : "Cutoff");
            put_text(b, t.reversed ? "Cutoff" : "Mode");
        } else {
            put32(b, t.reversed ? 0 : 11);
            put32(b, t.reversed ? 11 : 0);
        }
        if (t.records) put32(b, 5);
        put32(b, 1);
        put_text(b, "Old");
        // Texts follow the stored order of the identities: when reversed, the plain parameter's
        // text comes first.
        put_text(b, t.reversed ? "new-plain" : "new-slot");
        put_text(b, t.reversed ? "new-slot" : "new-plain");
        if (t.records) {
            // A count and the value, with no type id in front, unlike 852172.
            put32(b, 1);
            put_float(b, 0.875f);
        }
        qv::scoped_capture cap;
        ASSERT_TRUE(a.set(b, false));
        EXPECT_EQ(a.manager.GetProgramName(0), "Old");
        if (t.expect_slots) {
            EXPECT_EQ(a.slots.slots[0], "new-slot");
            EXPECT_EQ(a.plain.value, "new-plain");
        } else { // position: the first stored goes to the first entry
            EXPECT_EQ(a.slots.slots[0], "new-plain");
        }
        EXPECT_EQ(a.f->GetProgramValue(0), t.records ? 0.875f : 0.5f);
        EXPECT_EQ(cap.sink.count(), 0u);
    }
}

TEST(PatchMemory, UnknownKeysWithAndWithoutTypeIds) {
    // 852172: an unknown key's record is skipped through its type, silently.
    rig a;
    // No container parameters, the keys 77 and 5, and one program. The record of 77 comes first,
    // so that of 5 is reached only by getting past it.
    bytes b = header(852172, {0, 2, 77, 5, 1});
    put_text(b, "P");
    // Type 8 and the count 1 give the length to skip, four bytes, after which the float record of
    // key 5 is read as usual.
    put32(b, 8); // int record under an unknown key
    put32(b, 1);
    put32(b, 123);
    put32(b, 6);
    put32(b, 1);
    put_float(b, 0.125f);
    {
        qv::scoped_capture cap;
        ASSERT_TRUE(a.set(b, false));
        EXPECT_EQ(cap.sink.count(), 0u);
        EXPECT_EQ(a.f->GetProgramValue(0), 0.125f);
    }
    // 852171: without type ids the read stops at the unknown key.
    rig c;
    // The same values without type ids: the length of what is stored for 77 cannot be told, so key
    // 5 behind it is lost too. The program name, read before that point, is still stored, and Set
    // returns true.
    bytes o = header(852171, {0, 2, 77, 5, 1});
    put_text(o, "P");
    put32(o, 1);
    put32(o, 123);
    put32(o, 1);
    put_float(o, 0.125f);
    qv::scoped_capture cap;
    ASSERT_TRUE(c.set(o, false));
    EXPECT_EQ(c.manager.GetProgramName(0), "P");
    EXPECT_EQ(c.f->GetProgramValue(0), 0.5f);
    ASSERT_EQ(cap.sink.count(), 1u);
    EXPECT_EQ(cap.sink.last_text(), "Some parameters could not be loaded (older file version)");
}

TEST(PatchMemory, RecordOfAnotherTypeIsSkippedAndTheRestStaysAligned) {
    rig a;
    bytes b = header(852172, {0, 2, 5, 9, 1});
    put_text(b, "P");
    // The stored type, not the parameter's, decides how much is skipped: here a length byte and
    // three characters.
    put32(b, 1); // a text record stored under the float's key
    put32(b, 1);
    put_text(b, "abc");
    put32(b, 4);
    put32(b, 1);
    b.push_back(0);
    ASSERT_TRUE(a.set(b, false));
    EXPECT_EQ(a.f->GetProgramValue(0), 0.5f);
    // The bool starts as true, so false can only come from its own record.
    EXPECT_FALSE(a.b->GetProgramValue(0));
}

TEST(PatchMemory, BankWithMoreThan128ProgramsDropsTheRest) {
    rig a;
    bytes b = header(852172, {1, 0, 11, 130});
    for (int i = 0; i < 130; ++i) put_text(b, "n" + std::to_string(i));
    // The two surplus names have to be read past before these texts. Otherwise slot 0 would get
    // "n128", slot 1 "n129" and slot 127 "t125".
    for (int i = 0; i < 130; ++i) put_text(b, "t" + std::to_string(i));
    qv::scoped_capture cap;
    ASSERT_TRUE(a.set(b, false));
    EXPECT_EQ(a.manager.GetProgramName(127), "n127");
    EXPECT_EQ(a.slots.slots[127], "t127");
    EXPECT_EQ(cap.sink.count(), 0u);
}

TEST(PatchMemory, DamagedChunksChangeNothing) {
    rig r;
    r.f->SetProgramValue(3, 0.9f);
    const bytes good = r.get(false);

    std::vector<std::pair<const char*, bytes>> cases;
    // 3 ends inside the tag and 10 inside the second count. The start takes 32 bytes and the first
    // name the next 10, so 40 ends inside that name. The last cut lacks just the bool's value
    // byte.
    for (size_t cut : {size_t(3), size_t(10), size_t(40), good.size() / 2, good.size() - 1})
        cases.emplace_back("cut", bytes(good.begin(), good.begin() + static_cast<long>(cut)));
    bytes huge_text = header(852172, {0, 0, 1});
    huge_text.insert(huge_text.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    cases.emplace_back("huge text length", huge_text);
    cases.emplace_back("huge parameter count", header(852172, {0x7FFFFFFF, 0}));
    cases.emplace_back("negative count", header(852172, {-1, 0}));
    cases.emplace_back("huge program count", header(852172, {0, 0, 0x7FFFFFFF}));
    bytes huge_values = header(852172, {0, 1, 5, 1});
    put_text(huge_values, "P");
    put32(huge_values, 6);
    // At four bytes a float this makes 2^32 bytes, which wraps to 0 in 32-bit arithmetic; a length
    // check done that way would let it through.
    put32(huge_values, 0x40000000);
    cases.emplace_back("huge value count", huge_values);
    bytes bad_type = header(852172, {0, 1, 77, 1});
    put_text(bad_type, "P");
    put32(bad_type, 3); // no such type: the record's length is unknown
    put32(bad_type, 1);
    cases.emplace_back("unknown type id", bad_type);
    // A preset whose float (key 5) is not a number, or is infinite; a
    // float parameter's text that reads as infinite.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        bytes b = header(852172, {2, 2, 11, 0, 5, 9, 1});
        put_text(b, "Lead");
        put_text(b, "s2");
        // A number text, because the receiving rig below turns plain into a DT_FLOAT; the float
        // record is then the only bad value in the chunk.
        put_text(b, "0.5");
        put32(b, 6);
        put32(b, 1);
        put_float(b, bad);
        put32(b, 4);
        put32(b, 1);
        b.push_back(1);
        cases.emplace_back("a float value that is not finite", b);
    }
    bytes infinite_text = header(852172, {2, 2, 11, 0, 5, 9, 1});
    // 1e999 is beyond the range of float and of double, which ends near 1.8e308, so it reads as
    // infinite.
    for (const char* t : {"Lead", "s2", "1e999"}) put_text(infinite_text, t);
    put32(infinite_text, 6);
    put32(infinite_text, 1);
    put_float(infinite_text, 0.5f);
    put32(infinite_text, 4);
    put32(infinite_text, 1);
    infinite_text.push_back(1);
    cases.emplace_back("a number text that is not finite", infinite_text);
    // Bytes behind a good start read as a program name.
    bytes noise = header(852172, {0, 0, 1});
    put_text(noise, std::string("Pa\x14\x91\x03ch"));
    cases.emplace_back("a control character in a name", noise);

    for (const auto& [what, chunk] : cases) {
        SCOPED_TRACE(what);
        rig a;
        // Makes the receiver differ from the names and texts in the chunks, so that even a partly
        // applied chunk would show. The state is taken after these changes.
        a.slots.slots.fill("x");
        a.plain.datatype = DT_FLOAT;
        const std::string before = a.state();
        qv::scoped_capture cap;
        // A chunk is taken as a whole or not at all: good names and texts that come before the
        // damage must not have been stored either.
        EXPECT_FALSE(a.set(chunk, false));
        EXPECT_EQ(a.state(), before);
        EXPECT_EQ(cap.sink.count(), 1u);
    }
}

TEST(PatchMemory, StoredValuesBeyondTheRangeAreTakenAsTheyAre) {
    rig a;
    a.f->SetProgramValue(3, 1e30f);
    a.f->SetProgramValue(4, -5.0f);
    a.f->SetProgramValue(5, 0.625f);
    rig b;
    const bytes chunk = a.get(false);
    EXPECT_TRUE(b.set(chunk, false));
    // Beyond the unbound parameter's range of 0..1, and back the same.
    EXPECT_EQ(b.f->GetProgramValue(3), 1e30f);
    EXPECT_EQ(b.f->GetProgramValue(4), -5.0f);
    EXPECT_EQ(b.f->GetProgramValue(5), 0.625f);
    // Writing again gives the same bytes, so no value was clamped or rounded on the way in or out.
    EXPECT_EQ(b.get(false), chunk);
}

TEST(PatchMemory, BytesAfterTheStreamAreIgnored) {
    rig a;
    a.f->SetProgramValue(3, 0.9f);
    a.manager.SetProgramName("Pad", 3);
    // With program 3 current on both sides, the preset and the bank both bring 0.9 and "Pad" to
    // program 3.
    a.manager.SetCurrentProgram(3);
    for (bool preset : {false, true}) {
        SCOPED_TRACE(preset);
        bytes chunk = a.get(preset);
        // The tail contains CC 00 0D 00, the bytes of the tag 852172, and still must not start a
        // second read.
        chunk.insert(chunk.end(), {0, 0, 0, 0xCC, 0x00, 0x0D, 0x00, 0xFF});
        rig b;
        b.manager.SetCurrentProgram(3);
        qv::scoped_capture cap;
        EXPECT_TRUE(b.set(chunk, preset));
        EXPECT_EQ(cap.sink.count(), 0u);
        EXPECT_EQ(b.f->GetProgramValue(3), 0.9f);
        EXPECT_EQ(b.manager.GetProgramName(3), "Pad");
    }
}

TEST(PatchMemory, UnknownTagChangesNothing) {
    rig a;
    const std::string before = a.state();
    qv::scoped_capture cap;
    // A foreign tag counts as success without a message, while the empty block below counts as
    // damage and is reported.
    EXPECT_TRUE(a.set(header(123456, {0, 0, 1}), false));
    EXPECT_EQ(cap.sink.count(), 0u);
    EXPECT_FALSE(a.set(bytes(), false)); // an empty block is a cut stream
    EXPECT_EQ(cap.sink.count(), 1u);
    EXPECT_EQ(a.state(), before);
}

namespace {

bytes ids_block(std::initializer_list<int32_t> key_id_pairs, int32_t tag = fourcc("mids"), int extra_length = 0) {
    bytes payload;
    // Two numbers make one pair, so {5, 7} gives a count of 1 and a payload of 12 bytes: the
    // count, the key and the id.
    put32(payload, static_cast<int32_t>(key_id_pairs.size() / 2));
    for (int32_t v : key_id_pairs) put32(payload, v);
    bytes b;
    put32(b, tag);
    // extra_length changes only the stated length: with one pair, 1 gives 13 and -4 gives 8, while
    // 12 bytes follow in both cases.
    put32(b, static_cast<int32_t>(payload.size()) + extra_length);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

bytes joined(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(PatchMemory, ABanksLearnedIdsFollowItsStreamAndComeBackOverTheDocuments) {
    rig plain;
    const bytes stream = plain.get(false);
    rig a;
    a.f->SetControllerId(0x2000001);
    a.b->SetControllerId(PatchParameter_base::learn_request); // not learned yet: none
    // Only the float's id is stored, under its key 5; a parameter that is still waiting to learn
    // is left out.
    EXPECT_EQ(a.get(false), joined(stream, ids_block({5, 0x2000001})));
    EXPECT_EQ(a.get(true).size(), plain.get(true).size()) << "a preset carries no block";

    rig b;
    // An id of the receiver's own under key 9, which the chunk does not mention and so must not
    // clear.
    b.b->SetControllerId(0x4000012);
    EXPECT_TRUE(b.set(a.get(false), false));
    EXPECT_EQ(b.f->GetControllerId(), 0x2000001);
    EXPECT_EQ(b.b->GetControllerId(), 0x4000012) << "the block holds only what differs from the document";
    // A chunk without the block leaves the ids as they are.
    EXPECT_TRUE(b.set(stream, false));
    EXPECT_EQ(b.f->GetControllerId(), 0x2000001);
}

TEST(PatchMemory, BlocksAfterTheStreamThatCannotBeTakenChangeNoId) {
    // id is what the parameter with key 5 must have afterwards; -1 means it still has none. In the
    // first row a good block stands behind an unknown one and is reached through the latter's
    // length. The low part of 0x2000080 is 128, one more than the highest MIDI controller, 127;
    // that of 0x4003FFF is 16383, the highest NRPN.
    const struct {
        const char* what;
        bytes after;
        int32_t id;
    } cases[] = {
        {"an unknown block is passed over", joined(ids_block({5, 7}, fourcc("zzzz")), ids_block({5, 0x2000002})),
         0x2000002},
        {"an unknown key", ids_block({77, 0x2000002}), -1},
        {"an id that names no controller", ids_block({5, 0x2000080}), -1},
        {"a kind that is none", ids_block({5, 0x5000001}), -1},
        {"a block longer than what is left", ids_block({5, 0x2000002}, fourcc("mids"), 1), -1},
        {"a count the length does not hold", ids_block({5, 0x2000002}, fourcc("mids"), -4), -1},
        {"an NRPN", ids_block({5, 0x4003FFF}), 0x4003FFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig r;
        qv::scoped_capture cap;
        // The stream itself is good, so in each of these cases Set returns true and stays silent,
        // even where the block behind it is refused.
        EXPECT_TRUE(r.set(joined(r.get(false), c.after), false));
        EXPECT_EQ(cap.sink.count(), 0u);
        EXPECT_EQ(r.f->GetControllerId(), c.id);
    }
}
