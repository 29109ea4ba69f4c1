/*
 * Parses enum-list strings into entries of index, value and text, and answers questions about
 * them: membership, first and last value, and the mapping to and from 0..1. The iterator holds one
 * current entry; First() places it one step before the start so that Next() does all the stepping.
 * A range keeps a 64-bit walk value where a list keeps a text position, and its find functions
 * compute the entry directly. The free functions build a fresh iterator on each call, so calls
 * share no state.
 */
#include "engine/it_enum_list.h"

#include "framework/number_text.h"

#include <climits>
#include <cmath>

// A range without a comma, such as "range 5", takes the same number for both bounds and so has one
// entry.
it_enum_list::it_enum_list(const CString& list) : list_(list) {
    range_ = list_.view().substr(0, 5) == "range";
    if (range_) {
        CString rest = list_.Mid(5);
        range_lo_ = qv::parse_long32(rest.c_str());
        int comma = rest.Find(',');
        range_hi_ = comma < 0 ? range_lo_ : qv::parse_long32(rest.c_str() + comma + 1);
    }
}

// Starts one step early because Next() increments before it reads: index -1 becomes 0, and so does
// a list's value -1. The range value is 64-bit, so a lower bound of INT32_MIN can still step back
// by one.
void it_enum_list::First() {
    entry_.index = -1;
    if (range_) {
        range_value_ = int64_t{range_lo_} - 1;
    } else {
        position_ = 0;
        entry_.value = -1;
    }
    Next();
}

void it_enum_list::Next() {
    ++entry_.index;
    if (range_) {
        ++range_value_;
        entry_.value = static_cast<int>(range_value_);
        entry_.text.Format("%d", entry_.value);
        if (range_value_ > range_hi_) entry_.index = -1;
        return;
    }
    // An entry after "x=2147483647" wraps as a 32-bit int would.
    entry_.value = static_cast<int>(static_cast<uint32_t>(entry_.value) + 1u);
    // "A,B=5,C" gives A 0, B 5, C 6; position_ is then 8, past the length 7, which ends the walk.
    // A further Next() stays ended, as index goes from -1 to 0 and back to -1.
    const int n = list_.GetLength();
    if (position_ >= n) {
        entry_.index = -1;
        return;
    }
    int end = list_.Find(',', position_);
    if (end < 0) end = n;
    entry_.text = list_.Mid(position_, end - position_);
    int eq = entry_.text.Find('=');
    // An "=" in first place does not count as a value mark: such an entry keeps its whole text and
    // the counted-up value.
    if (eq > 0) {
        entry_.value = qv::parse_long32(entry_.text.c_str() + eq + 1);
        entry_.text = entry_.text.Left(eq);
    }
    position_ = end + 1;
    entry_.text.TrimRight();
    entry_.text.TrimLeft();
}

int it_enum_list::count() const {
    if (range_) {
        int64_t c = std::llabs(int64_t{range_hi_} - range_lo_) + 1;
        return c > INT_MAX ? INT_MAX : static_cast<int>(c);
    }
    int c = 1;
    for (int i = 1; i < list_.GetLength(); ++i)
        if (list_[i] == ',') ++c;
    return c;
}

void it_enum_list::set_range_entry(int64_t index, int64_t value) {
    entry_.index = static_cast<int>(index);
    range_value_ = value;
    entry_.value = static_cast<int>(value);
    entry_.text.Format("%d", entry_.value);
}

// Leaves the iterator where a full walk would have ended.
void it_enum_list::set_range_end() {
    // Range 3,5 ends at 6; the reversed range 5,3 ends at 5, where First() is already past the
    // upper bound.
    set_range_entry(-1, range_hi_ >= range_lo_ ? int64_t{range_hi_} + 1 : int64_t{range_lo_});
}

// Success leaves the iterator on the entry, so CurrentItem() is valid at once. Index 3 of "range
// 10,20" is 10 + 3 = 13.
bool it_enum_list::find_index(int index) {
    if (range_) {
        if (index >= 0 && index < range_entries()) {
            set_range_entry(index, int64_t{range_lo_} + index);
            return true;
        }
        set_range_end();
        return false;
    }
    for (First(); !IsDone(); Next())
        if (entry_.index == index) return true;
    return false;
}

