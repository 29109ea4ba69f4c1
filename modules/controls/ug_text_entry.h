#pragma once
// ug_text_entry: the DSP side of "Text Entry". It passes its document
// control's text for the current program to the inputs wired to "Text Out"
// whenever the panel, a restore or a program change sets it; a program
// whose text equals the current one is sent again all the same.
//
// Engine's thread. The text is a copy the UI side published for the slot
// (dsp_control_slots::GetSlotText), never the UI's own string.

#include "engine/ug_control.h"

class ug_text_entry : public ug_control {
public:
    // Pin (and plug) order after the six of ug_control, as stored patches
    // rely on it.
    enum pin : int {
        pn_text_out = 6,
        pn_show_title,
    };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;

    // The glide flag means nothing to a text.
    void restore_value(int32_t program, bool glide) override;

    const CString& get_text() const { return text_; }

private:
    CString text_;
};
