// Files a patch asks the engine to create stay plain files of the kind's
// folder: no other folder, no link planted there, nothing but a regular file.

#include "engine/QvAudioMaster.h"
#include "engine/output_file_name.h"
#include "framework/CFile.h"
#include "ug_doubles_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(OutputFileName, KeepsOnlyAPlainNameWithTheKindsExtension) {
    struct row {
        const char* name;
        const char* confined;
    };
    const row rows[] = {
        {"take", "take.wav"},         {"take.wav", "take.wav"},     {"Take.WAV", "Take.WAV"},
        {"take.txt", "take.txt.wav"}, {"sub/take", "take.wav"},     {"..\\..\\x.wav", "x.wav"},
        {"/etc/passwd", "passwd.wav"}, {"..", ""},                  {"a/..", ""},
        {"", ""},                     {"dir/", ""},                 {"C:x", ""},
    };
    for (const row& r : rows) EXPECT_EQ(confine_output_name(r.name, "wav"), CString(r.confined)) << r.name;
    EXPECT_TRUE(confine_output_name(CString(std::string_view("a\0b", 3)), "wav").IsEmpty());
}

TEST(OutputFileName, CreatedFilesCannotLeaveTheFolder) {
    const fs::path root = fs::temp_directory_path() / ("qv_output_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "kind");
    test_application app;
    app.folder = (root / "kind").string();
    QvAudioMaster engine(&app);
    const unsigned create = CFile::modeCreate | CFile::modeWrite | CFile::typeBinary;

    CFile f;
    ASSERT_TRUE(engine.OpenFile(f, "../outside", "wav", create));
    EXPECT_EQ(fs::path(f.GetFilePath().str()), root / "kind" / "outside.wav");
    f.Close();
    EXPECT_FALSE(fs::exists(root / "outside.wav"));

#if !defined(_WIN32) // the test runs of Windows builds make neither links nor FIFOs
    // A link planted under the name, and a FIFO: refused, the target untouched.
    std::ofstream(root / "victim") << "keep";
    fs::create_symlink(root / "victim", root / "kind" / "link.wav");
    CFile g;
    EXPECT_FALSE(engine.OpenFile(g, "link", "wav", create));
    EXPECT_EQ(fs::file_size(root / "victim"), 4u);
    ASSERT_EQ(::mkfifo((root / "kind" / "pipe.wav").string().c_str(), 0600), 0);
    EXPECT_FALSE(engine.OpenFile(g, "pipe.wav", "wav", create)); // and never blocks
#endif
    CFile h;
    EXPECT_FALSE(engine.OpenFile(h, "..", "wav", create));
    fs::remove_all(root);
}
