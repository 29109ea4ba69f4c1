#pragma once
// Turns a patch description (JSON) into archive bytes.
//
// The description is an object: "version" (optional, the document version
// the class writers write for, default 110000) and one form key. The form
// "content" is an array of fields written in order, each a one-key object:
//   {"int32": n} {"int16": n} {"uint16": n} {"byte": n} {"bool": b}
//   {"float": x} {"double": x} {"text": "..."} {"bytes": "hex digits"}
//   {"rect": [l, t, r, b]} {"count": n} {"object": node}
//   {"objects": [node, ...]} (an object list: count, then the nodes)
//   {"texts": ["...", ...]} (a text array: count, then the texts)
//   {"skin_block": [skin, ...]} (skins as a document stores them,
//   skin_writers.cpp)
// A node is null, {"ref": "id"}, or a class node {"class": "Name", "id":
// "...", "schema": n, ...fields}: "id" (optional) names it for references,
// "schema" (optional) overrides the stored schema, the other keys are the
// class's own fields, which its class writer reads. An object is written
// where it is first met, new; every later meeting (a ref, or the node
// itself again) writes a back-reference, as the reader expects. Keys that
// no writer reads are refused.
//
// Classes are taught through a table of class writers, one source file per
// class family, each with a registration function that class_writers.cpp
// calls (see class_writers.h).

#include "tools/patchwriter/archive_writer.h"
#include "tools/patchwriter/json.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::patch {

class object_writer;

// Writes the fields of one object of the class (its class record is already
// written), reading them from the class node.
using class_write_fn = void (*)(object_writer& w, const json::value& node);
struct class_writer {
    const char* class_name;
    uint16_t schema;
    class_write_fn write;
};

// Writes one top-level form: the value of its key in the description.
using form_write_fn = void (*)(object_writer& w, const json::value& body);
struct form_writer {
    const char* key;
    form_write_fn write;
};

class class_writer_table {
public:
    // A second writer under a taken name throws std::logic_error.
    void add(const class_writer& c);
    void add_form(const form_writer& f);
    const class_writer* find(std::string_view class_name) const;
    const form_writer* find_form(std::string_view key) const;
    // For suggestions: every class name and form key, in name order.
    std::vector<std::string> class_names() const;
    std::vector<std::string> form_keys() const;

private:
    std::map<std::string, class_writer, std::less<>> classes_;
    std::map<std::string, form_writer, std::less<>> forms_;
};

// Every class family and form this tool knows (built once).
const class_writer_table& default_class_writers();

// What a class writer works with: the archive, the version, and field
// helpers that read a key of the node (marking it used), check its kind and
// range, and write it. A missing key writes the default given.
class object_writer {
public:
    object_writer(archive_writer& out, const class_writer_table& table, int version, const json::value& doc);

    int version() const noexcept { return version_; }
    archive_writer& out() noexcept { return out_; }

    void int32(const json::value& node, const char* key, int32_t def);
    void int16(const json::value& node, const char* key, int16_t def);
    void uint16(const json::value& node, const char* key, uint16_t def);
    void byte(const json::value& node, const char* key, uint8_t def);
    void boolean(const json::value& node, const char* key, bool def);
    void float32(const json::value& node, const char* key, float def);
    void float64(const json::value& node, const char* key, double def);
    void text(const json::value& node, const char* key, const char* def);
    void rect(const json::value& node, const char* key);        // default 0, 0, 0, 0
    void object(const json::value& node, const char* key);      // default null
    void object_list(const json::value& node, const char* key); // default empty
    void text_array(const json::value& node, const char* key);  // default empty

    // The same for a value standing alone.
    void object_value(const json::value& v);
    void object_list_value(const json::value& array);
    void text_array_value(const json::value& array);
    // One generic field of the "content" form.
    void field(const json::value& item);

    // Reading helpers for writers that compute what they write.
    int64_t int_of(const json::value& node, const char* key, int64_t def, int64_t lo, int64_t hi);
    CString text_of(const json::value& node, const char* key, const char* def);

    // Files a description names (skin images): relative names are taken
    // from this folder (empty: the current folder).
    void set_files_folder(std::string folder) { files_folder_ = std::move(folder); }
    std::vector<uint8_t> read_file(const json::value& name) const;

private:
    void write_new(const json::value& node);
    void collect_ids(const json::value& v);
    static int64_t int_in(const json::value& v, int64_t lo, int64_t hi);

    archive_writer& out_;
    const class_writer_table& table_;
    int version_;
    std::map<std::string, const json::value*, std::less<>> ids_;
    std::map<const json::value*, uint32_t> written_;
    int depth_ = 0;
    std::string files_folder_;
};

// The current document version, written when a description names none.
constexpr int current_document_version = 110000;

// Parses and writes a description. Errors (json::error, writer_error) name
// the line and column of the value at fault.
// Files the description names are read from files_folder.
std::vector<uint8_t> write_patch(std::string_view json_text,
                                 const class_writer_table& table = default_class_writers(),
                                 const std::string& files_folder = {});
std::vector<uint8_t> write_patch(const json::value& doc,
                                 const class_writer_table& table = default_class_writers(),
                                 const std::string& files_folder = {});

// Hex digits in pairs, blanks between them allowed.
std::vector<uint8_t> hex_bytes(const json::value& v);

} // namespace qv::patch
