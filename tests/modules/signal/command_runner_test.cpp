/*
 * Checks that a command runner splits posted lines, starts them on a worker and reports refusals,
 * drops and failures without repeating itself. Three tests give it a fake launcher that records
 * each start and can fail, block or keep children alive; the last one starts a real shell in a
 * temporary folder. A test posts commands, polls the runner's counters until the worker has caught
 * up, and only then looks at the recorded calls and the message boxes. The capture and the fake
 * are declared before the runner, so they are destroyed after it.
 */
#include "modules/signal/command_runner.h"

#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/process_launcher.h"

#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Records every start; children end when the test says so.
class fake_launcher : public qv::process_launcher {
public:
    struct call {
        std::vector<std::string> argv;
        std::string folder;
    };

    // The call is recorded before the wait on hold_, so wait_entered() can see a start that is
    // still blocked. Waiting releases lock_, which lets the test use count() and hold() meanwhile.
    // A failure returns 0 with an error text; a success returns the number of calls so far, 1 for
    // the first, so it is never 0.
    int64_t start(const std::vector<std::string>& argv, const std::string& folder,
                  std::string& error) override {
        std::unique_lock<std::mutex> g(lock_);
        calls_.push_back({argv, folder});
        entered_.notify_all();
        held_.wait(g, [this] { return !hold_; });
        if (fail_) {
            error = "refused";
            return 0;
        }
        return static_cast<int64_t>(calls_.size());
    }
    // The id is ignored: one switch ends or keeps all children together.
    bool has_ended(int64_t) override { return children_end_.load(); }

    std::vector<call> calls() const {
        std::lock_guard<std::mutex> g(lock_);
        return calls_;
    }
    // calls() takes lock_ itself, so this must not be called with lock_ held.
    std::size_t count() const { return calls().size(); }
    void set_fail(bool f) {
        std::lock_guard<std::mutex> g(lock_);
        fail_ = f;
    }
    // While held, start() blocks the worker inside it.
    void hold(bool h) {
        std::lock_guard<std::mutex> g(lock_);
        hold_ = h;
        held_.notify_all();
    }
    void wait_entered(std::size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        // Waiting on the count, not on the signal alone, means a start that came before this call
        // is not missed.
        entered_.wait(g, [&] { return calls_.size() >= n; });
    }
    // Atomic because has_ended() reads it without taking lock_.
    std::atomic<bool> children_end_{true};

private:
    mutable std::mutex lock_;
    std::condition_variable held_, entered_;
    std::vector<call> calls_;
    bool fail_ = false;
    bool hold_ = false;
};

// Boxes whose text holds part.
std::size_t boxes_with(const qv::capturing_sink& sink, const char* part) {
    std::size_t n = 0;
    // Find gives a position or a negative number, so a match at 0 counts too. A box counts once
    // however often it holds the text.
    for (std::size_t i = 0; i < sink.count(); ++i) n += sink.at(i).text.Find(part) >= 0 ? 1 : 0;
    return n;
}

// Up to a minute: a loaded machine may be slow, and a passing test waits
// no longer than it must.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 60000; ++i) {
        if (done()) return true;
        qv::sleep_ms(1);
    }
    // One last look, so a condition met during the final sleep still passes.
    return done();
}

TEST(SignalCommandRunnerThreads, SplitsAndStartsInTheFolder) {
    qv::scoped_capture cap;
    fake_launcher fake;
    {
        command_runner runner(fake, "/lib/folder");
        EXPECT_TRUE(runner.post(R"(tool.exe -v "my file.txt")"));
        EXPECT_TRUE(runner.post(""));
        EXPECT_TRUE(runner.post("   "));
        // The explicit lengths keep the NUL bytes in the string; without them it would end at the
        // first one.
        EXPECT_TRUE(runner.post(CString("tool\0rm", 7)));
        EXPECT_TRUE(runner.post(CString("x\0", 2)));
        ASSERT_TRUE(eventually([&] { return runner.requests_handled() == 5; }));
    }
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u) << "blank commands and NUL bytes start nothing";
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"tool.exe", "-v", "my file.txt"}));
    EXPECT_EQ(calls[0].folder, "/lib/folder");
    EXPECT_EQ(cap.sink.count(), 2u) << cap.sink.last_text();
    EXPECT_EQ(boxes_with(cap.sink, "NUL"), 1u) << "the NUL refusal is reported once";
    EXPECT_EQ(boxes_with(cap.sink, R"(OS Command: starting "tool.exe -v "my file.txt"" in /lib/folder)"), 1u)
        << "the command that starts is logged";
}

