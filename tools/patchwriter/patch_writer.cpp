/*
 * Turns a JSON description into the bytes of a document. write_patch settles the version and the
 * one form, and the form's writer then drives an object_writer, which looks up a class writer for
 * each new object and is called back by it for the fields. Fields go out by position without their
 * keys, so an absent key still writes its default. Ids and written objects are tracked by node
 * address, so the description must stay alive and unmoved until writing ends.
 */
#include "tools/patchwriter/patch_writer.h"
#include "tools/patchwriter/class_writers.h"
#include "tools/patchwriter/nearest_names.h"

#include "framework/utf8_path.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qv::patch {

namespace {
// Checks the full 64-bit number, so callers can narrow the result without losing bits. The error
// carries the position of the value itself.
int64_t checked_int(const json::value& v, int64_t lo, int64_t hi) {
    int64_t n = v.as_int();
    if (n < lo || n > hi)
        v.fail(std::to_string(n) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) +
               ")");
    return n;
}
} // namespace

// A missing name or function, or a second writer for a name, is a mistake in the program and not
// in a description, hence logic_error and not a json error with a position.
void class_writer_table::add(const class_writer& c) {
    if (!c.class_name || !c.write) throw std::logic_error("incomplete class writer");
    if (!classes_.emplace(c.class_name, c).second)
        throw std::logic_error(std::string("two class writers for ") + c.class_name);
}

void class_writer_table::add_form(const form_writer& f) {
    if (!f.key || !f.write) throw std::logic_error("incomplete form writer");
    if (!forms_.emplace(f.key, f).second)
        throw std::logic_error(std::string("two form writers for ") + f.key);
}

// Answers nullptr for an unknown class; write_new turns that into an error with suggestions, since
// it knows the node to blame.
const class_writer* class_writer_table::find(std::string_view class_name) const {
    auto it = classes_.find(class_name);
    return it == classes_.end() ? nullptr : &it->second;
}

const form_writer* class_writer_table::find_form(std::string_view key) const {
    auto it = forms_.find(key);
    return it == forms_.end() ? nullptr : &it->second;
}

std::vector<std::string> class_writer_table::class_names() const {
    std::vector<std::string> out;
    for (const auto& c : classes_) out.push_back(c.first);
    return out;
}

std::vector<std::string> class_writer_table::form_keys() const {
    std::vector<std::string> out;
    for (const auto& f : forms_) out.push_back(f.first);
    return out;
}

object_writer::object_writer(archive_writer& out, const class_writer_table& table, int version,
                             const json::value& doc)
    : out_(out), table_(table), version_(version) {
    // All ids are gathered before the first byte is written, so a reference may name an object
    // that stands later in the description.
    collect_ids(doc);
}

// Walks the whole tree and maps each id to its node. It looks with find() and not take(), because
// marking keys as used here would hide them from the later check for unknown fields.
void object_writer::collect_ids(const json::value& v) {
    if (v.is_array()) {
        for (const json::value& item : v.as_array()) collect_ids(item);
        return;
    }
    if (!v.is_object()) return;
    const json::value* id = v.find("id");
    // An "id" counts just beside a "class". The "fx" form has an "id" of its own, four characters
    // with another meaning, which must not become a reference target.
    if (id && v.find("class")) {
        const std::string& name = id->as_string();
        if (!ids_.emplace(name, &v).second) id->fail("two objects with the id \"" + name + "\"");
    }
    for (const auto& m : v.members()) collect_ids(m.second);
}

int64_t object_writer::int_in(const json::value& v, int64_t lo, int64_t hi) {
    return checked_int(v, lo, hi);
}

// The range applies to a value from the description; the default is returned unchecked, so the
// caller must pass one that fits.
int64_t object_writer::int_of(const json::value& node, const char* key, int64_t def, int64_t lo, int64_t hi) {
    const json::value* v = node.take(key);
    return v ? int_in(*v, lo, hi) : def;
}

CString object_writer::text_of(const json::value& node, const char* key, const char* def) {
    const json::value* v = node.take(key);
    return v ? CString(std::string_view(v->as_string())) : CString(def);
}

void object_writer::int32(const json::value& node, const char* key, int32_t def) {
    out_.int32(static_cast<int32_t>(int_of(node, key, def, INT32_MIN, INT32_MAX)));
}

void object_writer::int16(const json::value& node, const char* key, int16_t def) {
    out_.int16(static_cast<int16_t>(int_of(node, key, def, INT16_MIN, INT16_MAX)));
}

void object_writer::uint16(const json::value& node, const char* key, uint16_t def) {
    // Negative numbers are refused, not wrapped: -1 is an error here, as 65535 is for int16.
    out_.uint16(static_cast<uint16_t>(int_of(node, key, def, 0, UINT16_MAX)));
}

void object_writer::byte(const json::value& node, const char* key, uint8_t def) {
    out_.byte(static_cast<uint8_t>(int_of(node, key, def, 0, UINT8_MAX)));
}

