#pragma once
// UFreqResp ("Freq Response Test"): the engine half of the frequency
// response panel. It lists its pins and keeps the result table its document
// owns (GetDisplayArray 0), but measures nothing: its outputs keep their
// first values and the table is never written.
//
// Build thread.

#include "engine/ug_base.h"

class display_array;

class UFreqResp : public ug_base {
public:
    enum pin : int { pn_signal_in, pn_osc_freq, pn_flt_freq, pn_test_points };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // Computes nothing, so it rests from the start.
    void open() override;

    double test_points() const { return test_points_; }
    const display_array* result_table() const { return result_table_; }

private:
    display_array* result_table_ = nullptr;
    double test_points_ = 0.0;
};
