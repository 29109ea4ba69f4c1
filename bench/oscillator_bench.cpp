// Cost per sample of the oscillators: "Oscillator" for each waveform with a
// static and with a streaming pitch, and "Phase Dist Osc" the same way.
// Host blocks of 512 at 44.1 kHz; the engine's own cost per module and
// slice is in engine_bench.

#include "bench/bench_modules.h"
#include "modules/signal/ug_oscillator2.h"
#include "modules/signal/ug_oscillator_pd.h"

#include <string>

namespace {

using namespace bench_modules;

const char* const waveform_names[] = {"sine", "saw", "ramp", "triangle", "pulse", "white", "pink"};
const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7"};

// Args: waveform (0..6), pitch streaming (0 or 1).
void BM_Oscillator(benchmark::State& state) {
    const int waveform = static_cast<int>(state.range(0));
    const bool streaming = state.range(1) != 0;
    state.SetLabel(std::string(waveform_names[waveform]) +
                   (streaming ? " streaming pitch" : " static pitch"));
    bench_patch p(new ug_oscillator2,
                  {control(0.5f, streaming), control(0.2f, false), control(0, false), control(0, false),
                   control(0.5f, false)},
                  {ug_oscillator2::pn_pitch, ug_oscillator2::pn_pulse_width, ug_oscillator2::pn_sync,
                   ug_oscillator2::pn_phase_mod, ug_oscillator2::pn_pm_depth},
                  {}, {{ug_oscillator2::pn_waveform, digits[waveform]}});
    p.advance(4096); // past the start-up crossfades
    run(state, p);
}
BENCHMARK(BM_Oscillator)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}});

// Args: shape (0..7), pitch streaming (0 or 1).
void BM_PhaseDistOscillator(benchmark::State& state) {
    bench_patch p(new ug_oscillator_pd, {control(0.5f, state.range(1) != 0), control(0.5f, false)},
                  {ug_oscillator_pd::pn_pitch, ug_oscillator_pd::pn_depth}, {},
                  {{ug_oscillator_pd::pn_wave1, digits[state.range(0)]}, {ug_oscillator_pd::pn_wave2, "-1"}});
    p.advance(4096);
    run(state, p);
}
BENCHMARK(BM_PhaseDistOscillator)->ArgsProduct({{0, 5}, {0, 1}});

} // namespace