bool it_enum_list::find_value(int value) {
    if (range_) {
        if (range_entries() > 0 && value >= range_lo_ && value <= range_hi_) {
            set_range_entry(int64_t{value} - range_lo_, value);
            return true;
        }
        set_range_end();
        return false;
    }
    // When several entries share a value, the first one wins.
    for (First(); !IsDone(); Next())
        if (entry_.value == value) return true;
    return false;
}

int enum_list_first_value(CString list) {
    it_enum_list it(list);
    it.First();
    return it.IsDone() ? 0 : it.CurrentItem()->value;
}

int enum_list_last_value(CString list) {
    it_enum_list it(list);
    if (it.is_range()) {
        int comma = list.Find(',', 5);
        int lo = qv::parse_long32(list.c_str() + 5);
        return comma < 0 ? lo : qv::parse_long32(list.c_str() + comma + 1);
    }
    int last = 0;
    for (it.First(); !it.IsDone(); it.Next()) last = it.CurrentItem()->value;
    return last;
}

int enum_list_valid_value(CString list, int value) {
    it_enum_list it(list);
    if (it.find_value(value)) return value;
    return enum_list_first_value(list);
}

bool enum_list_has_value(CString list, int value) {
    it_enum_list it(list);
    return it.find_value(value);
}

CString enum_value_to_text(CString list, int value) {
    it_enum_list it(list);
    // A range formats the number without a bounds check; a list answers an empty text for a value
    // it lacks.
    if (it.is_range()) return CString::Formatted("%d", value);
    if (it.find_value(value)) return it.CurrentItem()->text;
    return {};
}

float enum_value_to_normalised(CString list, int value) {
    it_enum_list it(list);
    const int count = it.count();
    // Also keeps the divisor below from being zero. With three entries, index 1 gives 1 / 2 = 0.5.
    if (count < 2) return 0.0f;
    it.find_value(value); // index -1 when absent
    return static_cast<float>(static_cast<double>(it.CurrentItem()->index) / (count - 1));
}

int enum_normalised_to_value(CString list, float normalised) {
    double x = normalised;
    if (!(x >= 0.0)) x = 0.0; // NaN too
    if (x > 1.0) x = 1.0;
    it_enum_list it(list);
    const int count = it.count();
    // Cuts 0..1 into count equal bands: with three entries 0.5 gives 1.5, so index 1, while 1.0
    // gives 3 and is pulled back to 2.
    int64_t n = static_cast<int64_t>(x * count);
    if (n >= count) n = count - 1;
    if (it.find_index(static_cast<int>(n))) return it.CurrentItem()->value;
    // Only malformed lists get here (a trailing comma, an empty text, a
    // reversed range): answer the last entry that exists.
    if (it.is_range()) return 0; // a range with an index out of reach has no entries
    // For "A," count() is 2 but the walk has one entry, so index 1 is not found and A's value 0 is
    // answered.
    bool any = false;
    int last = 0;
    for (it.First(); !it.IsDone(); it.Next()) {
        any = true;
        last = it.CurrentItem()->value;
    }
    return any ? last : 0;
}

// Compares values in order and ignores the texts, so "range 0,2" matches "A,B,C".
bool enum_lists_same_values(CString a, CString b) {
    it_enum_list ia(a), ib(b);
    if (ia.is_range() && ib.is_range()) {
        // Compare the entry sequences without walking them.
        ia.First();
        ib.First();
        if (ia.IsDone() || ib.IsDone()) return ia.IsDone() && ib.IsDone();
        return enum_list_last_value(a) == enum_list_last_value(b) &&
               ia.CurrentItem()->value == ib.CurrentItem()->value;
    }
    // At most one is a range, and a list has few entries: the walk stops
    // when the list ends.
    ia.First();
    ib.First();
    while (!ia.IsDone() && !ib.IsDone()) {
        if (ia.CurrentItem()->value != ib.CurrentItem()->value) return false;
        ia.Next();
        ib.Next();
    }
    return ia.IsDone() && ib.IsDone();
}