void object_writer::boolean(const json::value& node, const char* key, bool def) {
    // Needs a JSON true or false; as_bool() throws on 0 or 1.
    const json::value* v = node.take(key);
    out_.boolean(v ? v->as_bool() : def);
}

void object_writer::float32(const json::value& node, const char* key, float def) {
    const json::value* v = node.take(key);
    out_.float32(v ? static_cast<float>(v->as_number()) : def);
}

void object_writer::float64(const json::value& node, const char* key, double def) {
    const json::value* v = node.take(key);
    out_.float64(v ? v->as_number() : def);
}

void object_writer::text(const json::value& node, const char* key, const char* def) {
    out_.text(text_of(node, key, def));
}

// An absent key gives four zeros. A class with another default has to test for the key and write
// its own rectangle, as write_panel_group does.
void object_writer::rect(const json::value& node, const char* key) {
    const json::value* v = node.take(key);
    if (!v) {
        out_.rect(0, 0, 0, 0);
        return;
    }
    const auto& a = v->as_array();
    if (a.size() != 4) v->fail("a rectangle is [left, top, right, bottom]");
    int32_t r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<int32_t>(int_in(a[static_cast<size_t>(i)], INT32_MIN, INT32_MAX));
    out_.rect(r[0], r[1], r[2], r[3]);
}

void object_writer::object(const json::value& node, const char* key) {
    const json::value* v = node.take(key);
    if (v)
        object_value(*v);
    else
        out_.null_object();
}

void object_writer::object_list(const json::value& node, const char* key) {
    const json::value* v = node.take(key);
    if (v)
        object_list_value(*v);
    else
        out_.count(0);
}

void object_writer::text_array(const json::value& node, const char* key) {
    const json::value* v = node.take(key);
    if (v)
        text_array_value(*v);
    else
        out_.count(0);
}

// Writes null, a new object or a back reference. An object is written in full where it is first
// met, even if that is a "ref" ahead of its definition; when the writer then reaches the
// definition, it finds the node in written_ and puts out a back reference.
void object_writer::object_value(const json::value& v) {
    if (v.is_null()) {
        out_.null_object();
        return;
    }
    if (!v.is_object()) v.fail("expected null, {\"ref\": id} or an object with a \"class\"");
    if (const json::value* ref = v.take("ref")) {
        // Checked before "class" is looked at, so an object that mixes "ref" with other keys is
        // refused instead of losing them.
        if (v.members().size() != 1) v.fail("a reference holds nothing but \"ref\"");
        auto it = ids_.find(ref->as_string());
        if (it == ids_.end()) ref->fail("no object has the id \"" + ref->as_string() + "\"");
        auto w = written_.find(it->second);
        if (w != written_.end())
            out_.back_reference(w->second);
        else
            write_new(*it->second);
        return;
    }
    if (!v.find("class")) v.fail("expected null, {\"ref\": id} or an object with a \"class\"");
    auto w = written_.find(&v);
    if (w != written_.end())
        out_.back_reference(w->second);
    else
        write_new(v);
}

void object_writer::write_new(const json::value& node) {
    // depth_ counts the class writers now running inside each other. Stopping here reports the
    // node at fault, where otherwise the reader would reject the finished file.
    if (depth_ >= CArchive::max_nesting)
        node.fail("objects nested deeper than the reader accepts (" + std::to_string(CArchive::max_nesting) +
                  ")");
    // The key is present on both paths from object_value: ids_ holds only nodes with a "class",
    // and other nodes are tested for it just before the call.
    const std::string& name = node.take("class")->as_string();
    const class_writer* cw = table_.find(name);
    if (!cw) node.fail("no writer for the class \"" + name + "\"" + did_you_mean(name, table_.class_names()));
    // The description may override the writer's schema number with any 16-bit value.
    uint16_t schema = static_cast<uint16_t>(int_of(node, "schema", cw->schema, 0, UINT16_MAX));
    // Read earlier by collect_ids; taken now just to mark it as used, or refuse_unused would
    // reject it.
    node.take("id");
    uint32_t index;
    try {
        index = out_.new_object(name, schema);
    } catch (const writer_error& e) {
        // A writer_error knows no place in the description, so it is raised again at this node.
        node.fail(e.what());
    }
    // Must be recorded before the fields are written: a child that refers to this object then gets
    // a back reference, where it would otherwise start writing the object again without end.
    written_[&node] = index;
    ++depth_;
    cw->write(*this, node);
    --depth_;
    // Only now has the class writer taken its keys. Since it asks by version, a key it skips is
    // refused too, such as "legacy_index" on a CUG above version 7.
    node.refuse_unused(name, "field");
}

void object_writer::object_list_value(const json::value& array) {
    const auto& items = array.as_array();
    out_.count(static_cast<uint32_t>(items.size()));
    for (const json::value& item : items) object_value(item);
}

