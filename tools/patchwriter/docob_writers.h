#pragma once
// Writers of the document-object part that every document class stores
// (its own class writer calls write_docob_part where its record holds it).
// Fields of a class node, by the document version being written:
//   "legacy_index" int32 (versions 8 to 78; default -1: no type)
//   "type"         text  (from version 79; the module type id)
//   "old_parent"   object reference (below version 59; default null)
// A key given for a version that does not store it is refused.

#include "tools/patchwriter/patch_writer.h"

namespace qv::patch {

void write_docob_part(object_writer& w, const json::value& node);

} // namespace qv::patch
