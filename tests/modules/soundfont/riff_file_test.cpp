// The RIFF reader: the walk and its matching on memory and disk files, and
// files whose chunks do not fit, nest too deep or are no RIFF form.

#include "modules/soundfont/CRiffFile.h"
#include "riff_bytes_fixture.h"

#include "framework/CFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace riff_bytes;

namespace {

// One wanted chunk's results.
struct wanted {
    // The reader fills these through their addresses, so a `wanted` must outlive the walk. The
    // data comes as an array this struct deletes, so it must not be copied; null means nothing was
    // found, and text() is then empty.
    uint8_t* data = nullptr;
    uint32_t count = 0;
    uint32_t offset = 0;
    ~wanted() { delete[] data; }
    std::string text() const { return data ? std::string(data, data + count) : std::string(); }
};

// The first letter becomes the lowest byte, as in a little-endian read: "TEST" is 0x54534554.
// Going through uint8_t keeps letters above 127 from sign-extending.
uint32_t code(const char* c) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

// Leaves out the terminating zero, so "abc" is an odd-sized chunk of 3 bytes.
bytes text(const char* t) {
    return bytes(t, t + std::char_traits<char>::length(t));
}

// Walks `image` wanting "list/id" pairs; false when open or walk failed.
bool walk(const bytes& image, std::initializer_list<std::pair<const char*, const char*>> pairs, wanted* out,
          uint32_t* form = nullptr) {
    CMemFile file(image.data(), image.size());
    CRiffFile riff;
    int i = 0;
    for (const auto& [list_type, id] : pairs) {
        riff.AddMatch({"x", list_type, id, &out[i].data, &out[i].count, 1, &out[i].offset});
        ++i;
    }
    // Starts at a value other than 0 so that the check below shows a failed Open() clearing it.
    uint32_t type = 1;
    if (riff.Open(file, type)) {
        EXPECT_EQ(type, 0u);
        return false;
    }
    if (form) *form = type;
    // Open() and ReadChunks() both return true on failure.
    return !riff.ReadChunks();
}

// The "data" chunk ends up inside `lists` nested lists, plus the form around them.
bytes nested(int lists) {
    bytes inner = chunk("data", text("deep"));
    for (int i = 0; i < lists; ++i) inner = list("nest", {inner});
    return form("TEST", {inner});
}

} // namespace

TEST(RiffFile, FindsWantedChunksWhereverTheirListLies) {
    // Lists in unusual order, an extra list around one of them, a "name"
    // chunk under another list that must not match, an odd-sized chunk.
    const bytes image = form("TEST", {chunk("junk", text("abc")),
                                      list("wrap", {list("info", {chunk("name", text("right"))})}),
                                      list("pdta", {chunk("name", text("wrong")), chunk("tail", text("T"))}),
                                      chunk("top ", text("form level"))});
    wanted w[3];
    uint32_t form_type = 0;
    ASSERT_TRUE(walk(image, {{"info", "name"}, {"pdta", "tail"}, {"TEST", "top "}}, w, &form_type));
    EXPECT_EQ(form_type, code("TEST"));
    EXPECT_EQ(w[0].text(), "right");
    EXPECT_EQ(w[1].text(), "T");
    EXPECT_EQ(w[2].text(), "form level");
    // The offset counts from the start of the file to the chunk's data, past its header.
    EXPECT_EQ(std::string(image.begin() + w[2].offset, image.begin() + w[2].offset + 10), "form level");
}

TEST(RiffFile, NewestEntryWinsAndCountsDivideByElementSize) {
    // 143 bytes: three whole records of 46 and a rest of 5, which the count drops.
    const bytes image = form("TEST", {chunk("recs", bytes(46 * 3 + 5, 7))});
    CMemFile file(image.data(), image.size());
    CRiffFile riff;
    uint32_t first_count = 99, count = 0, offset = 0;
    riff.AddMatch({"old", "TEST", "recs", nullptr, &first_count, 1, nullptr});
    riff.AddMatch({"new", "TEST", "recs", nullptr, &count, 46, &offset});
    uint32_t type = 0;
    ASSERT_FALSE(riff.Open(file, type));
    ASSERT_FALSE(riff.ReadChunks());
    // Still the starting value: the older entry for the same chunk was never filled.
    EXPECT_EQ(first_count, 99u);
    EXPECT_EQ(count, 3u);
    // 12 bytes of form header and 8 of chunk header come before the data.
    EXPECT_EQ(offset, 20u);
}

TEST(RiffFile, ReadsADiskFileAndLeavesItOpen) {
    const bytes image = form("TEST", {list("info", {chunk("name", text("disk"))})});
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("riff_test_" + std::to_string(getpid()) + ".bin");
    {
        // The block closes the file, which flushes its buffer, before it is opened for reading.
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
        std::fwrite(image.data(), 1, image.size(), f.get());
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    wanted w;
    {
        // The reader is destroyed before IsOpen() is checked, so its destructor is covered too.
        CRiffFile riff;
        riff.AddMatch({"n", "info", "name", &w.data, &w.count, 1, nullptr});
        uint32_t type = 0;
        ASSERT_FALSE(riff.Open(file, type));
        ASSERT_FALSE(riff.ReadChunks());
    }
    EXPECT_EQ(w.text(), "disk");
    EXPECT_TRUE(file.IsOpen());
    file.Close();
    std::filesystem::remove(path);
}

TEST(RiffFile, RefusesWhatIsNoRiffForm) {
    CFile closed;
    CMemFile empty;
    uint32_t type = 5;
    CRiffFile a;
    EXPECT_TRUE(a.Open(closed, type));
    EXPECT_EQ(type, 0u);
    CRiffFile b;
    EXPECT_TRUE(b.Open(empty, type));

    bytes not_riff = form("TEST", {});
    not_riff[0] = 'X';
    bytes past_file = form("TEST", {chunk("data", text("abcd"))});
    // Raises the form's size from 16 to 17, one byte more than the image holds.
    past_file[4] += 1;
    for (const bytes& image : {not_riff, past_file, bytes(text("RIFF"))}) {
        wanted w;
        EXPECT_FALSE(walk(image, {}, &w));
    }
}

TEST(RiffFile, FailsAChunkThatLeavesItsParentOrNestsTooDeep) {
    bytes chunk_past_list = form("TEST", {list("info", {chunk("data", text("abcd"))}), chunk("more", text("xx"))});
    // The index skips the form header, the list header and the chunk's id. Ten bytes reach 6 past
    // the list but still end inside the "more" chunk, so only a check against the parent can catch
    // it.
    chunk_past_list[12 + 12 + 4] = 10; // "data" claims 10 bytes inside a list of 16
    // Two bytes of data are too few for a list's four-letter type.
    const bytes list_without_type = form("TEST", {chunk("LIST", text("ab"))});
    for (const bytes& image : {chunk_past_list, list_without_type, nested(30)}) {
        wanted w;
        EXPECT_FALSE(walk(image, {{"nest", "data"}}, &w));
    }
    wanted w;
    // One list fewer than the image refused above, which pins the depth limit from both sides.
    ASSERT_TRUE(walk(nested(29), {{"nest", "data"}}, &w));
    EXPECT_EQ(w.text(), "deep");
}
