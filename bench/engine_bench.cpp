// The engine's own cost: running modules slice by slice, and delivering
// timed events in the middle of slices.

#include "engine/QvAudioMaster.h"
#include "engine/ug_base.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One audio output; its routines write a constant, so the measured cost is
// the engine's plus a minimal kernel.
class bench_module : public ug_base {
public:
    bench_module() { set_process(&bench_module::process_fill); }
    ug_base* create_instance() override { return new bench_module; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }
    void on_command(int32_t command, int32_t) override { level_ = static_cast<float>(command); }
    void tick() { level_ += 1.0f; }

private:
    void process_fill(int offset, int count) {
        for (int i = 0; i < count; ++i) out_[offset + i] = level_;
    }
    float* out_ = nullptr;
    float level_ = 0;
};

struct bench_engine {
    QvAudioMaster engine{nullptr};
    std::vector<std::unique_ptr<bench_module>> modules;

    explicit bench_engine(int count, int host_block) {
        engine.SetSubBlockSize(host_block);
        engine.Start(nullptr);
        for (int i = 0; i < count; ++i) {
            auto m = std::make_unique<bench_module>();
            m->set_engine(&engine);
            m->create_plugs_from_pins();
            m->count_stream_plugs();
            m->sort_number = count - i;
            m->open();
            modules.push_back(std::move(m));
        }
        engine.get_event_pool().reserve(4096);
    }
};

// Cost per module and slice: state.range(0) modules, host blocks of 512 in
// sub-blocks of 128.
void BM_EngineModuleOverhead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    bench_engine b(count, 512);
    const int slices = 512 / b.engine.sub_block_size();
    for (auto _ : state) {
        b.engine.RunBlock(512);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count * slices);
    state.counters["ns_per_module_slice"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count * slices,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineModuleOverhead)->Arg(1)->Arg(16)->Arg(128)->Arg(1024);

// Cost per delivered event: state.range(0) function events per host block of
// 512, spread evenly, each cutting the module's piece.
void BM_EngineEventDispatch(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    bench_engine b(1, 512);
    bench_module& m = *b.modules.front();
    const uint32_t step = static_cast<uint32_t>(512 / events);
    for (auto _ : state) {
        const uint32_t start = b.engine.now();
        for (int i = 0; i < events; ++i)
            m.post_function_event<&bench_module::tick>(start + static_cast<uint32_t>(i) * step);
        b.engine.RunBlock(512);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_EngineEventDispatch)->Arg(1)->Arg(16)->Arg(128)->Arg(512);

// Commands from the UI thread: "noti" through the UI-to-DSP ring, drained at
// the next block and delivered as events.
void BM_EngineNotiRoundTrip(benchmark::State& state) {
    const int commands = static_cast<int>(state.range(0));
    bench_engine b(1, 512);
    b.engine.SetRunning(true);
    b.engine.SetAudioAlive(true);
    bench_module& m = *b.modules.front();
    for (auto _ : state) {
        for (int i = 0; i < commands; ++i) m.queue_command(i, 0);
        b.engine.RunBlock(512);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * commands);
}
BENCHMARK(BM_EngineNotiRoundTrip)->Arg(1)->Arg(64);

} // namespace
