// Bank and program files: golden bytes, the fxID rules, names, damaged
// files, safe saving, the file dialog, and a bank that carries a patch
// manager's programs from one module to another.

#include "document/CPatchManager.h"
#include "document/CUG_with_patches.h"
#include "document/PatchParameter.h"
#include "document/patch_program_container.h"
#include "framework/message_box.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// A module whose chunk is a given block and which records what it is given.
struct chunk_module : CUG_with_patches {
    int32_t id = 0x41424344; // "ABCD"
    bytes chunk{1, 2, 3};
    // 24 characters, more than the 20 that saving keeps, so the cut shows in the files.
    CString name = "Bright Strings Long Name";
    // The SetChunk calls in order: the bytes, and true for a program or false for a bank.
    std::vector<std::pair<bytes, bool>> set;
    int32_t GetUniqueId() const override { return id; }
    int32_t GetFxVersion() const override { return 7; }
    CString GetProgramName() const override { return name; }
    void SetProgramName(const CString& n) override { name = n; }
    int GetProgramCount() const override { return 16; }
    // The pointer leads into the member vector and holds only until chunk changes. An empty chunk
    // gives null and 0, which makes a save refuse.
    size_t GetChunk(const uint8_t** data, bool) override {
        *data = chunk.empty() ? nullptr : chunk.data();
        return chunk.size();
    }
    int SetChunk(const uint8_t* data, size_t size, bool program) override {
        // Copies the bytes, because the caller's buffer need not outlive the call.
        set.emplace_back(bytes(data, data + size), program);
        return 0;
    }
};

// Answers later, when the test says so, as a real dialog does.
struct dialog : fx_file_services {
    std::vector<std::pair<bool, CString>> asked;
    // Callbacks waiting for reply; one may still be here after the module that asked has gone.
    std::vector<answer> pending;
    void BrowseForFile(bool reading, const CString& ext, const CString&, answer done) override {
        asked.emplace_back(reading, ext);
        pending.push_back(std::move(done));
    }
    // Answers every pending request; an empty path cancels.
    void reply(const CString& path) {
        std::vector<answer> now;
        // Emptied before the calls, so that a callback asking for another file adds to a fresh
        // list and not to the one being walked.
        now.swap(pending);
        for (auto& a : now) a(!path.IsEmpty(), path);
    }
    CString MakeFullPath(const CString& path, const CString& ext) override {
        // Looks for a dot in the whole path, not just in the file name, so it relies on
        // directories without one. "chosen" becomes "chosen.fxp"; "chosen.fxp" stays as it is.
        return path.Find('.') < 0 ? path + "." + ext : path;
    }
};

// A fresh directory for one test, removed with its contents at the end of the test, even when an
// assertion returns early.
struct scratch {
    fs::path dir;
    scratch() {
        // Has to be a writable array, as mkdtemp replaces the six X in place.
        char t[] = "/tmp/qv_fx_XXXXXX";
        dir = mkdtemp(t);
    }
    ~scratch() { fs::remove_all(dir); }
    CString at(const char* name) const { return CString((dir / name).string().c_str()); }
};

// A file that cannot be opened gives an empty vector, just as an empty file does, so tests check
// existence separately.
bytes read_file(const CString& path) {
    std::ifstream f(path.c_str(), std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), {});
}
void write_file(const CString& path, const bytes& b) {
    std::ofstream f(path.c_str(), std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// Most significant byte first: 0x41424344 is stored as 41 42 43 44, which reads "ABCD".
void be32(bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// Appends exactly four characters without a terminator; s must have at least that many.
void text(bytes& b, const char* s) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s[i]));
}

// Builds a program file by hand: seven fields of 4 bytes, 28 bytes of name and the 4-byte chunk
// size make a header of 60 bytes, and the chunk follows. The size is a separate argument so that a
// test can make it disagree with the chunk.
bytes fxp(uint32_t id, const std::string& name, const bytes& chunk, int32_t size_field) {
    bytes b;
    text(b, "CcnK");
    be32(b, 0);
    text(b, "FPCh");
    be32(b, 1);
    be32(b, id);
    be32(b, 7);
    be32(b, 1);
    // Zeros pad a shorter name. One longer than 28 characters would be copied past the end of n.
    bytes n(28, 0);
    std::copy(name.begin(), name.end(), n.begin());
    b.insert(b.end(), n.begin(), n.end());
    be32(b, static_cast<uint32_t>(size_field));
    b.insert(b.end(), chunk.begin(), chunk.end());
    return b;
}

} // namespace

