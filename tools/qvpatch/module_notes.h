#pragma once
// What a module type does in the plug-in, in a sentence or two, where its
// pins alone do not say it: the module reference prints the note under the
// type's heading. The notes live in the tool, not in the registry, so the
// plug-in carries none of their text.

#include <string_view>
#include <vector>

namespace qv::patch {

// The note of a type id; empty when it has none.
std::string_view module_note(std::string_view type_id);
// Every type id that has a note, in id order.
std::vector<std::string_view> module_note_ids();

} // namespace qv::patch
