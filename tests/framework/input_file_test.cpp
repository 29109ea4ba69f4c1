// The one way outside files are opened for reading: regular files open,
// anything else is refused with its reason and never blocks (a FIFO with no
// writer would hang a plain open for ever), and every reader built on it
// answers the same.
#include "engine/helpers.h"
#include "framework/CFile.h"
#include "framework/input_file.h"
#include "framework/trusted_patches.h"
#include "tests/shell/shell_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using qv::file_refusal;

// Puts each path through open_input, probe_input, file_exists, CFile::Open and open_input_stream
// in turn and holds all five to the same expected reason.
TEST(InputFile, OnlyRegularFilesOpenAndTheRestSayWhy) {
    scratch_folder folder;
    write_file(folder.file("patch.dat"), std::string("12345"));
    ASSERT_EQ(::mkfifo(folder.file("pipe.dat").c_str(), 0600), 0);
    fs::create_directory(folder.path / "folder.dat");
    // The verdict must follow a link to its target: link.dat leads to the FIFO and is refused as
    // not_regular, good_link.dat leads to patch.dat and opens.
    fs::create_symlink(folder.path / "pipe.dat", folder.path / "link.dat");
    fs::create_symlink(folder.path / "patch.dat", folder.path / "good_link.dat");
    const struct {
        std::string path;
        file_refusal::reason want;
    } cases[] = {
        {folder.file("patch.dat"), file_refusal::none},
        {folder.file("good_link.dat"), file_refusal::none},
        {folder.file("missing.dat"), file_refusal::missing},
        {folder.file("pipe.dat"), file_refusal::not_regular},
        {folder.file("link.dat"), file_refusal::not_regular},
        {folder.file("folder.dat"), file_refusal::not_regular},
        {"/dev/zero", file_refusal::not_regular},
        {"", file_refusal::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CString path = c.path.c_str();
        // Both outputs start with wrong values, so the checks below show that open_input writes
        // them. On success it has to reset the reason to none and empty the path, or "stale" would
        // still be there.
        file_refusal why{file_refusal::unusable, "stale", "stale"};
        uint64_t size = 0;
        const int fd = qv::open_input(path, &why, &size);
        EXPECT_EQ(fd >= 0, c.want == file_refusal::none);
        EXPECT_EQ(why.why, c.want);
        if (fd >= 0) {
            // The five bytes of "12345". Through good_link.dat too, the size is that of the target
            // and not of the link.
            EXPECT_EQ(size, 5u);
            ::close(fd);
            EXPECT_TRUE(why.path.IsEmpty());
        } else {
            // A refusal carries the path as it was asked for, the empty one included.
            EXPECT_EQ(why.path, path);
        }
        // The name alone tells the same, file_exists answers the same way.
        EXPECT_EQ(qv::probe_input(path), c.want);
        EXPECT_EQ(file_exists(path), c.want == file_refusal::none);
        // A file opened only to be read takes the same road.
        CFile f;
        // Starts as none, so a reason found in it below was put there by Open.
        CFileException error(CFileException::none, CString());
        EXPECT_EQ(f.Open(path, CFile::modeRead | CFile::typeBinary, &error), c.want == file_refusal::none);
        if (c.want != file_refusal::none) {
            EXPECT_EQ(error.refusal().why, c.want);
        }
        std::FILE* stream = qv::open_input_stream(path);
        EXPECT_EQ(stream != nullptr, c.want == file_refusal::none);
        if (stream) std::fclose(stream);
    }

    // What the messages say.
    EXPECT_EQ((file_refusal{file_refusal::not_regular, "/x/pipe.wav", {}}.text()), "/x/pipe.wav: not a regular file");
    // The name passed to text_for is what the caller already shows the user. If it equals the
    // path, only the reason comes back; with the different name "a" the path is put in front.
    EXPECT_EQ((file_refusal{file_refusal::missing, "/x/a.sf2", {}}.text_for("/x/a.sf2")), "no such file");
    EXPECT_EQ((file_refusal{file_refusal::missing, "/x/a.sf2", {}}.text_for("a")), "/x/a.sf2: no such file");
    // The size is 3 GiB, more than a signed 32-bit integer holds, and the limit is 256 MiB. Both
    // must be printed in full.
    EXPECT_EQ(file_refusal::too_large_file("/x/big.dat", 3221225472u, 268435456u).text(),
              "/x/big.dat: 3221225472 bytes, above the limit of 268435456 bytes");
}

// A link that points to itself exists but can't be followed, so the reason is unreadable and not
// missing, and the system's own error text goes into the message.
TEST(InputFile, AFileTheSystemRefusesSaysTheSystemsReason) {
    scratch_folder folder;
    fs::create_symlink(folder.path / "loop.wav", folder.path / "loop.wav");
    const CString path = folder.file("loop.wav").c_str();
    file_refusal why;
    EXPECT_LT(qv::open_input(path, &why), 0);
    EXPECT_EQ(why.why, file_refusal::unreadable);
    EXPECT_EQ(why.text(), path + ": cannot be read (Too many levels of symbolic links)");
    CFile f;
    CFileException error(CFileException::none, CString());
    EXPECT_FALSE(f.Open(path, CFile::modeRead, &error));
    // CFile passes the refusal on whole, so both roads give the user the same sentence.
    EXPECT_EQ(error.refusal().text(), why.text());
}

TEST(InputFile, ATrustedPatchesListThatIsNoFileTrustsNothing) {
    scratch_folder folder;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. After that, old only
    // tells whether the variable was set.
    const std::string kept = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
    fs::create_directories(folder.path / "corvalune");
    ASSERT_EQ(::mkfifo((folder.path / "corvalune/trusted-patches").c_str(), 0600), 0);
    // Sixty-four hex digits have the shape of a digest, so the answer depends on the list and not
    // on a malformed argument. The call must also return at all, as the list is a FIFO with no
    // writer.
    EXPECT_FALSE(qv::is_patch_trusted(CString(std::string(64, 'a').c_str())));
    // A variable that was unset is removed again and not left empty, so later tests in this
    // process see the environment as it was.
    old ? ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}
