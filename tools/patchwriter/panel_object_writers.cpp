// Writers of the panel objects, the panel group, the tab box and the
// self-drawing module without a value (keys of a class node; defaults in
// brackets):
//   control_ob_base: the CUG fields, "reference" (object) [null],
//       "panel_rect" [0, 0, 0, 0]
//   control_ob, control_ob_bitmap, control_ob_bitmap_tinted,
//       control_ob_bitmap_joystick, control_ob_text, control_ob_list: the
//       control_ob_base fields, "records" (arrays of three int32) [none],
//       then the -1 that ends them unless "terminated" is false [true]
//   control_group_ob: the control_ob_base fields, "children" (nodes) [none]
//       and the null that ends them
//   CTabBox: the control_ob_base fields, "box_rect" [0, 0, 0, 0], "members"
//       [none]: [node, page int32] pairs (a node alone: its page is not
//       written), then the null that ends them
//   Ctl_SelfDrawing2, Ctl_Keyboard2: the CUG fields, "panel_rect"
//       [0, 0, 0, 0]
//   Ctl_WaveShape, Ctl_WaveShape2: the CUG fields, then from version
//       95271 "panel_rect" [0, 0, 0, 0]
//   CPanelBox2: from version 41 the document-object part (docob_writers.h),
//       "title" text ["Group"], "panel_rect" [0, 0, 200, 150]
#include "tools/patchwriter/class_writers.h"
#include "tools/patchwriter/docob_writers.h"

#include <climits>

namespace qv::patch {

namespace {

int32_t int32_in(const json::value& v) {
    const int64_t n = v.as_int();
    if (n < INT32_MIN || n > INT32_MAX) v.fail("a 32-bit integer");
    return static_cast<int32_t>(n);
}

void write_base(object_writer& w, const json::value& n) {
    write_module_part(w, n);
    w.object(n, "reference");
    w.rect(n, "panel_rect");
}

void write_panel_object(object_writer& w, const json::value& n) {
    write_base(w, n);
    if (const json::value* records = n.take("records"))
        for (const json::value& r : records->as_array()) {
            const auto& fields = r.as_array();
            if (fields.size() != 3) r.fail("a record is three 32-bit integers");
            for (const json::value& f : fields) w.out().int32(int32_in(f));
        }
    const json::value* terminated = n.take("terminated");
    if (!terminated || terminated->as_bool()) w.out().int32(-1);
}

void write_group(object_writer& w, const json::value& n) {
    write_base(w, n);
    if (const json::value* children = n.take("children"))
        for (const json::value& c : children->as_array()) w.object_value(c);
    w.out().null_object();
}

void write_tab_box(object_writer& w, const json::value& n) {
    write_base(w, n);
    w.rect(n, "box_rect");
    if (const json::value* members = n.take("members"))
        for (const json::value& m : members->as_array()) {
            const auto& pair = m.as_array();
            if (pair.empty() || pair.size() > 2) m.fail("a member is [node, page]");
            w.object_value(pair[0]);
            if (pair.size() == 2) w.out().int32(int32_in(pair[1]));
        }
    w.out().null_object();
}

void write_self_drawing2(object_writer& w, const json::value& n) {
    write_module_part(w, n);
    w.rect(n, "panel_rect");
}

void write_wave_shape(object_writer& w, const json::value& n) {
    write_module_part(w, n);
    if (w.version() >= 95271) w.rect(n, "panel_rect");
}

void write_panel_group(object_writer& w, const json::value& n) {
    if (w.version() > 40) write_docob_part(w, n);
    w.text(n, "title", "Group");
    if (n.find("panel_rect"))
        w.rect(n, "panel_rect");
    else
        w.out().rect(0, 0, 200, 150);
}

} // namespace

void register_panel_object_class_writers(class_writer_table& t) {
    t.add({"control_ob_base", 1, &write_base});
    for (const char* cls : {"control_ob", "control_ob_bitmap", "control_ob_bitmap_tinted", "control_ob_bitmap_joystick",
                            "control_ob_text", "control_ob_list"})
        t.add({cls, 1, &write_panel_object});
    t.add({"control_group_ob", 1, &write_group});
    t.add({"CTabBox", 1, &write_tab_box});
    t.add({"CPanelBox2", 1, &write_panel_group});
    t.add({"Ctl_SelfDrawing2", 1, &write_self_drawing2});
    t.add({"Ctl_Keyboard2", 1, &write_self_drawing2});
    t.add({"Ctl_WaveShape", 1, &write_wave_shape});
    t.add({"Ctl_WaveShape2", 1, &write_wave_shape});
}

} // namespace qv::patch
