// Writers of wires and the old window objects (keys of a class node;
// defaults in brackets):
//   CLine2: from version 37 the document-object part (docob_writers.h),
//       "source" and "destination" (objects: plug nodes or refs)
//   CGraphicObject: from version 8 "leading" int32 [-1], "old_parent"
//       (object, default null), "rect" [0, 0, 0, 0]
//   CLine: the CGraphicObject fields, "first" and "second" (objects)
//   CPanelBox: the CGraphicObject fields, "caption" text
#include "tools/patchwriter/class_writers.h"
#include "tools/patchwriter/docob_writers.h"

namespace qv::patch {

namespace {

void write_line2(object_writer& w, const json::value& n) {
    if (w.version() >= 37) write_docob_part(w, n);
    w.object(n, "source");
    w.object(n, "destination");
}

void write_graphic(object_writer& w, const json::value& n) {
    if (w.version() >= 8) w.int32(n, "leading", -1);
    w.object(n, "old_parent");
    w.rect(n, "rect");
}

void write_line(object_writer& w, const json::value& n) {
    write_graphic(w, n);
    w.object(n, "first");
    w.object(n, "second");
}

void write_panel_box(object_writer& w, const json::value& n) {
    write_graphic(w, n);
    w.text(n, "caption", "");
}

} // namespace

void register_wire_class_writers(class_writer_table& t) {
    t.add({"CLine2", 1, &write_line2});
    t.add({"CGraphicObject", 1, &write_graphic});
    t.add({"CLine", 1, &write_line});
    t.add({"CPanelBox", 1, &write_panel_box});
}

} // namespace qv::patch
