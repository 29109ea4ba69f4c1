// The patch writer: its JSON reader, the reference forms it writes (golden
// bytes), write-then-read round trips through the framework's archive, its
// refusals, and the qvpatch command.
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "tests/framework/archive_bytes_fixture.h"
#include "tests/framework/archive_classes_fixture.h"
#include "tools/patchwriter/json.h"
#include "tools/patchwriter/nearest_names.h"
#include "tools/patchwriter/patch_writer.h"
#include "test_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using qv::test::ascii_hex;
using qv::test::hex_of;

TEST(PatchJson, ReadsValuesAndRefusesBadText) {
    auto v = qv::json::parse(
        R"( {"a": [1, -9223372036854775808, 2.5e1, "x\u00e9\ud83d\ude00\n", true, null, {}]} )");
    const auto& a = v.find("a")->as_array();
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0].as_int(), 1);
    EXPECT_EQ(a[1].as_int(), INT64_MIN);
    EXPECT_TRUE(a[2].kind() == qv::json::value::double_value);
    EXPECT_EQ(a[2].as_number(), 25.0);
    EXPECT_EQ(a[3].as_string(), "x\xc3\xa9\xf0\x9f\x98\x80\n");
    EXPECT_TRUE(a[4].as_bool());
    EXPECT_TRUE(a[5].is_null());
    EXPECT_TRUE(a[6].is_object());
    // Asking a value for the wrong type throws the same error type as bad text does, so callers
    // need just one handler.
    EXPECT_THROW(a[0].as_string(), qv::json::error);

    // Lines and columns count from 1, and the place is where the trouble shows. In "[1 2]" the 2
    // at column 4 stands where a comma was due. A duplicate key or an oversized integer is
    // reported at its own first character, while the unclosed "open is reported at column 6, one
    // past its five characters.
    struct {
        const char* text;
        int line, column;
    } bad[] = {
        {"{\"a\": 1,\n \"a\": 2}", 2, 2},       // duplicate key
        {"[1 2]", 1, 4},                        // missing comma
        {"{\"a\": 9223372036854775808}", 1, 7}, // integer out of range
        {"\"\\ud800x\"", 1, 8},                 // high surrogate alone
        {"[01]", 1, 3},                         // leading zero: text after the number
        {"{\"a\": tru}", 1, 7},
        {"[1] 2", 1, 5},
        {"\"open", 1, 6},
    };
    for (const auto& b : bad) {
        try {
            qv::json::parse(b.text);
            // Reached only when parse accepts the text; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << b.text;
        } catch (const qv::json::error& e) {
            EXPECT_EQ(e.line, b.line) << b.text << ": " << e.what();
            EXPECT_EQ(e.column, b.column) << b.text << ": " << e.what();
        }
    }
    // The brackets balance, so depth is the only thing left to refuse. The parser must stop with
    // its own error at such depth.
    EXPECT_THROW(qv::json::parse(std::string(2000, '[') + std::string(2000, ']')), qv::json::error);
}

// One description that uses every reference form: a new class, a class
// reference, a back-reference, a forward reference written new where it is
// first met, a null, and a later meeting of that object as a back-reference.
static const char* const reference_forms = R"({"content": [
  {"int32": 7},
  {"object": {"class": "CTestGroup", "id": "g", "value": 1, "name": "top",
     "children": [{"class": "CTestItem", "id": "a", "value": 5, "name": "a"}, {"ref": "b"}, null],
     "link": {"ref": "a"}, "labels": ["x", "yz"]}},
  {"object": {"class": "CTestItem", "id": "b", "value": 6}}
]})";

