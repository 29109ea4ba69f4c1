/*
 * Writes the document-object part by version: below 8 just the old parent, from 8 to 58 the index
 * and then the parent, from 59 one field.
 */
#include "tools/patchwriter/docob_writers.h"

#include "tools/patchwriter/class_writers.h"

namespace qv::patch {

void write_docob_part(object_writer& w, const json::value& node) {
    const int v = w.version();
    if (v >= 8) {
        if (v <= 78)
            w.int32(node, "legacy_index", -1);
        else
            w.text(node, "type", "");
    }
    if (v < 59) w.object(node, "old_parent");
}

void register_docob_class_writers(class_writer_table& t) {
    t.add({"CDocOb", 1, &write_docob_part});
}

} // namespace qv::patch
