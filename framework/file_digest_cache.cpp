/*
 * Keeps a small process-wide list of files under one mutex, searched linearly by identity. A
 * caller can look its file up first and, on a miss, read it and hand the bytes over for hashing
 * and storing.
 */
#include "framework/file_digest_cache.h"

#include "framework/sha256.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace qv {

namespace {

// A process opens few patch files: the oldest goes when this many are kept.
constexpr size_t fdc_kept = 8;

struct fdc_entry {
    file_identity id;
    kept_file file;
};

std::mutex fdc_lock;
std::vector<fdc_entry> fdc_files; // newest last
std::atomic<uint64_t> fdc_computed{0};

} // namespace

kept_file find_kept_file(const file_identity& id) {
    std::lock_guard<std::mutex> g(fdc_lock);
    for (const fdc_entry& e : fdc_files)
        if (e.id == id) return e.file;
    return {};
}

CString keep_file(const file_identity& before, const file_identity& after, std::shared_ptr<const byte_buffer> bytes) {
    const size_t size = bytes ? bytes->size() : 0;
    // The byte count must match too: a short read would otherwise be kept as the whole file.
    const bool unchanged = before == after && before.size == size;
    if (unchanged)
        if (kept_file k = find_kept_file(before); !k.digest.IsEmpty()) return k.digest;
    // Hashed outside the lock, so lookups by other threads need not wait for it.
    const CString digest = sha256::hex_of(bytes ? bytes->data() : nullptr, size);
    fdc_computed.fetch_add(1, std::memory_order_relaxed);
    if (!unchanged) return digest;
    std::lock_guard<std::mutex> g(fdc_lock);
    // At eight entries the front one, the oldest, makes room before the new one is added.
    if (fdc_files.size() >= fdc_kept) fdc_files.erase(fdc_files.begin());
    fdc_files.push_back({before, {size <= kept_bytes_limit ? std::move(bytes) : nullptr, digest}});
    return digest;
}

uint64_t file_digests_computed() {
    return fdc_computed.load(std::memory_order_relaxed);
}

} // namespace qv
