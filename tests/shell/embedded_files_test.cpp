// Files embedded in the patch: what stays in memory, what is written into
// the module folder and when, refused names, and opening files by name.
#include "tests/shell/shell_fixture.h"

#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "framework/sha256.h"
#include "framework/trusted_patches.h"
#include "shell/app_paths.h"
#include "shell/imbedded_file.h"
#include "shell/shell_classes.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string embedded(const std::string& name, const std::string& text) {
    return R"({"class": "imbedded_file", "name": ")" + name + R"(", "text": ")" + text + "\"}";
}

std::string with_files(const std::vector<std::string>& files) {
    std::string list;
    for (const auto& f : files) list += (list.empty() ? "" : ", ") + f;
    return document_json("\"embedded_files\": [" + list + "], \"root\": " + simple_root());
}

std::string embedded_bytes(const std::string& name, const std::string& hex) {
    return R"({"class": "imbedded_file", "name": ")" + name + R"(", "data": ")" + hex + "\"}";
}

// The patch file is put on a trusted list of the test's own.
void trust_patch_file(loaded_patch& p) {
    ::setenv("XDG_CONFIG_HOME", p.folder.file("config").c_str(), 1);
    const std::string bytes = read_file(p.folder.file("Organ.dat"));
    CString why;
    ASSERT_TRUE(qv::trust_patch(qv::sha256::hex_of(bytes.data(), bytes.size()), &why)) << why.c_str();
}

std::vector<std::string> folder_entries(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ShellEmbeddedFiles, SafeFileNameKeepsTheLastComponentOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"lib.qvm", "lib.qvm"},
        {"C:\\Modules\\lib.qvm", "lib.qvm"},
        {"../../etc/x.txt", "x.txt"},
        {"a\\b/c.dll", "c.dll"},
        {".", ""},
        {"..", ""},
        {"sub\\..", ""},
        {"sub/", ""},
        {"", ""},
        {"..\\..\\up.txt", "up.txt"},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(imbedded_file::SafeFileName(name), want) << name;
}

TEST(ShellEmbeddedFiles, LoadKeepsSamplesInMemoryAndWritesTheRestIntoTheModuleFolder) {
    qv::scoped_capture boxes;
    loaded_patch p(
        with_files({embedded("Drums\\\\KICK.WAV", "RIFFkick"), embedded("song.mid", "MThd"),
                    embedded("bank.sf2", "sfbk"), embedded("C:\\\\Lib\\\\tool.txt", "tool"),
                    embedded("../../escape.txt", "esc"), embedded("..", "dots"), embedded("", "none")}));
    write_file(p.library, "library");
    set_write_time(p.library, -60);
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    EXPECT_EQ(p.app.EmbeddedFileCount(), 3);

    // Written into Organ/ under bare names; refused names nowhere; no
    // temporary file left behind; nothing above the module folder.
    const fs::path modules = p.folder.path / "Organ";
    EXPECT_EQ(folder_entries(modules), (std::vector<std::string>{"escape.txt", "tool.txt"}));
    EXPECT_EQ(read_file((modules / "tool.txt").string()), "tool");
    EXPECT_EQ(folder_entries(p.folder.path), (std::vector<std::string>{"Organ", "Organ.dat", "Organ.so"}));
}

TEST(ShellEmbeddedFiles, OnlyCopiesOlderThanTheLibraryAreRewritten) {
    loaded_patch p(with_files({embedded("same.txt", "new"), embedded("older.txt", "new"),
                               embedded("newer.txt", "new"), embedded("missing.txt", "new")}));
    write_file(p.library, "library");
    set_write_time(p.library, -3600);
    const fs::path modules = p.folder.path / "Organ";
    fs::create_directories(modules);
    for (const char* name : {"same.txt", "older.txt", "newer.txt"})
        write_file((modules / name).string(), "old");
    fs::last_write_time(modules / "same.txt", fs::last_write_time(p.library));
    set_write_time((modules / "older.txt").string(), -3600 - 86400);
    set_write_time((modules / "newer.txt").string(), 0);

    ASSERT_TRUE(p.load());
    EXPECT_EQ(read_file((modules / "same.txt").string()), "old");
    EXPECT_EQ(read_file((modules / "older.txt").string()), "new");
    EXPECT_EQ(read_file((modules / "newer.txt").string()), "old");
    EXPECT_EQ(read_file((modules / "missing.txt").string()), "new");
}

