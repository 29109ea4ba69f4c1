/*
 * Works out the first, last, previous and next values around the current one, by arithmetic for a
 * range and by one walk for other lists; list_step then picks one of them by direction and wrap.
 */
#include "panel_modules/list_step.h"

#include "engine/it_enum_list.h"

namespace {

struct neighbours {
    int first = 0, last = 0, prev = 0, next = 0;
};

// A range is answered arithmetically, never walked.
neighbours range_neighbours(const CString& list, int cur, it_enum_list& it) {
    neighbours n;
    n.first = enum_list_first_value(list);
    n.last = enum_list_last_value(list);
    // In a range of 3 to 7, the value 9 is not found, so up gives 3 and down gives 7; 7 itself
    // stays at 7.
    if (!it.find_value(cur)) {
        n.next = n.first;
        n.prev = n.last;
        return n;
    }
    n.next = cur == n.last ? cur : cur + 1;
    n.prev = cur == n.first ? n.first : cur - 1;
    return n;
}

neighbours walked_neighbours(int cur, it_enum_list& it) {
    neighbours n;
    it.First();
    // Reads an entry without a check, which holds because list_step has already turned away empty
    // lists.
    n.first = n.last = it.CurrentItem()->value;
    bool matched = false, next_seen = false;
    int before = n.first;
    for (; !it.IsDone(); it.Next()) {
        const int v = it.CurrentItem()->value;
        // Tested before the match below, so the matching entry is not taken as its own successor.
        // With 10, 40, 20 and cur 40, before is 10 at the match and the next pass sets next to 20.
        if (matched && !next_seen) {
            n.next = v;
            next_seen = true;
        }
        if (!matched && v == cur) {
            matched = true;
            n.prev = it.CurrentItem()->index == 0 ? n.first : before;
        }
        before = n.last = v;
    }
    if (!matched) {
        n.next = n.first;
        n.prev = n.last;
    } else if (!next_seen) {
        n.next = cur;
    }
    return n;
}

} // namespace

std::optional<int> list_step(const CString& list, int cur, bool up, bool wrap) {
    it_enum_list it(list);
    it.First();
    if (it.IsDone()) return std::nullopt;
    const neighbours n = it.is_range() ? range_neighbours(list, cur, it) : walked_neighbours(cur, it);
    // Wrap matters only at the ends; elsewhere the neighbour is used, which at an end is the value
    // itself.
    if (up) return cur == n.last && wrap ? n.first : n.next;
    if (cur != n.first) return n.prev;
    return wrap ? n.last : n.prev;
}
