// The object archive: golden bytes of texts, counts and primitives, the
// hand-made forms the writer never produces (wide texts, 32-bit tags), the
// table of damaged archives, and ownership of what a load makes.
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "tests/framework/archive_classes_fixture.h"
#include "tests/framework/archive_bytes_fixture.h"
#include "tools/patchwriter/patch_writer.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using qv::test::hex;
using qv::test::hex_of;

namespace {

class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        register_archive_test_classes();
        alive_before_ = test_objects_alive;
    }
    void TearDown() override { EXPECT_EQ(test_objects_alive, alive_before_) << "objects leaked or lost"; }
    int alive_before_ = 0;
};

template <class F> std::vector<uint8_t> stored(F&& write) {
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        write(ar);
        ar.Close();
    }
    return std::vector<uint8_t>(f.GetData(), f.GetData() + f.GetLength());
}

CString read_text(const std::vector<uint8_t>& b) {
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    CString s;
    ar >> s;
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    return s;
}

// Reads owned objects until the archive ends. Answers the cause of the
// failure (none on success); what was read stays in kept for the caller.
CArchiveException::Cause load_objects(const std::vector<uint8_t>& b, std::vector<CObject*>& kept) {
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    try {
        while (ar.GetBytesLeft() > 0) kept.push_back(ar.ReadObject(nullptr));
        for (CObject* o : ar.TakeUnclaimed()) kept.push_back(o);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

void delete_all(std::vector<CObject*>& v) {
    for (CObject* o : v) delete o;
    v.clear();
}

} // namespace

TEST_F(Archive, TextLengthPrefixesAreGolden) {
    struct {
        int length;
        const char* prefix;
    } cases[] = {
        {0, "00"},
        {254, "fe"},
        {255, "ff ff 00"},
        {0xFFFD, "ff fd ff"},
        {0xFFFE, "ff ff ff fe ff 00 00"}, // 0xFFFE as a 16-bit length would announce the wide form
        {0x10000, "ff ff ff 00 00 01 00"},
    };
    for (const auto& c : cases) {
        CString text('q', c.length);
        auto b = stored([&](CArchive& ar) { ar << text; });
        auto prefix = hex(c.prefix);
        ASSERT_EQ(b.size(), prefix.size() + static_cast<size_t>(c.length)) << c.length;
        EXPECT_EQ(hex_of(std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(prefix.size()))),
                  hex_of(prefix))
            << c.length;
        EXPECT_TRUE(read_text(b) == text) << c.length;
    }
    // Narrow texts are kept byte for byte, NULs and UTF-8 included.
    EXPECT_EQ(read_text(hex("05 61 00 62 c3 a9")).view(), std::string_view("a\0b\xc3\xa9", 5));
}

TEST_F(Archive, WideTextsAreConvertedFromUtf16) {
    struct {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"ff fe ff 00", ""},
        {"ff fe ff 02 68 00 e9 00", "h\xc3\xa9"},
        {"ff fe ff 02 3d d8 00 de", "\xf0\x9f\x98\x80"},   // a surrogate pair
        {"ff fe ff 01 00 d8", "\xef\xbf\xbd"},             // a lone surrogate
        {"ff fe ff ff 01 00 41 00", "A"},                  // 16-bit length after the marker
        {"ff fe ff ff ff ff 01 00 00 00 41 00", "A"},      // 32-bit length after the marker
        {"ff fe ff ff fe ff" /* 0xFFFE units */, nullptr}, // too long for the file
    };
    for (const auto& c : cases) {
        auto b = hex(c.bytes);
        if (!c.utf8) {
            CMemFile f(b.data(), b.size());
            CArchive ar(&f, CArchive::load);
            CString s;
            EXPECT_THROW(ar >> s, CArchiveException) << c.bytes;
            continue;
        }
        EXPECT_STREQ(read_text(b), c.utf8) << c.bytes;
    }
}

