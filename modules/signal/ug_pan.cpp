/*
 * Scales one signal into two outputs, or blends two signals into one, with a pair of gains derived
 * from a single position. A plug change works out the gains while the controls are steady and
 * picks the process routine; when a control streams, the routine works them out for each sample
 * instead. With nothing streaming, the static routine renders until a countdown ends and then puts
 * the module to sleep, and the next plug change wakes it by choosing a routine again. The
 * cross-fade reuses the pan's gains, tables and buffers but has its own plug handling and loops.
 */
#include "modules/signal/ug_pan.h"

#include "engine/connector.h"
#include "modules/signal/level_curves.h"

#include <algorithm>
#include <new>

namespace {
enum : int16_t { law_linear = 0, law_sine = 1 };

// The order gives the value of Fade Law: 0 is linear, 1 reads the sine table, and 2 reaches the
// square root table as the remaining case in choose_table().
const char* const fade_laws = "Equal Intensity (0dB), Equal Power(+3dB), Sqr Root";
} // namespace

// --- pan ---------------------------------------------------------------------

ug_pan::ug_pan() {
    set_process(&ug_pan::process_static);
}

ug_base* ug_pan::create_instance() {
    return new (std::nothrow) ug_pan;
}

void ug_pan::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input", &in_).default_text("0").flags(IO_NO_VOICE_MARKING).hint("Audio signal input");
    pins.audio_in("Pan", &pan_).default_text("0").range("5,-5,5,-5").hint("-5V = Left, +5V = Right");
    pins.audio_out("Left Out", &left_).default_text("5");
    pins.audio_out("Right Out", &right_).default_text("5");
    pins.audio_in("Volume", &volume_)
        .default_text("8")
        .hint("Controls the Volume of the input signal. 10 V = original volume, 0 V = silence");
    pins.enum_param("Fade Law", &fade_law_)
        .default_text("1")
        .list(fade_laws)
        .hint("Chooses different cross fade laws");
}

void ug_pan::open() {
    sqrt_table_ = level_curves::equal_power_table(*this);
    sin_table_ = level_curves::sin_equal_power_table(*this);
    db_table_ = level_curves::decibel_table(*this);
    choose_table();
    ug_base::open();
    // Inputs without a wire read silence.
    in_ = silence_.or_silence(in_, *this);
    pan_ = silence_.or_silence(pan_, *this);
    volume_ = silence_.or_silence(volume_, *this);
}

void ug_pan::choose_table() {
    selected_table_ = fade_law_ == law_sine ? sin_table_ : sqrt_table_;
}

// Volume is left out, because the pan multiplies it in afterwards and the cross-fade has none.
// Under the linear law w = 0.25 gives 0.25 on the left and 0.75 on the right.
void ug_pan::set_gains(float p) {
    const float w = level_curves::fade_position(p);
    if (fade_law_ == law_linear) {
        left_gain_ = w;
        right_gain_ = 1.0f - w;
    } else {
        left_gain_ = selected_table_->GetValueInterpolated(w);
        right_gain_ = selected_table_->GetValueInterpolated(1.0f - w);
    }
}

