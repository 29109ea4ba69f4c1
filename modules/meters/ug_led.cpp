/*
 * Drives a lamp or a peak meter, as mode_ selects, so mode_ must be set before open. The streaming
 * routine gathers the input into accumulated_, and a timed update turns that into the displayed
 * value. The update then posts itself again, or stops the timer and puts the module to sleep. A
 * change at the signal pin wakes it by restoring the routine and restarting the timer.
 */
#include "modules/meters/ug_led.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"

#include <algorithm>
#include <cmath>
#include <new>

ug_led::ug_led() {
    flags |= UGF_NO_VOICE_MONITOR | UGF_VOICE_BARRIER;
}

ug_base* ug_led::create_instance() {
    return new (std::nothrow) ug_led;
}

void ug_led::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING).hint("Input signal");
    pins.audio_in("Threshold", &threshold_)
        .default_text("3.333")
        .range("100, 0, 10, 0")
        .flags(IO_NO_VOICE_MARKING)
        .hint("Voltage where light switches on");
    pins.enum_param("Appearance", &appearance_).default_text("0").list("LED").hint("Not currently Used");
    list_midi_placeholders(pins);
}

void ug_led::list_midi_placeholders(pin_list& pins) {
    pins.midi_in("MIDI In", &midi_in_).default_text("0").flags(IO_HIDE_PIN);
    pins.midi_out("MIDI Out", &midi_out_).flags(IO_HIDE_PIN);
}

void ug_led::open() {
    ug_base::open();
    if (mode_ == mode_peak) {
        threshold_ = nullptr;
        streaming_ = static_cast<process_routine>(&ug_led::process_peak);
    } else {
        streaming_ = static_cast<process_routine>(&ug_led::process_threshold);
    }
    set_process(streaming_);
    // A rate of 44100 Hz gives 7350 samples between updates.
    const QvAudioMaster* e = get_engine();
    // Never 0: an update would queue itself at its own time for ever.
    interval_ = std::max(1, (e ? static_cast<int>(e->GetSampleRate()) : 44100) / 6);
    // The lamp's values are 0 and 100, so with -1 here its first update finds a difference and
    // publishes.
    display_.store(-1.0f, std::memory_order_relaxed);
    post_function_event<&ug_led::update>(clock);
    timer_running_ = true;
}

void ug_led::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    ug_base::on_plug_state_change(time, c, s);
    // A stop needs no action here: the timed update reads the pin's state and decides when to
    // sleep.
    if (!c || c->destination != get_plug(pn_signal_in) || s == ST_STOP) return;
    set_process(streaming_);
    // One update event at a time: a second would keep posting itself alongside the first.
    if (!timer_running_) {
        accumulated_ = 0.0f;
        timer_running_ = true;
        post_function_event<&ug_led::update>(time + static_cast<uint32_t>(interval_));
    }
    input_stopped_ = false;
}

void ug_led::publish(float v) {
    display_.store(v, std::memory_order_relaxed);
    request_refresh();
}

void ug_led::process_threshold(int offset, int count) {
    if (!signal_ || !threshold_) return;
    const float* in = signal_ + offset;
    const float* th = threshold_ + offset;
    for (int i = 0; i < count; ++i) {
        if (in[i] > th[i]) {
            // Lit until the next update: nothing more to look at.
            set_process(&ug_base::process_nothing);
            accumulated_ = 100.0f;
            // Publishes at once instead of waiting for the update, unless the lamp is already lit.
            if (display_value() != 100.0f) publish(100.0f);
            return;
        }
    }
}

void ug_led::process_peak(int offset, int count) {
    if (!signal_) return;
    const float* in = signal_ + offset;
    float a = accumulated_;
    for (int i = 0; i < count; ++i) a = std::max(a, in[i]);
    accumulated_ = a;
}

float ug_led::peak_position(float peak, int16_t response) {
    if (response != 0) return 100.0f * peak;
    // A peak of 0.5 gives 90, and 0.05, 20 decibels lower, gives 67.5. The inner limit keeps zero
    // and negative peaks out of log10; they come to -180 and are raised to -100.
    const double p = 22.5 * std::log10(std::max(2.0 * peak, 1e-12)) + 90.0;
    return static_cast<float>(std::max(p, -100.0));
}

void ug_led::update() {
    if (mode_ == mode_peak)
        update_peak();
    else
        update_led();
}

void ug_led::update_led() {
    if (accumulated_ != display_value()) publish(accumulated_);
    // The flag holds what the previous update saw, so a stopped input gets one more interval
    // before the module sleeps.
    if (input_stopped_) {
        timer_running_ = false;
        set_process(&ug_base::process_sleep);
    } else {
        set_process(streaming_);
        accumulated_ = 0.0f;
        post_function_event<&ug_led::update>(clock + static_cast<uint32_t>(interval_));
    }
    input_stopped_ = get_plug(pn_signal_in)->state != ST_RUN;
}

void ug_led::update_peak() {
    const float shown = display_value();
    const float p = peak_position(accumulated_, response_);
    // A rise is shown at once, a fall by at most 20 per update: from 90 towards 10 the meter shows
    // 70, 50, 30, 10.
    const float d = std::max(p - shown, -20.0f);
    if (p != shown) publish(shown + d);
    const UPlug* in = get_plug(pn_signal_in);
    const float v = in->GetSampleValue();
    // The timer goes on while the input runs, its value differs from the last peak or the meter is
    // still moving. The next peak starts from the present value, so a steady input is held.
    if (v != accumulated_ || d != 0.0f || in->state == ST_RUN) {
        post_function_event<&ug_led::update>(clock + static_cast<uint32_t>(interval_));
        accumulated_ = v;
    } else {
        // Settled on a still input: nothing to watch until it changes.
        timer_running_ = false;
        set_process(&ug_base::process_sleep);
    }
}
