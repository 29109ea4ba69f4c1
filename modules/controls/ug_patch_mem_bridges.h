#pragma once
// The engine halves of the patch-memory bridges: each binds an input and an
// output to one shared cell, so a value arriving at the input is at once
// the output's, and announces the output as static whenever any input
// changes state (also with an unchanged value). No work per sample: they
// sleep while no event waits.
//
//   ug_param_enum_in2    "PatchMemListIn2"   "Value" -> "List Out"
//   ug_param_float_in2   "PatchMemFloatIn"   "Value" -> "Value Out"
//   ug_param_float_out2  "PatchMemFloatOut", "PatchMemFloatOutB"
//                                            "Value In" -> "P" (watched)
//   ug_param_text_in     "Patch Mem - Text in" "Value" -> "Text Out"
//
// The first three take their pins from the type's fixed pin table; the pin
// numbers below are that table's, the plug numbers count only the pins with
// an engine plug. Engine's thread after the build.

#include "engine/ug_base.h"

// One bridge over a cell of type T: pins in_pin and out_pin share it; plug
// out_plug is announced.
template <class T, int in_pin, int out_pin, int out_plug> class ug_patch_mem_bridge : public ug_base {
public:
    ug_patch_mem_bridge() { set_process(&ug_base::process_sleep); }
    void bind_pin_variable(int pin_index, UPlug* plug) override {
        if (pin_index != in_pin && pin_index != out_pin) return;
        plug->data = &cell_;
        plug->storage.word = 0;
    }
    void open() override {
        ug_base::open();
        set_process(&ug_base::process_sleep);
    }
    void on_plug_state_change(uint32_t time, connector*, state_type) override {
        if (plug_count() > out_plug) get_plug(out_plug)->TransmitState(time, ST_STATIC);
    }
    const T& value() const { return cell_; }

protected:
    T cell_{};
};

class ug_param_enum_in2 : public ug_patch_mem_bridge<int16_t, 1, 2, 1> {
public:
    enum pin : int { pn_name, pn_value, pn_list_out };
    enum plug : int { pl_value, pl_list_out };
    ug_base* create_instance() override;
};

class ug_param_float_in2 : public ug_patch_mem_bridge<float, 1, 5, 1> {
public:
    enum pin : int { pn_name, pn_value, pn_animation_position, pn_min_value, pn_max_value, pn_value_out };
    enum plug : int { pl_value, pl_value_out };
    ug_base* create_instance() override;
};

// "PatchMemFloatOut" and "PatchMemFloatOutB" (whose pins 1 "Value Out" and
// 4 "V" are panel-side) share the pin numbers that matter here.
class ug_param_float_out2 : public ug_patch_mem_bridge<float, 3, 2, 0> {
public:
    enum pin : int { pn_name, pn_value, pn_p, pn_value_in };
    enum plug : int { pl_p, pl_value_in };
    ug_base* create_instance() override;
};

class ug_param_text_in : public ug_patch_mem_bridge<CString, -1, -1, 1> {
public:
    enum pin : int { pn_value, pn_text_out, pn_file_dialog, pn_name };
    enum plug : int { pl_value, pl_text_out };
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;

private:
    bool file_dialog_ = false; // panel side only
};
