// Writers of the archive's test classes (their reader side is in the tests):
//   CTestItem      schema 1: "value" int32, "name" text
//   CTestGroup     schema 1: the CTestItem fields, "children" (object list),
//                  "link" (object reference), "labels" (text array)
//   CTestVersioned schema 3, versionable: "word" uint16
//   CTestContainer schema 1: "title" text, "off" bool, "fault" int32,
//                  "children" (object list)
//   CTestModule    schema 1: "title" text
//   CTestHostModule schema 1: the CTestContainer fields, "inputs" int32,
//                  "outputs" int32, "midi_in" bool, "midi_out" bool,
//                  "patch_select" bool, "programs" (text array),
//                  "params" (text array; a leading '>' marks an output)
//   CTestKnob      schema 1: a panel control's record (control_writers.cpp)
#include "tools/patchwriter/class_writers.h"

namespace qv::patch {

namespace {
void write_item(object_writer& w, const json::value& n) {
    w.int32(n, "value", 0);
    w.text(n, "name", "");
}

void write_test_group(object_writer& w, const json::value& n) {
    write_item(w, n);
    w.object_list(n, "children");
    w.object(n, "link");
    w.text_array(n, "labels");
}

void write_versioned(object_writer& w, const json::value& n) {
    w.uint16(n, "word", 0);
}

void write_test_container(object_writer& w, const json::value& n) {
    w.text(n, "title", "");
    w.boolean(n, "off", false);
    w.int32(n, "fault", 0);
    w.object_list(n, "children");
}

void write_test_host_module(object_writer& w, const json::value& n) {
    write_test_container(w, n);
    w.int32(n, "inputs", 0);
    w.int32(n, "outputs", 2);
    w.boolean(n, "midi_in", false);
    w.boolean(n, "midi_out", false);
    w.boolean(n, "patch_select", false);
    w.text_array(n, "programs");
    w.text_array(n, "params");
}

void write_test_module(object_writer& w, const json::value& n) {
    w.text(n, "title", "");
}
} // namespace

void register_test_class_writers(class_writer_table& t) {
    t.add({"CTestItem", 1, &write_item});
    t.add({"CTestGroup", 1, &write_test_group});
    t.add({"CTestVersioned", 3, &write_versioned});
    t.add({"CTestKnob", 1, &write_control_part});
    t.add({"CTestContainer", 1, &write_test_container});
    t.add({"CTestModule", 1, &write_test_module});
    t.add({"CTestHostModule", 1, &write_test_host_module});
}

} // namespace qv::patch
