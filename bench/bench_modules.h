#pragma once
// A small patch for timing one module: a source on each input (a constant
// that sleeps after writing once, or a stream cycling a fixed pattern), a
// sink on each measured output, and an engine that runs host blocks of 512
// in one sub-block. run() reports the cost per sample; a patch without a
// module is the baseline to subtract.

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/ug_base.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace bench_modules {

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
            write_constant();
            set_process(&ug_base::process_sleep);
        } else {
            get_plug(0)->TransmitState(clock, ST_RUN);
        }
    }
    // Between blocks: a constant takes the new value at the next block; a
    // stream goes on streaming v.
    void set_value(float v) {
        value_ = v;
        if (pattern_.empty())
            post_function_event<&bench_source::write_constant>(get_engine()->now());
        else
            std::fill(pattern_.begin(), pattern_.end(), v);
    }

private:
    void write_constant() {
        std::fill_n(out_, get_engine()->sub_block_size(), value_);
        get_plug(0)->TransmitState(clock, ST_STATIC);
    }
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

inline std::vector<float> noise_pattern() {
    std::vector<float> v(pattern_length);
    uint32_t x = 12345;
    for (float& s : v) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

// A slow sweep of 1 V either side of centre.
inline std::vector<float> sweep_pattern(float centre) {
    std::vector<float> v(pattern_length);
    for (int i = 0; i < pattern_length; ++i)
        v[static_cast<size_t>(i)] =
            centre + 0.1f * std::sin(6.2831853f * static_cast<float>(i) / pattern_length);
    return v;
}

// A streaming input carries noise or a sweep around its value.
struct input {
    float value;
    bool streams;
    bool noise = false;
};

struct bench_patch {
    QvAudioMaster engine{nullptr};
    std::vector<std::unique_ptr<ug_base>> modules;
    std::vector<bench_source*> sources; // in the order of inputs

    // module may be null (the baseline): then the sources run alone. Source
    // i feeds input_plugs[i]; each listed output gets a sink; texts are
    // values of unwired pins, given before the module opens; extra_outputs
    // audio output plugs are added first (a switch's many side).
    bench_patch(ug_base* module, const std::vector<input>& inputs, const std::vector<int>& input_plugs,
                const std::vector<int>& outputs, const std::vector<std::pair<int, const char*>>& texts = {},
                int extra_outputs = 0) {
        engine.SetSubBlockSize(host_block);
        engine.Start(nullptr);
        for (const input& in : inputs) {
            auto* s = new bench_source(in.value, !in.streams ? std::vector<float>{}
                                                 : in.noise  ? noise_pattern()
                                                             : sweep_pattern(in.value));
            add(s, 100);
            sources.push_back(s);
        }
        if (module) {
            add(module, 50);
            for (int i = 0; i < extra_outputs; ++i) {
                auto* p = new UPlug(module, DR_OUT, DT_AUDIO);
                module->add_plug(p);
                p->AllocateData();
            }
            for (size_t i = 0; i < sources.size(); ++i)
                connect_plugs(sources[i]->get_plug(0), module->get_plug(input_plugs[i]));
            for (int o : outputs) {
                auto* sink = new bench_sink;
                add(sink, 0);
                connect_plugs(module->get_plug(o), sink->get_plug(0));
            }
            for (const auto& [plug, text] : texts) module->get_plug(plug)->ParseValue(text);
        }
        for (auto& m : modules) m->open();
        engine.get_event_pool().reserve(1024);
        engine.RunBlock(host_block);
    }
    ~bench_patch() {
        for (auto& m : modules)
            for (int i = 0; i < m->plug_count(); ++i) m->get_plug(i)->DeleteConnectors();
    }
    bench_patch(const bench_patch&) = delete;
    bench_patch& operator=(const bench_patch&) = delete;

    void add(ug_base* m, int sort_number) {
        modules.emplace_back(m);
        m->set_engine(&engine);
        m->create_plugs_from_pins();
        m->count_stream_plugs();
        m->allocate_plug_data();
        m->sort_number = sort_number;
    }
    // Runs whole host blocks of at least samples.
    void advance(int samples) {
        for (int done = 0; done < samples; done += host_block) engine.RunBlock(host_block);
    }
};

inline void run(benchmark::State& state, bench_patch& patch) {
    for (auto _ : state) {
        patch.engine.RunBlock(host_block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * host_block);
    state.counters["time_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * host_block,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const input signal{0, true, true};
inline input control(float v, bool streams) {
    return {v, streams};
}

} // namespace bench_modules
