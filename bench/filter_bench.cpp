// Cost per sample of each filter module, with its inputs static or
// streaming, in an engine that runs host blocks of 512. BM_FilterBaseline
// is the sources and sink alone: subtract it for the filter's own cost.

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/ug_base.h"
#include "modules/signal/ug_filter_1pole.h"
#include "modules/signal/ug_filter_allpass.h"
#include "modules/signal/ug_filter_biquad.h"
#include "modules/signal/ug_filter_eq_parametric.h"
#include "modules/signal/ug_filter_sv.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int host_block = 512;
constexpr int pattern_length = 4096;

// A constant (written once, then asleep) or a stream cycling through a
// fixed pattern.
class bench_source : public ug_base {
public:
    bench_source(float value, std::vector<float> pattern) : value_(value), pattern_(std::move(pattern)) {
        set_process(&bench_source::process_stream);
    }
    ug_base* create_instance() override { return nullptr; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }
    void open() override {
        ug_base::open();
        if (pattern_.empty()) {
            std::fill_n(out_, get_engine()->sub_block_size(), value_);
            get_plug(0)->TransmitState(clock, ST_STATIC);
            set_process(&ug_base::process_sleep);
        } else {
            get_plug(0)->TransmitState(clock, ST_RUN);
        }
    }

private:
    void process_stream(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            out_[offset + i] = pattern_[position_];
            position_ = (position_ + 1) % pattern_length;
        }
    }
    float value_;
    std::vector<float> pattern_;
    size_t position_ = 0;
    float* out_ = nullptr;
};

// Reads nothing; its wire marks an output as connected.
class bench_sink : public ug_base {
public:
    ug_base* create_instance() override { return nullptr; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "",
                          &in_);
    }

private:
    float* in_ = nullptr;
};

std::vector<float> noise_pattern() {
    std::vector<float> v(pattern_length);
    uint32_t x = 12345;
    for (float& s : v) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

// A slow sweep around 5 V.
std::vector<float> sweep_pattern(float centre) {
    std::vector<float> v(pattern_length);
    for (int i = 0; i < pattern_length; ++i)
        v[static_cast<size_t>(i)] =
            centre + 0.1f * std::sin(6.2831853f * static_cast<float>(i) / pattern_length);
    return v;
}

struct input {
    float value;
    bool streams;
};

struct bench_patch {
    QvAudioMaster engine{nullptr};
    std::vector<std::unique_ptr<ug_base>> modules;

    // filter may be null (the baseline). inputs[0] is the signal; the rest
    // feed plugs 1, 2, ... except those listed in input_plugs.
    bench_patch(ug_base* filter, const std::vector<input>& inputs, const std::vector<int>& input_plugs,
                const std::vector<int>& outputs) {
        engine.SetSubBlockSize(host_block);
        engine.Start(nullptr);
        std::vector<ug_base*> sources;
        for (const input& in : inputs) {
            auto* s = new bench_source(
                in.value, in.streams ? (sources.empty() ? noise_pattern() : sweep_pattern(in.value))
                                     : std::vector<float>{});
            add(s, 100);
            sources.push_back(s);
        }
        if (filter) {
            add(filter, 50);
            for (size_t i = 0; i < sources.size(); ++i)
                connect_plugs(sources[i]->get_plug(0), filter->get_plug(input_plugs[i]));
            for (int o : outputs) {
                auto* sink = new bench_sink;
                add(sink, 0);
                connect_plugs(filter->get_plug(o), sink->get_plug(0));
            }
        }
        for (auto& m : modules) m->open();
        engine.get_event_pool().reserve(1024);
        engine.RunBlock(host_block);
    }
    ~bench_patch() {
        for (auto& m : modules)
            for (int i = 0; i < m->plug_count(); ++i) m->get_plug(i)->DeleteConnectors();
    }

    void add(ug_base* m, int sort_number) {
        modules.emplace_back(m);
        m->set_engine(&engine);
        m->create_plugs_from_pins();
        m->count_stream_plugs();
        m->allocate_plug_data();
        m->sort_number = sort_number;
    }
};

void run(benchmark::State& state, bench_patch& patch) {
    for (auto _ : state) {
        patch.engine.RunBlock(host_block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * host_block);
    state.counters["time_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * host_block,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const input signal{0, true};
input control(float v, bool streams) {
    return {v, streams};
}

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
