#include "panel/skin_picture_cache.h"

#include "framework/input_file.h"
#include "panel/png_images.h"

#include <algorithm>
#include <mutex>

namespace {

struct entry {
    uint64_t hash;
    bool grey;
    skin_png_bytes png;
    std::weak_ptr<const skin_picture> picture;
};

// FNV-1a: a cheap key; equal bytes are still compared before sharing.
uint64_t hash_of(const std::vector<uint8_t>& b) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

struct cache {
    std::mutex lock;
    std::vector<entry> entries;

    static cache& instance() {
        static cache c;
        return c;
    }
};

} // namespace

std::shared_ptr<const skin_picture> decoded_skin_picture(const skin_png_bytes& png, bool grey, qv::file_refusal* why) {
    if (!png || png->empty()) return nullptr;
    const uint64_t h = hash_of(*png);
    cache& c = cache::instance();
    // Decoding under the lock: two editors opening at once decode a
    // picture once, and the publish cannot race.
    std::lock_guard<std::mutex> g(c.lock);
    for (const entry& e : c.entries)
        if (e.hash == h && e.grey == grey && (e.png == png || *e.png == *png))
            if (auto p = e.picture.lock()) return p;
    std::erase_if(c.entries, [](const entry& e) { return e.picture.expired(); });
    auto p = std::make_shared<skin_picture>();
    png_read_memory(png->data(), png->size(), p->width, p->height, p->pixels, grey, why);
    if (p->pixels.empty()) return nullptr; // a damaged picture is said by each image that holds it
    c.entries.push_back({h, grey, png, p});
    return p;
}

size_t cached_skin_picture_count() {
    cache& c = cache::instance();
    std::lock_guard<std::mutex> g(c.lock);
    return size_t(std::count_if(c.entries.begin(), c.entries.end(),
                                [](const entry& e) { return !e.picture.expired(); }));
}