TEST(ShellEmbeddedFiles, WithoutTheLibraryFileNothingIsWritten) {
    loaded_patch p(with_files({embedded("tool.txt", "x")}));
    ASSERT_TRUE(p.load());
    EXPECT_TRUE(folder_entries(p.folder.path / "Organ").empty());
}

TEST(ShellEmbeddedFiles, ExtractWritesWholeFilesOrNothing) {
    scratch_folder folder;
    register_shell_classes();
    const std::vector<uint8_t> bytes = patch_bytes(
        R"({"content": [{"object": {"class": "imbedded_file", "name": "x\\a.bin", "data": "00 01 02 ff"}}]})");
    // Read it back through an archive the way the loader does.
    CMemFile mem(bytes.data(), bytes.size());
    CArchive ar(&mem, CArchive::load);
    std::unique_ptr<imbedded_file> f(static_cast<imbedded_file*>(ar.ReadObject(imbedded_file::ThisClass())));
    ASSERT_EQ(f->GetSize(), 4u);
    EXPECT_EQ(f->GetFileName(), "a.bin");

    const CString dir = (folder.path.string() + "/").c_str();
    EXPECT_EQ(f->extract(dir, 1), dir + "\\a.bin");
    EXPECT_EQ(read_file(folder.file("a.bin")), std::string("\x00\x01\x02\xff", 4));

    // A folder that cannot be written: no file, an empty answer.
    const fs::path locked = folder.path / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(f->extract((locked.string() + "/").c_str(), INT64_MAX), "");
        EXPECT_TRUE(folder_entries(locked).empty());
    }
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(ShellEmbeddedFiles, SecondDocumentKeepsTheFirstDocumentsFiles) {
    loaded_patch p(with_files({embedded("first.wav", "one")}));
    ASSERT_TRUE(p.load());
    write_file(p.folder.file("Organ.dat"), patch_bytes(with_files({embedded("second.wav", "two")})));
    CCorvaluneDocVST second(&p.app);
    ASSERT_TRUE(second.LoadEmbeddedPatch(p.library.c_str()));
    EXPECT_EQ(p.app.EmbeddedFileCount(), 1);
    std::unique_ptr<CFile> f(p.app.OpenFile("first.wav", "wav", CFile::modeRead));
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile("second.wav", "wav", CFile::modeRead)), nullptr);
}

TEST(ShellEmbeddedFiles, FilesAreOfferedToTheRegistryUnlessTheNameIsRefusedOrTheyAreCodeOfAnUntrustedPatch) {
    // A patch file is untrusted: its plug-in library is held back.
    loaded_patch p(with_files({embedded("Effects.dll", "lib"), embedded("..", "lib"), embedded("Sub.qv1", "doc")}));
    write_file(p.library, "library");
    set_write_time(p.library, -60);
    const auto before = ModuleRegistry::Instance().GetFileList();
    ASSERT_TRUE(p.load());
    const auto& after = ModuleRegistry::Instance().GetFileList();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), "\\Sub.qv1");
    EXPECT_FALSE(fs::exists(p.folder.path / "Organ" / "Effects.dll"));
}

TEST(ShellEmbeddedFiles, WindowsLibrariesAreNeverWrittenAndOneMessageNamesThem) {
    qv::scoped_capture boxes;
    const std::string json =
        with_files({embedded_bytes("Old.qvm", "4d5a9000"), embedded_bytes("Older.QVP", "4d5a"),
                    embedded_bytes("fx.dll", "4d5a0300"), embedded("tool.txt", "tool")});
    loaded_patch p(json);
    trust_patch_file(p);
    write_file(p.library, "library");
    set_write_time(p.library, -60);
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    ASSERT_EQ(boxes.sink.count(), 1u);
    const CString text = boxes.sink.last_text();
    EXPECT_GE(text.Find("built for Windows"), 0) << text;
    EXPECT_GE(text.Find("(Old.qvm, Older.QVP, fx.dll)"), 0) << text;
    EXPECT_EQ(folder_entries(p.folder.path / "Organ"), std::vector<std::string>{"tool.txt"});
}

