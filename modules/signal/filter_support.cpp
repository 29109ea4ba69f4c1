/*
 * Fetches and fills the filters' shared tables and answers questions about sample rate and
 * buffers.
 */
#include "modules/signal/filter_support.h"

#include "engine/QvAudioMaster.h"
#include "engine/LookupTable.h"
#include "engine/ug_base.h"

#include <stdexcept>

namespace filter {

ULookup* fetch_table(ug_base& module, const CString& name, int32_t key, table_filler fill) {
    ULookup* t = nullptr;
    module.get_shared_lookup(name, t, key);
    if (!t) throw std::logic_error("filter: a shared table needs the module's engine");
    // The flag lives in the shared table, so a later module asking for the same name and key skips
    // the fill.
    if (!t->filled) {
        fill(*t, sample_rate(module));
        t->filled = true;
    }
    return t;
}

double sample_rate(const ug_base& module) {
    return module.get_engine()->GetSampleRate();
}

int32_t whole_sample_rate(const ug_base& module) {
    // Truncates: 44100.5 becomes 44100.
    return static_cast<int32_t>(sample_rate(module));
}

uint32_t one_second(const ug_base& module) {
    const int32_t n = whole_sample_rate(module);
    return n > 1 ? static_cast<uint32_t>(n) : 1u;
}

// Buffers of 0 or 1 samples count as constant; with two or more, a NaN makes the answer false.
bool buffer_is_constant(const float* buffer, int n) {
    for (int i = 1; i < n; ++i)
        if (buffer[i] != buffer[0]) return false;
    return true;
}

} // namespace filter
