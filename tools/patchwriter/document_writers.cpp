// The "document" form: a whole plug-in patch, the version word, the header
// fields the version stores, and the root container. Keys (each only where
// the version stores it; others are refused):
//   "embedded_files" (v > 82) nodes of class imbedded_file
//   "old_title" text (15 < v < 49), "old_blocks" 180 bytes as hex (20 < v < 48)
//   "text1" text, "option" int (v > 8), "old_word" int (19 < v < 94960),
//   "host_flag" int (v > 44)
//   from v > 55: "unique_id" text, "text2" text (v > 61), "option2" int and
//   "about" text (v > 57), "can_mono" int (v > 63, default 1), "panel" [w, h]
//   (v > 56), "flags" int and "programs" int (v > 68, default 16), "vendor"
//   text (v > 70), "text5" text (v > 85), "old_text" text (68 < v < 94400),
//   "product" text (v > 68), "skins" int, "skin_block" (when skins is
//   nonzero): the skins (skin_writers.cpp), or their bytes as hex; "skins"
//   is 1 by default with skins given
//   "unused_byte" byte (v > 95272), "root" node, "trailer" text (10 < v < 16)
//
// imbedded_file, schema 1: "name" text; "data" hex or "text" (the bytes);
// "size" (default: the number of bytes) is written as given, so a fixture
// can announce more bytes than follow.
#include "tools/patchwriter/class_writers.h"

#include <climits>
#include <string>
#include <vector>

namespace qv::patch {

namespace {
std::vector<uint8_t> hex_of(const json::value& v) {
    std::vector<uint8_t> out;
    int high = -1;
    for (char c : v.as_string()) {
        if (c == ' ') continue;
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) v.fail("bytes are pairs of hex digits");
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0) v.fail("bytes are pairs of hex digits");
    return out;
}

void write_embedded_file(object_writer& w, const json::value& n) {
    w.text(n, "name", "");
    std::vector<uint8_t> bytes;
    const json::value* data = n.take("data");
    const json::value* text = n.take("text");
    if (data && text) n.fail("an embedded file has \"data\" or \"text\", not both");
    if (data) bytes = hex_of(*data);
    if (text) bytes.assign(text->as_string().begin(), text->as_string().end());
    const int64_t size = w.int_of(n, "size", static_cast<int64_t>(bytes.size()), 0, UINT32_MAX);
    w.out().ar() << static_cast<uint32_t>(size);
    w.out().bytes(bytes.data(), bytes.size());
}

class header_writer {
public:
    header_writer(object_writer& w, const json::value& body) : w_(w), body_(body), v_(w.version()) {}

    // Writes the field when the version stores it; refuses the key otherwise.
    template <class F> void field(bool stored, const char* key, F&& write) {
        if (stored) {
            write();
        } else if (const json::value* k = body_.find(key)) {
            k->fail("a document of version " + std::to_string(v_) + " stores no \"" + key + "\"");
        }
    }
    void text(bool stored, const char* key) {
        field(stored, key, [&] { w_.text(body_, key, ""); });
    }
    void int32(bool stored, const char* key, int32_t def) {
        field(stored, key, [&] { w_.int32(body_, key, def); });
    }

    void write() {
        const int v = v_;
        w_.out().int32(v);
        field(v > 82, "embedded_files", [&] { w_.object_list(body_, "embedded_files"); });
        text(v > 15 && v < 49, "old_title");
        field(v > 20 && v < 48, "old_blocks", [&] {
            std::vector<uint8_t> b(180, 0);
            if (const json::value* k = body_.take("old_blocks")) {
                b = hex_of(*k);
                if (b.size() != 180) k->fail("the old blocks are 180 bytes");
            }
            w_.out().bytes(b.data(), b.size());
        });
        w_.text(body_, "text1", "");
        int32(v > 8, "option", 0);
        int32(v > 19 && v < 94960, "old_word", 0);
        int32(v > 44, "host_flag", 0);
        const bool settings = v > 55;
        text(settings, "unique_id");
        text(settings && v > 61, "text2");
        int32(settings && v > 57, "option2", 0);
        text(settings && v > 57, "about");
        int32(settings && v > 63, "can_mono", 1);
        field(settings && v > 56, "panel", [&] {
            int32_t size[2] = {0, 0};
            if (const json::value* k = body_.take("panel")) {
                const auto& a = k->as_array();
                if (a.size() != 2) k->fail("the panel is [width, height]");
                for (int i = 0; i < 2; ++i) {
                    const int64_t n = a[static_cast<size_t>(i)].as_int();
                    if (n < INT32_MIN || n > INT32_MAX) k->fail("a panel size is a 32-bit integer");
                    size[i] = static_cast<int32_t>(n);
                }
            }
            w_.out().int32(size[0]);
            w_.out().int32(size[1]);
        });
        int32(settings && v > 68, "flags", 0);
        int32(settings && v > 68, "programs", 16);
        text(settings && v > 70, "vendor");
        text(settings && v > 85, "text5");
        text(settings && v > 68 && v < 94400, "old_text");
        text(settings && v > 68, "product");
        int64_t skins = 0;
        field(settings, "skins", [&] {
            const json::value* block = body_.find("skin_block");
            skins = w_.int_of(body_, "skins", block && block->is_array() ? 1 : 0, INT32_MIN, INT32_MAX);
            w_.out().int32(static_cast<int32_t>(skins));
        });
        field(skins != 0, "skin_block", [&] {
            if (const json::value* k = body_.take("skin_block")) {
                if (k->is_array()) {
                    write_skin_block(w_, *k);
                } else {
                    auto b = hex_of(*k);
                    w_.out().bytes(b.data(), b.size());
                }
            }
        });
        field(v > 95272, "unused_byte", [&] { w_.byte(body_, "unused_byte", 0); });
        w_.object(body_, "root");
        text(v > 10 && v < 16, "trailer");
        body_.refuse_unused("a document", "field");
    }

private:
    object_writer& w_;
    const json::value& body_;
    int v_;
};

void write_document(object_writer& w, const json::value& body) {
    if (!body.is_object()) body.fail("a document is an object of header fields and a \"root\"");
    header_writer(w, body).write();
}
} // namespace

void register_document_form(class_writer_table& t) {
    t.add_form({"document", &write_document});
    t.add({"imbedded_file", 1, &write_embedded_file});
}

} // namespace qv::patch