TEST(ShellEmbeddedFiles, OpenFilePrefersTheDiskThenTheEmbeddedBytesWhateverTheCase) {
    loaded_patch p(with_files({embedded("Loops\\\\Beat.WAV", "RIFFembedded")}));
    ASSERT_TRUE(p.load());
    const fs::path modules = p.folder.path / "Organ";

    std::unique_ptr<CFile> f(p.app.OpenFile("C:\\Samples\\beat.wav", "wav", CFile::modeRead));
    ASSERT_NE(f, nullptr);
    char buf[32] = {};
    EXPECT_EQ(f->Read(buf, sizeof buf), 12u);
    EXPECT_EQ(std::string(buf, 12), "RIFFembedded");

    // Without an extension, the kind's.
    f.reset(p.app.OpenFile("beat", "wav", CFile::modeRead));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Read(buf, sizeof buf), 12u);

    fs::create_directories(modules);
    write_file((modules / "beat.wav").string(), "RIFFdisk");
    f.reset(p.app.OpenFile("beat", "wav", CFile::modeRead));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Read(buf, sizeof buf), 8u);

    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile("other.wav", "wav", CFile::modeRead)), nullptr);
    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile("", "wav", CFile::modeRead)), nullptr);
}

TEST(ShellEmbeddedFiles, OpenFileTakesOnlyRegularFilesFromDisk) {
    loaded_patch p(with_files({embedded("pipe.sf2", "RIFFembedded")}));
    ASSERT_TRUE(p.load());
    const fs::path modules = p.folder.path / "Organ";
    fs::create_directories(modules);
    // A FIFO a patch names would block the UI thread: the embedded copy
    // answers instead, and nothing waits.
    ASSERT_EQ(::mkfifo((modules / "pipe.sf2").c_str(), 0600), 0);
    std::unique_ptr<CFile> f(p.app.OpenFile("pipe.sf2", "sf2", CFile::modeRead));
    ASSERT_NE(f, nullptr);
    char buf[32] = {};
    EXPECT_EQ(f->Read(buf, sizeof buf), 12u);
    fs::create_directory(modules / "dir.sf2");
    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile("dir.sf2", "sf2", CFile::modeRead)), nullptr);
}

TEST(ShellPaths, MakeFullPath) {
    const CString folder = "/plug\\Organ\\";
    struct path_case {
        const char* name;
        const char* kind;
        CString want;
    } cases[] = {
        {"kick", "wav", folder + "kick.wav"},
        {"sub\\kick.WAV", "wav", folder + "sub\\kick.WAV"},
        {"", "mid", folder + ".mid"},
        {"\\kick.wav", "wav", folder + "kick.wav"},
        // Paths of another machine that do not exist here: their last
        // component in the module folder.
        {"C:\\Samples\\kick", "wav", folder + "kick.wav"},
        {"/home/someone/kick.wav", "wav", folder + "kick.wav"},
        // A colon that is no drive letter: as it is.
        {"mem:kick.wav", "wav", "mem:kick.wav"},
    };
    for (const path_case& c : cases) EXPECT_EQ(make_full_path(c.name, c.kind, folder), c.want) << c.name;

    // An absolute path that exists is kept.
    scratch_folder scratch;
    write_file(scratch.file("here.wav"), "x");
    EXPECT_EQ(make_full_path(scratch.file("here.wav").c_str(), "wav", folder),
              CString(scratch.file("here.wav").c_str()));
    EXPECT_EQ(module_folder_of("/opt/vst/Organ.so"), "\\opt\\vst\\Organ\\");
}

} // namespace
