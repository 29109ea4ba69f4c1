// Cost per sample of "VCA" on a streaming signal, with a static or a
// streaming "Volume" (around 5 V) in each response curve, and at rest with
// a silent volume. BM_VcaBaseline is the sources alone for the same
// inputs: subtract it for the VCA's own cost.

#include "bench/bench_modules.h"
#include "modules/signal/level_curves.h"
#include "modules/signal/ug_vca.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using bench_modules::bench_patch;
using bench_modules::control;
using bench_modules::run;
using bench_modules::signal;

// range(0): 1 when Volume streams.
void BM_VcaBaseline(benchmark::State& state) {
    bench_patch p(nullptr, {signal, control(0.5f, state.range(0))}, {}, {});
    run(state, p);
}
BENCHMARK(BM_VcaBaseline)->ArgName("volume_streams")->Arg(0)->Arg(1);

// range(0): "Response Curve" (0 Decibel (old), 1 Exponential, 2 Linear,
// 3 Decibel); range(1): 1 when Volume streams.
void BM_Vca(benchmark::State& state) {
    const auto curve = static_cast<int16_t>(state.range(0));
    const std::string response = std::to_string(curve);
    auto* vca = new ug_vca;
    bench_patch p(vca, {signal, control(0.5f, state.range(1))}, {ug_vca::pn_signal, ug_vca::pn_volume},
                  {ug_vca::pn_output}, {{ug_vca::pn_response, response.c_str()}});
    if (!state.range(1) && vca->get_gain() != level_curves::vca_gain(0.5f, curve)) {
        state.SkipWithError("the VCA did not take its response curve");
        return;
    }
    run(state, p);
}
BENCHMARK(BM_Vca)
    ->ArgNames({"curve", "volume_streams"})
    ->ArgsProduct({{level_curves::decibel_old, level_curves::exponential, level_curves::linear,
                    level_curves::decibel},
                   {0, 1}});

// A volume of 0 V: the output is a static zero and the VCA leaves the run
// list though its signal streams.
void BM_VcaSilent(benchmark::State& state) {
    auto* vca = new ug_vca;
    bench_patch p(vca, {signal, control(0.0f, false)}, {ug_vca::pn_signal, ug_vca::pn_volume},
                  {ug_vca::pn_output});
    p.advance(bench_modules::host_block);
    if (p.engine.IsLinked(vca)) {
        state.SkipWithError("the silent VCA did not rest");
        return;
    }
    run(state, p);
}
BENCHMARK(BM_VcaSilent);

} // namespace
