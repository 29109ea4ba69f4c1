// Cost per sample of "Delay" (0.25 s) with static or streaming modulation,
// with and without interpolation, and of the switches and the clipper on a
// streaming input, in an engine that runs host blocks of 512.

#include "bench/bench_modules.h"
#include "modules/signal/ug_clipper.h"
#include "modules/signal/ug_delay.h"
#include "modules/signal/ug_switch.h"

namespace {

using namespace bench_modules;

const input swept{0, true};

// range(0): 1 when Modulation streams; range(1): 1 with interpolation.
void BM_Delay(benchmark::State& state) {
    bench_patch p(new ug_delay, {swept, control(0.3f, state.range(0) != 0), control(0.5f, false)}, {0, 1, 5},
                  {2}, {{4, state.range(1) ? "1" : "0"}});
    run(state, p);
}
BENCHMARK(BM_Delay)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

void BM_Switch1ToMany(benchmark::State& state) {
    bench_patch p(new ug_switch, {swept}, {1}, {2, 3, 4}, {}, 3);
    run(state, p);
}
BENCHMARK(BM_Switch1ToMany);

void BM_ClipperStreaming(benchmark::State& state) {
    bench_patch p(new ug_clipper, {swept, control(0.1f, false), control(-0.1f, false)}, {0, 1, 2}, {3});
    run(state, p);
}
BENCHMARK(BM_ClipperStreaming);

} // namespace
