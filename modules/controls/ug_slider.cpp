/*
 * Holds the control's value twice: value_ for the engine's thread and an atomic copy for display.
 * Restores and controller moves both go through set_current and then glide_to, which starts a ramp
 * on the output; process_ramp runs it and goes back to sleep when it is done.
 */
#include "modules/controls/ug_slider.h"

#include "engine/QvAudioMaster.h"
#include "engine/dsp_control_slots.h"
#include "engine/pin_list.h"

#include <new>

namespace {
const char* const appearance_list =
    "None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button (toggle),Plain Button, Small "
    "Knob, Small Button, Small Button (Toggle)";
}

// The numbers follow appearance_list, which counts on from None = -1: Button is 4, and the gap at
// 7 is Small Knob.
bool ug_slider::is_button(int appearance) {
    switch (appearance) {
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
        return true;
    default:
        return false;
    }
}

ug_slider::ug_slider() {
    // Stays in its voice's run list: a suspended voice still shows the value.
    flags |= UGF_NEVER_SLEEPS;
}

ug_base* ug_slider::create_instance() {
    return new (std::nothrow) ug_slider;
}

void ug_slider::list_interface(InterfaceObjectArray& list) {
    ug_control::list_interface(list);
    pin_list pins(list);
    pins.audio_out("Signal Out");
    pins.float_param("Lo Value", &lo_).default_text("0").hint("Minimum output value");
    pins.float_param("Hi Value", &hi_).default_text("10").hint("Maximum output value");
    pins.enum_param("Appearance", &appearance_)
        .default_text("1")
        .list(appearance_list)
        .hint("Sets the appearance of the control");
    // Panel only: the document side reads them.
    pins.unbound("Show Readout", DR_PARAMETER, DT_BOOL).default_text("1").hint("Adds text readout of value");
    pins.unbound("Show Title On Panel", DR_PARAMETER, DT_BOOL)
        .default_text("1")
        .hint("Leaves control's title blank on Control Panel");
}

void ug_slider::open() {
    ug_control::open();
    out_.attach(get_plug(pn_signal_out));
    // Length 0 puts out at once the value held so far, including one restored before the open.
    out_.set_value_ramped(clock, value_, 0);
    set_process(&ug_slider::process_ramp);
}

void ug_slider::wake() {
    ug_control::wake();
    out_.reset_countdown();
}

int32_t ug_slider::ramp_length() const {
    if (is_button(appearance_)) return button_ramp_length;
    const QvAudioMaster* e = get_engine();
    const double rate = e ? e->GetSampleRate() : QvAudioMaster::default_sample_rate;
    // At 44100 Hz this gives 1378 samples, about 31 ms.
    return static_cast<int32_t>(rate) / 32;
}

void ug_slider::set_current(float v) {
    value_ = v;
    shown_value_.store(v, std::memory_order_release);
}

void ug_slider::glide_to(int32_t length) {
    // The output is attached to its plug only in open, so until then a new value just waits in
    // value_.
    if (!(flags & UGF_OPEN)) return;
    out_.set_value_ramped(clock, value_, length);
    set_process(&ug_slider::process_ramp);
}

// Without slots the value stays as it was and is sent again. A stored 5 V becomes 0.5.
void ug_slider::restore_value(int32_t program, bool glide) {
    if (const dsp_control_slots* slots = get_control_slots())
        set_current(static_cast<float>(slots->GetSlotDouble(program) * 0.1));
    glide_to(glide ? ramp_length() : 0);
}

bool ug_slider::set_controller_value(float x) {
    // With bounds -5 and 5, a position of 0.75 is 2.5 V, held as 0.25. A position that gives the
    // value already held stops here, with no glide and no refresh.
    const float v = (lo_ + (hi_ - lo_) * x) * 0.1f;
    if (v == value_) return false;
    set_current(v);
    reactivate();
    glide_to(ramp_length());
    request_refresh();
    return true;
}

CString ug_slider::get_value_text() const {
    return CString::Formatted("%.3f", static_cast<double>(shown_value_.load(std::memory_order_acquire)) * 10.0);
}

bool ug_slider::get_value_precise(double& volts) const {
    volts = static_cast<double>(shown_value_.load(std::memory_order_acquire)) * 10.0;
    return true;
}

float ug_slider::get_value_as_float() {
    // Equal bounds have no position between them.
    if (hi_ == lo_) return 0.0f;
    // The inverse of set_controller_value: 0.25 with bounds -5 and 5 gives 0.75 again. Only the
    // lower end is limited, so a value beyond "Hi Value" gives more than 1.
    const float x = (value_ * 10.0f - lo_) / (hi_ - lo_);
    return x > 0.0f ? x : 0.0f;
}

void ug_slider::process_ramp(int offset, int count) {
    // Starts as true for out_ to clear while its ramp still needs calls; glide_to puts this
    // routine back for the next value.
    bool may_sleep = true;
    out_.process(offset, count, may_sleep);
    if (may_sleep) set_process(&ug_base::process_sleep);
}
