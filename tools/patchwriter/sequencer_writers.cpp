// Writers of the pattern sequencers (keys of a class node; defaults in
// brackets):
//   CPattSeq: CControl's fields (int slots), then below version 18 sixteen
//       zero bytes, "skipped" int32 [0], "tempo" float [120], "song_mode"
//       int32 [0], "song_count" int32 [the length of "song"], "song" (int32
//       each) [1, then 99 entries of -1], and from version 25
//       "current_pattern" int32 [1]
//   CStepSeq2: the CPattSeq fields, then 32 patterns ("patterns", each
//       {"count": int32 [the length of "steps"], "steps": [...]}; missing
//       patterns are 16 default steps). A step is [note, velocity,
//       modulation, reserved [1], slide [0]]: the four ints, from version 23
//       the slide, at version 14 one more int32 (0)
//   CDrumSeq: the CPattSeq fields, then 32 patterns ("patterns", each
//       {"count": int32 [the length of "words"], "words": [int32...]};
//       missing patterns are the default groove)
//   CStepSeq: the CUG fields, "panel_rect" [10, 10, 100, 100],
//       "pattern_count" int32 [the length of "patterns"], "tempo" float
//       [120], the patterns as CStepSeq2's (four ints a step, at version 14
//       one more), "song_mode" int32 [0], "song_count" and "song" [none]
#include "tools/patchwriter/class_writers.h"

#include <climits>
#include <cstdint>

namespace qv::patch {

namespace {

constexpr int patterns = 32;
constexpr int first_version_without_old_header = 18;
constexpr int first_version_with_slide = 23;
constexpr int first_version_with_current_pattern = 25;
constexpr int version_with_extra_word = 14;
constexpr uint32_t default_groove[16] = {0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0, 0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};

int32_t int32_in(const json::value& v) {
    const int64_t n = v.as_int();
    if (n < INT32_MIN || n > INT32_MAX) v.fail("a 32-bit integer");
    return static_cast<int32_t>(n);
}

// A counted list of int32: the count may differ from the list (a stored
// count the list does not match is bad input a test may want).
void counted_ints(object_writer& w, const json::value& n, const char* count_key, const json::value* list,
                  const std::vector<int32_t>& defaults) {
    const int64_t length = list ? static_cast<int64_t>(list->as_array().size()) : static_cast<int64_t>(defaults.size());
    w.out().int32(static_cast<int32_t>(w.int_of(n, count_key, length, INT32_MIN, INT32_MAX)));
    if (!list) {
        for (int32_t v : defaults) w.out().int32(v);
        return;
    }
    for (const json::value& x : list->as_array()) w.out().int32(int32_in(x));
}

void write_song(object_writer& w, const json::value& n, const std::vector<int32_t>& defaults) {
    counted_ints(w, n, "song_count", n.take("song"), defaults);
}

void write_step(object_writer& w, const json::value& step, bool with_slide) {
    const auto& a = step.as_array();
    if (a.size() < 3 || a.size() > 5) step.fail("a step is [note, velocity, modulation, reserved, slide]");
    for (size_t i = 0; i < 4; ++i) w.out().int32(i < a.size() ? int32_in(a[i]) : 1);
    if (with_slide) w.out().int32(a.size() > 4 ? int32_in(a[4]) : 0);
    else if (a.size() > 4) a[4].fail("documents below version 23 store no slide");
    if (w.version() == version_with_extra_word) w.out().int32(0);
}

void write_default_step(object_writer& w, bool with_slide) {
    for (int32_t v : {48, 100, 0, 1}) w.out().int32(v);
    if (with_slide) w.out().int32(0);
    if (w.version() == version_with_extra_word) w.out().int32(0);
}

// One pattern of steps: {"count", "steps"}; none: 16 default steps.
void write_step_pattern(object_writer& w, const json::value* p, bool with_slide) {
    if (!p) {
        w.out().int32(16);
        for (int i = 0; i < 16; ++i) write_default_step(w, with_slide);
        return;
    }
    if (!p->is_object()) p->fail("a pattern is {\"count\", \"steps\"}");
    const json::value* steps = p->take("steps");
    const int64_t length = steps ? static_cast<int64_t>(steps->as_array().size()) : 0;
    w.out().int32(static_cast<int32_t>(w.int_of(*p, "count", length, INT32_MIN, INT32_MAX)));
    if (steps)
        for (const json::value& s : steps->as_array()) write_step(w, s, with_slide);
    p->refuse_unused("a pattern");
}

const json::value* pattern_at(const json::value* list, size_t i) {
    return list && i < list->as_array().size() ? &list->as_array()[i] : nullptr;
}

const json::value* fixed_patterns(const json::value& n) {
    const json::value* list = n.take("patterns");
    if (list && list->as_array().size() > patterns) list->fail("a sequencer stores 32 patterns");
    return list;
}

void write_sequencer_part(object_writer& w, const json::value& n) {
    const int v = w.version();
    write_control_part(w, n);
    if (v < first_version_without_old_header) {
        const uint8_t zeros[16] = {};
        w.out().bytes(zeros, sizeof zeros);
    }
    w.int32(n, "skipped", 0);
    w.float32(n, "tempo", 120.0f);
    w.int32(n, "song_mode", 0);
    std::vector<int32_t> song(100, -1);
    song[0] = 1;
    write_song(w, n, song);
    if (v >= first_version_with_current_pattern) w.int32(n, "current_pattern", 1);
}

void write_step_sequencer(object_writer& w, const json::value& n) {
    write_sequencer_part(w, n);
    const json::value* list = fixed_patterns(n);
    for (size_t i = 0; i < patterns; ++i)
        write_step_pattern(w, pattern_at(list, i), w.version() >= first_version_with_slide);
}

void write_drum_sequencer(object_writer& w, const json::value& n) {
    write_sequencer_part(w, n);
    const json::value* list = fixed_patterns(n);
    for (size_t i = 0; i < patterns; ++i) {
        const json::value* p = pattern_at(list, i);
        if (!p) {
            w.out().int32(16);
            for (uint32_t word : default_groove) w.out().int32(static_cast<int32_t>(word));
            continue;
        }
        if (!p->is_object()) p->fail("a pattern is {\"count\", \"words\"}");
        counted_ints(w, *p, "count", p->take("words"), {});
        p->refuse_unused("a pattern");
    }
}

void write_old_step_sequencer(object_writer& w, const json::value& n) {
    write_module_part(w, n);
    if (n.find("panel_rect")) w.rect(n, "panel_rect");
    else w.out().rect(10, 10, 100, 100);
    const json::value* list = n.take("patterns");
    const int64_t length = list ? static_cast<int64_t>(list->as_array().size()) : 0;
    w.out().int32(static_cast<int32_t>(w.int_of(n, "pattern_count", length, INT32_MIN, INT32_MAX)));
    w.float32(n, "tempo", 120.0f);
    if (list)
        for (const json::value& p : list->as_array()) write_step_pattern(w, &p, false);
    w.int32(n, "song_mode", 0);
    write_song(w, n, {});
}

} // namespace

void register_sequencer_class_writers(class_writer_table& t) {
    t.add({"CPattSeq", 1, &write_sequencer_part});
    t.add({"CStepSeq2", 1, &write_step_sequencer});
    t.add({"CDrumSeq", 1, &write_drum_sequencer});
    t.add({"CStepSeq", 1, &write_old_step_sequencer});
}

} // namespace qv::patch
