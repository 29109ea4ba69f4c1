#pragma once
// The segment arrays of a multistage envelope, handed by its envelope editor
// (UI thread) to the envelope's DSP objects (engine thread) without locks.
//
// The editor never changes an array it has handed over: after every edit it
// appends a new one (append). Each DSP object holds the array it plays with
// a use count raised (take_newest) and lowers it when it takes a newer one
// or is destroyed (release). The editor frees an older array only when no
// DSP object holds it and none is in the middle of taking one; the two
// newest arrays are always kept.
//
//     env_segment_list list;                                  // in the editor
//     list.append(make_env_segments(points));                 // after an edit
//     ug_env_seg_pointer* p = list.take_newest();             // engine thread
//     ...
//     env_segment_list::release(p);
//
// The list must outlive every DSP object that holds one of its arrays (the
// engine is deleted before the document).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

enum : int32_t {
    ENV_SEG_PLAIN = 0,
    ENV_SEG_SUSTAIN = 1, // the envelope holds here while the gate is high
    ENV_SEG_LAST = 2,    // the array ends at the first record of this kind
};

// One segment: ramp to level at rate.
struct env_segment {
    float level = 0.0f; // target level, 1.0 = 10 V
    float rate = 0.0f;  // slope magnitude in level units per second
    int32_t kind = ENV_SEG_PLAIN;
};

// One array of the list with its use count.
struct ug_env_seg_pointer {
    std::atomic<int32_t> reference_count{0};
    std::unique_ptr<const env_segment[]> segments;
    int32_t segment_count = 0;
    ug_env_seg_pointer* older = nullptr; // the editor's link; the engine never reads it
};

class env_segment_list {
public:
    env_segment_list() = default;
    ~env_segment_list();
    env_segment_list(const env_segment_list&) = delete;
    env_segment_list& operator=(const env_segment_list&) = delete;

    // UI thread. The records become the newest array (with use count 0);
    // an empty array is refused (false, the list unchanged). Then frees
    // every older array that nobody holds, the two newest excepted.
    bool append(std::vector<env_segment> records);
    // UI thread: frees what append would free.
    void collect();
    // UI thread: arrays in the list.
    int size() const;

    // Engine thread: the newest array with its use count raised; none while
    // the list is empty.
    ug_env_seg_pointer* take_newest();
    // Any thread: lowers the use count of an array taken before (none is
    // ignored).
    static void release(ug_env_seg_pointer* p);

private:
    std::atomic<ug_env_seg_pointer*> newest_{nullptr};
    std::atomic<int32_t> takers_{0}; // take_newest calls under way
};

// One point of the envelope editor: its level at its time.
struct env_point {
    float level = 0.0f; // 1.0 = 10 V
    float time = 0.0f;  // seconds from the start
    bool sustain = false;
};

// The records of the editor's points in order: each point's level, reached
// from the previous point (level 0 at time 0 before the first) at
// |level change / max(|time change|, 0.0001)|; kind 1 for the sustain point,
// 2 for the last point, 0 otherwise; then one spare record {0, 10, 2}.
std::vector<env_segment> make_env_segments(const std::vector<env_point>& points);
