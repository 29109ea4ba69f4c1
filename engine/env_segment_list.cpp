/*
 * Keeps envelope arrays in a linked list from newest to oldest and turns editor points into such
 * arrays. append publishes a new head and then collects old arrays, while take_newest and release
 * move the use counts that collect checks.
 */
#include "engine/env_segment_list.h"

#include <algorithm>
#include <cmath>

// Frees every array whatever its use count, so holders must be gone by now.
env_segment_list::~env_segment_list() {
    ug_env_seg_pointer* p = newest_.exchange(nullptr);
    while (p) {
        ug_env_seg_pointer* older = p->older;
        delete p;
        p = older;
    }
}

bool env_segment_list::append(std::vector<env_segment> records) {
    if (records.empty()) return false;
    auto* p = new ug_env_seg_pointer;
    auto array = std::make_unique<env_segment[]>(records.size());
    std::copy(records.begin(), records.end(), array.get());
    p->segments = std::move(array);
    p->segment_count = static_cast<int32_t>(records.size());
    // Linked before the store below makes the array visible. A plain load and store is enough
    // because one thread appends.
    p->older = newest_.load();
    newest_.store(p);
    collect();
    return true;
}

void env_segment_list::collect() {
    ug_env_seg_pointer* newest = newest_.load();
    if (!newest || !newest->older) return;
    // A taker that read newest_ before the last append may still be about
    // to raise an old array's count: free nothing while one is under way.
    // One that starts after this check reads the present newest array.
    if (takers_.load() != 0) return;
    ug_env_seg_pointer* keep = newest->older; // the second newest stays
    while (ug_env_seg_pointer* p = keep->older) {
        // Only the newest array can be taken, so with no taker under way a zero count here cannot
        // rise again.
        if (p->reference_count.load() == 0) {
            keep->older = p->older;
            delete p;
        } else {
            keep = p;
        }
    }
}

int env_segment_list::size() const {
    int n = 0;
    for (const ug_env_seg_pointer* p = newest_.load(); p; p = p->older) ++n;
    return n;
}

ug_env_seg_pointer* env_segment_list::take_newest() {
    // Raised before newest_ is read and lowered after the use count goes up, so collect sees at
    // least one of the two marks.
    takers_.fetch_add(1);
    ug_env_seg_pointer* p = newest_.load();
    if (p) p->reference_count.fetch_add(1);
    takers_.fetch_sub(1);
    return p;
}

void env_segment_list::release(ug_env_seg_pointer* p) {
    if (p) p->reference_count.fetch_sub(1);
}

std::vector<env_segment> make_env_segments(const std::vector<env_point>& points) {
    std::vector<env_segment> out;
    out.reserve(points.size() + 1);
    float last_level = 0.0f;
    float last_time = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const env_point& pt = points[i];
        const float span = std::max(std::fabs(pt.time - last_time), 0.0001f);
        env_segment s;
        s.level = pt.level;
        // Points of level 1.0 at 0.5 s and 0.4 at 1.5 s give rates 2.0 and 0.6.
        s.rate = std::fabs((pt.level - last_level) / span);
        // The last point's kind wins over its sustain mark.
        s.kind = i + 1 == points.size() ? ENV_SEG_LAST : (pt.sustain ? ENV_SEG_SUSTAIN : ENV_SEG_PLAIN);
        out.push_back(s);
        last_level = pt.level;
        last_time = pt.time;
    }
    // Even with no points the result holds this record, so append does not refuse it.
    out.push_back({0.0f, 10.0f, ENV_SEG_LAST});
    return out;
}
