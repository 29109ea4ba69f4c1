#pragma once
// "Pan" (ug_pan) splits "Input" into "Left Out" and "Right Out" by the pan
// voltage (-5 V left, +5 V right) and a fade law, scaled by "Volume"
// through the decibel curve. "X-Mix" (ug_cross_fade) mixes "Input A"
// (+5 V) and "Input B" (-5 V) by "Mix" with the same fade laws. Fade laws:
// 0 Equal Intensity (linear gains), 1 Equal Power (sine), 2 Sqr Root.
//
// Static gains are worked out on each state change; a streaming pan,
// volume or mix is followed sample by sample. A static or certainly silent
// configuration writes its value for one sleep countdown and leaves the run
// list.
//
// Audio thread, except construction, the pin list and open.

#include "engine/ug_base.h"
#include "modules/signal/silent_block.h"

#include <cstdint>

class ULookup;

class ug_pan : public ug_base {
public:
    ug_pan();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_input, pn_pan, pn_left_out, pn_right_out, pn_volume, pn_fade_law };

    void list_interface(InterfaceObjectArray& pins) override;
    // The curves, then the table of the fade law.
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    // Plug 0 and plug 1 or 4 reached by the voice marking.
    bool has_flagged_input() const override;

    float get_left_gain() const { return left_gain_; }
    float get_right_gain() const { return right_gain_; }

protected:
    void choose_table();
    // left_gain and right_gain for a pan (or mix) value, by the fade law.
    void set_gains(float p);
    float* or_silence(float* p) { return silence_.or_silence(p, *this); }

    int16_t fade_law_ = 1;
    const ULookup* selected_table_ = nullptr;
    ULookup* sin_table_ = nullptr;
    ULookup* sqrt_table_ = nullptr;
    ULookup* db_table_ = nullptr;
    float left_gain_ = 0.0f;
    float right_gain_ = 0.0f;
    float* in_ = nullptr;
    float* pan_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;
    float* volume_ = nullptr;

private:
    silent_block silence_;

    void process_static_gains(int offset, int count);
    void process_static(int offset, int count);
    void process_linear_stream(int offset, int count);
    void process_table_stream(int offset, int count);
};

class ug_cross_fade : public ug_pan {
public:
    ug_cross_fade() { set_process(&ug_cross_fade::process_static); }
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_input_a, pn_input_b, pn_mix, pn_signal_out, pn_fade_law };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

private:
    void process_static_gains(int offset, int count);
    void process_static(int offset, int count);
    void process_linear_stream(int offset, int count);
    void process_table_stream(int offset, int count);

    float* in_b_ = nullptr;
};