TEST(FxFiles, GoldenProgramAndBankFiles) {
    scratch s;
    chunk_module m;
    ASSERT_TRUE(m.SaveFxFile(true, s.at("a.fxp")));
    // The name is cut to 20 characters; the file is 60 + n bytes.
    EXPECT_EQ(read_file(s.at("a.fxp")), fxp(0x41424344, "Bright Strings Long ", {1, 2, 3}, 3));

    ASSERT_TRUE(m.SaveFxFile(false, s.at("a.fxb")));
    bytes want;
    text(want, "CcnK");
    be32(want, 0);
    text(want, "FBCh");
    be32(want, 1);
    be32(want, 0x41424344);
    be32(want, 7);
    be32(want, 16); // the program count
    // The seven fields fill 28 bytes, and zeros take the header up to 156. The size then lies at
    // 156 to 159 and the chunk starts at 160.
    want.resize(156, 0);
    be32(want, 3);
    want.insert(want.end(), {1, 2, 3});
    EXPECT_EQ(read_file(s.at("a.fxb")), want);
    // Saving goes through a temporary file beside the target, and none may be left after success.
    EXPECT_FALSE(fs::exists(s.dir / "a.fxb.tmp"));
}

TEST(FxFiles, LoadingHandsTheChunkOnAndTakesTheName) {
    scratch s;
    chunk_module m;
    // A name filling all 28 bytes has no terminator.
    write_file(s.at("p.fxp"), fxp(0x41424344, std::string(28, 'n'), {9, 8}, 2));
    ASSERT_TRUE(m.LoadFxFile(true, s.at("p.fxp")));
    // Loading keeps all 28 characters, although saving writes no more than 20.
    EXPECT_EQ(m.name, CString(std::string(28, 'n')));
    ASSERT_EQ(m.set.size(), 1u);
    EXPECT_EQ(m.set[0], std::make_pair(bytes{9, 8}, true));

    // Another module with another chunk writes the bank, so 5, 6, 7, 8 can reach m only through
    // the file.
    chunk_module saver;
    saver.chunk = {5, 6, 7, 8};
    ASSERT_TRUE(saver.SaveFxFile(false, s.at("b.fxb")));
    ASSERT_TRUE(m.LoadFxFile(false, s.at("b.fxb")));
    EXPECT_EQ(m.set.back(), std::make_pair(bytes{5, 6, 7, 8}, false));
}

TEST(FxFiles, WhichFxIdsAreAccepted) {
    struct row {
        int32_t own, file;
        bool accepted;
    };
    // A file is taken if its id is the module's own, four spaces (0x20202020) or 0x51566474
    // ("QVdt"), or if the module itself has that last id. A difference in one letter (0x41424345)
    // is refused, and a module id of 0 does not open the door to a foreign file.
    for (const row& r : {row{0x41424344, 0x41424344, true}, row{0x41424344, 0x20202020, true},
                         row{0x41424344, 0x51566474, true}, row{0x51566474, 0x11223344, true},
                         row{0x41424344, 0x41424345, false}, row{0, 0x41424344, false}}) {
        chunk_module m;
        m.id = r.own;
        EXPECT_EQ(m.AcceptsFxId(r.file), r.accepted) << std::hex << r.own << " " << r.file;
    }
    scratch s;
    chunk_module m;
    write_file(s.at("x.fxp"), fxp(0x77787978, "Other", {1}, 1)); // "wxyx"
    qv::scoped_capture cap;
    EXPECT_FALSE(m.LoadFxFile(true, s.at("x.fxp")));
    EXPECT_EQ(cap.sink.last_text(), "This file not compatible - wxyx");
    // The refusal comes before anything is applied: the chunk is not handed over and the name
    // stays.
    EXPECT_TRUE(m.set.empty());
    EXPECT_EQ(m.name, "Bright Strings Long Name");
}

