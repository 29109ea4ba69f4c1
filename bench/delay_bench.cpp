// Cost per sample of "Delay" (0.25 s) with static or streaming modulation,
// with and without interpolation, and of the switches and the clipper on a
// streaming input, in an engine that runs host blocks of 512.

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/ug_base.h"
#include "modules/signal/ug_clipper.h"
#include "modules/signal/ug_delay.h"
#include "modules/signal/ug_switch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int host_block = 512;
constexpr int pattern_length = 4096;

// A constant (written once, then asleep) or a stream cycling a sine.
class bench_source : public ug_base {
public:
    bench_source(float value, bool streams) : value_(value), streams_(streams) {
        set_process(&bench_source::process_stream);
        for (int i = 0; i < pattern_length; ++i)
            pattern_[static_cast<size_t>(i)] =
                value + 0.2f * std::sin(6.2831853f * static_cast<float>(i) / pattern_length);
    }
    ug_base* create_instance() override { return nullptr; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }
    void open() override {
        ug_base::open();
        if (!streams_) {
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
    bool streams_;
    std::vector<float> pattern_ = std::vector<float>(pattern_length);
    size_t position_ = 0;
    float* out_ = nullptr;
};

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

struct bench_patch {
    QvAudioMaster engine{nullptr};
    std::vector<std::unique_ptr<ug_base>> modules;
    ug_base* module;

    // Sources into module's input plugs, a sink on each output plug; extra
    // plugs (a switch's many side) are made first.
    bench_patch(ug_base* m, const std::vector<std::pair<int, bench_source*>>& inputs,
                const std::vector<int>& outputs, int extra_outputs = 0)
        : module(m) {
        engine.SetSubBlockSize(host_block);
        engine.Start(nullptr);
        add(m, 50);
        for (int i = 0; i < extra_outputs; ++i) {
            auto* p = new UPlug(m, DR_OUT, DT_AUDIO);
            m->add_plug(p);
            p->AllocateData();
        }
        for (auto [plug, s] : inputs) {
            add(s, 100);
            connect_plugs(s->get_plug(0), m->get_plug(plug));
        }
        for (int o : outputs) {
            auto* sink = new bench_sink;
            add(sink, 0);
            connect_plugs(m->get_plug(o), sink->get_plug(0));
        }
        for (auto& x : modules) x->open();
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

// range(0): 1 when Modulation streams; range(1): 1 with interpolation.
void BM_Delay(benchmark::State& state) {
    auto* d = new ug_delay;
    bench_patch p(d,
                  {{0, new bench_source(0, true)},
                   {1, new bench_source(0.3f, state.range(0) != 0)},
                   {5, new bench_source(0.5f, false)}},
                  {2});
    d->get_plug(4)->ParseValue(state.range(1) ? "1" : "0");
    d->on_plug_state_change(d->clock, d->get_plug(1)->connectors[0], d->get_plug(1)->state);
    run(state, p);
}
BENCHMARK(BM_Delay)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

void BM_Switch1ToMany(benchmark::State& state) {
    bench_patch p(new ug_switch, {{1, new bench_source(0, true)}}, {2, 3, 4}, 3);
    run(state, p);
}
BENCHMARK(BM_Switch1ToMany);

void BM_ClipperStreaming(benchmark::State& state) {
    bench_patch p(new ug_clipper,
                  {{0, new bench_source(0, true)},
                   {1, new bench_source(0.1f, false)},
                   {2, new bench_source(-0.1f, false)}},
                  {3});
    run(state, p);
}
BENCHMARK(BM_ClipperStreaming);

} // namespace
