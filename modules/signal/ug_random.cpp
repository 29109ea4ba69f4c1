/*
 * Turns a state change that finds the trigger true into one random draw, which output_ ramps to.
 * Once the ramp reports that it may sleep, the module switches to the sleeping routine until
 * another draw.
 */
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

void ug_random::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.bool_in("Trigger in", &trigger_).default_text("1").flags(IO_AUDIO_INPUT);
    pins.audio_out("Output");
}

void ug_random::open() {
    ug_base::open();
    output_.attach(get_plug(pn_output));
    // The sequence is shared by the whole process, so opening one module restarts it for the
    // others too.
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
