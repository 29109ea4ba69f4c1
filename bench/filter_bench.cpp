// Cost per sample of each filter module, with its inputs static or
// streaming, in an engine that runs host blocks of 512. BM_FilterBaseline
// is the sources and sink alone: subtract it for the filter's own cost.

#include "bench/bench_modules.h"
#include "modules/signal/ug_filter_1pole.h"
#include "modules/signal/ug_filter_allpass.h"
#include "modules/signal/ug_filter_biquad.h"
#include "modules/signal/ug_filter_eq_parametric.h"
#include "modules/signal/ug_filter_sv.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bench_modules::bench_patch;
using bench_modules::control;
using bench_modules::run;
using bench_modules::signal;

void BM_FilterBaseline(benchmark::State& state) {
    bench_patch p(nullptr, {signal, control(0.5f, true)}, {}, {});
    run(state, p);
}
BENCHMARK(BM_FilterBaseline);

// range(0): 1 when Pitch streams.
void BM_Filter1PoleLP(benchmark::State& state) {
    bench_patch p(new ug_filter_1pole, {signal, control(0.5f, state.range(0))}, {0, 1}, {2});
    run(state, p);
}
BENCHMARK(BM_Filter1PoleLP)->Arg(0)->Arg(1);

void BM_Filter1PoleHP(benchmark::State& state) {
    bench_patch p(new ug_filter_1pole_hp, {signal, control(0.5f, state.range(0))}, {0, 1}, {2});
    run(state, p);
}
BENCHMARK(BM_Filter1PoleHP)->Arg(0)->Arg(1);

void BM_FilterAllPass(benchmark::State& state) {
    bench_patch p(new ug_filter_allpass, {signal, control(0.5f, state.range(0)), control(0.5f, false)},
                  {0, 1, 2}, {3});
    run(state, p);
}
BENCHMARK(BM_FilterAllPass)->Arg(0)->Arg(1);

void BM_FilterMoog(benchmark::State& state) {
    bench_patch p(new ug_filter_biquad, {signal, control(0.5f, state.range(0)), control(0.5f, false)},
                  {0, 1, 2}, {3});
    run(state, p);
}
BENCHMARK(BM_FilterMoog)->Arg(0)->Arg(1);

void BM_FilterParametricEq(benchmark::State& state) {
    bench_patch p(new ug_filter_eq_parametric,
                  {signal, control(0.5f, state.range(0)), control(0.2f, false), control(0.1f, false)},
                  {0, 1, 2, 5}, {3});
    run(state, p);
}
BENCHMARK(BM_FilterParametricEq)->Arg(0)->Arg(1);

// range(0): 0 all four outputs wired, 1 "Low Pass" only, 2 "Low Pass" only
// with a streaming Pitch, 3 "Hi Pass" only.
void BM_FilterSV(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::vector<int> outputs =
        mode == 0 ? std::vector<int>{3, 4, 5, 6} : std::vector<int>{mode == 3 ? 4 : 3};
    bench_patch p(new ug_filter_sv, {signal, control(0.5f, mode == 2), control(0.5f, false)}, {0, 1, 2},
                  outputs);
    run(state, p);
}
BENCHMARK(BM_FilterSV)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

} // namespace
