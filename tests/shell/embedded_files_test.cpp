// Files embedded in the patch: what stays in memory, what is written into
// the module folder and when, refused names, and opening files by name.
#include "tests/shell/shell_fixture.h"

#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/file_digest_cache.h"
#include "framework/message_box.h"
#include "framework/native_library.h"
#include "framework/os.h"
#include "framework/sha256.h"
#include "framework/trusted_patches.h"
#include "shell/app_paths.h"
#include "shell/imbedded_file.h"
#include "shell/shell_classes.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        {".hidden.txt", ""},
        {"sub\\.qvm", ""},
        {"tab\tname.txt", ""},
        {"line\nbreak.txt", ""},
        {"C:\\Mod\x7f\\x.txt", ""},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(imbedded_file::SafeFileName(name), want) << name;
}

TEST(ShellEmbeddedFiles, LoadKeepsSamplesInMemoryAndWritesTheRestIntoTheModuleFolder) {
    qv::scoped_capture boxes;
    loaded_patch p(
        with_files({embedded("Drums\\\\KICK.WAV", "RIFFkick"), embedded("song.mid", "MThd"),
                    embedded("bank.sf2", "sfbk"), embedded("C:\\\\Lib\\\\tool.txt", "tool"),
                    embedded("../../escape.txt", "esc"), embedded("..", "dots"), embedded("", "none"),
                    embedded(".profile", "dot"), embedded("notes.doc", "kept")}));
    write_file(p.library, "library");
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    // Kinds that are not written stay in memory and open by name.
    EXPECT_EQ(p.app.EmbeddedFileCount(), 4);
    std::unique_ptr<CFile> kept(p.app.OpenFile("notes.doc", "*", CFile::modeRead));
    ASSERT_NE(kept, nullptr);
    char buf[8] = {};
    EXPECT_EQ(kept->Read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "kept");

    // Written into Organ/ under bare names; refused names nowhere; no
    // temporary file left behind; nothing above the module folder.
    const fs::path modules = p.folder.path / "Organ";
    EXPECT_EQ(folder_entries(modules), (std::vector<std::string>{"escape.txt", "tool.txt"}));
    EXPECT_EQ(read_file((modules / "tool.txt").string()), "tool");
    EXPECT_EQ(folder_entries(p.folder.path), (std::vector<std::string>{"Organ", "Organ.dat", "Organ.so"}));
}

