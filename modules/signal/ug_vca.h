#pragma once
// "VCA": multiplies "Signal" by a gain taken from "Volume" through one of
// four response curves (Exponential, Linear, Decibel, Decibel (old)); 10 V
// is gain 1.0 in every one. A static or certainly silent configuration
// writes its value for one sleep countdown and leaves the run list.
//
// Audio thread, except construction, the pin list and open.

#include "engine/ug_base.h"
#include "modules/signal/silent_block.h"

#include <cstdint>

class ULookup;

class ug_vca : public ug_base {
public:
    ug_vca();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal, pn_volume, pn_output, pn_response };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    // Both "Signal" and "Volume" reached by the voice marking.
    bool has_flagged_input() const override;

    float get_gain() const { return gain_; }

private:
    void choose_table();
    bool volume_silent(float v) const;

    void process_static(int offset, int count);
    void process_static_gain(int offset, int count);
    void process_linear_stream(int offset, int count);
    void process_curve_stream(int offset, int count);

    float gain_ = 0.0f;
    int16_t response_ = 1;
    ULookup* exponential_ = nullptr;
    ULookup* decibel_ = nullptr;
    ULookup* decibel_old_ = nullptr;
    const ULookup* table_ = nullptr; // for the response
    float* signal_ = nullptr;
    float* volume_ = nullptr;
    float* out_ = nullptr;
    silent_block silence_;
};