// Classes and objects draw their indexes from one shared counter, which is why the numbers run
// class 1, object 2, class 3, objects 4 and 5. Words are little-endian: "03 80" is 0x8003, the
// high bit marking a class reference to index 3, while "04 00" without that bit is a
// back-reference to object 4. Ids such as "g" leave no bytes in the output, and the name missing
// from "b" is written as the empty string 00.
TEST(PatchWriter, ReferenceFormsAreGolden) {
    // clang-format off
    std::string expected = std::string("07 00 00 00")           // int32 7
        + " ff ff 01 00 0a 00" + ascii_hex("CTestGroup")        // class 1
        + " 01 00 00 00 03 74 6f 70"                            // object 2: 1, "top"
        + " 03 00"                                              // three children
        + " ff ff 01 00 09 00" + ascii_hex("CTestItem")         // class 3
        + " 05 00 00 00 01 61"                                  // object 4: 5, "a"
        + " 03 80 06 00 00 00 00"                               // class 3 again, object 5: 6, ""
        + " 00 00"                                              // null
        + " 04 00"                                              // link: object 4
        + " 02 00 01 78 02 79 7a"                               // labels
        + " 05 00";                                             // object 5 once more
    // clang-format on
    EXPECT_EQ(hex_of(qv::patch::write_patch(reference_forms)), expected);
}

TEST(PatchWriter, WrittenDocumentsReadBack) {
    // The archive creates objects from the class names in the bytes, so the classes must be
    // registered before anything is loaded.
    register_archive_test_classes();
    // Baseline for the leak check after the block; comparing with a count taken here keeps objects
    // from elsewhere out of the result.
    int alive = test_objects_alive;
    auto b = qv::patch::write_patch(reference_forms);
    {
        CMemFile f(b.data(), b.size());
        CArchive ar(&f, CArchive::load);
        int32_t seven;
        CTestGroup* g = nullptr;
        CTestItem* again = nullptr;
        ar >> seven >> g;
        // The last entry is a back-reference to a child that the group already owns, so it is read
        // as a plain reference and not deleted separately.
        ar.ReadReference(again);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
        EXPECT_EQ(seven, 7);
        EXPECT_STREQ(g->name, "top");
        ASSERT_EQ(g->children.GetCount(), 3);
        auto it = g->children.begin();
        auto* a = static_cast<CTestItem*>(*it++);
        auto* second = static_cast<CTestItem*>(*it++);
        // A null child keeps its place in the list, which is why the count above is 3 and not 2.
        EXPECT_EQ(*it, nullptr);
        EXPECT_EQ(a->value, 5);
        EXPECT_EQ(g->link, a);
        EXPECT_EQ(second->value, 6);
        EXPECT_EQ(again, second);
        ASSERT_EQ(g->labels.GetSize(), 2);
        EXPECT_STREQ(g->labels[1], "yz");
        EXPECT_TRUE(ar.TakeUnclaimed().empty());
        // Deleting the group must free both children too. The pointers link and again lead to
        // those same children, so they need no delete of their own.
        delete g;
    }
    EXPECT_EQ(test_objects_alive, alive);

    // Every generic field kind, read back with the archive's primitives.
    auto p = qv::patch::write_patch(R"({"version": 95000, "content": [
        {"int16": -3}, {"uint16": 65535}, {"byte": 200}, {"bool": false}, {"float": 0.25}, {"double": 1e300},
        {"text": "caf\u00e9"}, {"bytes": "0102 ff"}, {"rect": [1, -2, 3, 4]}, {"count": 70000},
        {"objects": [{"class": "CTestVersioned", "schema": 9, "word": 4660}]}, {"texts": ["", "z"]}]})");
    CMemFile f(p.data(), p.size());
    CArchive ar(&f, CArchive::load);
    int16_t i16;
    uint16_t u16;
    uint8_t by, raw[3];
    bool flag;
    float fl;
    double d;
    CString s;
    int32_t r[4];
    // The bytes carry no type marks for these fields, so the reads must follow the order and
    // widths of the description exactly; one wrong width would shift everything after it. That -3
    // comes first also shows that "version" puts nothing ahead of the content.
    ar >> i16 >> u16 >> by >> flag >> fl >> d >> s;
    // "bytes" writes raw data without a length, so the reader has to know there are three; the
    // space in "0102 ff" is skipped.
    ar.Read(raw, 3);
    ar >> r[0] >> r[1] >> r[2] >> r[3];
    EXPECT_EQ(i16, -3);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(by, 200);
    EXPECT_FALSE(flag);
    // 0.25 is exact in binary, so comparing for equality is sound here.
    EXPECT_EQ(fl, 0.25f);
    EXPECT_EQ(d, 1e300);
    EXPECT_STREQ(s, "caf\xc3\xa9");
    EXPECT_EQ(raw[2], 0xff);
    EXPECT_EQ(r[1], -2);
    // 70000 is above 65535 and cannot fit a plain 16-bit count, so this covers the longer form.
    EXPECT_EQ(ar.ReadCount(0), 70000u);
    CObList list;
    list.LoadOwned(ar);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(static_cast<CTestVersioned*>(list.GetHead())->word, 4660);
    // The test deletes the loaded element by hand, after its last use.
    delete list.GetHead();
    CStringArray texts;
    texts.Serialize(ar);
    EXPECT_STREQ(texts[1], "z");
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

