#pragma once
// "WaveShaper": every input sample through a 513-point transfer curve drawn
// as eleven points. The curve arrives as the text of the pin "shape"; the
// table is shared by all voices of one document module, and only voice 0
// rebuilds it.
//
// Engine thread, except open() (build thread).

#include "engine/ug_control.h"
#include "framework/CString.h"

class ULookup;

class ug_wave_shaper : public ug_control {
public:
    ug_wave_shaper();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it; "WaveShaper2" has the same pins.
    enum pin : int { pn_signal_in, pn_signal_out, pn_ignore_program_change, pn_shape };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    // The curve belongs to the patch, not to a program: nothing to restore.
    void restore_value(int32_t, bool) override {}

protected:
    // Voice 0 only: the shape text into the shared table.
    virtual void rebuild_curve(float* table);
    // The default text of the pin "shape": the identity curve.
    virtual const char* default_shape() const;

    CString shape_;

private:
    CString curve_table_name();
    void choose_routine();
    void process_shape(int offset, int count);
    void process_static(int offset, int count);

    ULookup* table_ = nullptr;
    float* in_ = nullptr;
    float* out_ = nullptr;
    // Listed for the document; program changes leave the curve whatever it says.
    bool ignore_program_change_ = false;
};