TEST(SignalCommandRunnerThreads, CapsChildrenInFlight) {
    qv::scoped_capture cap;
    fake_launcher fake;
    fake.children_end_ = false;
    command_runner runner(fake, "/f");
    for (int i = 0; i < command_runner::max_children + 2; ++i) ASSERT_TRUE(runner.post("prog"));
    // The two posts over the limit count as handled although they start nothing.
    ASSERT_TRUE(eventually([&] { return runner.requests_handled() == command_runner::max_children + 2; }));
    EXPECT_EQ(fake.count(), static_cast<std::size_t>(command_runner::max_children));
    EXPECT_EQ(runner.children_in_flight(), command_runner::max_children);
    EXPECT_EQ(boxes_with(cap.sink, "dropped"), 1u) << "drops are reported once";
    EXPECT_EQ(boxes_with(cap.sink, "starting \"prog\""), 1u) << "one line is logged once";
    EXPECT_EQ(cap.sink.count(), 2u);

    fake.children_end_ = true;
    ASSERT_TRUE(eventually([&] { return runner.children_in_flight() == 0; })) << "the worker reaps by itself";
    ASSERT_TRUE(runner.post("prog"));
    // One more start on top of the max_children recorded before shows that ended children free
    // their places.
    EXPECT_TRUE(eventually([&] { return fake.count() == command_runner::max_children + 1u; }));
}

TEST(SignalCommandRunnerThreads, FullRingDropsAndStartFailuresReportOnce) {
    qv::scoped_capture cap;
    fake_launcher fake;
    fake.set_fail(true);
    fake.hold(true);
    command_runner runner(fake, "/f");
    ASSERT_TRUE(runner.post("first"));
    fake.wait_entered(1); // the worker is stuck inside the first start
    int accepted = 0;
    // The first command has already left the ring, so all ring_slots places are free and the last
    // 3 posts return false.
    for (int i = 0; i < command_runner::ring_slots + 3; ++i) accepted += runner.post("next") ? 1 : 0;
    EXPECT_EQ(accepted, command_runner::ring_slots);
    fake.hold(false);
    ASSERT_TRUE(eventually([&] { return runner.requests_handled() == 1u + command_runner::ring_slots; }));
    EXPECT_EQ(fake.count(), 1u + command_runner::ring_slots);
    // The four boxes are one start failure, one drop report and a start line each for "first" and
    // "next".
    ASSERT_TRUE(eventually([&] { return cap.sink.count() == 4; }));
    // Gives a surplus box time to appear before the exact counts are checked.
    qv::sleep_ms(20);
    EXPECT_EQ(boxes_with(cap.sink, "could not start"), 1u) << "failures are reported once";
    EXPECT_EQ(boxes_with(cap.sink, "dropped"), 1u) << "drops are reported once";
    EXPECT_EQ(boxes_with(cap.sink, "starting"), 2u) << "each distinct line is logged once";
    EXPECT_EQ(cap.sink.count(), 4u);
}

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(SignalCommandRunnerThreads, RealStartInATemporaryFolder) {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    char dir_template[] = "/tmp/qv_command_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir_template));
    const std::string dir = dir_template;
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    int open_fd = ::open("/dev/null", O_RDONLY); // inheritable on purpose
    // Numbers 0 to 2 are the standard streams, which a child normally has open, so they could not
    // show a leak.
    ASSERT_GE(open_fd, 3);

    qv::scoped_capture cap;
    {
        command_runner runner(qv::os_process_launcher(), dir.c_str());
        std::string cmd = "/bin/sh -c \"pwd > where.txt; if [ -e /proc/self/fd/" + std::to_string(open_fd) +
                          " ]; then echo leaked; else echo closed; fi > fds.txt\"";
        ASSERT_TRUE(runner.post(cmd.c_str()));
        // No child is in flight before the start either, so the handled count is needed as well.
        // Once both hold, the shell has ended and its files are complete.
        ASSERT_TRUE(
            eventually([&] { return runner.requests_handled() == 1 && runner.children_in_flight() == 0; }));
    }
    ::close(open_fd);
    EXPECT_EQ(cap.sink.count(), 1u) << cap.sink.last_text();
    EXPECT_EQ(boxes_with(cap.sink, "starting \"/bin/sh"), 1u) << cap.sink.last_text();
    EXPECT_EQ(read_file(dir + "/where.txt"), dir + "\n");
    EXPECT_EQ(read_file(dir + "/fds.txt"), "closed\n");
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    // Starting a child in another folder must not move the test process itself.
    EXPECT_STREQ(before, after);
    std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

} // namespace