void ug_pan::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    // Without a connector the index is -1, which matches no pin, so only the routine and the
    // output states are worked out again.
    const int plug = c ? c->destination->GetIndex() : -1;
    const UPlug* input = get_plug(pn_input);
    const UPlug* pan = get_plug(pn_pan);
    const UPlug* volume = get_plug(pn_volume);
    if (plug == pn_fade_law) choose_table();
    // Gains are set here for steady controls; the streaming loops work out their own. set_gains()
    // overwrites both gains, so the volume has to be applied after it.
    if ((plug == pn_volume || plug == pn_pan || plug == pn_fade_law) && s < ST_RUN) {
        set_gains(pan->GetSampleValue());
        const float v = level_curves::pan_volume(volume->GetSampleValue(), *db_table_);
        left_gain_ *= v;
        right_gain_ *= v;
    }

    // The routine picked next is provisional: go_static is final only after the input and volume
    // values have been checked, and it then overrides the choice.
    bool go_static = false;
    if (pan->state == ST_RUN || volume->state == ST_RUN) {
        if (fade_law_ == law_linear)
            set_process(&ug_pan::process_linear_stream);
        else
            set_process(&ug_pan::process_table_stream);
    } else if (input->state == ST_RUN) {
        set_process(&ug_pan::process_static_gains);
    } else {
        go_static = true;
    }
    state_type out = std::max({input->state, pan->state, volume->state});
    // A steady input of 0 gives 0 whatever the controls do, so a streaming Pan or Volume need not
    // keep the outputs running. The out < ST_RUN test below then sets go_static.
    if (input->state != ST_RUN && input->GetSampleValue() == 0.0f) out = ST_STATIC;
    // The negated comparison also counts a NaN volume as none.
    if (volume->state != ST_RUN && !(volume->GetSampleValue() > 0.0f)) {
        // No volume at all (the curve gives 0 at and below 0 V).
        out = ST_STATIC;
        go_static = true;
    } else if (out < ST_RUN) {
        go_static = true;
    }
    if (go_static) {
        set_process(&ug_pan::process_static);
        reset_sleep_countdown();
    }
    if (out < ST_RUN) out = ST_STATIC;
    get_plug(pn_left_out)->TransmitState(time, out);
    get_plug(pn_right_out)->TransmitState(time, out);
}

// A mark on Input is required together with one on Pan or Volume; marks on both controls alone
// give false.
bool ug_pan::has_flagged_input() const {
    return (get_plug(pn_input)->flags & PF_MARKED) &&
           ((get_plug(pn_pan)->flags & PF_MARKED) || (get_plug(pn_volume)->flags & PF_MARKED));
}

void ug_pan::process_static_gains(int offset, int count) {
    const float l = left_gain_;
    const float r = right_gain_;
    const float* in = in_ + offset;
    float* left = left_ + offset;
    float* right = right_ + offset;
    for (int i = 0; i < count; ++i) {
        left[i] = l * in[i];
        right[i] = r * in[i];
    }
}

void ug_pan::process_static(int offset, int count) {
    process_static_gains(offset, count);
    // The countdown is in samples and each block is rendered before it is charged. With 100 left
    // and blocks of 64 it goes to 36, then to -28, and sleep starts with the following call.
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void ug_pan::process_linear_stream(int offset, int count) {
    const float* in = in_ + offset;
    const float* pan = pan_ + offset;
    const float* vol = volume_ + offset;
    float* left = left_ + offset;
    float* right = right_ + offset;
    for (int i = 0; i < count; ++i) {
        // Both controls are read for every sample even if only one streams, so the buffer of the
        // steady one has to hold its value throughout.
        const float v = level_curves::pan_volume(vol[i], *db_table_);
        const float w = level_curves::fade_position(pan[i]);
        left[i] = v * w * in[i];
        right[i] = v * (1.0f - w) * in[i];
    }
}

void ug_pan::process_table_stream(int offset, int count) {
    const float* in = in_ + offset;
    const float* pan = pan_ + offset;
    const float* vol = volume_ + offset;
    float* left = left_ + offset;
    float* right = right_ + offset;
    // Serves both the sine and the square root law; choose_table() has already decided which table
    // this is.
    const ULookup& table = *selected_table_;
    for (int i = 0; i < count; ++i) {
        const float v = level_curves::pan_volume(vol[i], *db_table_);
        const float w = level_curves::fade_position(pan[i]);
        left_gain_ = table.GetValueInterpolated(w) * v;
        right_gain_ = table.GetValueInterpolated(1.0f - w) * v;
        left[i] = left_gain_ * in[i];
        right[i] = right_gain_ * in[i];
    }
}

// --- cross-fade ----------------------------------------------------------------
// Input A lives in the pan's input buffer, Mix in its pan buffer, Signal Out
// in its left buffer; left_gain applies to Input B, right_gain to Input A.

ug_base* ug_cross_fade::create_instance() {
    return new (std::nothrow) ug_cross_fade;
}

void ug_cross_fade::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input A", &in_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Input B", &in_b_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Mix", &pan_)
        .default_text("0")
        .range("5,-5,5,-5")
        .hint("Varies the mix from +5V - Input A, to -5V - Input B");
    pins.audio_out("Signal Out", &left_).default_text("5");
    pins.enum_param("Fade Law", &fade_law_)
        .default_text("1")
        .list(fade_laws)
        .hint("Chooses different cross fade laws");
}

