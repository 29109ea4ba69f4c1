#pragma once
// Where a DSP module's plugs come from when it is built from a document
// module. The stored plug records are outside input: a record whose pin
// index names no pin, whose direction or data type is not its pin's (any
// valid one for a variable or pass-through pin), or that is a second plain
// record of a pin that takes one plug, is left out. Slots follow pin order,
// each pin's records in stored order. A fixed pin's first slot is made from
// its description (binding the module's variable) whether or not the
// document has a record for it, so fixed pin k is plug k as long as no
// copies come before it; copies (records flagged 0x08 or 0x40) and the
// plugs of repeatable pins are made from their direction and type alone.
// For a sound document, whose plugs are stored in pin order, this is the
// stored order.
//
// Build thread.

#include "engine/InterfaceObject.h"

#include <vector>

class dsp_document_module;

class document_plug_layout {
public:
    struct slot {
        int pin;            // index into the pins
        int document_plug;  // the document plug it stands for; -1: none
        bool from_pin;      // made from the pin's description, else from the record's kind
    };

    document_plug_layout(const InterfaceObjectArray& pins, const dsp_document_module& doc);

    const std::vector<slot>& slots() const { return slots_; }
    // Document plugs that would have had a DSP plug and fit no pin.
    const std::vector<int>& left_out() const { return left_out_; }

    // Pins that never get a DSP plug: document-side features that are not
    // per-program parameters.
    static bool has_dsp_plug(int32_t pin_flags);
    // Pins that may have any number of plugs (spares, wall plugs).
    static bool is_repeatable(int32_t pin_flags);

private:
    std::vector<slot> slots_;
    std::vector<int> left_out_;
};
