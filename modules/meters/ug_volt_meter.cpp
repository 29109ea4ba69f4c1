/*
 * Averages the input, or its square, block by block and hands the result to the display from a
 * timer. process_dc or process_rms, as the mode asks, updates average_; update, a function event
 * that posts itself again, copies it to the atomic display_ and asks for a refresh. Once the input
 * has stopped and an update finds nothing new, timer and processing end until on_plug_state_change
 * starts both again.
 */
#include "modules/meters/ug_volt_meter.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"

#include <algorithm>
#include <cmath>
#include <new>

ug_volt_meter::ug_volt_meter() {
    flags |= UGF_NO_VOICE_MONITOR | UGF_VOICE_BARRIER;
}

ug_base* ug_volt_meter::create_instance() {
    return new (std::nothrow) ug_volt_meter;
}

void ug_volt_meter::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING).hint("Input signal");
    pins.enum_param("Mode", &mode_)
        .default_text("0")
        .list("DC,AC RMS")
        .hint("Choose between DC Average Voltage, or AC RMS Voltage Readout");
    pins.enum_param("Update Rate", &update_rate_)
        .default_text("0")
        .list("Regular=2, Fast=5")
        .hint("Chooses how often the display is updated");
    pins.midi_in("MIDI In", &midi_in_).default_text("0").flags(IO_HIDE_PIN);
    pins.midi_out("MIDI Out", &midi_out_).flags(IO_HIDE_PIN);
}

int ug_volt_meter::update_interval() const {
    // 0 or less (the default, or a damaged patch) counts as twice a second.
    const int rate = update_rate_ > 0 ? update_rate_ : 2;
    const QvAudioMaster* e = get_engine();
    // At 44100 samples per second, rate 2 gives 22050 samples and rate 5 gives 8820.
    return std::max(1, (e ? static_cast<int>(e->GetSampleRate()) : 44100) / rate);
}

void ug_volt_meter::select_routine() {
    streaming_ = mode_ == mode_ac_rms ? static_cast<process_routine>(&ug_volt_meter::process_rms)
                                      : static_cast<process_routine>(&ug_volt_meter::process_dc);
}

void ug_volt_meter::open() {
    ug_base::open();
    select_routine();
    set_process(streaming_);
    // average_ starts at 0, so -1 makes the first update see a difference and publish even a
    // silent input.
    display_.store(-1.0f, std::memory_order_relaxed);
    post_function_event<&ug_volt_meter::update>(clock);
    timer_running_ = true;
}

void ug_volt_meter::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    ug_base::on_plug_state_change(time, c, s);
    if (c && c->destination == get_plug(pn_mode))
        select_routine();
    else if (s == ST_STOP)
        return;
    set_process(streaming_);
    if (!timer_running_) {
        timer_running_ = true;
        post_function_event<&ug_volt_meter::update>(time + static_cast<uint32_t>(update_interval()));
    }
    // update tests this flag before it sets it anew, so after a change the timer runs at least two
    // more times before the module can sleep.
    input_stopped_ = false;
}

// Each step folds m <= span samples in: avg := (sum + (span - m) avg) / span.
// Longer pieces go in several steps, so the weight of the old average never
// turns negative.
void ug_volt_meter::process_dc(int offset, int count) {
    if (!signal_) return;
    const float* in = signal_ + offset;
    float avg = average_;
    for (int done = 0; done < count;) {
        const int m = std::min(count - done, span);
        float sum = 0.0f;
        for (int i = 0; i < m; ++i) sum += in[done + i];
        // The factor 0.001 is 1 / span, so the two must change together. With 64 samples of 0.5
        // and an old average of 0, the sum is 32 and the result 0.032.
        avg = (sum + static_cast<float>(span - m) * avg) * 0.001f;
        done += m;
    }
    average_ = avg;
}

void ug_volt_meter::process_rms(int offset, int count) {
    if (!signal_) return;
    const float* in = signal_ + offset;
    float avg = average_;
    for (int done = 0; done < count;) {
        const int m = std::min(count - done, span);
        float sum = 0.0f;
        for (int i = 0; i < m; ++i) sum += in[done + i] * in[done + i];
        avg = (sum + static_cast<float>(span - m) * avg) * 0.001f;
        done += m;
    }
    average_ = avg;
}

void ug_volt_meter::update() {
    bool changed = false;
    const float shown = display_value();
    if (average_ != shown) {
        // A NaN differs even from itself and would count as a change at each update. It is
        // published once; the next update then finds both values non-finite and clears the
        // average.
        if (std::isfinite(shown) || std::isfinite(average_)) {
            display_.store(average_, std::memory_order_relaxed);
            request_refresh();
            changed = true;
        } else {
            average_ = 0.0f; // nothing finite to show: start again
        }
    }
    if (input_stopped_ && !changed) {
        timer_running_ = false;
        set_process(&ug_base::process_sleep);
    } else {
        set_process(streaming_);
        post_function_event<&ug_volt_meter::update>(clock + static_cast<uint32_t>(update_interval()));
    }
    input_stopped_ = get_plug(pn_signal_in)->state != ST_RUN;
}
