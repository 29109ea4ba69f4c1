/*
 * Decides in two passes which plugs a DSP module gets and which stored record each stands for. The
 * first pass sorts the document's records by the pin they name, dropping those that need no DSP
 * plug and listing misfits as left out. The second walks the pins in order and turns the sorted
 * records into slots, so slot order does not depend on how pins are mixed in the document.
 */
#include "engine/document_plug_layout.h"

#include "engine/dsp_document_module.h"

namespace {

bool valid_direction(int32_t d) {
    return d >= DR_IN && d <= DR_PARAMETER;
}

bool valid_datatype(int32_t t) {
    return t >= DT_ENUM && t <= DT_LAST;
}

// A pass-through pin mirrors whatever it is wired to.
bool is_variable(const InterfaceObject& pin) {
    return (pin.GetFlags() & IO_VARIABLE) || pin.GetDirection() == DR_CONTAINER_IO;
}

bool takes_many(const InterfaceObject& pin) {
    // A pass-through pin takes many plugs even when its flags don't say so.
    return document_plug_layout::is_repeatable(pin.GetFlags()) || pin.GetDirection() == DR_CONTAINER_IO;
}

// Whether the stored plug may stand for the pin it names.
bool fits(const document_plug_info& info, const InterfaceObject& pin) {
    if (!document_plug_layout::has_dsp_plug(pin.GetFlags())) return false;
    // A variable pin's plugs take their direction and type from the document.
    if (is_variable(pin)) return valid_direction(info.direction) && valid_datatype(info.datatype);
    return info.direction == pin.GetDirection() && info.datatype == pin.GetDatatype();
}

} // namespace

bool document_plug_layout::has_dsp_plug(int32_t pin_flags) {
    return !(pin_flags & IO_UI_FEATURE) || (pin_flags & IO_PATCH_STORE);
}

bool document_plug_layout::is_repeatable(int32_t pin_flags) {
    return (pin_flags & (IO_AUTODUPLICATE | IO_VARIABLE)) != 0;
}

document_plug_layout::document_plug_layout(const InterfaceObjectArray& pins, const dsp_document_module& doc) {
    std::vector<std::vector<int>> stored(pins.size());
    const int n = doc.GetPlugCount();
    for (int i = 0; i < n; ++i) {
        const document_plug_info info = doc.GetPlugInfo(i);
        if (!has_dsp_plug(info.flags) || info.unused_spare) continue;
        // A feature made from no pin (index -1) belongs to the document side.
        if ((info.flags & IO_UI_FEATURE) && info.pin_index < 0) continue;
        const bool named = info.pin_index >= 0 && static_cast<size_t>(info.pin_index) < pins.size();
        // An index of -1 wraps to a huge value here, so k may be used only when named holds.
        const auto k = static_cast<size_t>(info.pin_index);
        if (!named || !fits(info, pins[k])) {
            left_out_.push_back(i);
            continue;
        }
        stored[k].push_back(i);
    }
    for (size_t k = 0; k < pins.size(); ++k) {
        const int32_t f = pins[k].GetFlags();
        if (!has_dsp_plug(f)) continue;
        const int pin = static_cast<int>(k);
        if (takes_many(pins[k])) {
            for (int i : stored[k]) slots_.push_back({pin, i, false});
            continue;
        }
        // With plain record 4, copy 7 and plain record 9 stored for one pin, the slots are 4 (from
        // the pin) and 7, and 9 is left out. With none stored, the slot still appears, with -1.
        slots_.push_back({pin, stored[k].empty() ? -1 : stored[k][0], true});
        for (size_t j = 1; j < stored[k].size(); ++j) {
            const int i = stored[k][j];
            // The record's own flags decide here, as the pin itself is not repeatable.
            if (is_repeatable(doc.GetPlugInfo(i).flags))
                slots_.push_back({pin, i, false});
            else
                left_out_.push_back(i);
        }
    }
}