TEST(FxFiles, DamagedFilesChangeNothing) {
    scratch s;
    // 64 bytes, a header of 60 and a chunk of 4. The cases cut it one byte short of the header or
    // give a wrong size: negative, one too many, or the largest int32, which would overflow if a
    // header length were added to it in 32 bits.
    const bytes good = fxp(0x41424344, "Fine", {1, 2, 3, 4}, 4);
    std::vector<std::pair<const char*, bytes>> cases = {
        {"empty", {}},
        {"short header", bytes(good.begin(), good.begin() + 59)},
        {"negative size", fxp(0x41424344, "Fine", {1, 2, 3, 4}, -1)},
        {"size past the end", fxp(0x41424344, "Fine", {1, 2, 3, 4}, 5)},
        {"huge size", fxp(0x41424344, "Fine", {1, 2, 3, 4}, 0x7FFFFFFF)},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        write_file(s.at("d.fxp"), file);
        chunk_module m;
        qv::scoped_capture cap;
        EXPECT_FALSE(m.LoadFxFile(true, s.at("d.fxp")));
        EXPECT_TRUE(m.set.empty());
        EXPECT_EQ(m.name, "Bright Strings Long Name");
        // One failure gives one message.
        EXPECT_EQ(cap.sink.count(), 1u);
    }
    // A bank cut inside its reserved bytes.
    write_file(s.at("d.fxb"), bytes(good.begin(), good.end()));
    chunk_module m;
    qv::scoped_capture cap;
    EXPECT_FALSE(m.LoadFxFile(false, s.at("d.fxb")));
    EXPECT_TRUE(m.set.empty());
    // A file that is not there.
    EXPECT_FALSE(m.LoadFxFile(false, s.at("missing.fxb")));
    EXPECT_EQ(cap.sink.last_text(), "Couldn't open file.\n");
}

TEST(FxFiles, SavingWithoutAChunkLeavesAnEmptyFile) {
    scratch s;
    chunk_module m;
    m.chunk.clear();
    // Old content is put there first, to show that a save refused for want of a chunk still
    // empties the file.
    write_file(s.at("e.fxp"), {1, 2, 3});
    qv::scoped_capture cap;
    EXPECT_FALSE(m.SaveFxFile(true, s.at("e.fxp")));
    EXPECT_EQ(cap.sink.last_text(), "Save Disabled by plugin");
    EXPECT_TRUE(fs::exists(s.dir / "e.fxp"));
    EXPECT_EQ(fs::file_size(s.dir / "e.fxp"), 0u);
}

TEST(FxFiles, AFailedSaveKeepsTheOldFile) {
    scratch s;
    write_file(s.at("k.fxb"), {4, 4, 4});
    // A directory cannot be opened for writing as a file, whatever rights the test runs with, so
    // the save fails before it replaces k.fxb.
    fs::create_directory(s.dir / "k.fxb.tmp"); // the temporary cannot be made
    chunk_module m;
    qv::scoped_capture cap;
    EXPECT_FALSE(m.SaveFxFile(false, s.at("k.fxb")));
    EXPECT_EQ(cap.sink.count(), 1u);
    EXPECT_EQ(read_file(s.at("k.fxb")), (bytes{4, 4, 4}));
}

