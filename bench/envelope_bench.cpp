// Cost per sample of "ADSR" in each phase of a note: attack, decay and
// sustain with the gate held, release, and asleep at zero after the note;
// with every input static, or with the rates and sustain level, "Overall
// Level" or the gate streaming. BM_AdsrBaseline is the sources alone for
// the same inputs: subtract it for the envelope's own cost.

#include "bench/bench_modules.h"
#include "modules/signal/ug_envelope.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using bench_modules::bench_patch;
using bench_modules::control;
using bench_modules::input;
using bench_modules::run;

enum phase : int { attack, decay, sustain, release, asleep };
// Which inputs stream (state.range(1)).
enum streams : int { none, rates, overall, gate };

// A rate of 25 V takes days for a full-scale change, so a phase given it
// lasts through any run; the other rates are 0 V (9.84 ms).
constexpr float slow = 2.5f;
constexpr float sustain_level = 0.5f;

std::vector<input> adsr_inputs(int ph, int streaming) {
    const bool r = streaming == rates;
    return {control(1.0f, streaming == gate),        control(ph == attack ? slow : 0.0f, r),
            control(ph == decay ? slow : 0.0f, r),   control(sustain_level, r),
            control(ph == release ? slow : 0.0f, r), control(1.0f, streaming == overall)};
}

// Whether the envelope is where the phase should have brought it.
bool in_phase(const ug_adsr& env, int ph) {
    const float level = env.get_level();
    switch (ph) {
    case attack:
        return env.get_current_segment() == 0;
    case decay:
        return env.get_current_segment() == 1 && level > 0.9f;
    case sustain:
        return env.get_current_segment() == 1 && std::fabs(level - sustain_level) <= 0.11f;
    case release:
        return env.get_current_segment() == 2 && env.is_released() && level > 0.4f;
    default:
        return env.get_current_segment() == 2 && level == 0.0f;
    }
}

void BM_AdsrBaseline(benchmark::State& state) {
    bench_patch p(nullptr, adsr_inputs(sustain, static_cast<int>(state.range(0))), {}, {});
    run(state, p);
}
BENCHMARK(BM_AdsrBaseline)->ArgName("streams")->DenseRange(none, gate);

// range(0): phase (0 attack .. 4 asleep); range(1): what streams (0 none,
// 1 rates and sustain, 2 "Overall Level", 3 gate).
void BM_Adsr(benchmark::State& state) {
    const int ph = static_cast<int>(state.range(0));
    auto* env = new ug_adsr;
    bench_patch p(env, adsr_inputs(ph, static_cast<int>(state.range(1))),
                  {ug_adsr::pn_gate, ug_adsr::pn_attack, ug_adsr::pn_decay, ug_adsr::pn_sustain,
                   ug_adsr::pn_release, ug_adsr::pn_overall_level},
                  {ug_adsr::pn_signal_out});
    // The gate rose at open: past the fast segments to the measured one.
    if (ph != attack) p.advance(4096);
    if (ph == release || ph == asleep) {
        p.sources[ug_adsr::pn_gate]->set_value(0.0f);
        p.advance(ph == asleep ? 4096 : bench_modules::host_block);
    }
    if (!in_phase(*env, ph)) {
        state.SkipWithError("the envelope is not in the phase to measure");
        return;
    }
    run(state, p);
}
BENCHMARK(BM_Adsr)
    ->ArgNames({"phase", "streams"})
    ->ArgsProduct({benchmark::CreateDenseRange(attack, asleep, 1),
                   benchmark::CreateDenseRange(none, gate, 1)});

} // namespace
