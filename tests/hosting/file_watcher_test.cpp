// The module folder watcher over temporary folders, with a short period:
// what a scan reports, stopping in the middle of a large folder, and its
// thread against the owner's. Tests wait for counts of finished scans.
#include "hosting/FileWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of its own under the temporary folder, removed afterwards.
struct watch_folders {
    watch_folders() {
        static int made = 0;
        root = fs::temp_directory_path() / ("qv_watch_" + std::to_string(getpid()) + "_" + std::to_string(made++));
        fs::create_directories(root);
    }
    ~watch_folders() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string at(const std::string& name) const { return (root / name).string(); }
    // A file (its folders made) with a fixed last-write time, so only a
    // rewrite changes it; written under a name nobody watches and renamed
    // over the old one, so a scan sees the old time or the new one.
    void write(const std::string& name, int seconds_after_start = 0) const {
        const fs::path p = root / name, part = root / (name + ".part");
        fs::create_directories(p.parent_path());
        std::ofstream(part) << "library " << seconds_after_start;
        fs::last_write_time(part, start + std::chrono::seconds(seconds_after_start));
        fs::rename(part, p);
    }
    fs::path root;
    const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(1);
};

// A watcher that counts its reports, scanning every millisecond.
struct counted_watcher {
    explicit counted_watcher(int pause_ms = 0) : watcher([this] { ++reports; }, 1, pause_ms) {}
    // Waits until that many more scans have finished.
    void scans(int more) {
        const int until = watcher.ScansFinished() + more;
        while (watcher.ScansFinished() < until) std::this_thread::yield();
    }
    std::atomic<int> reports{0};
    FileWatcher watcher;
};

} // namespace

TEST(FileWatcher, ScansReportARewrittenLibraryOnceAndNothingElse) {
    struct {
        const char* what;
        std::vector<std::string> files;   // there before the watcher starts
        std::vector<std::string> folders; // started in order, the second while the thread runs
        std::string rewritten;            // after every folder's first scan; empty: none
        int reports;
    } cases[] = {
        {"the first scan reports nothing, whatever it finds", {"a/one.so", "a/two.qvm", "a/sub/three.dll"}, {"a"}, "", 0},
        {"a rewritten library", {"a/one.so", "a/two.qvp"}, {"a"}, "a/one.so", 1},
        {"a rewritten library in a sub-folder", {"a/one.so", "a/sub/deep/two.dll"}, {"a"}, "a/sub/deep/two.dll", 1},
        {"capitals are another ending", {"a/one.DLL"}, {"a"}, "a/one.DLL", 0},
        {"other files are not watched", {"a/one.so", "a/notes.txt"}, {"a"}, "a/notes.txt", 0},
        {"an empty folder gains a library", {}, {"a"}, "a/new.qvp", 1},
        {"two folders of different sums, unchanged", {"a/one.so", "b/two.so", "b/three.so"}, {"a", "b"}, "", 0},
        {"a second Start adds its folder to the running thread", {"a/one.so", "b/two.so"}, {"a", "b"}, "b/two.so", 1},
    };
    for (const auto& c : cases) {
        watch_folders dir;
        for (const std::string& f : c.folders) fs::create_directories(dir.at(f));
        for (const std::string& f : c.files) dir.write(f);
        counted_watcher w;
        for (const std::string& f : c.folders) {
            w.watcher.Start(dir.at(f).c_str());
            w.scans(1);
        }
        EXPECT_TRUE(w.watcher.IsRunning()) << c.what;
        w.scans(2 * int(c.folders.size())); // every folder scanned since
        EXPECT_EQ(w.reports, 0) << c.what << ": before the rewrite";
        if (!c.rewritten.empty()) dir.write(c.rewritten, 10);
        w.scans(2 * int(c.folders.size()) + 1);
        w.scans(2 * int(c.folders.size()));
        EXPECT_EQ(w.reports, c.reports) << c.what;
    }
}

TEST(FileWatcher, AFolderLinkLoopIsNotFollowed) {
    watch_folders dir;
    dir.write("a/one.so");
    fs::create_directories(dir.at("a/sub"));
    fs::create_directory_symlink(dir.at("a"), dir.at("a/sub/loop"));
    // A link to a file is read. Its file lies outside the watched folder, so
    // the rewrite reaches the scan through one name only: a scan between two
    // names of one file would see the change twice.
    dir.write("outside/two.so");
    fs::create_symlink(dir.at("outside/two.so"), dir.at("a/sub/link.so"));
    counted_watcher w;
    w.watcher.Start(dir.at("a").c_str());
    w.scans(3);
    dir.write("outside/two.so", 10);
    w.scans(3);
    w.watcher.Stop();
    EXPECT_EQ(w.reports, 1);
    EXPECT_LE(w.watcher.EntriesChecked(), 2 * (w.watcher.ScansFinished() + 1)) << "two files a scan";
}

TEST(FileWatcher, StopDuringALargeScanEndsItAtTheNextEntry) {
    watch_folders dir;
    fs::create_directories(dir.at("big"));
    for (int i = 0; i < 10000; ++i) std::ofstream(dir.at("big/f" + std::to_string(i) + ".so"));
    counted_watcher w(1); // 1 ms before each entry: the scan lasts ten seconds at least
    w.watcher.Start(dir.at("big").c_str());
    while (w.watcher.EntriesChecked() < 3) std::this_thread::yield();
    w.watcher.Stop();
    EXPECT_FALSE(w.watcher.IsRunning()) << "Stop returned once the thread had left";
    EXPECT_LE(w.watcher.EntriesCheckedAfterStop(), 1);
    EXPECT_LT(w.watcher.EntriesChecked(), 10000);
    EXPECT_EQ(w.watcher.ScansFinished(), 0) << "a scan cut short is not compared";
    EXPECT_EQ(w.reports, 0);
}

TEST(FileWatcherThreads, StartStopAndTheDestructorMeetTheRunningThread) {
    watch_folders dir;
    dir.write("a/one.so");
    dir.write("b/two.so");
    std::atomic<int> reports{0};
    auto w = std::make_unique<FileWatcher>([&] { ++reports; }, 0, 0);
    auto scans = [&](int more) {
        const int until = w->ScansFinished() + more;
        while (w->ScansFinished() < until) std::this_thread::yield();
    };
    // Stopped and started again; the second folder joins the running thread.
    w->Start(dir.at("a").c_str());
    scans(2);
    w->Stop();
    EXPECT_FALSE(w->IsRunning());
    w->Start(dir.at("b").c_str());
    scans(4);
    dir.write("a/one.so", 5);
    dir.write("b/two.so", 5);
    scans(4);
    EXPECT_EQ(reports, 2) << "each folder keeps its own sum";
    // Deleted while it scans: the destructor waits for the thread.
    w.reset();
}
