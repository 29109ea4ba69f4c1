/*
 * Carries a signal across a gap between two unwired modules, so that a loop can be closed with one
 * sub-block of delay. The two sides know each other only through their partner_ pointers, which
 * link sets and clone sets again for new voices. Through them the input side writes samples into
 * the output side's block and posts stream states to it as events. Voice marks and numbers cross
 * the same way, downstream from the input side and upstream from the output side.
 */
#include "modules/signal/ug_feedback_delay.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"

#include <algorithm>
#include <new>

namespace {} // namespace

// --- input side --------------------------------------------------------------

ug_feedback_delay::ug_feedback_delay() {
    set_process(&ug_feedback_delay::process_copy);
}

ug_base* ug_feedback_delay::create_instance() {
    return new (std::nothrow) ug_feedback_delay;
}

void ug_feedback_delay::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Audio In", &input_).default_text("0").flags(IO_NO_VOICE_MARKING);
    // Neither output gets a buffer variable here, because link aliases both plugs to those of the
    // output side, where the samples and the delay time are written.
    pins.audio_out("Audio Out").default_text("5");
    pins.audio_out("Delay Time Out")
        .default_text("5")
        .hint("The delay in milliseconds that this module adds to the signal (OUTPUT ONLY).");
}

ug_feedback_delay_out* ug_feedback_delay::make_output_side(dsp_document_module* doc) {
    auto* out = new (std::nothrow) ug_feedback_delay_out;
    if (!out) return nullptr;
    try {
        out->setup_from_document(doc);
    } catch (...) {
        // Nothing owns or points at the new module yet, so it is deleted here before the exception
        // goes on. Linking comes after setup for the same reason: a failed setup leaves no pointer
        // to a deleted partner.
        delete out;
        throw;
    }
    link(out);
    return out;
}

void ug_feedback_delay::unlink() {
    // The partner may point at another input side, as when a clone shares the output side of voice
    // 0. Clearing its pointer then would cut the link of that other pair.
    if (partner_ && partner_->partner() == this) partner_->set_partner(nullptr);
    partner_ = nullptr;
    for (const char* name : {"Audio Out", "Delay Time Out"})
        if (UPlug* mine = get_plug_by_name(name)) mine->alias = nullptr;
}

void ug_feedback_delay::link(ug_feedback_delay_out* out) {
    partner_ = out;
    // A null partner is just stored; clearing the aliases is the work of unlink.
    if (!out) return;
    out->set_partner(this);
    for (const char* name : {"Audio Out", "Delay Time Out"}) {
        UPlug* mine = get_plug_by_name(name);
        UPlug* theirs = out->get_plug_by_name(name);
        if (mine && theirs) mine->alias = theirs;
    }
}

ug_base* ug_feedback_delay::clone(clone_lookup& lookup) {
    auto* c = static_cast<ug_feedback_delay*>(ug_base::clone(lookup));
    if (!c || !partner_) return c;
    // Whichever side is cloned second completes the link; a partner that is
    // not cloned stays with voice 0 and only the new clone points at it.
    if (auto* pc = dynamic_cast<ug_feedback_delay_out*>(lookup.find_clone(partner_))) {
        // If this side is cloned first, no clone of a polyphonic partner is found and c stays
        // unlinked. The output side's clone then finds c and sets both pointers.
        c->partner_ = pc;
        pc->set_partner(c);
    } else if (!(partner_->flags & UGF_POLYPHONIC)) {
        c->partner_ = partner_;
    }
    return c;
}

void ug_feedback_delay::open() {
    // Feeding nothing, this side is numbered 0 like the sinks, and it must
    // run after them all: a sink reading the output side's block (the host
    // output) would else read it as this side has just written it, with no
    // delay. Numbering is over, and the run list keeps -1 after every 0.
    sort_number = -1;
    ug_base::open();
    set_process(&ug_feedback_delay::process_copy);
}