TEST(ShellEmbeddedFiles, ACopyHoldingOtherBytesIsReplacedByARenameAndAnEqualOneIsLeftAlone) {
    loaded_patch p(with_files({embedded("same.txt", "new"), embedded("changed.qvm", "new"),
                               embedded("link.txt", "new"), embedded("missing.txt", "new")}));
    trust_patch_file(p);
    const fs::path modules = p.folder.path / "Organ";
    fs::create_directories(modules);
    write_file((modules / "same.txt").string(), "new");
    write_file((modules / "changed.qvm").string(), "old");
    write_file(p.folder.file("elsewhere.txt"), "theirs");
    fs::create_symlink(p.folder.file("elsewhere.txt"), modules / "link.txt");
    set_write_time((modules / "same.txt").string(), -3600);
    struct stat same_before {}, changed_before {};
    ASSERT_EQ(::stat((modules / "same.txt").string().c_str(), &same_before), 0);
    ASSERT_EQ(::stat((modules / "changed.qvm").string().c_str(), &changed_before), 0);
    // A reader of the old copy (a library mapped from it) keeps its bytes.
    const int reader = ::open((modules / "changed.qvm").string().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    ASSERT_TRUE(p.load());
    struct stat same_after {}, changed_after {};
    ASSERT_EQ(::stat((modules / "same.txt").string().c_str(), &same_after), 0);
    ASSERT_EQ(::stat((modules / "changed.qvm").string().c_str(), &changed_after), 0);
    EXPECT_EQ(same_after.st_ino, same_before.st_ino);
    EXPECT_EQ(same_after.st_mtime, same_before.st_mtime);
    EXPECT_NE(changed_after.st_ino, changed_before.st_ino);
    EXPECT_EQ(read_file((modules / "changed.qvm").string()), "new");
    char old_bytes[8] = {};
    EXPECT_EQ(::pread(reader, old_bytes, sizeof old_bytes, 0), 3);
    EXPECT_EQ(std::string(old_bytes, 3), "old");
    ::close(reader);

    // The link is replaced, not followed.
    EXPECT_FALSE(fs::is_symlink(modules / "link.txt"));
    EXPECT_EQ(read_file((modules / "link.txt").string()), "new");
    EXPECT_EQ(read_file(p.folder.file("elsewhere.txt")), "theirs");
    EXPECT_EQ(read_file((modules / "missing.txt").string()), "new");
    // No temporary file stays behind.
    EXPECT_EQ(folder_entries(modules),
              (std::vector<std::string>{"changed.qvm", "link.txt", "missing.txt", "same.txt"}));
}

TEST(ShellEmbeddedFiles, FilesAreWrittenWithoutTheLibrarysFileToCompareWith) {
    loaded_patch p(with_files({embedded("tool.txt", "x")}));
    ASSERT_TRUE(p.load());
    EXPECT_EQ(read_file((p.folder.path / "Organ" / "tool.txt").string()), "x");
}

TEST(ShellEmbeddedFiles, ExtractWritesWholeFilesOrNothing) {
    scratch_folder folder;
    register_shell_classes();
    const std::vector<uint8_t> bytes = patch_bytes(
        R"({"content": [{"object": {"class": "imbedded_file", "name": "x\\a.png", "data": "00 01 02 ff"}}]})");
    // Read it back through an archive the way the loader does.
    CMemFile mem(bytes.data(), bytes.size());
    CArchive ar(&mem, CArchive::load);
    std::unique_ptr<imbedded_file> f(static_cast<imbedded_file*>(ar.ReadObject(imbedded_file::ThisClass())));
    ASSERT_EQ(f->GetSize(), 4u);
    EXPECT_EQ(f->GetFileName(), "a.png");

    const CString dir = (folder.path.string() + "/").c_str();
    EXPECT_EQ(f->extract(dir), dir + "\\a.png");
    EXPECT_EQ(read_file(folder.file("a.png")), std::string("\x00\x01\x02\xff", 4));

    // A folder that cannot be written: no file, an empty answer.
    const fs::path locked = folder.path / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.string().c_str(), W_OK) != 0) {
        EXPECT_EQ(f->extract((locked.string() + "/").c_str()), "");
        EXPECT_TRUE(folder_entries(locked).empty());
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// A file that cannot be written says so once, with its path as the system
// writes it and the system's reason; the others are written all the same.
TEST(ShellEmbeddedFiles, AFileThatCannotBeWrittenIsReportedOnceWithTheReason) {
    qv::scoped_capture boxes;
    const std::string long_name = std::string(296, 'n') + ".txt";
    loaded_patch p(with_files({embedded("taken.txt", "x"), embedded(long_name, "y"), embedded("fine.txt", "z")}));
    const fs::path modules = p.folder.path / "Organ";
    fs::create_directories(modules / "taken.txt");
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    EXPECT_EQ(read_file((modules / "fine.txt").string()), "z");
    ASSERT_EQ(boxes.sink.count(), 2u) << boxes.sink.last_text();
    const struct {
        std::string name;
        int error; // the reason here; Windows gives its own
    } cases[] = {{"taken.txt", EISDIR}, {long_name, ENAMETOOLONG}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string said = boxes.sink.at(i).text.str();
        const std::string path = qv::native_path((modules.string() + "/" + cases[i].name).c_str()).str();
#if defined(_WIN32)
        EXPECT_TRUE(said.starts_with("Can't write embedded file(") && said.ends_with("). (" + path + ").") &&
                    said.find("file()") == std::string::npos)
            << said;
#else
        EXPECT_EQ(said, "Can't write embedded file(" + std::string(std::strerror(cases[i].error)) + "). (" + path + ").");
#endif
    }
    EXPECT_TRUE(fs::is_directory(modules / "taken.txt"));
}

// Every instance reads the patch file, but a trusted file is hashed once
// while it stays the same file with the same bytes; a rewritten one is
// hashed again and must be trusted again.
TEST(ShellEmbeddedFiles, ATrustedPatchFileIsHashedOncePerProcessWhileItIsUnchanged) {
    loaded_patch p(with_files({embedded("tool.txt", "x")}));
    trust_patch_file(p);
    const uint64_t before = qv::file_digests_computed();
    ASSERT_TRUE(p.load());
    EXPECT_TRUE(p.app.GetPatchOrigin()->may_run_code());
    for (int i = 0; i < 3; ++i) {
        CCorvaluneDocVST again(&p.app);
        ASSERT_TRUE(again.LoadEmbeddedPatch(p.library.c_str()));
        EXPECT_TRUE(p.app.GetPatchOrigin()->may_run_code()) << i;
    }
    EXPECT_EQ(qv::file_digests_computed(), before + 1);

    write_file(p.folder.file("Organ.dat"), patch_bytes(with_files({embedded("tool.txt", "y")})));
    CCorvaluneDocVST changed(&p.app);
    ASSERT_TRUE(changed.LoadEmbeddedPatch(p.library.c_str()));
    EXPECT_EQ(qv::file_digests_computed(), before + 2);
    EXPECT_FALSE(p.app.GetPatchOrigin()->may_run_code()) << "other bytes are not trusted";

    // A file that changed while it was read is hashed, and not kept.
    const auto abc = std::make_shared<const qv::byte_buffer>(3, 'a');
    file_identity a{1, 2, 3, 4, 5}, b = a;
    b.changed_ns = 6;
    qv::keep_file(a, b, abc);
    EXPECT_FALSE(qv::find_kept_file(a).bytes);
    EXPECT_EQ(qv::keep_file(a, a, abc), "9834876dcfb05cb167a5c24953eba58c4ac89b1adf57f28f2f9d09af107ee8f0");
    EXPECT_EQ(qv::find_kept_file(a).bytes, abc);
    EXPECT_EQ(qv::file_digests_computed(), before + 4);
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

TEST(ShellEmbeddedFiles, OtherSystemsLibrariesAreNeverWrittenAndOneMessageNamesThem) {
    // Windows DLLs on Linux, ELF files on Windows.
#if defined(_WIN32)
    const std::string head = "7f454c46", other = "so";
#else
    const std::string head = "4d5a", other = "dll";
#endif
    qv::scoped_capture boxes;
    const std::string json =
        with_files({embedded_bytes("Old.qvm", head + "9000"), embedded_bytes("Older.QVP", head),
                    embedded_bytes("fx." + other, head + "0300"), embedded("tool.txt", "tool")});
    loaded_patch p(json);
    trust_patch_file(p);
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    ASSERT_EQ(boxes.sink.count(), 1u);
    const CString text = boxes.sink.last_text();
    EXPECT_GE(text.Find(CString("built for ") + qv::native_library::foreign_system()), 0) << text;
    EXPECT_GE(text.Find(("(Old.qvm, Older.QVP, fx." + other + ")").c_str()), 0) << text;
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
    // A path of this system that is missing, as a patch made elsewhere
    // names it: its name in the module folder.
#if defined(_WIN32)
    f.reset(p.app.OpenFile("C:\\no such folder\\beat.wav", "wav", CFile::modeRead));
#else
    f.reset(p.app.OpenFile("/no such folder/beat.wav", "wav", CFile::modeRead));
#endif
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Read(buf, sizeof buf), 8u);

    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile("other.wav", "wav", CFile::modeRead)), nullptr);
    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile("", "wav", CFile::modeRead)), nullptr);
}