// The first object takes two indexes, one for its class and one for itself, and later ones of that
// class take one. After max_index - 1 objects the last index is therefore 1 + (max_index - 1) =
// max_index, and one more object would pass the limit.
TEST(PatchWriter, RefusesWhatNeedsThe32BitTagForm) {
    qv::patch::archive_writer w;
    for (uint32_t i = 0; i < qv::patch::archive_writer::max_index - 1; ++i) {
        // new_object writes only the tag; the int32 and the text after it are the item's value and
        // name.
        w.new_object("CTestItem", 1);
        w.int32(0);
        w.text("");
    }
    EXPECT_THROW(w.new_object("CTestItem", 1), qv::patch::writer_error);
    // The largest archive it writes reads back, last index included.
    qv::patch::archive_writer full;
    uint32_t last = 0;
    for (uint32_t i = 0; i < qv::patch::archive_writer::max_index - 1; ++i) {
        last = full.new_object("CTestVersioned", 3);
        full.uint16(0);
    }
    // Ties the writer's limit to the reader's: both must name the same highest short index.
    EXPECT_EQ(last, CArchive::max_short_index);
    full.back_reference(last);
    auto b = full.finish();
    register_archive_test_classes();
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    std::vector<CObject*> objs;
    for (uint32_t i = 0; i < CArchive::max_short_index - 1; ++i) objs.push_back(ar.ReadObject(nullptr));
    // The back-reference yields the object already in objs, so the loop below deletes it just
    // once.
    EXPECT_EQ(ar.ReadReference(nullptr), objs.back());
    for (CObject* o : objs) delete o;
}

TEST(PatchWriter, DescriptionErrorsNameTheirPlace) {
    struct {
        const char* json;
        const char* message;
        int line;
    } cases[] = {
        {R"({"content": [{"object": {"class": "CNoSuch"}}]})", "no writer for the class \"CNoSuch\"", 1},
        {"{\"content\": [\n{\"object\": {\"class\": \"CTestItem\", \"valeu\": 1}}]}",
         "has no field \"valeu\"", 2},
        {R"({"content": [{"object": {"ref": "nobody"}}]})", "no object has the id \"nobody\"", 1},
        {R"({"content": [{"object": {"class": "CTestItem", "id": "x"}}, {"object": {"class": "CTestItem", "id": "x"}}]})",
         "two objects with the id \"x\"", 1},
        {R"({"content": [{"object": {"class": "CTestItem", "value": 2147483648}}]})", "out of range", 1},
        {R"({"content": [{"object": {"class": "CTestItem", "name": 5}}]})", "expected a string", 1},
        {R"({"content": [{"object": {"ref": "a", "class": "CTestItem", "id": "a"}}]})", "nothing but \"ref\"",
         1},
        {R"({"content": [{"object": {"class": "CTestItem"}}, {"object": {"class": "CTestItem", "schema": 2}}]})",
         "used with schemas 1 and 2", 1},
        {R"({"content": [{"int33": 1}]})", "unknown field kind \"int33\"", 1},
        {R"({"content": [], "contents": []})", "unknown key \"contents\"", 1},
        {R"({"version": 1})", "holds no form", 1},
        {R"({"content": [{"bytes": "abc"}]})", "pairs of hex digits", 1},
    };
    for (const auto& c : cases) {
        try {
            qv::patch::write_patch(c.json);
            ADD_FAILURE() << c.json;
        } catch (const qv::json::error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(e.line, c.line) << e.what();
        }
    }
    // Nesting the reader would refuse is refused while writing.
    std::string deep = R"({"content": [{"object": )";
    // Counting from 0 with <= opens max_nesting + 1 groups, one more than the limit. The second
    // loop closes the same number, so the text stays well-formed JSON.
    for (int i = 0; i <= CArchive::max_nesting; ++i) deep += R"({"class": "CTestGroup", "children": [)";
    deep += "null";
    for (int i = 0; i <= CArchive::max_nesting; ++i) deep += "]}";
    deep += "}]}";
    EXPECT_THROW(qv::patch::write_patch(deep), qv::json::error);
}

