// Writer of the hosted plug-in module (keys of a class node; defaults in
// brackets):
//   Ctl_VST_Plugin: from version 50 the CUG fields, "library" text [""],
//       from version 55 "plugin_id" int32 [0], "chunk_flag" int32 [0],
//       "param_count" int32 [the length of the first program's "values"],
//       "program_count" int32 [the length of "programs"], "current" int32
//       [0]; from version 39 with chunk flag 1 "bank_size" int32 [the
//       length of "bank_chunk"] and "bank_chunk" hex; then each of
//       "programs" ({"name" text [""], with chunk flag 0 "values" (floats),
//       with chunk flag 1 below version 39 "size" int32 [the length of
//       "chunk"] and "chunk" hex}); from version 42 "controller_count"
//       int32 [the length of "controllers"] and "controllers" (int32 each).
//   Counts may differ from the lists (bad input a test may want).
#include "tools/patchwriter/class_writers.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace qv::patch {

namespace {

int32_t vst_int32_of(const json::value& v) {
    const int64_t n = v.as_int();
    if (n < INT32_MIN || n > INT32_MAX) v.fail("a 32-bit integer");
    return static_cast<int32_t>(n);
}

std::vector<uint8_t> vst_block_of(const json::value& n, const char* key) {
    const json::value* b = n.take(key);
    return b ? hex_bytes(*b) : std::vector<uint8_t>{};
}

void vst_sized_block(object_writer& w, const json::value& n, const char* size_key, const char* block_key) {
    const std::vector<uint8_t> block = vst_block_of(n, block_key);
    w.int32(n, size_key, static_cast<int32_t>(block.size()));
    w.out().bytes(block.data(), block.size());
}

void vst_write_program(object_writer& w, const json::value& p, int32_t chunk_flag) {
    w.text(p, "name", "");
    if (chunk_flag == 0) {
        if (const json::value* values = p.take("values"))
            for (const json::value& x : values->as_array()) w.out().float32(static_cast<float>(x.as_number()));
    } else if (chunk_flag == 1 && w.version() < 39) {
        vst_sized_block(w, p, "size", "chunk");
    }
    p.refuse_unused("a program");
}

void write_vst_plugin(object_writer& w, const json::value& n) {
    const int v = w.version();
    if (v >= 50) write_module_part(w, n);
    w.text(n, "library", "");
    if (v >= 55) w.int32(n, "plugin_id", 0);
    const int32_t chunk_flag = static_cast<int32_t>(w.int_of(n, "chunk_flag", 0, INT32_MIN, INT32_MAX));
    w.out().int32(chunk_flag);
    const json::value* programs = n.take("programs");
    int64_t params = 0;
    if (programs && !programs->as_array().empty())
        if (const json::value* values = programs->as_array().front().find("values"))
            params = static_cast<int64_t>(values->as_array().size());
    w.int32(n, "param_count", static_cast<int32_t>(params));
    w.int32(n, "program_count", programs ? static_cast<int32_t>(programs->as_array().size()) : 0);
    w.int32(n, "current", 0);
    if (v >= 39 && chunk_flag == 1) vst_sized_block(w, n, "bank_size", "bank_chunk");
    if (programs)
        for (const json::value& p : programs->as_array()) vst_write_program(w, p, chunk_flag);
    if (v >= 42) {
        const json::value* words = n.take("controllers");
        w.int32(n, "controller_count", words ? static_cast<int32_t>(words->as_array().size()) : 0);
        if (words)
            for (const json::value& x : words->as_array()) w.out().int32(vst_int32_of(x));
    }
}

} // namespace

void register_vst_plugin_class_writers(class_writer_table& t) {
    t.add({"Ctl_VST_Plugin", 1, &write_vst_plugin});
}

} // namespace qv::patch
