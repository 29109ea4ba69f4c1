#pragma once
// "Clipper": limits a signal between two voltages given as signals. The
// high limit is tested first: with crossed limits an input above "Hi Limit"
// gets it, and one at or below it (so below "Lo Limit") gets "Lo Limit".
//
// Pins: 0 "Signal In", 1 "Hi Limit", 2 "Lo Limit", 3 "Signal Out".
// Threads: the engine's thread.

#include "engine/ug_base.h"

class ug_clipper : public ug_base {
public:
    ug_clipper();

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_hi_limit, pn_lo_limit, pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

private:
    void process_stream(int offset, int count);
    void process_static(int offset, int count);

    float* input_ = nullptr;
    float* output_ = nullptr;
    float* hi_ = nullptr;
    float* lo_ = nullptr;
};