TEST(PatchTool, WritesTheFileOrNothing) {
    // Named per run: test runs of other builds may share the folder.
    std::string dir = testing::TempDir() + "qvpatch_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string in = dir + "/qvpatch_in.json", out = dir + "/qvpatch_out.dat",
                bad = dir + "/qvpatch_bad.json";
    // These streams are temporaries that close at the end of their statement, so both files are
    // complete before the tool runs.
    std::ofstream(in) << reference_forms;
    std::ofstream(bad) << R"({"content": [{"object": {"class": "CNoSuch"}}]})";
    // Clears any earlier output, so what is read below can only come from this run.
    std::remove(out.c_str());
    std::string tool = QV_QVPATCH;
    ASSERT_EQ(std::system((tool + " " + in + " " + out).c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, qv::patch::write_patch(reference_forms));
    // The good output has to go before the failing run, or it would look like something that run
    // had written.
    std::remove(out.c_str());
    EXPECT_NE(std::system((tool + " " + bad + " " + out + " 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::ifstream(out).good());
    // A refused description must not leave a temporary file behind either.
    EXPECT_FALSE(std::ifstream(out + ".tmp").good());
    std::filesystem::remove_all(dir);
}

// The lists are compared whole, so an extra name or another order fails. "Hi Pass" must bring up
// "High Pass" but not the other two passes, and the empty string finds nothing although every name
// contains it.
TEST(PatchNames, NearestNamesAreCloseOnesFirst) {
    const std::vector<std::string> names = {"Pitch", "Resonance", "Low Pass", "Band Pass", "High Pass",
                                            "Signal", "programs", "Oscillator"};
    const struct {
        const char* wrong;
        std::vector<std::string> near;
    } rows[] = {
        {"Pich", {"Pitch"}},
        {"pitch", {"Pitch"}},          // case
        {"Resonnance", {"Resonance"}}, // a letter too many
        {"Sginal", {"Signal"}},        // two letters swapped
        {"Hi Pass", {"High Pass"}},
        {"Osc", {"Oscillator"}},              // held whole
        {"program_count", {"programs"}},      // the same start
        {"Volume", {}},
        {"", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(qv::patch::nearest_names(r.wrong, names), r.near) << r.wrong;
    // The hint starts with a space so that it can be appended straight to a message, and it is
    // empty when no name is near.
    EXPECT_EQ(qv::patch::did_you_mean("Pich", names), R"( (did you mean "Pitch"?))");
    // Several names are joined by commas, with "or" before the last.
    EXPECT_EQ(qv::patch::did_you_mean("Pass", names), R"( (did you mean "Low Pass", "Band Pass" or "High Pass"?))");
    EXPECT_EQ(qv::patch::did_you_mean("Volume", names), "");
}
