#include "tests/engine/container_fixture.h"

container_rig::container_rig(int sub_block_size) {
    engine.SetSubBlockSize(sub_block_size);
    root.set_engine(&engine);
}

ug_container* container_rig::add_container(ug_container* parent) {
    auto* c = new ug_container;
    c->set_engine(&engine);
    (parent ? parent : &root)->add_module(c);
    return c;
}

UPlug* container_rig::add_wall(ug_container& c, int32_t direction, int32_t datatype) {
    auto* outside = new UPlug(&c, direction, datatype);
    c.add_plug(outside);
    outside->AllocateData();
    ug_base* io = c.get_io_module();
    auto* inside = new UPlug(io, direction == DR_IN ? DR_OUT : DR_IN, datatype);
    io->add_plug(inside);
    inside->AllocateData();
    outside->linked_plug = inside;
    return outside;
}

void container_rig::build() {
    root.flatten();
    root.sort_modules();
    root.SetupVoices();
    engine.Start(&root);
}

void audio_source::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                      &out_);
}

void audio_source::open() {
    ug_base::open();
    if (streaming) get_plug(0)->TransmitState(clock, ST_RUN);
}

void audio_source::set_static(float v) {
    value = v;
    slope = 0.0f;
    streaming = false;
    get_plug(0)->TransmitState(clock, ST_STATIC);
}

void audio_source::set_ramp(float v, float per_sample) {
    value = v;
    slope = per_sample;
    streaming = true;
    get_plug(0)->TransmitState(clock, ST_RUN);
}

void audio_source::process(int offset, int count) {
    for (int i = 0; i < count; ++i) {
        out_[offset + i] = value;
        value += slope;
    }
}

void audio_probe::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "", &in_);
}

void audio_probe::process(int offset, int count) {
    for (int i = 0; i < count; ++i) samples.push_back(in_ ? in_[offset + i] : 0.0f);
}
