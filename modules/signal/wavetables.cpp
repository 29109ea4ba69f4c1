/*
 * Serves the oscillators' wavetable sets from two sources. The getters point their tables at
 * constant arrays in the library, once, inside function-local statics, while build_wavetable_set
 * computes a set on the spot and copies the samples into storage the tables own. The two differ in
 * who frees the samples, so borrowed sets live in wrapper structs whose destructors detach the
 * data before the vectors are destroyed.
 */
#include "modules/signal/wavetables.h"

#include "framework/random.h"
#include "modules/signal/wavetable_data.h"

#include <algorithm>
#include <utility>
#include <cstdint>
#include <ctime>

namespace {

Uwavetable make_table(const float* samples, uint32_t lower, uint32_t upper, uint32_t switch_down) {
    Uwavetable t;
    t.SetSize(wavetable_size);
    std::copy_n(samples, wavetable_size, t.data);
    t.filled = true;
    t.lower = lower;
    t.upper = upper;
    t.switch_down = switch_down;
    return t;
}

// The carried tables are read in place, never copied: each table's data is
// the library's constant array. Such a table must never free its data, so
// the sets are sized first (what may throw), borrow afterwards, and hand
// the data back before they are destroyed.
void borrow(wavetable_set& set, const compiled_wavetable_set& c) noexcept {
    // The loop follows the set's size, so the set must hold no more tables than the compiled one.
    for (size_t i = 0; i < set.size(); ++i) {
        const compiled_wavetable& from = c.tables[i];
        Uwavetable& t = set[i];
        t.data = const_cast<float*>(from.samples); // only ever read through const tables
        t.size = wavetable_size;
        t.filled = true;
        t.lower = from.lower;
        t.upper = from.upper;
        t.switch_down = from.switch_down;
    }
}

void unborrow(wavetable_set& set) noexcept {
    for (Uwavetable& t : set) {
        t.data = nullptr;
        t.size = 0;
    }
}

// The getters' statics, destroyed when the library is unloaded.
struct borrowed_oscillator_wavetables {
    oscillator_wavetables sets;
    borrowed_oscillator_wavetables() {
        const std::pair<wavetable_set*, const compiled_wavetable_set*> parts[] = {
            {&sets.sine_tables, &compiled_wavetables::sine},
            {&sets.saw_tables_smooth, &compiled_wavetables::saw_smooth},
            {&sets.saw_tables, &compiled_wavetables::saw},
            {&sets.triangle_tables, &compiled_wavetables::triangle},
        };
        // The silent table owns its samples, so it stays out of the destructor's list. It is
        // allocated along with the resizes: if one of them throws, no table points at constant
        // data yet.
        sets.silent_table.SetSize(wavetable_size);
        for (const auto& [set, compiled] : parts) set->resize(static_cast<size_t>(compiled->count));
        for (const auto& [set, compiled] : parts) borrow(*set, *compiled);
        const Uwavetable& sine = sets.sine_tables.front();
        sets.silent_table.filled = true;
        // The range starts at the first sine table's upper bound and ends at the largest 32-bit
        // increment, so no increment lies above it.
        sets.silent_table.upper = 0xFFFFFFFFu;
        sets.silent_table.lower = sine.upper;
        sets.silent_table.switch_down = sine.upper;
    }
    ~borrowed_oscillator_wavetables() {
        for (wavetable_set* s : {&sets.sine_tables, &sets.saw_tables_smooth, &sets.saw_tables, &sets.triangle_tables})
            unborrow(*s);
    }
};

struct borrowed_wavetable_set {
    wavetable_set set;
    explicit borrowed_wavetable_set(const compiled_wavetable_set& c) : set(static_cast<size_t>(c.count)) {
        borrow(set, c);
    }
    ~borrowed_wavetable_set() { unborrow(set); }
};

void seed_random_generator() {
    qv::srand15(static_cast<uint32_t>(std::time(nullptr)));
}

} // namespace

void build_wavetable_set(wavetable_set& set, int kind, bool window) {
    // Emptied first, so an exception during the computation cannot leave the old tables behind.
    set.clear();
    for (const wavetable_contents& t : compute_wavetable_set(kind, window))
        set.push_back(make_table(t.samples.data(), t.lower, t.upper, t.switch_down));
}

const oscillator_wavetables& get_oscillator_wavetables() {
    // The lambda's result is constructed directly in the static, so no temporary wrapper runs its
    // destructor.
    static const borrowed_oscillator_wavetables tables = [] {
        seed_random_generator();
        return borrowed_oscillator_wavetables();
    }();
    return tables.sets;
}

const wavetable_set& get_cosine_wavetables() {
    static const borrowed_wavetable_set tables = [] {
        // Each getter seeds on its own first call, so a process using both restarts the random
        // sequence twice.
        seed_random_generator();
        return borrowed_wavetable_set(compiled_wavetables::cosine);
    }();
    return tables.set;
}