TEST_F(Archive, PrimitivesAndCountsAreLittleEndian) {
    auto b = stored([](CArchive& ar) {
        ar << int32_t(-2) << uint16_t(0x1234) << int16_t(-1) << uint8_t(7) << true << 1.0f << -2.5;
        ar.Write(nullptr, 0);
        ar.WriteCount(0);
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(70000);
    });
    EXPECT_EQ(hex_of(b), "fe ff ff ff 34 12 ff ff 07 01 00 00 80 3f 00 00 00 00 00 00 04 c0 "
                         "00 00 fe ff ff ff ff ff 00 00 ff ff 70 11 01 00");

    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    int32_t i;
    uint16_t w;
    int16_t s;
    uint8_t by;
    bool flag;
    float fl;
    double d;
    ar >> i >> w >> s >> by >> flag >> fl >> d;
    EXPECT_EQ(ar.Read(nullptr, 0), 0u);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(by, 7);
    EXPECT_TRUE(flag);
    EXPECT_EQ(fl, 1.0f);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(ar.ReadCount(0), 0u);
    EXPECT_EQ(ar.ReadCount(0), 0xFFFEu);
    EXPECT_EQ(ar.ReadCount(0), 0xFFFFu);
    EXPECT_EQ(ar.ReadCount(0), 70000u);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST_F(Archive, TextArraysRoundTrip) {
    CStringArray a;
    a.Add("one");
    a.Add(CString('x', 300));
    a.Add("");
    auto b = stored([&](CArchive& ar) { a.Serialize(ar); });
    EXPECT_EQ(hex_of(std::vector<uint8_t>(b.begin(), b.begin() + 6)), "03 00 03 6f 6e 65");
    CStringArray back;
    back.Add("replaced");
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    back.Serialize(ar);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_STREQ(back[0], "one");
    EXPECT_EQ(back[1].GetLength(), 300);
    EXPECT_STREQ(back[2], "");
}

// The 32-bit tag form: the writer never makes it, the reader accepts it.
TEST_F(Archive, BigTagsNameClassesObjectsAndNull) {
    auto b = hex("ff ff 01 00 09 00" + qv::test::ascii_hex("CTestItem") +
                 " 05 00 00 00 01 61"                // class 1, object 2: value 5, name "a"
                 " ff 7f 01 00 00 80 06 00 00 00 00" // 32-bit class reference to 1: object 3
                 " ff 7f 02 00 00 00"                // 32-bit back-reference to object 2
                 " ff 7f 00 00 00 00");              // 32-bit null
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    CTestItem* a = nullptr;
    CTestItem* c = nullptr;
    ar >> a >> c;
    CTestItem* again = nullptr;
    ar.ReadReference(again);
    CObject* null_ref = ar.ReadReference(nullptr);
    EXPECT_EQ(a->value, 5);
    EXPECT_STREQ(a->name, "a");
    EXPECT_EQ(c->value, 6);
    EXPECT_EQ(again, a);
    EXPECT_EQ(null_ref, nullptr);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    delete a;
    delete c;
}

TEST_F(Archive, VersionableClassAcceptsAnyStoredSchema) {
    auto b = hex("ff ff 07 00 0e 00" + qv::test::ascii_hex("CTestVersioned") + " 34 12");
    std::vector<CObject*> kept;
    ASSERT_EQ(load_objects(b, kept), CArchiveException::none);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(static_cast<CTestVersioned*>(kept[0])->word, 0x1234);
    delete_all(kept);
}

// Every damaged archive fails with its cause and frees everything it made:
// the fixture's TearDown checks that no test object is left alive. Cases the
// writer can make are written from a description (then cut short by "cut"
// bytes); lying lengths, counts and indices are hand-made bytes.
TEST_F(Archive, DamagedArchivesFailWithTheirCause) {
    const std::string item = "ff ff 01 00 09 00" + qv::test::ascii_hex("CTestItem");
    const std::string group = "ff ff 01 00 0a 00" + qv::test::ascii_hex("CTestGroup");
    using C = CArchiveException;
    struct {
        const char* name;
        const char* content; // a description's "content", or null for bytes
        std::string bytes;
        size_t cut;
        C::Cause cause;
    } cases[] = {
        {"unknown class", nullptr, "ff ff 01 00 07 00" + qv::test::ascii_hex("CNoSuch"), 0, C::badClass},
        {"schema differs", R"([{"object": {"class": "CTestItem", "schema": 2}}])", "", 0, C::badSchema},
        {"wrong class in an owned list",
         R"([{"object": {"class": "CTestGroup", "children": [{"class": "CTestVersioned"}]}}])", "", 0,
         C::badClass},
        {"wrong class by back-reference",
         R"([{"object": {"class": "CTestVersioned", "id": "v"}}, {"object": {"class": "CTestGroup", "link": {"ref": "v"}}}])",
         "", 0, C::badClass},
        {"second owner",
         R"([{"object": {"class": "CTestGroup", "children": [{"class": "CTestItem", "id": "x"}]}},
             {"object": {"class": "CTestGroup", "children": [{"ref": "x"}]}}])",
         "", 0, C::badIndex},
        {"object owning its container",
         R"([{"object": {"class": "CTestGroup", "id": "g", "children": [{"ref": "g"}]}}])", "", 0,
         C::badIndex},
        {"two objects owning each other",
         R"([{"object": {"class": "CTestGroup", "id": "a",
             "children": [{"class": "CTestGroup", "children": [{"ref": "a"}]}]}}])",
         "", 0, C::badIndex},
        {"text cut short", R"([{"object": {"class": "CTestItem", "name": "hello"}}])", "", 2, C::endOfFile},
        {"object cut short", R"([{"object": {"class": "CTestItem"}}])", "", 3, C::endOfFile},
        // The link makes an item that nobody owns before the load fails.
        {"orphan made by a reference",
         R"([{"object": {"class": "CTestGroup", "link": {"class": "CTestItem"}, "labels": ["a"]}}])", "", 2,
         C::endOfFile},
        {"back-reference beyond what was read", nullptr, item + " 00 00 00 00 00 03 00", 0, C::badIndex},
        {"back-reference to a class", nullptr, item + " 00 00 00 00 00 01 00", 0, C::badIndex},
        {"class reference to an object", nullptr, item + " 00 00 00 00 00 02 80", 0, C::badIndex},
        {"class reference to index 0", nullptr, "00 80", 0, C::badIndex},
        {"32-bit class reference beyond", nullptr, "ff 7f 05 00 00 80", 0, C::badIndex},
        {"wide text cut short", nullptr, item + " 00 00 00 00 ff fe ff 05 41 00", 0, C::endOfFile},
        {"huge text length", nullptr, item + " 00 00 00 00 ff ff ff ff ff ff 7f", 0, C::endOfFile},
        {"huge count in a tiny file", nullptr, group + " 00 00 00 00 00 ff ff ff ff ff 7f", 0, C::endOfFile},
        {"huge text array count", nullptr, group + " 00 00 00 00 00 00 00 00 00 ff ff 00 00 01 00", 0,
         C::endOfFile},
        {"class name longer than the file", nullptr, "ff ff 01 00 ff 7f 43 54", 0, C::endOfFile},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = c.content
                                     ? qv::patch::write_patch(std::string("{\"content\": ") + c.content + "}")
                                     : hex(c.bytes);
        ASSERT_GE(b.size(), c.cut);
        b.resize(b.size() - c.cut);
        std::vector<CObject*> kept;
        EXPECT_EQ(load_objects(b, kept), c.cause) << c.name;
        delete_all(kept);
        EXPECT_EQ(test_objects_alive, alive_before_) << c.name;
    }
}

