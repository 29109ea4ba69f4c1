#pragma once
// Envelopes whose segment rates and levels are input pins: ug_envelope
// starts segments from them; "ADSR" (ug_adsr) and "8 Stage Env"
// (ug_8_stage) only bind their pins.
//
// A rate input of V volts takes 2^(V - 20/3) seconds for a full-scale
// change (9.84 ms at 0 V, 10.08 s at 10 V). Static rates and levels make
// counted linear ramps; a streaming rate, level or "Overall Level" input is
// followed sample by sample. The end segment always ramps to 0.
//
// Audio thread, except construction, the pin list and open.

#include "modules/signal/ug_envelope_base.h"

class ug_envelope : public ug_envelope_base {
public:
    static constexpr int max_segments = 8;

    ug_envelope();

    // The Gate starts and releases; a change of "Overall Level" or of the
    // running segment's rate or level restarts the segment from the present
    // level.
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void start_segment() override;

protected:
    float default_level[max_segments] = {}; // target of a segment without a level plug
    UPlug* rate_plug[max_segments] = {};
    UPlug* level_plug[max_segments] = {};

private:
    bool in_segments(int seg) const { return seg >= 0 && seg < segment_count && seg < max_segments; }
    int seg_follow(int offset, int count);
    int seg_rate_stream(int offset, int count);
    int seg_rate_level_stream(int offset, int count);
    // The crossing routines' stop: level = t, written at i, then the next
    // segment (which writes sample i again).
    int stop_at(int offset, int i, float t);
    float step_at(int index) const;

    const float* level_in_ = nullptr; // the running segment's streaming level input
    const float* rate_in_ = nullptr;  // its streaming rate input, none while static
    float fixed_step_ = 0.0f;         // the step of a static rate input
};

// "ADSR": attack to 10 V, decay to "Sustain" held while the gate is high,
// release to 0.
class ug_adsr : public ug_envelope {
public:
    ug_adsr();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_gate, pn_attack, pn_decay, pn_sustain, pn_release, pn_overall_level, pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
};

// "8 Stage Env": eight rate/level pairs with a chosen sustain and end segment.
class ug_8_stage : public ug_envelope {
public:
    ug_8_stage() = default;
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it: segment n has its rate at
    // pn_rate_0 + 2n and its level one after.
    enum pin : int {
        pn_gate,
        pn_rate_0,
        pn_level_0,
        pn_rate_1,
        pn_level_1,
        pn_rate_2,
        pn_level_2,
        pn_rate_3,
        pn_level_3,
        pn_rate_4,
        pn_level_4,
        pn_rate_5,
        pn_level_5,
        pn_rate_6,
        pn_level_6,
        pn_rate_7,
        pn_level_7,
        pn_overall_level,
        pn_signal_out,
        pn_sustain_segment,
        pn_end_segment
    };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
};
