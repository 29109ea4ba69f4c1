/*
 * Watches a voice's inputs and queues a suspend to its note source when they have gone quiet after
 * release. State changes update inputs_running_ and restart countdown_ in check_inputs; run() then
 * tests both, along with the voice's own flags and release time.
 */
#include "modules/midi/ug_voice_monitor.h"

#include "engine/QvAudioMaster.h"
#include "engine/Voice.h"
#include "engine/connector.h"
#include "engine/ug_container.h"

#include <new>

ug_voice_monitor::ug_voice_monitor() {
    // After every module it watches.
    sort_number = 0;
}

ug_base* ug_voice_monitor::create_instance() {
    return new (std::nothrow) ug_voice_monitor;
}

ug_base* ug_voice_monitor::clone(clone_lookup& lookup) {
    ug_base* c = ug_adder::clone(lookup);
    auto* m = dynamic_cast<ug_voice_monitor*>(c);
    if (m && get_parent_container()) m->voice_ = get_parent_container()->newest_voice();
    return c;
}

void ug_voice_monitor::open() {
    ug_adder::open();
    set_process(&ug_base::process_nothing);
    // Taken as running until the first check, so the voice cannot be suspended before the input
    // states are known.
    inputs_running_ = ST_RUN;
    post_function_event<&ug_voice_monitor::check_inputs>(clock + 4);
}

void ug_voice_monitor::handle_event(ug_event* e) {
    if (e->kind == UET_STAT_CHANGE) {
        if (const connector* c = e->pointer_as<const connector>())
            inputs_.set_input_state(c, static_cast<state_type>(e->parm1));
        check_inputs();
        return;
    }
    ug_base::handle_event(e);
}

void ug_voice_monitor::check_inputs() {
    // Each state change restarts the wait, so a short gap between two streams does not count as
    // silence.
    countdown_ = get_engine()->sub_block_size();
    inputs_running_ = 0;
    for (state_type s : inputs_.states)
        if (s == ST_RUN) inputs_running_ = ST_RUN;
}

void ug_voice_monitor::run(int sample_count) {
    ug_base::run(sample_count);
    if (inputs_running_ || !voice_) return;
    // Stops counting once run out, so a long rest cannot wrap it.
    if (countdown_ >= 0) countdown_ -= sample_count;
    // A held voice is left alone however silent it is.
    if (countdown_ >= 0 || voice_->held || voice_->suspended) return;
    // Released more than the grace ago (wrap-safe).
    if (!time_before(voice_->release_time + release_grace, clock)) return;
    // Sent until the suspension takes effect and this module sleeps too.
    if (ug_base* source = voice_->note_source)
        source->add_event(source->new_event(clock, UET_SUSPEND, 0, 0, reinterpret_cast<intptr_t>(voice_)),
                          true);
}
