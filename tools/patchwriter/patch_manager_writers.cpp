// Writers of a container's patch manager and of bank and program files
// (keys; defaults in brackets):
//   CPatchManager (schema 1): "current" int32 [0]; "names", an array of
//       [program, "name"] pairs; above version 95310 "parameters", an array
//       of parameter records (plain objects, not class nodes), with a count
//       before them below version 95321 and from then on the end marker
//       "end_type" int32 [-1] after them.
//   A parameter record: "type" int32 (0 enum, 1 text, 4 bool, 6 float,
//       8 int), "key" int32 [0]; above 95310 "plug" (object); above 95390
//       "name" text; above 95400 "ignore_program_change" byte [0] and
//       "controller" int32 [-1]; above 95600 "private" byte [0]; then
//       "value_type" int32 [the type], "count" int32 [the number of values],
//       "values" (each in the type's encoding: int16, text, byte, float,
//       int32).
//   The "fx" form: a bank or program file. "kind" "fxp" or "fxb"; "id"
//       four characters ["QVdt"]; "fx_version" int32 [0]; "program_count"
//       int32 [1 for fxp, 128 for fxb]; "name" (fxp, at most 28 bytes);
//       "chunk", an array of content-form fields (a patch-memory stream is
//       written with them); "chunk_size" int32 [the chunk's length], for
//       damaged files. Header integers are big-endian.
#include "tools/patchwriter/class_writers.h"

#include <cstdint>
#include <string>

namespace qv::patch {

namespace {

void check_used(const json::value& n, const char* what) {
    n.refuse_unused(what, "field");
}

void write_value(object_writer& w, int type, const json::value& x) {
    switch (type) {
    case 0: {
        const int64_t v = x.as_int();
        if (v < INT16_MIN || v > INT16_MAX) x.fail("an enum value is a 16-bit number");
        w.out().int16(static_cast<int16_t>(v));
        break;
    }
    case 1:
        w.out().text(CString(x.as_string().c_str()));
        break;
    case 4:
        w.out().byte(x.is_bool() ? (x.as_bool() ? 1 : 0) : static_cast<uint8_t>(x.as_int() != 0));
        break;
    case 6:
        w.out().float32(static_cast<float>(x.as_number()));
        break;
    default: {
        const int64_t v = x.as_int();
        if (v < INT32_MIN || v > INT32_MAX) x.fail("an int value is a 32-bit number");
        w.out().int32(static_cast<int32_t>(v));
    }
    }
}

void write_parameter(object_writer& w, const json::value& n) {
    const int v = w.version();
    const int type = static_cast<int>(w.int_of(n, "type", 6, INT32_MIN, INT32_MAX));
    if (type != 0 && type != 1 && type != 4 && type != 6 && type != 8)
        n.fail("no parameter type " + std::to_string(type));
    w.out().int32(type);
    w.int32(n, "key", 0);
    if (v > 95310) w.object(n, "plug");
    if (v > 95390) w.text(n, "name", "");
    if (v > 95400) {
        w.byte(n, "ignore_program_change", 0);
        w.int32(n, "controller", -1);
    }
    if (v > 95600) w.byte(n, "private", 0);
    w.int32(n, "value_type", static_cast<int32_t>(type));
    const json::value* values = n.take("values");
    const int64_t length = values ? static_cast<int64_t>(values->as_array().size()) : 0;
    w.out().int32(static_cast<int32_t>(w.int_of(n, "count", length, INT32_MIN, INT32_MAX)));
    if (values)
        for (const json::value& x : values->as_array()) write_value(w, type, x);
    check_used(n, "a parameter record");
}

void write_manager(object_writer& w, const json::value& n) {
    const int v = w.version();
    w.int32(n, "current", 0);
    const json::value* names = n.take("names");
    const auto& pairs = names ? names->as_array() : std::vector<json::value>{};
    w.out().int32(static_cast<int32_t>(pairs.size()));
    for (const json::value& p : pairs) {
        const auto& two = p.as_array();
        if (two.size() != 2) p.fail("a program name is [program, \"name\"]");
        const int64_t program = two[0].as_int();
        if (program < INT32_MIN || program > INT32_MAX) two[0].fail("a program is a 32-bit number");
        w.out().int32(static_cast<int32_t>(program));
        w.out().text(CString(two[1].as_string().c_str()));
    }
    const json::value* params = n.take("parameters");
    if (v <= 95310) {
        if (params) params->fail("documents up to version 95310 hold no parameters in the manager");
        return;
    }
    const auto& list = params ? params->as_array() : std::vector<json::value>{};
    if (v < 95321) w.out().int32(static_cast<int32_t>(list.size()));
    for (const json::value& p : list) write_parameter(w, p);
    if (v >= 95321) w.int32(n, "end_type", -1);
}

void be32(archive_writer& out, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    out.bytes(b, 4);
}

uint32_t four(const json::value& n, const std::string& s) {
    if (s.size() != 4) n.fail("an fx id is four characters");
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

void write_fx(object_writer& w, const json::value& body) {
    const json::value* kind = body.take("kind");
    if (!kind || (kind->as_string() != "fxp" && kind->as_string() != "fxb"))
        body.fail("\"kind\" is \"fxp\" or \"fxb\"");
    const bool program = kind->as_string() == "fxp";
    const json::value* id = body.take("id");
    const uint32_t fx_id = id ? four(*id, id->as_string()) : four(body, "QVdt");

    archive_writer inner;
    object_writer chunk_writer(inner, default_class_writers(), w.version(), body);
    if (const json::value* chunk = body.take("chunk"))
        for (const json::value& item : chunk->as_array()) chunk_writer.field(item);
    const std::vector<uint8_t> chunk = inner.finish();

    archive_writer& out = w.out();
    out.bytes("CcnK", 4);
    be32(out, 0);
    out.bytes(program ? "FPCh" : "FBCh", 4);
    be32(out, 1);
    be32(out, fx_id);
    be32(out, static_cast<uint32_t>(w.int_of(body, "fx_version", 0, INT32_MIN, INT32_MAX)));
    be32(out,
         static_cast<uint32_t>(w.int_of(body, "program_count", program ? 1 : 128, INT32_MIN, INT32_MAX)));
    const int64_t size =
        w.int_of(body, "chunk_size", static_cast<int64_t>(chunk.size()), INT32_MIN, INT32_MAX);
    if (program) {
        const CString name = w.text_of(body, "name", "");
        if (name.GetLength() > 28) body.fail("an fxp name holds at most 28 bytes");
        uint8_t field[28] = {};
        for (int i = 0; i < name.GetLength(); ++i) field[i] = static_cast<uint8_t>(name[i]);
        out.bytes(field, 28);
    } else {
        const uint8_t reserved[128] = {};
        out.bytes(reserved, 128);
    }
    be32(out, static_cast<uint32_t>(size));
    if (!chunk.empty()) out.bytes(chunk.data(), chunk.size());
}

} // namespace

void register_patch_manager_class_writers(class_writer_table& t) {
    t.add({"CPatchManager", 1, &write_manager});
    t.add_form({"fx", &write_fx});
}

} // namespace qv::patch
