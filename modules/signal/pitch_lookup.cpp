#include "modules/signal/pitch_lookup.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "engine/ug_base.h"
#include "modules/signal/compiled_curves.h"

#include <cmath>

void fill_pitch_lookup(uint32_t* entries, double sample_rate) {
    static_assert(pitch_lookup_size == curve_formulas::table_size);
    for (int i = 0; i < pitch_lookup_size; ++i) {
        // curve_formulas::pitch_lookup_hz, as the build computed it.
        const double inc = std::round(compiled_curves::pitch_lookup_hz[i] * 4294967296.0 / sample_rate);
        // Very low rates would overflow the top of the octave: hold it.
        entries[i] = inc >= 4294967295.0 ? largest_increment : inc > 0.0 ? static_cast<uint32_t>(inc) : 0;
    }
}

uint32_t khz_pitch_to_increment(float v, double sample_rate) {
    if (!(sample_rate > 0.0)) return 0;
    double hz = static_cast<double>(v) * 10000.0;
    if (!(hz > 0.0)) hz = 0.0; // negative or not a number
    if (hz > sample_rate * 0.5) hz = sample_rate * 0.5;
    return static_cast<uint32_t>(hz * 4294967296.0 / sample_rate + 0.5);
}

void build_pitch_lookup(ug_base& module, ULookup_Integer*& table) {
    const QvAudioMaster* engine = module.get_engine();
    const double rate = engine ? engine->GetSampleRate() : QvAudioMaster::default_sample_rate;
    // The whole-number rate is the key: another rate refills the table.
    const int32_t key = rate > 0.0 && rate < 2.0e9 ? static_cast<int32_t>(rate) : 0;
    module.get_shared_lookup_integer("osc pitch lookup", table, key);
    if (!table || table->filled) return;
    table->SetSize(pitch_lookup_size);
    fill_pitch_lookup(table->data, rate);
    table->filled = true;
}
