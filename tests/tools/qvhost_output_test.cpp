// Output files of the tools: written whole under a temporary name and
// renamed, so that a failed or interrupted save keeps the old file, and
// every failure says why.

#include "tools/common/replacing_file.h"
#include "tools/qvhost/state_steps.h"
#include "test_paths.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

namespace {

// A folder of its own for each test, removed with its contents at the end. Since only the tested
// writer puts files there, the number of entries shows whether a temporary file was left behind.
struct output_scratch {
    fs::path dir = fs::temp_directory_path() / ("qv_output_" + std::to_string(getpid()));
    output_scratch() { fs::create_directories(dir); }
    ~output_scratch() { fs::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

const bytes old_bytes = {'o', 'l', 'd'};

} // namespace

TEST(ToolOutputFile, ReplacesOnlyWhenCommitted) {
    output_scratch s;
    const std::string path = s.file("out.bin");
    qvhost::write_file_bytes(path, old_bytes);
    {
        // The inner scope matters: leaving it destroys the object without a commit, which must
        // drop the temporary file and leave the target alone.
        qv::tools::replacing_file f(path);
        f.write("new", 3);
        EXPECT_EQ(qvhost::read_file_bytes(path), old_bytes) << "replaced before commit";
    } // abandoned half way, as when a writer throws
    EXPECT_EQ(qvhost::read_file_bytes(path), old_bytes);
    EXPECT_EQ(s.entries(), 1u) << "the temporary stays behind";
    // A second writer on the same path, after the abandoned one, must be able to start afresh and
    // finish.
    qv::tools::replacing_file f(path);
    f.write("new", 3);
    f.commit();
    EXPECT_EQ(qvhost::read_file_bytes(path), (bytes{'n', 'e', 'w'}));
    EXPECT_EQ(s.entries(), 1u);
}

TEST(ToolOutputFile, FailuresNameTheFileAndTheReason) {
    output_scratch s;
    qvhost::write_file_bytes(s.file("plain"), old_bytes);
    // The rows cover a missing parent folder, a folder as the target, an empty path, a regular
    // file used as a folder ("plain" was just written), and a 300-letter name, beyond the 255
    // bytes that common file systems allow.
    const struct {
        std::string path;
        const char* says;
    } rows[] = {
        {s.file("missing/x.wav"), "the folder '"},
        {s.dir.string(), "it is a folder"},
        {"", "without a name"},
        {s.file("plain/x.wav"), "is not a folder"},
        {s.file(std::string(300, 'n').c_str()), "File name too long"}, // the system's reason
    };
    for (const auto& r : rows) {
        try {
            qvhost::write_file_bytes(r.path, old_bytes);
            // Reached only when the write did not throw, which is a failure for each of these
            // paths.
            ADD_FAILURE() << r.path;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.path), std::string::npos) << e.what();
        }
    }
}

// qvhost fxb save stopped half way through its write: killed by the file
// size limit, or told the disk is full.
TEST(ToolOutputFile, InterruptedSaveKeepsTheOldFile) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "write refused");
        output_scratch s;
        const std::string fxb = s.file("bank.fxb");
        qvhost::write_file_bytes(fxb, old_bytes);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The limit counts bytes per file. Going past it raises SIGXFSZ, whose default action
            // kills the process; if the signal is ignored, write() fails with an error instead.
            // That gives the two cases of the loop.
            const rlimit limit = {100, 100}; // the bank is 336 bytes
            setrlimit(RLIMIT_FSIZE, &limit);
            // Set before execl because the limit and an ignored or default signal setting carry
            // over into the new program.
            signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            const int null = open("/dev/null", O_WRONLY);
            // The child's messages go to /dev/null so that the expected error doesn't clutter the
            // test's output.
            dup2(null, 1);
            dup2(null, 2);
            execl(QV_QVHOST, QV_QVHOST, "fxb", "save", QV_TEST_SYNTH, fxb.c_str(), static_cast<char*>(nullptr));
            // Runs only if execl failed. _exit skips the exit handlers and buffers copied from the
            // test process, and 127 can't be mistaken for the status 1 expected below.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A killed process has no chance to tidy up, so the folder is counted only in the other
        // case, where the tool sees the error, must remove its temporary file and exit with 1.
        if (killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_EQ(s.entries(), 1u) << "the temporary stays behind";
        }
        EXPECT_EQ(qvhost::read_file_bytes(fxb), old_bytes);
    }
}
