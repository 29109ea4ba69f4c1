#pragma once
// "Thrasher": the filter tester. It lists a signal input, frequency and
// resonance outputs and a number of test points, and computes nothing: its
// outputs stay at 0.

#include "engine/ug_base.h"

class UThrasher : public ug_base {
public:
    ~UThrasher() override;
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_freq, pn_resonance, pn_test_points };

    void list_interface(InterfaceObjectArray& pins) override;
    // Reseeds the process-wide random generator with the time, as the
    // tester always did.
    void open() override;

private:
    double test_points_ = 0;
    CString unused_;
};
