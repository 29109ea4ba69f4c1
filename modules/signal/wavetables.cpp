#include "modules/signal/wavetables.h"

#include "framework/random.h"
#include "modules/signal/wavetable_data.h"

#include <algorithm>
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

wavetable_set from_compiled(const compiled_wavetable_set& c) {
    wavetable_set set;
    set.reserve(static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
        const compiled_wavetable& t = c.tables[i];
        set.push_back(make_table(t.samples, t.lower, t.upper, t.switch_down));
    }
    return set;
}

void seed_random_generator() {
    qv::srand15(static_cast<uint32_t>(std::time(nullptr)));
}

} // namespace

void build_wavetable_set(wavetable_set& set, int kind, bool window) {
    set.clear();
    for (const wavetable_contents& t : compute_wavetable_set(kind, window))
        set.push_back(make_table(t.samples.data(), t.lower, t.upper, t.switch_down));
}

const oscillator_wavetables& get_oscillator_wavetables() {
    static const oscillator_wavetables tables = [] {
        seed_random_generator();
        oscillator_wavetables t;
        t.sine_tables = from_compiled(compiled_wavetables::sine);
        const Uwavetable& sine = t.sine_tables.front();
        t.silent_table.SetSize(wavetable_size);
        t.silent_table.filled = true;
        t.silent_table.upper = 0xFFFFFFFFu;
        t.silent_table.lower = sine.upper;
        t.silent_table.switch_down = sine.upper;
        t.saw_tables_smooth = from_compiled(compiled_wavetables::saw_smooth);
        t.saw_tables = from_compiled(compiled_wavetables::saw);
        t.triangle_tables = from_compiled(compiled_wavetables::triangle);
        return t;
    }();
    return tables;
}

const wavetable_set& get_cosine_wavetables() {
    static const wavetable_set tables = [] {
        seed_random_generator();
        return from_compiled(compiled_wavetables::cosine);
    }();
    return tables;
}