void object_writer::text_array_value(const json::value& array) {
    const auto& items = array.as_array();
    out_.count(static_cast<uint32_t>(items.size()));
    for (const json::value& item : items) out_.text(CString(std::string_view(item.as_string())));
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Decodes hex text into bytes. `high` holds the first digit of a pair, or -1 between pairs. Spaces
// are skipped anywhere, even inside a pair: "0 A1 F" gives 0x0A and 0x1F.
std::vector<uint8_t> hex_bytes(const json::value& v) {
    std::vector<uint8_t> out;
    int high = -1;
    for (char c : v.as_string()) {
        if (c == ' ') continue;
        int d = hex_digit(c);
        if (d < 0) v.fail("bytes are pairs of hex digits");
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    // A digit left over means an odd count, which is refused instead of padded.
    if (high >= 0) v.fail("bytes are pairs of hex digits");
    return out;
}

void object_writer::field(const json::value& item) {
    if (!item.is_object() || item.members().size() != 1) item.fail("a field is an object with one key");
    const std::string& kind = item.members().front().first;
    const json::value& v = item.members().front().second;
    // The member was read through members(), which marks nothing, so the item is marked by hand.
    item.mark_all_used();
    if (kind == "int32")
        out_.int32(static_cast<int32_t>(int_in(v, INT32_MIN, INT32_MAX)));
    else if (kind == "int16")
        out_.int16(static_cast<int16_t>(int_in(v, INT16_MIN, INT16_MAX)));
    else if (kind == "uint16")
        out_.uint16(static_cast<uint16_t>(int_in(v, 0, UINT16_MAX)));
    else if (kind == "byte")
        out_.byte(static_cast<uint8_t>(int_in(v, 0, UINT8_MAX)));
    else if (kind == "bool")
        out_.boolean(v.as_bool());
    else if (kind == "float")
        out_.float32(static_cast<float>(v.as_number()));
    else if (kind == "double")
        out_.float64(v.as_number());
    else if (kind == "text")
        out_.text(CString(std::string_view(v.as_string())));
    else if (kind == "bytes") {
        auto b = hex_bytes(v);
        out_.bytes(b.data(), b.size());
    } else if (kind == "rect")
        rect(item, "rect");
    else if (kind == "count")
        out_.count(static_cast<uint32_t>(int_in(v, 0, UINT32_MAX)));
    else if (kind == "object")
        object_value(v);
    else if (kind == "objects")
        object_list_value(v);
    else if (kind == "texts")
        text_array_value(v);
    else if (kind == "skin_block")
        write_skin_block(*this, v);
    else
        item.fail("unknown field kind \"" + kind + "\"");
}

namespace {
// The fields go out one after another in array order; this form adds nothing before, between or
// after them.
void write_content(object_writer& w, const json::value& body) {
    for (const json::value& item : body.as_array()) w.field(item);
}
} // namespace

void register_content_form(class_writer_table& t) {
    t.add_form({"content", &write_content});
}

std::vector<uint8_t> object_writer::read_file(const json::value& name) const {
    std::filesystem::path path = qv::utf8_path(name.as_string());
    // An absolute path is used as it is. With no folder set, a relative one is resolved against
    // the working directory.
    if (path.is_relative() && !files_folder_.empty()) path = qv::utf8_path(files_folder_) / path;
    // Binary mode keeps Windows from translating line ends in the data.
    std::ifstream in(path, std::ios::binary);
    if (!in) name.fail("cannot open the file '" + qv::utf8_text(path) + "'");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) name.fail("cannot read the file '" + qv::utf8_text(path) + "'");
    return bytes;
}

std::vector<uint8_t> write_patch(const json::value& doc, const class_writer_table& table,
                                 const std::string& files_folder) {
    if (!doc.is_object()) doc.fail("a patch description is an object");
    const json::value* v = doc.take("version");
    // Settled before the loop over the members, so "version" may stand before or after the form.
    int version = v ? static_cast<int>(checked_int(*v, INT32_MIN, INT32_MAX)) : current_document_version;
    const json::value* body = nullptr;
    const form_writer* form = nullptr;
    // Each key but "version" must name a registered form, and exactly one form may be present.
    for (const auto& m : doc.members()) {
        if (m.first == "version") continue;
        const form_writer* f = table.find_form(m.first);
        if (!f) {
            // "patch" is the builder's form (tools/patchbuilder).
            std::vector<std::string> keys = table.form_keys();
            keys.insert(keys.end(), {"patch", "version"});
            m.second.fail("unknown key \"" + m.first + "\" in the description" + did_you_mean(m.first, keys));
        }
        if (form)
            m.second.fail("a description holds one form, found \"" + std::string(form->key) + "\" and \"" +
                          m.first + "\"");
        form = f;
        body = &m.second;
    }
    if (!form) doc.fail("the description holds no form (such as \"content\")");
    archive_writer out;
    // Given the whole description and not just the body, so ids are collected from all of it.
    object_writer w(out, table, version, doc);
    w.set_files_folder(files_folder);
    form->write(w, *body);
    return out.finish();
}

std::vector<uint8_t> write_patch(std::string_view json_text, const class_writer_table& table,
                                 const std::string& files_folder) {
    // The parsed value is a temporary that lives until this call returns, which covers the node
    // addresses the object_writer keeps.
    return write_patch(json::parse(json_text), table, files_folder);
}

} // namespace qv::patch
