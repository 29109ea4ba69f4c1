// Writers of containers, sub-panels and panel-box modules (keys of a class
// node; defaults in brackets):
//   CContainer (schema 95): the CUG fields (module_writers.cpp), then
//       up to version 9 "children" (object list), from version 10
//       "patch_manager" (object, from version 95270) [null] and "children"
//       (array of nodes: counted by an int32 below 95321, ended by a null
//       from 95321), from version 94951 "panel_rect" [0, 0, 0, 0],
//       "panel_view_rect" [30, 30, 530, 330], "structure_view_rect"
//       [0, 0, 500, 400], from version 28 "panel_scroll" and
//       "structure_scroll" [0, 0], from version 9 "view_flags" int32 [0],
//       from version 48 "skin" text ["default"], from version 50 to 95269
//       "program_names" (texts) and "current_program" int32 [0], from
//       version 94951 "hide_spare" byte [0]
//   CPortal: the document-object part, "source" text, "rect"
//       [0, 0, 200, 150], from version 68 "scroll_bars" int32 [0]
//   CUG2: the CUG fields, then "panel_rect" [0, 0, 0, 0]
#include "tools/patchwriter/class_writers.h"
#include "tools/patchwriter/docob_writers.h"

#include <climits>

namespace qv::patch {

namespace {

void rect_or(object_writer& w, const json::value& n, const char* key, int32_t l, int32_t t, int32_t r,
             int32_t b) {
    if (n.find(key))
        w.rect(n, key);
    else
        w.out().rect(l, t, r, b);
}

void point(object_writer& w, const json::value& n, const char* key) {
    const json::value* v = n.take(key);
    if (!v) {
        w.out().int32(0);
        w.out().int32(0);
        return;
    }
    const auto& a = v->as_array();
    if (a.size() != 2) v->fail("a point is [x, y]");
    for (const json::value& c : a) {
        const int64_t x = c.as_int();
        if (x < INT32_MIN || x > INT32_MAX) c.fail("out of range");
        w.out().int32(static_cast<int32_t>(x));
    }
}

void write_children(object_writer& w, const json::value& n) {
    const int v = w.version();
    if (v <= 9) {
        w.object_list(n, "children");
        return;
    }
    if (v >= 95270) w.object(n, "patch_manager");
    const json::value* list = n.take("children");
    static const std::vector<json::value> none;
    const std::vector<json::value>& items = list ? list->as_array() : none;
    if (v < 95321) w.out().int32(static_cast<int32_t>(items.size()));
    for (const json::value& item : items) w.object_value(item);
    if (v >= 95321) w.out().null_object();
}

void write_container(object_writer& w, const json::value& n) {
    const int v = w.version();
    write_module_part(w, n);
    write_children(w, n);
    if (v >= 94951) w.rect(n, "panel_rect");
    rect_or(w, n, "panel_view_rect", 30, 30, 530, 330);
    rect_or(w, n, "structure_view_rect", 0, 0, 500, 400);
    if (v >= 28) {
        point(w, n, "panel_scroll");
        point(w, n, "structure_scroll");
    }
    if (v >= 9) w.int32(n, "view_flags", 0);
    if (v >= 48) w.text(n, "skin", "default");
    if (v >= 50 && v < 95270) {
        w.text_array(n, "program_names");
        w.int32(n, "current_program", 0);
    }
    if (v >= 94951) w.byte(n, "hide_spare", 0);
}

void write_portal(object_writer& w, const json::value& n) {
    write_docob_part(w, n);
    w.text(n, "source", "");
    rect_or(w, n, "rect", 0, 0, 200, 150);
    if (w.version() >= 68) w.int32(n, "scroll_bars", 0);
}

void write_ug2(object_writer& w, const json::value& n) {
    write_module_part(w, n);
    w.rect(n, "panel_rect");
}

} // namespace

void register_container_class_writers(class_writer_table& t) {
    t.add({"CContainer", 95, &write_container});
    t.add({"CPortal", 1, &write_portal});
    t.add({"CUG2", 1, &write_ug2});
}

} // namespace qv::patch
