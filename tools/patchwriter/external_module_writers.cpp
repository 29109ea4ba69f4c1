// Writers of external modules' document objects (keys of a class node;
// defaults in brackets):
//   CPlugin: the CUG fields, "module_id" text [""] (the module type's id
//       in its library; the "type" of the document-object part is the
//       same id when the patch is made from the library's types)
//   CPlugin2: CPlugin's, then "panel_rect" [0, 0, -1, -1] (the module's
//       place on the panel, unset)
#include "tools/patchwriter/class_writers.h"

namespace qv::patch {

namespace {

void write_external_module(object_writer& w, const json::value& n) {
    write_module_part(w, n);
    w.text(n, "module_id", "");
}

void write_external_module_with_face(object_writer& w, const json::value& n) {
    write_external_module(w, n);
    if (n.find("panel_rect")) {
        w.rect(n, "panel_rect");
        return;
    }
    for (int32_t side : {0, 0, -1, -1}) w.out().int32(side);
}

} // namespace

void register_external_module_class_writers(class_writer_table& t) {
    t.add({"CPlugin", 1, &write_external_module});
    t.add({"CPlugin2", 1, &write_external_module_with_face});
}

} // namespace qv::patch
