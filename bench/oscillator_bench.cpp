// Cost per sample of the oscillators: "Oscillator" for each waveform with a
// static and with a streaming pitch, and "Phase Dist Osc" the same way.
// Host blocks of 512 in sub-blocks of 128 at 44.1 kHz; the engine's own cost
// per module and slice is in engine_bench.

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/ug_base.h"
#include "modules/signal/ug_oscillator2.h"
#include "modules/signal/ug_oscillator_pd.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// One audio output: a constant, or a stream read from a precomputed cycle.
class bench_source : public ug_base {
public:
    explicit bench_source(float value, bool streaming) : value_(value), streaming_(streaming) {
        set_process(&bench_source::process_fill);
        // A slow vibrato of a tenth of a volt around the value.
        for (int i = 0; i < 4096; ++i)
            cycle_.push_back(value + 0.01f * static_cast<float>(std::sin(i * 2 * M_PI / 4096)));
    }
    ug_base* create_instance() override { return nullptr; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }
    void open() override {
        ug_base::open();
        get_plug(0)->TransmitState(clock, streaming_ ? ST_RUN : ST_STATIC);
        reset_sleep_countdown();
    }

private:
    // A constant fills one sub-block and then sleeps, as static sources do.
    void process_fill(int offset, int count) {
        if (!streaming_) {
            for (int i = 0; i < count; ++i) out_[offset + i] = value_;
            if ((sleep_countdown -= count) <= 0) set_process(&ug_base::process_sleep);
            return;
        }
        for (int i = 0; i < count; ++i) out_[offset + i] = cycle_[(position_++) & 4095];
    }
    float* out_ = nullptr;
    float value_;
    bool streaming_;
    uint32_t position_ = 0;
    std::vector<float> cycle_;
};

struct bench_patch {
    QvAudioMaster engine{nullptr};
    std::vector<std::unique_ptr<ug_base>> modules;

    void add(ug_base* m) {
        m->set_engine(&engine);
        m->create_plugs_from_pins();
        m->count_stream_plugs();
        m->allocate_plug_data();
        modules.emplace_back(m);
    }
    void feed(ug_base& to, int plug, float value, bool streaming = false) {
        auto* s = new bench_source(value, streaming);
        add(s);
        connect_plugs(s->get_plug(0), to.get_plug(plug));
    }
    void start() {
        engine.SetSubBlockSize(512);
        int n = static_cast<int>(modules.size()) + 10;
        // Sources (added after the oscillator) run first.
        for (auto& m : modules) m->sort_number = n--;
        modules.front()->sort_number = 1;
        engine.Start(nullptr);
        for (auto& m : modules) m->open();
        engine.RunBlock(4096); // past the start-up crossfades
    }
    ~bench_patch() {
        for (auto& m : modules)
            for (int i = 0; i < m->plug_count(); ++i) m->get_plug(i)->DeleteConnectors();
    }
};

const char* const waveform_names[] = {"sine", "saw", "ramp", "triangle", "pulse", "white", "pink"};

void run_blocks(benchmark::State& state, bench_patch& p) {
    for (auto _ : state) {
        p.engine.RunBlock(512);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 512,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Args: waveform (0..6), pitch streaming (0 or 1).
void BM_Oscillator(benchmark::State& state) {
    const int waveform = static_cast<int>(state.range(0));
    const bool streaming = state.range(1) != 0;
    state.SetLabel(std::string(waveform_names[waveform]) +
                   (streaming ? " streaming pitch" : " static pitch"));
    bench_patch p;
    auto* o = new ug_oscillator2;
    p.add(o);
    o->get_plug(ug_oscillator2::pn_waveform)->ParseValue(CString::Formatted("%d", waveform));
    p.feed(*o, ug_oscillator2::pn_pitch, 0.5f, streaming);
    p.feed(*o, ug_oscillator2::pn_pulse_width, 0.2f);
    p.feed(*o, ug_oscillator2::pn_sync, 0.0f);
    p.feed(*o, ug_oscillator2::pn_phase_mod, 0.0f);
    p.feed(*o, ug_oscillator2::pn_pm_depth, 0.5f);
    p.start();
    run_blocks(state, p);
}
BENCHMARK(BM_Oscillator)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}});

// Args: shape (0..7), pitch streaming (0 or 1).
void BM_PhaseDistOscillator(benchmark::State& state) {
    const bool streaming = state.range(1) != 0;
    bench_patch p;
    auto* o = new ug_oscillator_pd;
    p.add(o);
    o->get_plug(ug_oscillator_pd::pn_wave1)
        ->ParseValue(CString::Formatted("%d", static_cast<int>(state.range(0))));
    o->get_plug(ug_oscillator_pd::pn_wave2)->ParseValue("-1");
    p.feed(*o, ug_oscillator_pd::pn_pitch, 0.5f, streaming);
    p.feed(*o, ug_oscillator_pd::pn_depth, 0.5f);
    p.start();
    run_blocks(state, p);
}
BENCHMARK(BM_PhaseDistOscillator)->ArgsProduct({{0, 5}, {0, 1}});

} // namespace