TEST_F(Archive, AnObjectStillBeingReadMayBeOwnedByOneItOnlyPointsAt) {
    // a's link is b, read there for the first time; b owns a. As old
    // documents do: an object's last field names its container, which then
    // lists the object among its children.
    auto b = qv::patch::write_patch(R"({"content": [{"object": {"class": "CTestGroup", "id": "a", "value": 1,
        "link": {"class": "CTestGroup", "value": 2, "children": [{"ref": "a"}]}}}]})");
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    auto* a = static_cast<CTestGroup*>(ar.ReadReference(QV_RUNTIME_CLASS(CTestGroup)));
    ASSERT_NE(a, nullptr);
    auto* owner = static_cast<CTestGroup*>(a->link);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->value, 2);
    ASSERT_EQ(owner->children.GetCount(), 1);
    EXPECT_EQ(owner->children.GetHead(), a);
    // Only the owner is left to the caller; it takes a with it.
    EXPECT_EQ(ar.TakeUnclaimed(), std::vector<CObject*>{owner});
    delete owner;
}

TEST_F(Archive, NestingIsBounded) {
    // depth groups, each holding the next in a one-child list; the innermost
    // list holds a null, and every group ends with a null link and no labels.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) {
            s += i == 0 ? "ff ff 01 00 0a 00" + qv::test::ascii_hex("CTestGroup") : std::string(" 01 80");
            s += " 00 00 00 00 00 01 00";
        }
        s += " 00 00";
        for (int i = 0; i < depth; ++i) s += " 00 00 00 00";
        return s;
    };
    std::vector<CObject*> kept;
    EXPECT_EQ(load_objects(hex(nested(CArchive::max_nesting)), kept), CArchiveException::none);
    ASSERT_EQ(kept.size(), 1u);
    delete_all(kept);
    EXPECT_EQ(load_objects(hex(nested(CArchive::max_nesting + 1)), kept),
              CArchiveException::genericException);
    delete_all(kept);
}

