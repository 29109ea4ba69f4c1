#pragma once
// Watches folders of module libraries on a thread of its own, at lower
// priority, and reports when a library there was rewritten, so hosted
// plug-ins can reload theirs. Each scan takes the next folder in turn and
// sums the low 32 bits of the last-write times of its libraries (names
// ending in "dll", "qvp", "qvm" or "so", case-sensitive), sub-folders
// included; a sum that differs from that folder's last one reports a change.
// A folder's first scan only records its sum. Symbolic links to folders
// are not followed.
//
// Threads: Start, Stop and the destructor on the owner's thread; the
// report callback and the watch loop on the watcher's thread; the counters
// from any thread.

#include "framework/CString.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FileWatcher {
public:
    // Called on the watcher's thread when a scan finds a change.
    using report = std::function<void()>;
    static constexpr int default_period_ms = 15000;
    static constexpr int default_entry_pause_ms = 20;
    static constexpr int wait_step_ms = 100;

    // period_ms: from the start of one scan to the next; entry_pause_ms:
    // the pause before each entry of a folder.
    explicit FileWatcher(report on_change, int period_ms = default_period_ms,
                         int entry_pause_ms = default_entry_pause_ms);
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;
    // Stops the thread and waits for it.
    virtual ~FileWatcher();

    // Adds the folder and starts the thread unless it runs already.
    void Start(const CString& folder);
    // Raises the stop flag (a scan ends at its next entry) and returns once
    // the thread has left. The folders stay for the next Start.
    void Stop();
    // The scan period and the pause per entry from the next scan on (tests
    // of a watcher they did not make).
    void SetTiming(int period_ms, int entry_pause_ms);
    bool IsRunning() const { return running_.load(std::memory_order_acquire); }

    // Scans that went through a whole folder, files checked, and files
    // checked with the stop flag already raised (at most one per Stop).
    int ScansFinished() const { return scans_finished_.load(std::memory_order_acquire); }
    int EntriesChecked() const { return entries_checked_.load(std::memory_order_acquire); }
    int EntriesCheckedAfterStop() const { return checked_after_stop_.load(std::memory_order_acquire); }

private:
    struct folder_state {
        CString path; // ends with '/'
        uint32_t sum = 0;
        bool scanned = false; // the first scan only records the sum
    };

    void WatchLoop();
    // False when the stop flag ended the scan.
    bool ScanFolder(const CString& folder, uint32_t& sum);
    void CheckFile(const CString& path, uint32_t& sum);
    // Waits in steps of at most 100 ms until the period since started_ms
    // has passed or the stop flag is raised.
    void wait_for_next_scan(uint32_t started_ms);
    void post_files_changed_message();
    bool stopping() const { return stop_.load(std::memory_order_acquire); }
    // The folder to scan next (a copy), advancing the position; false when
    // there is none.
    bool next_folder(size_t& index, CString& path);
    void record_sum(size_t index, uint32_t sum);

    report on_change_;
    std::atomic<int> period_ms_;
    std::atomic<int> entry_pause_ms_;
    std::mutex folders_lock_; // Start adds while the thread reads
    std::vector<folder_state> folders_;
    size_t next_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> scans_finished_{0};
    std::atomic<int> entries_checked_{0};
    std::atomic<int> checked_after_stop_{0};
    std::thread thread_;
};
