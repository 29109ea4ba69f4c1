// Writers of modules (keys of a class node; defaults in brackets):
//   CUG: from version 37 the document-object part (docob_writers.h),
//       "plugs" (object list of plug nodes), "title" text, up to version 7
//       "legacy_index" int32 [-1] (the type, in the module's own record),
//       "switched_off" uint16 [0], from version 37 "rect" (the structure
//       rectangle) [0, 0, 0, 0]
//   CUG_with_patches, CMidiAutomator, CControlPlugs, CUG_ui and the
//       patch-memory bridges (ui_param_enum_in2, ui_param_enum_in_B,
//       ui_param_float_in2, ui_param_float_out2, ui_param_float_out_b,
//       ui_param_text_in), the value converters (ui_float_scaler,
//       ui_animation_scaler_db, ui_bitmap_frame, ui_float_to_bool,
//       ui_int_to_list, ui_text_to_float), the steppers and the spring
//       (ui_incrementor, ui_incrementor2, ui_spring) and the fans
//       (ui_bool_splitter, ui_bools_to_enum, ui_enum_to_bools): the CUG
//       fields alone
#include "tools/patchwriter/class_writers.h"
#include "tools/patchwriter/docob_writers.h"

namespace qv::patch {

void write_module_part(object_writer& w, const json::value& n) {
    const int v = w.version();
    if (v >= 37) write_docob_part(w, n);
    w.object_list(n, "plugs");
    w.text(n, "title", "");
    if (v <= 7) w.int32(n, "legacy_index", -1);
    w.uint16(n, "switched_off", 0);
    if (v >= 37) w.rect(n, "rect");
}

void register_module_class_writers(class_writer_table& t) {
    t.add({"CUG", 1, &write_module_part});
    t.add({"CUG_with_patches", 1, &write_module_part});
    t.add({"CMidiAutomator", 1, &write_module_part});
    t.add({"CControlPlugs", 1, &write_module_part});
    for (const char* cls : {"CUG_ui", "ui_param_enum_in2", "ui_param_enum_in_B", "ui_param_float_in2",
                            "ui_param_float_out2", "ui_param_float_out_b", "ui_param_text_in"})
        t.add({cls, 1, &write_module_part});
    for (const char* cls : {"ui_float_scaler", "ui_animation_scaler_db", "ui_bitmap_frame", "ui_float_to_bool",
                            "ui_int_to_list", "ui_text_to_float", "ui_incrementor", "ui_incrementor2", "ui_spring",
                            "ui_bool_splitter", "ui_bools_to_enum", "ui_enum_to_bools", "ui_system_command"})
        t.add({cls, 1, &write_module_part});
}

} // namespace qv::patch
