/*
 * Runs modules in a small engine between sources that write constant or generated audio and
 * captures that append what arrives. The rig owns all three kinds; start() numbers and opens them,
 * and run() calls it when the test has not. A source queues changes made between runs and applies
 * them at the head of its next process call, where it also announces the matching stream state.
 * Since a change can switch a source between constant and streaming, its two process methods hand
 * the piece over to each other.
 */
#include "module_rig_fixture.h"

#include "engine/connector.h"

#include <stdexcept>

void rig_source::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal Out", DR_OUT, DT_AUDIO, "0", "", 0,
                      "", &out_);
}

void rig_source::open() {
    ug_base::open();
    get_plug(0)->TransmitState(clock, stream ? ST_RUN : ST_STATIC);
    // The constructor has already chosen process_value, so only a streaming source needs a switch.
    if (stream) set_process(&rig_source::process_stream);
}

void rig_source::set_value(uint32_t time, float v) {
    // Changes are kept in call order, not sorted, and only the front one is tested for being due:
    // post them in time order, or an early one waits behind a later one.
    pending_.push_back({time, false, v, {}});
}
void rig_source::set_stream(uint32_t time, generator g) {
    pending_.push_back({time, true, 0, std::move(g)});
}

// The signed difference keeps the test right when the 32-bit clock wraps: clock 5 against time
// 4294967291 gives 10, so the change is due.
void rig_source::apply_pending() {
    // Changes fall on the first piece that starts at or after their time.
    while (!pending_.empty() && static_cast<int32_t>(clock - pending_.front().time) >= 0) {
        change c = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (c.streaming) {
            stream = std::move(c.g);
            set_process(&rig_source::process_stream);
            get_plug(0)->TransmitState(clock, ST_RUN);
        } else {
            stream = nullptr;
            value = c.value;
            set_process(&rig_source::process_value);
            get_plug(0)->TransmitState(clock, ST_STATIC);
        }
    }
}

void rig_source::process_value(int offset, int count) {
    apply_pending();
    // apply_pending may just have installed a generator, so this piece must already stream. The
    // second apply_pending there finds nothing more due, as the clock has not moved.
    if (stream) return process_stream(offset, count);
    for (int i = 0; i < count; ++i) out_[offset + i] = value;
}

void rig_source::process_stream(int offset, int count) {
    apply_pending();
    if (!stream) return process_value(offset, count);
    // The generator gets engine time, not a buffer position: clock belongs to the piece's first
    // sample, so offset is left out of the sum.
    for (int i = 0; i < count; ++i) out_[offset + i] = stream(clock + static_cast<uint32_t>(i));
}

void rig_capture::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal In", DR_IN, DT_AUDIO, "0", "", 0, "",
                      &in_);
}

void rig_capture::on_plug_state_change(uint32_t time, connector*, state_type s) {
    states.push_back({time, s});
}

void rig_capture::process_record(int offset, int count) {
    // An input without a buffer records zeros, so the sample count still matches the samples run.
    for (int i = 0; i < count; ++i) samples.push_back(in_ ? in_[offset + i] : 0.0f);
}

module_rig::module_rig(int sub_block_size, double sample_rate) : engine(&app) {
    engine.SetSubBlockSize(sub_block_size);
    engine.SetSampleRate(sample_rate);
}

module_rig::~module_rig() {
    // Wires first, so no module is left pointing at a freed neighbour.
    auto unwire = [](ug_base& m) {
        for (int i = 0; i < m.plug_count(); ++i) m.get_plug(i)->DeleteConnectors();
    };
    for (auto& m : captures_) unwire(*m);
    for (auto& m : modules_) unwire(*m);
    for (auto& m : sources_) unwire(*m);
    captures_.clear();
    modules_.clear();
    sources_.clear();
}

void module_rig::add_module(ug_base* m) {
    // Numbering and opening happen once, in start(); a module added later would get neither.
    if (started_) throw std::logic_error("module_rig: add before start");
    modules_.emplace_back(m);
    make_plugs(*m, engine);
}

void module_rig::adopt_module(ug_base* m) {
    if (started_) throw std::logic_error("module_rig: add before start");
    modules_.emplace_back(m);
    // Unlike add_module this makes no plugs, because the module brings its own; it only needs the
    // engine.
    m->set_engine(&engine);
}

rig_source& module_rig::constant(float value) {
    // Held by pointer, so the returned reference stays valid when the vector grows.
    sources_.push_back(std::make_unique<rig_source>());
    rig_source& s = *sources_.back();
    s.value = value;
    make_plugs(s, engine);
    return s;
}

rig_source& module_rig::constant(float value, ug_base& module, int input_plug) {
    rig_source& s = constant(value);
    connect(s, 0, module, input_plug);
    return s;
}

rig_source& module_rig::stream(rig_source::generator g) {
    rig_source& s = constant(0.0f);
    // Set directly instead of queued: open() finds the generator and announces ST_RUN from the
    // beginning.
    s.stream = std::move(g);
    return s;
}

void module_rig::connect(ug_base& from, int output_plug, ug_base& to, int input_plug) {
    connect_plugs(from.get_plug(output_plug), to.get_plug(input_plug));
}

rig_capture& module_rig::capture(ug_base& module, int output_plug) {
    captures_.push_back(std::make_unique<rig_capture>());
    rig_capture& c = *captures_.back();
    make_plugs(c, engine);
    connect(module, output_plug, c, 0);
    return c;
}

void module_rig::set_value_text(ug_base& module, int plug, const CString& text) {
    UPlug* p = module.get_plug(plug);
    // Outside a container an unwired input holds its value itself.
    if (p->direction != DR_OUT && p->connectors.empty())
        p->ParseValue(text);
    else
        p->SetValueText(text);
}

void module_rig::start() {
    int n = 100000;
    // Higher numbers run first. One source and two modules get 100000, 99995 and 99991, and
    // captures get 0 to come last.
    for (auto& s : sources_) s->sort_number = n--;
    for (auto& m : modules_) m->sort_number = (n -= 4);
    for (auto& c : captures_) c->sort_number = 0;
    engine.Start(nullptr);
    for (auto& s : sources_) s->open();
    for (auto& m : modules_) m->open();
    for (auto& c : captures_) c->open();
    started_ = true;
}

void module_rig::run(int samples, int block_size) {
    if (!started_) start();
    // Without a block size everything is one block; run(100, 30) makes blocks of 30, 30, 30 and
    // 10.
    if (block_size <= 0) block_size = samples;
    while (samples > 0) {
        int n = samples < block_size ? samples : block_size;
        if (!engine.RunBlock(n)) throw std::runtime_error("module_rig: block failed");
        samples -= n;
    }
}
