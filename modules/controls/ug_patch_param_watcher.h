#pragma once
// ug_patch_param_watcher: a container's hidden listener of the outputs that
// are the engine ends of patch parameters (the "P" output of the patch-memory
// out bridges). Each watched output feeds one input of its own here; every
// state the output announces, also with an unchanged value, sends the value
// it carries to the parameter's UI twin ("ppc").
//
// Made by the container while the engine is built; the twins ask it to
// watch as their "init" is read (on the building thread, before the first
// block). Engine's thread after.

#include "document/dsp_patch_parameter.h"
#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <vector>

class ug_patch_param_watcher : public ug_base, public patch_parameter_watcher {
public:
    // Pin (and plug) order; the watched inputs follow them.
    enum pin : int { pn_midi_in, pn_midi_out };

    ug_patch_param_watcher();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // An input of the twin's plug type, wired from the twin's output plug:
    // it takes the output's current value at once. Nothing for a twin
    // without a plug.
    void watch_parameter(dsp_patch_parameter_base* twin) override;

    // The twin that the watched input at plug index reports to; none.
    dsp_patch_parameter_base* twin_of(int plug_index) const;

private:
    // One per watched input, in plug order after the two pins. Kept here,
    // not in a plug of its own type: the base deletes plugs as plain plugs.
    std::vector<dsp_patch_parameter_base*> twins_; // not owned: the patch manager's
    midi_input midi_in_;
    midi_output midi_out_;
};
