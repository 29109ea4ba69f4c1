/*
 * A background thread visits the watched folders in turn, one per period, and adds up the write
 * times of the library files in each folder and its subfolders. When a folder's sum differs from
 * that of its last finished scan, the callback runs on that same thread. Start adds a folder and
 * launches the thread if none exists; Stop raises a flag that the scan and the wait keep polling,
 * then joins. The folder list is shared with callers and used under folders_lock_, while timings
 * and counters are atomic.
 */
#include "hosting/FileWatcher.h"

#include "framework/os.h"
#include "framework/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The library endings, compared case-sensitively as the file names stand.
bool watcher_watches_name(const std::string& name) {
    auto ends_with = [&](const char* tail, size_t n) {
        // The length test comes first, so the unsigned subtraction can't wrap for a name shorter
        // than the ending.
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    return ends_with("dll", 3) || ends_with("qvp", 3) || ends_with("qvm", 3) || ends_with("so", 2);
}

CString watcher_folder_path(const CString& folder) {
    CString f = qv::native_path(folder);
    if (f.IsEmpty() || f[f.GetLength() - 1] != '/') f += "/";
    return f;
}

} // namespace

FileWatcher::FileWatcher(report on_change, int period_ms, int entry_pause_ms)
    : on_change_(std::move(on_change)), period_ms_(std::max(0, period_ms)),
      entry_pause_ms_(std::max(0, entry_pause_ms)) {}

// Can be called during a scan: the pause is read again for each entry and the period for each
// waiting step. Negative values become 0.
void FileWatcher::SetTiming(int period_ms, int entry_pause_ms) {
    period_ms_.store(std::max(0, period_ms));
    entry_pause_ms_.store(std::max(0, entry_pause_ms));
}

FileWatcher::~FileWatcher() {
    // The thread uses this object's members, so it has to end before they are destroyed.
    Stop();
}

void FileWatcher::Start(const CString& folder) {
    {
        std::lock_guard<std::mutex> hold(folders_lock_);
        folder_state f;
        f.path = watcher_folder_path(folder);
        folders_.push_back(f);
    }
    if (thread_.joinable()) return; // the running thread takes the new folder in turn
    // Cleared before the thread starts, as a flag left from an earlier Stop would end WatchLoop at
    // once.
    stop_.store(false, std::memory_order_release);
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this] { WatchLoop(); });
}

// Blocks until the thread has left its loop, so it must not be called from the callback, which
// runs on that thread. The folders stay listed for a later Start.
void FileWatcher::Stop() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

void FileWatcher::WatchLoop() {
    qv::lower_thread_priority();
    while (!stopping()) {
        // Taken before the scan, so the scan's own time counts towards the period.
        const uint32_t started = qv::tick_count_ms();
        size_t index = 0;
        CString folder;
        if (next_folder(index, folder)) {
            uint32_t sum = 0;
            // A scan cut short by Stop has only part of the sum, which would look like a change,
            // so it isn't recorded.
            if (ScanFolder(folder, sum)) {
                record_sum(index, sum);
                scans_finished_.fetch_add(1, std::memory_order_acq_rel);
            }
        }
        wait_for_next_scan(started);
    }
    running_.store(false, std::memory_order_release);
}

bool FileWatcher::next_folder(size_t& index, CString& path) {
    std::lock_guard<std::mutex> hold(folders_lock_);
    if (folders_.empty()) return false;
    // Three folders are visited as 0, 1, 2, 0 and so on, each thus once in three periods. The path
    // is copied so the scan runs without the lock.
    index = next_++ % folders_.size();
    path = folders_[index].path;
    return true;
}

void FileWatcher::record_sum(size_t index, uint32_t sum) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(folders_lock_);
        folder_state& f = folders_[index];
        // The first finished scan only sets the starting sum. After that, 500 followed by 700 is a
        // change.
        changed = f.scanned && f.sum != sum;
        f.sum = sum;
        f.scanned = true;
    }
    // Called after the lock is released, so the callback may itself call Start without a deadlock.
    if (changed) post_files_changed_message();
}

bool FileWatcher::ScanFolder(const CString& folder, uint32_t& sum) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(qv::utf8_path(folder), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (const int pause = entry_pause_ms_.load(); pause > 0) qv::sleep_ms(pause);
        if (stopping()) return false;
        const fs::directory_entry& entry = *it;
        std::error_code kind_ec;
        // Looks at the entry itself and not at a link's target, so a linked folder doesn't pass
        // the directory test below.
        const fs::file_status own = entry.symlink_status(kind_ec);
        const CString path(qv::utf8_text(entry.path()).c_str());
        if (fs::is_directory(own)) {
            if (!ScanFolder(path + "/", sum)) return false;
        } else if (!fs::is_symlink(own) || !entry.is_directory(kind_ec)) {
            // A link to a folder is left alone: a loop would never end.
            CheckFile(path, sum);
            entries_checked_.fetch_add(1, std::memory_order_acq_rel);
            if (stopping()) checked_after_stop_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    return !stopping();
}

void FileWatcher::CheckFile(const CString& path, uint32_t& sum) {
    const std::string name = qv::utf8_text(qv::utf8_path(path).filename());
    if (!watcher_watches_name(name)) return;
    // Addition gives the same sum in whatever order the system lists the files, and unsigned
    // overflow simply wraps.
    sum += static_cast<uint32_t>(static_cast<uint64_t>(qv::file_write_time(path)));
}

void FileWatcher::wait_for_next_scan(uint32_t started_ms) {
    for (;;) {
        if (stopping()) return;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const uint32_t passed = qv::tick_count_ms() - started_ms;
        const auto period = static_cast<uint32_t>(period_ms_.load());
        if (passed >= period) return;
        // Sleeps in short steps so that Stop is noticed soon; the last step is cut to the time
        // left.
        qv::sleep_ms(static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(wait_step_ms), period - passed)));
    }
}

void FileWatcher::post_files_changed_message() {
    if (on_change_) on_change_();
}