TEST(FxFiles, CommandsAskTheFileDialog) {
    scratch s;
    // Declared before the module that is given its address, so it is destroyed after it.
    dialog d;
    chunk_module m;
    m.SetFileServices(&d);
    {
        qv::scoped_capture cap;
        m.DoCommand(nullptr, CMD_SAVE_PROGRAM);
        d.reply(""); // cancelled: silently nothing
        EXPECT_EQ(cap.sink.count(), 0u);
    }
    m.DoCommand(nullptr, CMD_SAVE_PROGRAM);
    EXPECT_FALSE(fs::exists(s.dir / "chosen.fxp")); // the command only asked
    d.reply(s.at("chosen")); // completed with the extension
    EXPECT_TRUE(fs::exists(s.dir / "chosen.fxp"));
    m.DoCommand(nullptr, CMD_LOAD_PROGRAM);
    EXPECT_TRUE(m.set.empty());
    d.reply(s.at("chosen.fxp"));
    ASSERT_EQ(m.set.size(), 1u);
    EXPECT_EQ(m.set[0], std::make_pair(bytes{1, 2, 3}, true));
    EXPECT_EQ(m.name, "Bright Strings Long "); // the name as the file holds it
    // The cancelled save, the save and the load. The flag is false when a file is to be written
    // and true when one is to be read.
    ASSERT_EQ(d.asked.size(), 3u);
    EXPECT_EQ(d.asked[0], std::make_pair(false, CString("fxp")));
    EXPECT_EQ(d.asked[2], std::make_pair(true, CString("fxp")));

    // A module gone before the dialog answers is left alone.
    auto gone = std::make_unique<chunk_module>();
    gone->SetFileServices(&d);
    gone->DoCommand(nullptr, CMD_SAVE_BANK);
    // The stored callback still runs on reply and must notice by itself that its module has gone.
    gone.reset();
    d.reply(s.at("late"));
    EXPECT_FALSE(fs::exists(s.dir / "late.fxb"));
}

// What a container does: its chunk is its patch manager's stream.
namespace {
struct program_module : CUG_with_patches, patch_program_container {
    CPatchManager manager{this};
    // The tests look for this 0.5 to see that a refused load left the value alone.
    PatchParameterFloat* f = new PatchParameterFloat(0.5f);
    program_module() {
        // The key is the same in each program_module, so the one that saves and the one that loads
        // agree on it.
        f->SetKey(42);
        manager.AddParameter(f);
    }
    void SetCurrentPatch(int p) override { manager.SetCurrentProgram(p); }
    CString GetPatchName(int p) override { return manager.GetProgramName(p); }
    void CollectSortedParameters(std::vector<generic_parameter*>&) override {}
    QvAudioMaster* GetPatchEngine() override { return nullptr; }
    CString GetProgramName() const override { return manager.GetProgramName(); }
    void SetProgramName(const CString& n) override { manager.SetProgramName(n); }
    size_t GetChunk(const uint8_t** data, bool program) override {
        // The stream is kept in a member buffer, so the pointer handed out is still good after the
        // return.
        return chunk_buffer_.Get(manager, this, program, data);
    }
    int SetChunk(const uint8_t* data, size_t size, bool program) override {
        patch_chunk::Set(manager, this, data, size, program);
        // Returns 0 whatever the outcome, so a damaged chunk has to be caught by CheckChunk before
        // this is called.
        return 0;
    }
    bool CheckChunk(const uint8_t* data, size_t size, bool program) override {
        return patch_chunk::Check(manager, this, data, size, program);
    }
};
} // namespace

TEST(FxFiles, BankCarriesEveryProgramOfAPatchManager) {
    scratch s;
    program_module a;
    // Module a never selects program 77, so the value can arrive only if the bank holds more than
    // the selected program. 0.125 is exact in binary, which allows comparing with EXPECT_EQ.
    a.f->SetProgramValue(77, 0.125f);
    a.manager.SetProgramName("Deep", 77);
    ASSERT_TRUE(a.SaveFxFile(false, s.at("bank.fxb")));
    program_module b;
    // Selected before the load, so that loading must refresh the live value too and not just the
    // stored program.
    b.manager.SetCurrentProgram(77);
    ASSERT_TRUE(b.LoadFxFile(false, s.at("bank.fxb")));
    EXPECT_EQ(b.f->GetProgramValue(77), 0.125f);
    EXPECT_EQ(b.f->GetValue().GetValue(), 0.125f);
    EXPECT_EQ(b.manager.GetProgramName(77), "Deep");
}

