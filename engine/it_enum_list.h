#pragma once
// Enum-list strings: the one text form of every choice. Either
//   "range L,H"             the integers L..H, each with its "%d" text, or
//   "A,B=5,C"               items in order, values counting up from 0 and
//                           restarting at any "=n".
// A stored choice is the entry's value, never its position. Lists are parsed
// afresh on each use; ranges are answered arithmetically, never walked, so a
// huge range costs no more than a small one. Reentrant: any thread.

#include "engine/Iterator.h"
#include "framework/CString.h"

#include <cstdint>

struct enum_entry {
    int index = -1; // position; -1 once the iteration has ended
    int value = 0;
    CString text;
};

class it_enum_list : public GenericIterator<enum_entry> {
public:
    explicit it_enum_list(const CString& list);

    void First() override;
    void Next() override;
    bool IsDone() override { return entry_.index == -1; }
    enum_entry* CurrentItem() override { return &entry_; }

    // Entries as counted from the text alone: 1 + commas after the first
    // character for a list (so "" counts 1), |H - L| + 1 for a range (at
    // most INT32_MAX). Differs from the iteration for malformed lists.
    int count() const;
    bool find_index(int index);
    bool find_value(int value);

    bool is_range() const { return range_; }

private:
    int64_t range_entries() const { return range_hi_ >= range_lo_ ? int64_t{range_hi_} - range_lo_ + 1 : 0; }
    void set_range_entry(int64_t index, int64_t value);
    void set_range_end();

    CString list_;
    enum_entry entry_;
    bool range_ = false;
    int position_ = 0;
    int64_t range_value_ = 0; // current value of a range walk (may pass INT32_MAX)
    int32_t range_lo_ = 0;
    int32_t range_hi_ = 0;
};

int enum_list_first_value(CString list);
int enum_list_last_value(CString list);
int enum_list_valid_value(CString list, int value);
bool enum_list_has_value(CString list, int value);
CString enum_value_to_text(CString list, int value);
float enum_value_to_normalised(CString list, int value);
// Never answers a value outside the list: a position no entry has answers
// the last entry's value, an empty list 0; x is clamped to 0..1 (NaN to 0).
int enum_normalised_to_value(CString list, float normalised);
bool enum_lists_same_values(CString a, CString b);