// A missing file (a SoundFont a patch names) is reported under the path
// looked for: this system's absolute path as the patch gives it, another
// machine's by its name in the module folder.
TEST(ShellEmbeddedFiles, AMissingFileIsReportedUnderThePathLookedFor) {
    loaded_patch p(with_files({embedded("other.txt", "x")}));
    ASSERT_TRUE(p.load());
    const fs::path modules = p.folder.path / "Organ";
#if defined(_WIN32)
    const CString here = "C:\\no such folder\\bank.sf2", elsewhere = "/home/someone/bank.sf2";
#else
    const CString here = "/no such folder/bank.sf2", elsewhere = "C:\\Sounds\\bank.sf2";
#endif
    qv::file_refusal why{};
    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile(here, "sf2", CFile::modeRead, &why)), nullptr);
    EXPECT_EQ(why.text().str(), qv::native_path(here).str() + ": no such file");
    why = {};
    EXPECT_EQ(std::unique_ptr<CFile>(p.app.OpenFile(elsewhere, "sf2", CFile::modeRead, &why)), nullptr);
    EXPECT_EQ(why.text().str(), (modules / "bank.sf2").string() + ": no such file");
}

TEST(ShellEmbeddedFiles, OpenFileTakesOnlyRegularFilesFromDisk) {
    loaded_patch p(with_files({embedded("pipe.sf2", "RIFFembedded")}));
    ASSERT_TRUE(p.load());
    const fs::path modules = p.folder.path / "Organ";
    fs::create_directories(modules);
    // A FIFO a patch names would block the UI thread: the embedded copy
    // answers instead, and nothing waits.
    ASSERT_EQ(::mkfifo((modules / "pipe.sf2").string().c_str(), 0600), 0);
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
#if defined(_WIN32)
        {"\\kick.wav", "wav", folder + "kick.wav"},
        // Paths of another machine that do not exist here: their last
        // component in the module folder.
        {"/home/someone/kick.wav", "wav", folder + "kick.wav"},
        // This system's paths stay, existing or not.
        {"C:\\No Such Folder\\New\\take", "wav", "C:\\No Such Folder\\New\\take.wav"},
#else
        {"C:\\Samples\\kick", "wav", folder + "kick.wav"},
        // This system's paths stay, existing or not (a dialog names them
        // with backslashes).
        {"/home/someone/kick.wav", "wav", "/home/someone/kick.wav"},
        {"\\no such folder\\new\\take", "wav", "\\no such folder\\new\\take.wav"},
#endif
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
