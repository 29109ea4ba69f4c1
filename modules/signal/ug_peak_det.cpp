/*
 * Rectifies the input and smooths it with a one-pole filter whose factor depends on whether the
 * magnitude lies above or below the current level. State changes on the rate pins refresh stored
 * coefficients and pick the routine: one using that stored pair, or one working out both
 * coefficients at every sample while either rate streams. The level carries over between blocks
 * and from one routine to the other.
 */
#include "modules/signal/ug_peak_det.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/finite_values.h"

#include <cmath>
#include <new>

namespace {
// A level tiny beside this is rounded away by the sum, so a decaying tail reaches 0 instead of
// lingering in slow denormals; ordinary levels are too large to change.
constexpr float anti_denormal = 1e-18f;

float follow(float level, float x, float attack, float decay) {
    x = std::fabs(x);
    // With level 0.2, input -0.6 and attack 0.9 the result is 0.6 + (0.2 - 0.6) x 0.9 = 0.24: a
    // factor nearer 1 moves more slowly.
    float next = x + (level - x) * (x > level ? attack : decay);
    next += anti_denormal;
    next -= anti_denormal;
    return next;
}
} // namespace

ug_peak_det::ug_peak_det() {
    set_process(&ug_peak_det::follow_static);
}

ug_base* ug_peak_det::create_instance() {
    return new (std::nothrow) ug_peak_det;
}

void ug_peak_det::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &in_).default_text("0").hint("Input signal");
    pins.audio_in("Attack", &attack_)
        .default_text("8")
        .hint("Rate at which current_level rises to track input level");
    pins.audio_in("Decay", &decay_)
        .default_text("7")
        .hint("Rate at which current_level falls to track input level");
    pins.audio_out("Signal Out", &out_).default_text("0").hint("current_level Signal");
}

float ug_peak_det::coefficient(float r, double sample_rate) {
    // Written so that NaN also takes the floor. A negative rate would give a factor above 1, and
    // the level would run away from the input.
    const double rate = r > 0.001f ? double{r} : 0.001;
    return static_cast<float>(std::exp(-100.0 / (rate * sample_rate)));
}

void ug_peak_det::open() {
    ug_base::open();
    get_plug(pn_signal_out)->TransmitState(clock, ST_RUN);
}

void ug_peak_det::on_plug_state_change(uint32_t, connector* c, state_type) {
    const double sr = get_engine()->GetSampleRate();
    if (c->destination == get_plug(pn_attack))
        attack_coef_ = coefficient(get_plug(pn_attack)->GetSampleValue(), sr);
    if (c->destination == get_plug(pn_decay))
        decay_coef_ = coefficient(get_plug(pn_decay)->GetSampleValue(), sr);
    reset_sleep_countdown();
    if (get_plug(pn_attack)->state == ST_RUN || get_plug(pn_decay)->state == ST_RUN)
        set_process(&ug_peak_det::follow_stream);
    else
        set_process(&ug_peak_det::follow_static);
}

void ug_peak_det::follow_static(int offset, int count) {
    const float attack = attack_coef_;
    const float decay = decay_coef_;
    float level = level_;
    for (int i = offset; i < offset + count; ++i) out_[i] = level = follow(level, in_[i], attack, decay);
    level_ = finite_values::clean_state(level);
}

void ug_peak_det::follow_stream(int offset, int count) {
    const double sr = get_engine()->GetSampleRate();
    float level = level_;
    for (int i = offset; i < offset + count; ++i)
        out_[i] = level = follow(level, in_[i], coefficient(attack_[i], sr), coefficient(decay_[i], sr));
    level_ = finite_values::clean_state(level);
}
