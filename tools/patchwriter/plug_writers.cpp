// Writers of the document plugs (keys of a class node; defaults in brackets):
//   CPlug2 (schema 2), CPlugGui: "pin" int16 [0], "value" text, and from
//       version 36 "wires" (object list of CLine2 nodes or refs)
//   CPlugNameable: the CPlug2 fields, "name" text
//   CPlugControled: the CPlugNameable fields, "direction" int32 [0],
//       "datatype" int32 [5], "list" text
//   CPlugIO2: the CPlugNameable fields, "direction" uint16 [0], "partner"
//       (object), from version 94962 "datatype" uint16 [5]
//   CPlugFeature, CPlugFeature2, CPlugFeature4: the CPlug2 fields ("pin"
//       [-1]), "direction" int32 [0], "datatype" int32 [6], "feature" int32
//       [-1], "name" text, "list" text, from version 95162 "extra_flags"
//       int32 [0]
//   CPlugFeature3: the CPlugFeature fields, "relay" byte [0]
#include "tools/patchwriter/class_writers.h"

namespace qv::patch {

namespace {

void plug_fields(object_writer& w, const json::value& n, int16_t default_pin) {
    w.int16(n, "pin", default_pin);
    w.text(n, "value", "");
    if (w.version() >= 36) w.object_list(n, "wires");
}

void write_plug(object_writer& w, const json::value& n) {
    plug_fields(w, n, 0);
}

void write_nameable(object_writer& w, const json::value& n) {
    plug_fields(w, n, 0);
    w.text(n, "name", "");
}

void write_controled(object_writer& w, const json::value& n) {
    write_nameable(w, n);
    w.int32(n, "direction", 0);
    w.int32(n, "datatype", 5);
    w.text(n, "list", "");
}

void write_io(object_writer& w, const json::value& n) {
    write_nameable(w, n);
    w.uint16(n, "direction", 0);
    w.object(n, "partner");
    if (w.version() >= 94962) w.uint16(n, "datatype", 5);
}

void write_feature(object_writer& w, const json::value& n) {
    plug_fields(w, n, -1);
    w.int32(n, "direction", 0);
    w.int32(n, "datatype", 6);
    w.int32(n, "feature", -1);
    w.text(n, "name", "");
    w.text(n, "list", "");
    if (w.version() >= 95162) w.int32(n, "extra_flags", 0);
}

void write_feature3(object_writer& w, const json::value& n) {
    write_feature(w, n);
    w.byte(n, "relay", 0);
}

} // namespace

void register_plug_class_writers(class_writer_table& t) {
    t.add({"CPlug2", 2, &write_plug});
    t.add({"CPlugGui", 1, &write_plug});
    t.add({"CPlugNameable", 1, &write_nameable});
    t.add({"CPlugControled", 1, &write_controled});
    t.add({"CPlugIO2", 1, &write_io});
    t.add({"CPlugFeature", 1, &write_feature});
    t.add({"CPlugFeature2", 1, &write_feature});
    t.add({"CPlugFeature3", 1, &write_feature3});
    t.add({"CPlugFeature4", 1, &write_feature});
}

} // namespace qv::patch
