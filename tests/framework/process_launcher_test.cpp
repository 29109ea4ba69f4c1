/*
 * Starts real child processes through the system's launcher and checks what each of them saw. A
 * small script writes its working folder and its arguments to files, which the test reads back
 * once the child has ended. start hands back only an id, so has_ended must be polled before those
 * files are read, and that poll also reaps the child. Starts that can't work have to answer 0.
 */
#include "framework/process_launcher.h"

#include "framework/os.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Polls every millisecond and gives up with false, so a child that hangs fails the test and
// doesn't block it.
bool wait_until_ended(qv::process_launcher& l, int64_t child) {
    for (int i = 0; i < 60000; ++i) { // up to a minute on a loaded machine
        if (l.has_ended(child)) return true;
        qv::sleep_ms(1);
    }
    return false;
}

TEST(FrameworkProcessLauncher, StartsInTheFolderAndReaps) {
    char dir_template[] = "/tmp/qv_launch_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir_template));
    const std::string dir = dir_template;
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    {
        // The block around the script closes it before the start: its text must be flushed, and
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream script(dir + "/sub/run.sh");
        script << "#!/bin/sh\npwd > where.txt\necho \"$1|$2\" > args.txt\n";
    }
    ASSERT_EQ(chmod((dir + "/sub/run.sh").c_str(), 0755), 0);
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));

    qv::process_launcher& l = qv::os_process_launcher();
    std::string error;
    // A relative program is found from the working folder, written the Windows way.
    int64_t child = l.start({"sub\\run.sh", "one two", "x"}, dir, error);
    ASSERT_GT(child, 0) << error;
    ASSERT_TRUE(wait_until_ended(l, child));
    // waitpid finds no such child because has_ended has already collected its status; otherwise a
    // zombie would remain.
    EXPECT_EQ(waitpid(static_cast<pid_t>(child), nullptr, WNOHANG), -1) << "already reaped";
    EXPECT_EQ(errno, ECHILD);
    // The script lies in sub but runs in dir, and "one two" arrives as a single argument.
    EXPECT_EQ(read_file(dir + "/where.txt"), dir + "\n");
    EXPECT_EQ(read_file(dir + "/args.txt"), "one two|x\n");
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    // The folder is changed for the child alone, not for the calling process.
    EXPECT_STREQ(before, after);

    // The search path serves bare names.
    child = l.start({"true"}, dir, error);
    ASSERT_GT(child, 0) << error;
    EXPECT_TRUE(wait_until_ended(l, child));

    EXPECT_EQ(l.start({"/no/such/program"}, dir, error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(l.start({"true"}, dir + "/no_such_folder", error), 0);
    EXPECT_EQ(l.start({}, dir, error), 0);
    // Arguments reach a program as C strings, so "a\0b" would arrive as "a"; it is refused
    // instead. The length 3 is given because the string would otherwise stop at the zero.
    EXPECT_EQ(l.start({"true", std::string("a\0b", 3)}, dir, error), 0);

    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

} // namespace
