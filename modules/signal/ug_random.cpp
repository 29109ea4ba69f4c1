#include "modules/signal/ug_random.h"

#include "framework/random.h"

#include <ctime>
#include <new>

ug_random::ug_random() {
    set_process(&ug_random::process_output);
}

ug_base* ug_random::create_instance() {
    return new (std::nothrow) ug_random;
}

void ug_random::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(&trigger_, pin_value_type::boolean, "Trigger in", DR_IN, DT_BOOL, "1", "", 1, "",
                      nullptr);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Output", DR_OUT, DT_AUDIO, "", "", 0, "",
                      nullptr);
}

void ug_random::open() {
    ug_base::open();
    output_.attach(get_plug(1));
    qv::srand15(static_cast<uint32_t>(std::time(nullptr)));
}

void ug_random::wake() {
    ug_base::wake();
    output_.reset_countdown();
}

void ug_random::on_plug_state_change(uint32_t time, connector*, state_type) {
    if (!trigger_) return;
    output_.set_value_ramped(time, static_cast<float>(qv::rand15()) * scale, 1);
    set_process(&ug_random::process_output);
}

void ug_random::process_output(int offset, int count) {
    bool may_sleep = true;
    output_.process(offset, count, may_sleep);
    if (may_sleep) set_process(&ug_base::process_sleep);
}