void ug_feedback_delay::on_plug_state_change(uint32_t time, connector*, state_type s) {
    // The output side announces the state one sub-block later, in step with
    // the samples it then carries.
    if (partner_) {
        // With a sub-block of 96 samples, a change at time 1000 is announced by the output side at
        // 1096. The state travels in the event's parm1.
        const auto delay = static_cast<uint32_t>(get_engine()->sub_block_size());
        partner_->add_event(partner_->new_event(time + delay, UET_FEEDBACK_STATE, s), true);
    }
    if (s == ST_RUN) {
        set_process(&ug_feedback_delay::process_copy);
    } else {
        // A static input is still copied until the countdown ends, so that its value gets into the
        // partner's block before this side sleeps.
        set_process(&ug_feedback_delay::process_copy_count);
        reset_sleep_countdown();
    }
}

void ug_feedback_delay::process_copy(int offset, int count) {
    float* to = partner_ ? partner_->audio_out() : nullptr;
    if (!to || !input_) return;
    // The offset is the same in both blocks, which keeps the delay at one whole sub-block wherever
    // in the block a call starts.
    std::copy_n(input_ + offset, count, to + offset);
}

void ug_feedback_delay::process_copy_count(int offset, int count) {
    process_copy(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void ug_feedback_delay::propagate_downstream_mark() {
    ug_base::propagate_downstream_mark();
    // The output side does not override the downstream calls, so the base version runs there and
    // the mark does not bounce back to this side.
    if (partner_) partner_->propagate_downstream_mark();
}

void ug_feedback_delay::propagate_voice_downstream(int32_t voice) {
    ug_base::propagate_voice_downstream(voice);
    if (partner_) partner_->propagate_voice_downstream(voice);
}

// --- output side -------------------------------------------------------------

ug_feedback_delay_out::ug_feedback_delay_out() {
    set_process(&ug_feedback_delay_out::process_delay_time);
}

ug_base* ug_feedback_delay_out::create_instance() {
    return new (std::nothrow) ug_feedback_delay_out;
}

void ug_feedback_delay_out::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("", &unused_).default_text("0");
    pins.audio_out("Audio Out", &audio_out_).default_text("5");
    pins.audio_out("Delay Time Out", &delay_time_).default_text("5");
}

ug_base* ug_feedback_delay_out::clone(clone_lookup& lookup) {
    auto* c = static_cast<ug_feedback_delay_out*>(ug_base::clone(lookup));
    if (!c || !partner_) return c;
    if (auto* pc = dynamic_cast<ug_feedback_delay*>(lookup.find_clone(partner_))) {
        c->partner_ = pc;
        pc->set_partner(c);
    } else if (!(partner_->flags & UGF_POLYPHONIC)) {
        c->partner_ = partner_;
    }
    return c;
}

void ug_feedback_delay_out::open() {
    ug_base::open();
    // The delay is constant while the engine runs, so its state is announced once, here, and
    // process_delay_time only has to fill the block.
    get_plug(pn_delay_time_out)->TransmitState(clock, ST_STATIC);
}

void ug_feedback_delay_out::handle_event(ug_event* e) {
    if (e->kind == UET_FEEDBACK_STATE) {
        // The timestamp already includes the sub-block of delay added by the input side, so it is
        // passed on unchanged.
        get_plug(pn_audio_out)->TransmitState(e->timestamp, static_cast<state_type>(e->parm1));
        return;
    }
    ug_base::handle_event(e);
}

void ug_feedback_delay_out::process_delay_time(int offset, int count) {
    const QvAudioMaster* e = get_engine();
    // 1 V per millisecond of delay: one sub-block, in tens of milliseconds.
    const auto ms = static_cast<float>(e->sub_block_size() / e->GetSampleRate() * 100.0);
    // For 96 samples at 48000 Hz the value is 0.2, which is 2 V for 2 ms, as 1.0 stands for 10 V.
    std::fill_n(delay_time_ + offset, count, ms);
    sleep_countdown -= count;
    // Sleeping ends only this fill. "Audio Out" is written by the input side and goes on changing
    // meanwhile.
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void ug_feedback_delay_out::propagate_upstream_mark() {
    ug_base::propagate_upstream_mark();
    // The mirror of the input side's downstream calls: what reaches this side from the modules it
    // feeds continues at the input side.
    if (partner_) partner_->propagate_upstream_mark();
}

void ug_feedback_delay_out::propagate_voice_upstream(int32_t voice) {
    ug_base::propagate_voice_upstream(voice);
    if (partner_) partner_->propagate_voice_upstream(voice);
}
