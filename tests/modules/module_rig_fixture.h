#pragma once
// A small engine for module tests: add the modules under test, feed their
// inputs from constant, stepped or streaming sources, capture their outputs
// sample by sample, and run.
//
//     module_rig rig;                          // sub-blocks of 64 at 44100 Hz
//     auto& vca = rig.add(new ug_vca);
//     auto& in = rig.stream([](uint32_t t) { return std::sin(t * 0.01f); });
//     rig.connect(in, 0, vca, ug_vca::pn_signal);
//     rig.constant(1.0f, vca, ug_vca::pn_volume); // 10 V on the level input
//     auto& out = rig.capture(vca, ug_vca::pn_output);
//     rig.start();
//     rig.run(256);
//     // out.samples holds 256 values, out.states the stream states seen
//
// Modules run in the order they were added, after every source and before
// every capture. Everything runs on the test's thread.

#include "../engine/ug_doubles_fixture.h"

#include "engine/QvAudioMaster.h"
#include "engine/ug_base.h"

#include <functional>
#include <memory>
#include <vector>

// An audio source: one output, "Signal Out".
class rig_source : public ug_base {
public:
    using generator = std::function<float(uint32_t time)>;

    rig_source() { set_process(&rig_source::process_value); }
    ug_base* create_instance() override { return new rig_source; }
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    // Engine thread (from the test between runs): a new constant value from
    // time on, announced ST_STATIC.
    void set_value(uint32_t time, float v);
    // Streams generator(t) from time on, announced ST_RUN.
    void set_stream(uint32_t time, generator g);

    float value = 0;
    generator stream;

private:
    void process_value(int offset, int count);
    void process_stream(int offset, int count);
    void apply_pending();
    float* out_ = nullptr;
    struct change {
        uint32_t time;
        bool streaming;
        float value;
        generator g;
    };
    std::vector<change> pending_;
};

// Records every sample of one audio input and every stream state it learns.
class rig_capture : public ug_base {
public:
    rig_capture() { set_process(&rig_capture::process_record); }
    ug_base* create_instance() override { return new rig_capture; }
    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    std::vector<float> samples;
    struct state_change {
        uint32_t time;
        state_type state;
    };
    std::vector<state_change> states;
    // The last state announced to the input (ST_STOP before any).
    state_type last_state() const { return states.empty() ? ST_STOP : states.back().state; }

private:
    void process_record(int offset, int count);
    float* in_ = nullptr;
};

class module_rig {
public:
    explicit module_rig(int sub_block_size = 64, double sample_rate = 44100.0);
    ~module_rig();
    module_rig(const module_rig&) = delete;
    module_rig& operator=(const module_rig&) = delete;

    // Takes the module and makes its plugs from its pins.
    template <class T> T& add(T* module) {
        add_module(module);
        return *module;
    }
    // Takes a module whose plugs are made already (by setup_from_document
    // from a document double, as the engine build makes them).
    template <class T> T& adopt(T* module) {
        adopt_module(module);
        return *module;
    }
    rig_source& constant(float value);
    // A constant source wired straight into module's input plug.
    rig_source& constant(float value, ug_base& module, int input_plug);
    rig_source& stream(rig_source::generator g);
    void connect(ug_base& from, int output_plug, ug_base& to, int input_plug);
    rig_capture& capture(ug_base& module, int output_plug);
    // A value from text before start, as a document would load it.
    void set_value_text(ug_base& module, int plug, const CString& text);

    // Numbers the modules (sources first, captures last) and opens them.
    void start();
    // Runs n samples as one host block (or as blocks of block_size).
    void run(int samples, int block_size = 0);
    uint32_t now() const { return engine.now(); }

    test_application app;
    QvAudioMaster engine;

private:
    void add_module(ug_base* m);
    void adopt_module(ug_base* m);
    std::vector<std::unique_ptr<rig_source>> sources_;
    std::vector<std::unique_ptr<ug_base>> modules_;
    std::vector<std::unique_ptr<rig_capture>> captures_;
    bool started_ = false;
};
