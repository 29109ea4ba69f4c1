#pragma once
// Module types of early versions, kept so that old patches load with their
// wiring intact: "Switch", "Switch2" and "Button". They list the old pins so
// the document's plugs still match, tell the user at open that the module is
// disabled, and otherwise do nothing: no signal passes, outputs stay at 0 and
// values set on their pins are kept nowhere of theirs.
//
// Engine's thread, except construction and the pin lists.

#include "engine/ug_base.h"

class ug_obsolete : public ug_base {
public:
    static constexpr const char* disabled_text =
        " This patch contains an obsolete module, it will be disabled";

    // ug_base's open, then the message (one per module, each build).
    void open() override;
};

// "Switch": one input to one of four outputs.
class ug_obs_USwitch_v1 : public ug_obsolete {
public:
    enum pin : int { pn_choice, pn_input, pn_output_1, pn_output_2, pn_output_3, pn_output_4 };
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
};

// "Switch2": one of four inputs to one output.
class ug_obs_USwitch2_v1 : public ug_obsolete {
public:
    enum pin : int { pn_choice, pn_input_1, pn_input_2, pn_input_3, pn_input_4, pn_output };
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
};

// "Button": the DSP side of the old push button, whose panel face the
// current push-button document still shows.
class ug_obs_UPushButton : public ug_obsolete {
public:
    enum pin : int {
        pn_channel,
        pn_midi_in,
        pn_midi_out,
        pn_controller_id,
        pn_ignore_program_change,
        pn_nrpn,
        pn_signal_out,
        pn_inverse_out,
        pn_lo_value,
        pn_hi_value,
        pn_toggle,
    };
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
};