TEST_F(Archive, AFailedArchiveStaysFailedAndModesAreChecked) {
    auto b = hex("ff ff 01 00 07 00" + qv::test::ascii_hex("CNoSuch") + " 00 00");
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException);
    uint16_t w;
    try {
        ar >> w;
        ADD_FAILURE() << "a read after a failure succeeded";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    try {
        ar << w;
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    CMemFile out;
    CArchive st(&out, CArchive::store);
    try {
        st >> w;
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    CTestItem item;
    EXPECT_THROW(item.Serialize(st), CArchiveException);
}

TEST_F(Archive, ReferencesDoNotOwnAndDeadObjectsAreRefused) {
    // A group whose link is a new item: read by reference, so the archive
    // hands it over as unclaimed once the load is done.
    const std::string group = "ff ff 01 00 0a 00" + qv::test::ascii_hex("CTestGroup");
    const std::string item = "ff ff 01 00 09 00" + qv::test::ascii_hex("CTestItem");
    {
        auto b = hex(group + " 07 00 00 00 00 00 00" + item + " 08 00 00 00 00 00 00");
        CMemFile f(b.data(), b.size());
        CArchive ar(&f, CArchive::load);
        CTestGroup* g = nullptr;
        ar >> g;
        ASSERT_NE(g->link, nullptr);
        EXPECT_EQ(g->link->value, 8);
        auto orphans = ar.TakeUnclaimed();
        ASSERT_EQ(orphans.size(), 1u);
        EXPECT_EQ(orphans[0], g->link);
        delete orphans[0];
        delete g;
    }
    {
        // An object its owner deleted cannot be referred to afterwards.
        auto b = hex(item + " 01 00 00 00 00 02 00");
        CMemFile f(b.data(), b.size());
        CArchive ar(&f, CArchive::load);
        CTestItem* first = nullptr;
        ar >> first;
        delete first;
        try {
            ar.ReadReference(nullptr);
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    }
}

TEST(ArchiveRegistry, RegistrationIsIdempotentAndNamesAreUnique) {
    register_archive_test_classes();
    register_archive_test_classes();
    EXPECT_EQ(CRuntimeClass::FromName("CTestGroup"), QV_RUNTIME_CLASS(CTestGroup));
    EXPECT_EQ(CRuntimeClass::FromName("CTestGrou"), nullptr);
    static constinit const CRuntimeClass impostor = {"CTestItem", 1, 1, &CTestItem::CreateObject,
                                                     &CObject::classCObject};
    EXPECT_THROW(CRuntimeClass::Register(&impostor), std::logic_error);
    EXPECT_THROW(CRuntimeClass::Register(&CObject::classCObject), std::logic_error); // no factory

    CTestGroup g;
    EXPECT_TRUE(g.IsKindOf(QV_RUNTIME_CLASS(CTestItem)));
    EXPECT_TRUE(g.IsKindOf(QV_RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(g.IsKindOf(QV_RUNTIME_CLASS(CTestVersioned)));
    EXPECT_TRUE(QV_RUNTIME_CLASS(CTestVersioned)->IsVersionable());
    EXPECT_EQ(QV_RUNTIME_CLASS(CTestVersioned)->StoredSchema(), 3);
}

TEST(ArchiveFiles, MemFileGrowsInStepsAndLeavesAttachedBlocksAlone) {
    CMemFile grown;
    uint8_t one = 1;
    grown.Write(&one, 1);
    EXPECT_EQ(grown.GetBufferSize(), 1024u);
    std::vector<uint8_t> k(1024, 2);
    grown.Write(k.data(), k.size());
    EXPECT_EQ(grown.GetBufferSize(), 2048u);
    EXPECT_EQ(grown.GetLength(), 1025u);
    uint8_t* block = grown.Detach();
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1024], 2);
    EXPECT_EQ(grown.GetLength(), 0u);
    std::free(block);

    uint8_t mine[4] = {9, 9, 9, 9};
    {
        CMemFile f(mine, sizeof mine);
        uint8_t two[2] = {1, 2};
        f.Seek(2, CFile::begin);
        f.Write(two, 2);
        EXPECT_THROW(f.Write(two, 1), CFileException); // never grows a caller's block
        EXPECT_EQ(f.GetLength(), 4u);
        f.SeekToBegin();
        {
            // An archive reads ahead, and gives back what it did not use.
            CArchive ar(&f, CArchive::load);
            uint16_t w;
            ar >> w;
            ar.Close();
        }
        EXPECT_EQ(f.GetPosition(), 2u);
        EXPECT_EQ(f.Detach(), mine);
    } // the destructor must not free the caller's block
    EXPECT_EQ(mine[2], 1);
    EXPECT_EQ(mine[3], 2);

    const uint8_t fixed[2] = {1, 2};
    CMemFile ro(fixed, 2);
    EXPECT_THROW(ro.Write(fixed, 1), CFileException);
}

TEST(ArchiveFiles, DiskFileRoundTripAcrossTheBuffer) {
    char path[] = "/tmp/qv_archive_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeWrite | CFile::modeCreate));
        CArchive ar(&f, CArchive::store);
        for (int i = 0; i < 3000; ++i) ar << CString::Formatted("text %d", i) << int32_t(i);
        ar.Close();
        f.Close();
    }
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::shareDenyNone));
        CArchive ar(&f, CArchive::load);
        for (int i = 0; i < 3000; ++i) {
            CString s;
            int32_t n;
            ar >> s >> n;
            ASSERT_EQ(s, CString::Formatted("text %d", i));
            ASSERT_EQ(n, i);
        }
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    }
    std::remove(path);
    CFile missing;
    CFileException err(CFileException::none, CString());
    EXPECT_FALSE(missing.Open("/no/such/dir/file", CFile::modeRead, &err));
    EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
}