void ug_cross_fade::open() {
    ug_pan::open();
    // The pan's open() has dealt with Input A and Mix, but it does not know this buffer.
    in_b_ = or_silence(in_b_);
}

// Replaces the pan's handler instead of calling it, because the pins are numbered differently and
// there is no Volume. For the same reason the gains from set_gains() are used as they are.
void ug_cross_fade::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    const int plug = c ? c->destination->GetIndex() : -1;
    const UPlug* a = get_plug(pn_input_a);
    const UPlug* b = get_plug(pn_input_b);
    const UPlug* mix = get_plug(pn_mix);
    if (plug == pn_fade_law) choose_table();
    if ((plug == pn_mix || plug == pn_fade_law) && s < ST_RUN) set_gains(mix->GetSampleValue());

    state_type out = std::max(a->state, b->state);
    if (mix->state == ST_RUN) {
        if (fade_law_ == law_linear)
            set_process(&ug_cross_fade::process_linear_stream);
        else
            set_process(&ug_cross_fade::process_table_stream);
        // A streaming Mix makes the output stream even if both inputs are steady; unlike the pan,
        // there is no shortcut for inputs at 0.
        out = ST_RUN;
    } else if (out == ST_RUN) {
        set_process(&ug_cross_fade::process_static_gains);
    } else {
        set_process(&ug_cross_fade::process_static);
        reset_sleep_countdown();
        out = ST_STATIC;
    }
    get_plug(pn_signal_out)->TransmitState(time, out);
}

void ug_cross_fade::process_static_gains(int offset, int count) {
    const float l = left_gain_;
    const float r = right_gain_;
    const float* a = in_ + offset;
    const float* b = in_b_ + offset;
    float* out = left_ + offset;
    // With the linear law and w = 0.25 this is a quarter of Input B plus three quarters of Input
    // A.
    for (int i = 0; i < count; ++i) out[i] = b[i] * l + a[i] * r;
}

void ug_cross_fade::process_static(int offset, int count) {
    process_static_gains(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void ug_cross_fade::process_linear_stream(int offset, int count) {
    const float* a = in_ + offset;
    const float* b = in_b_ + offset;
    const float* mix = pan_ + offset;
    float* out = left_ + offset;
    for (int i = 0; i < count; ++i) {
        const float w = level_curves::fade_position(mix[i]);
        // The weights add up to 1, so two equal inputs pass through at their own level wherever
        // Mix stands.
        out[i] = (1.0f - w) * a[i] + w * b[i];
    }
}

void ug_cross_fade::process_table_stream(int offset, int count) {
    const float* a = in_ + offset;
    const float* b = in_b_ + offset;
    const float* mix = pan_ + offset;
    float* out = left_ + offset;
    const ULookup& table = *selected_table_;
    for (int i = 0; i < count; ++i) {
        const float w = level_curves::fade_position(mix[i]);
        // The table is read at w for Input B and at 1 - w for Input A, the same pairing as in
        // set_gains(), so the balance holds when Mix stops streaming.
        left_gain_ = table.GetValueInterpolated(w);
        right_gain_ = table.GetValueInterpolated(1.0f - w);
        out[i] = right_gain_ * a[i] + left_gain_ * b[i];
    }
}
