#include "document/older_build_keys.h"

#include "framework/random.h"

#include <algorithm>
#include <set>

namespace {

// The keys older builds gave the drawn parameters with the generator at
// start, or fewer when one of them is not among the stored keys.
std::vector<int32_t> replay(qv::rand15_sequence start, size_t count, const std::set<int32_t>& stored,
                            const std::set<int32_t>& taken, int key_draws) {
    std::vector<int32_t> keys;
    while (keys.size() < count) {
        int32_t key = -1;
        for (int i = 0; i < key_draws && key < 0; ++i) {
            const int32_t k = start.next() & 0xFFFF;
            if (!taken.count(k) && !std::count(keys.begin(), keys.end(), k)) key = k;
        }
        if (key < 0 || !stored.count(key)) break;
        keys.push_back(key);
    }
    return keys;
}

} // namespace

std::map<int32_t, PatchParameter_base*> older_build_keys(const std::vector<int32_t>& stored,
                                                          const std::vector<PatchParameter_base*>& drawn,
                                                          const std::map<int32_t, PatchParameter_base*>& held,
                                                          int key_draws) {
    const std::set<int32_t> keys(stored.begin(), stored.end());
    if (drawn.empty() || keys.size() != stored.size() || stored.size() != drawn.size()) return {};
    for (int32_t k : stored)
        if (held.count(k)) return {};
    // The keys the drawn parameters hold now were not held when older
    // builds drew theirs; every other key was.
    std::set<int32_t> taken;
    for (const auto& [k, p] : held)
        if (std::find(drawn.begin(), drawn.end(), p) == drawn.end()) taken.insert(k);
    qv::rand15_sequence start(1);
    for (int t = 0; t < older_build_first_draws; ++t, start.next()) {
        const std::vector<int32_t> found = replay(start, drawn.size(), keys, taken, key_draws);
        if (found.size() != drawn.size()) continue;
        std::map<int32_t, PatchParameter_base*> result;
        for (size_t i = 0; i < found.size(); ++i) result.emplace(found[i], drawn[i]);
        return result;
    }
    return {};
}