TEST(FxFiles, ADamagedChunkInAGoodProgramFileChangesNothingAndIsReported) {
    scratch s;
    program_module a;
    a.f->SetProgramValue(0, 0.125f);
    a.manager.SetProgramName("Saved", 0);
    ASSERT_TRUE(a.SaveFxFile(true, s.at("good.fxp")));
    const bytes good = read_file(s.at("good.fxp"));
    // Skips the 60 bytes of the program file's header.
    const bytes chunk(good.begin() + 60, good.end());

    bytes not_a_number = chunk;
    const float eighth = 0.125f, nan = std::numeric_limits<float>::quiet_NaN();
    // Finds the saved value by its four bytes as they lie in memory. The assertion below guards
    // the write through the iterator.
    auto at = std::search(not_a_number.begin(), not_a_number.end(), reinterpret_cast<const uint8_t*>(&eighth),
                          reinterpret_cast<const uint8_t*>(&eighth) + 4);
    ASSERT_NE(at, not_a_number.end());
    // Same length as before, so only a check of the value itself can refuse the chunk.
    std::memcpy(&*at, &nan, 4);
    const bytes cut(chunk.begin(), chunk.begin() + static_cast<long>(chunk.size() / 2));
    for (const auto& [what, damaged] : {std::pair{"a value that is not a number", not_a_number},
                                        std::pair{"a chunk cut short", cut}}) {
        SCOPED_TRACE(what);
        // The size field matches the damaged chunk and the id is accepted by every module, so the
        // file's own checks pass and the chunk check has to find the damage.
        write_file(s.at("bad.fxp"), fxp(0x51566474, "Saved", damaged, static_cast<int32_t>(damaged.size())));
        program_module b;
        b.manager.SetProgramName("Mine", 0);
        qv::scoped_capture cap;
        EXPECT_FALSE(b.LoadFxFile(true, s.at("bad.fxp")));
        EXPECT_EQ(cap.sink.count(), 1u);
        EXPECT_EQ(b.manager.GetProgramName(0), "Mine");
        EXPECT_EQ(b.f->GetProgramValue(0), 0.5f);
    }
    // The undamaged file loads into a fresh module, so the refusals above are due to the damage
    // alone.
    program_module c;
    EXPECT_TRUE(c.LoadFxFile(true, s.at("good.fxp")));
    EXPECT_EQ(c.manager.GetProgramName(0), "Saved");
    EXPECT_EQ(c.f->GetProgramValue(0), 0.125f);
}

// The patch tool's "fx" form gives the bytes the module saves, and files
// the module loads.
TEST(FxFiles, PatchToolWritesTheSameFiles) {
    scratch s;
    chunk_module m;
    ASSERT_TRUE(m.SaveFxFile(false, s.at("m.fxb")));
    // The id, version, program count and chunk repeat those of chunk_module, so the two files must
    // agree byte for byte.
    EXPECT_EQ(qv::patch::write_patch(R"({"fx": {"kind": "fxb", "id": "ABCD", "fx_version": 7,
        "program_count": 16, "chunk": [{"bytes": "010203"}]}})"),
              read_file(s.at("m.fxb")));

    write_file(s.at("t.fxp"), qv::patch::write_patch(R"({"fx": {"kind": "fxp", "name": "Tool",
        "chunk": [{"int32": 852172}, {"int32": 0}]}})"));
    ASSERT_TRUE(m.LoadFxFile(true, s.at("t.fxp"))); // "QVdt": any module takes it
    EXPECT_EQ(m.name, "Tool");
    ASSERT_EQ(m.set.size(), 1u);
    // 852172 is 0x000D00CC, and the chunk stores an int32 with its least significant byte first,
    // giving CC 00 0D 00. The header's fields run the other way.
    EXPECT_EQ(m.set[0].first, (bytes{0xCC, 0x00, 0x0D, 0x00, 0, 0, 0, 0}));

    // The size field claims 9 bytes but no chunk follows, so it points past the end of the file.
    write_file(s.at("c.fxp"), qv::patch::write_patch(R"({"fx": {"kind": "fxp", "chunk_size": 9}})"));
    qv::scoped_capture cap;
    EXPECT_FALSE(m.LoadFxFile(true, s.at("c.fxp")));
    // Still just the chunk from t.fxp.
    EXPECT_EQ(m.set.size(), 1u);
}
