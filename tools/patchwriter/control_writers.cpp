// Writers of panel-control modules (keys of a class node; defaults in
// brackets):
//   CControl: the CUG fields, then from version 19: from version 84
//       "parameter_id" int32 [0]; the slots: "slot_count" int32 [the length
//       of the slot list], then at most one slot list: "int_slots" (int32
//       each), "double_slots" (64-bit float each) or "text_slots" (a text
//       array with its own count); the slot list must match the slot type of
//       the module type. Then "panel_rect" [0, 0, 0, 0], and from version 61
//       "hint" text.
//   Ctl_Slider, Ctl_Text, Ctl_PushButton, Ctl_Combo, Cosc_sf,
//       Ctl_SamplePlay2, Ctl_SelfDrawing, Ctl_Keyboard, Ctl_LED,
//       Ctl_PeakMeter, Ctl_VoltMeter, Ctl_FreqResp, Ctl_tty, Ctl_Env_Edit,
//       ui_control2, ui_param_float_out: CControl's fields (slider, push
//       button, meters and level out keep double slots, the list selector,
//       the response display, the console and the old keyboard int slots,
//       the text entry, the SoundFont modules and the envelope editor text
//       slots).
//   Ctl_FreqAn, Ctl_GenProg: CControl's fields with int slots.
//   Ctl_PatchSel: from version 50 the CUG fields; below it the old record,
//       CControl's fields with int slots.
#include "tools/patchwriter/class_writers.h"

#include <cstdint>

namespace qv::patch {

void write_control_part(object_writer& w, const json::value& n) {
    const int v = w.version();
    write_module_part(w, n);
    if (v >= 19) {
        if (v >= 84) w.int32(n, "parameter_id", 0);
        const json::value* ints = n.take("int_slots");
        const json::value* doubles = n.take("double_slots");
        const json::value* texts = n.take("text_slots");
        if ((ints != nullptr) + (doubles != nullptr) + (texts != nullptr) > 1)
            n.fail("a control stores one kind of slot list");
        const json::value* list = ints ? ints : doubles ? doubles : texts;
        const int64_t length = list ? static_cast<int64_t>(list->as_array().size()) : 0;
        const int64_t count = w.int_of(n, "slot_count", length, INT32_MIN, INT32_MAX);
        w.out().int32(static_cast<int32_t>(count));
        if (ints) {
            for (const json::value& x : ints->as_array()) {
                const int64_t i = x.as_int();
                if (i < INT32_MIN || i > INT32_MAX) x.fail("an int slot is a 32-bit number");
                w.out().int32(static_cast<int32_t>(i));
            }
        } else if (doubles) {
            for (const json::value& x : doubles->as_array()) w.out().float64(x.as_number());
        } else if (texts) {
            w.text_array_value(*texts);
        }
    }
    w.rect(n, "panel_rect");
    if (v >= 61) w.text(n, "hint", "");
}

namespace {

void write_patch_select(object_writer& w, const json::value& n) {
    if (w.version() >= 50)
        write_module_part(w, n);
    else
        write_control_part(w, n);
}

} // namespace

void register_control_class_writers(class_writer_table& t) {
    t.add({"CControl", 1, &write_control_part});
    t.add({"Ctl_Slider", 1, &write_control_part});
    t.add({"Ctl_Text", 1, &write_control_part});
    t.add({"Ctl_PushButton", 1, &write_control_part});
    t.add({"Ctl_Combo", 1, &write_control_part});
    t.add({"Cosc_sf", 1, &write_control_part});
    t.add({"Ctl_SamplePlay2", 1, &write_control_part});
    t.add({"Ctl_SelfDrawing", 1, &write_control_part});
    t.add({"Ctl_Keyboard", 1, &write_control_part});
    for (const char* cls : {"Ctl_LED", "Ctl_PeakMeter", "Ctl_VoltMeter", "Ctl_FreqResp", "Ctl_tty", "Ctl_Env_Edit"})
        t.add({cls, 1, &write_control_part});
    // The analyser's and GenProg's faces.
    t.add({"Ctl_FreqAn", 1, &write_control_part});
    t.add({"Ctl_GenProg", 1, &write_control_part});
    t.add({"ui_control2", 1, &write_control_part});
    t.add({"ui_param_float_out", 1, &write_control_part});
    t.add({"Ctl_PatchSel", 1, &write_patch_select});
}

} // namespace qv::patch
