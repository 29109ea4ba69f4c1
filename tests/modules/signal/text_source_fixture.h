#pragma once
// A text output for module tests: feeds a DT_TEXT input as a document's
// parameter would, announcing each new text with ST_STATIC.

#include "engine/UPlug.h"
#include "engine/ug_base.h"
#include "framework/CString.h"

class rig_text_source : public ug_base {
public:
    rig_text_source() { set_process(&ug_base::process_sleep); }
    ug_base* create_instance() override { return new rig_text_source; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(&text, pin_value_type::text, "Text Out", DR_OUT, DT_TEXT, "", "", 0, "", nullptr);
    }
    // From the test between runs: the new text, announced at time.
    void set(uint32_t time, const CString& t) {
        text = t;
        get_plug(0)->TransmitState(time, ST_STATIC);
    }

    CString text;
};
