/*
 * Keeps one read-only copy of a loaded file's records and hands it to whoever asks for the same
 * file. A process-wide list, guarded by its own lock, leads from a file's identity to an entry.
 * The entry has a second lock, held during the load, so callers for other files are not held up.
 * Entries point weakly at the records, whose lifetime rests with their holders.
 */
#include "modules/soundfont/soundfont_records.h"

#include <algorithm>
#include <mutex>
#include <vector>

soundfont_records::~soundfont_records() {
    for (uint8_t* r : records) delete[] r;
}

// One object serves all callers; its two guard blocks of zeros give words() valid memory although
// count[SMPL] is 0.
std::shared_ptr<const soundfont_records> soundfont_records::empty() {
    static const std::shared_ptr<const soundfont_records> none = [] {
        auto r = std::make_shared<soundfont_records>();
        r->samples = qv::large_buffer(2 * guard_words * sizeof(int16_t));
        std::fill_n(static_cast<int16_t*>(r->samples.data()), 2 * guard_words, int16_t(0));
        return r;
    }();
    return none;
}

namespace {

struct file_entry {
    file_identity id;
    std::mutex loading;
    std::weak_ptr<const soundfont_records> records;
};

struct shared_files {
    std::mutex lock;
    std::vector<std::shared_ptr<file_entry>> entries;

    static shared_files& instance() {
        static shared_files s;
        return s;
    }

    // A use count of 1 means the list alone has the entry. Copies are handed out under this lock,
    // so an entry still being loaded counts at least 2 and survives the sweep.
    std::shared_ptr<file_entry> entry(const file_identity& id) {
        std::lock_guard<std::mutex> g(lock);
        // Entries of files nobody holds or loads any more go.
        std::erase_if(entries,
                      [](const std::shared_ptr<file_entry>& e) { return e.use_count() == 1 && e->records.expired(); });
        for (const auto& e : entries)
            if (e->id == id) return e;
        entries.push_back(std::make_shared<file_entry>());
        entries.back()->id = id;
        return entries.back();
    }

    // Under both locks: the sweep above and the count read an entry's
    // records under this lock alone, a loader under the entry's own.
    void publish(file_entry& e, const std::shared_ptr<const soundfont_records>& r) {
        std::lock_guard<std::mutex> g(lock);
        e.records = r;
    }
};

} // namespace

std::shared_ptr<const soundfont_records> shared_soundfont_records(
    const file_identity& id, const std::function<std::shared_ptr<const soundfont_records>()>& load) {
    shared_files& files = shared_files::instance();
    const std::shared_ptr<file_entry> e = files.entry(id);
    std::lock_guard<std::mutex> g(e->loading);
    if (auto held = e->records.lock()) return held;
    std::shared_ptr<const soundfont_records> loaded = load();
    // A failed load publishes nothing, so the next caller for the file tries again.
    if (loaded) files.publish(*e, loaded);
    return loaded;
}

size_t shared_soundfont_file_count() {
    shared_files& s = shared_files::instance();
    std::lock_guard<std::mutex> g(s.lock);
    return size_t(std::count_if(s.entries.begin(), s.entries.end(),
                                [](const std::shared_ptr<file_entry>& e) { return !e->records.expired(); }));
}
