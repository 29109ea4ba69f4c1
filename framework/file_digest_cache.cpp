#include "framework/file_digest_cache.h"

#include "framework/sha256.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace qv {

namespace {

// A process opens few patch files: the oldest goes when this many are kept.
constexpr size_t fdc_kept = 32;

std::mutex fdc_lock;
std::vector<std::pair<file_identity, CString>> fdc_digests; // newest last
std::atomic<uint64_t> fdc_computed{0};

} // namespace

CString file_digest(const file_identity& before, const file_identity& after, const uint8_t* data, size_t size) {
    const bool unchanged = before == after && before.size == size;
    if (unchanged) {
        std::lock_guard<std::mutex> g(fdc_lock);
        for (const auto& [id, digest] : fdc_digests)
            if (id == before) return digest;
    }
    const CString digest = sha256::hex_of(data, size);
    fdc_computed.fetch_add(1, std::memory_order_relaxed);
    if (unchanged) {
        std::lock_guard<std::mutex> g(fdc_lock);
        if (fdc_digests.size() >= fdc_kept) fdc_digests.erase(fdc_digests.begin());
        fdc_digests.emplace_back(before, digest);
    }
    return digest;
}

uint64_t file_digests_computed() {
    return fdc_computed.load(std::memory_order_relaxed);
}

} // namespace qv
