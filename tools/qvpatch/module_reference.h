#pragma once
// The module reference: every module type of a registry with its plugs
// (name, direction, data type, default, range or list, flags, hint), as
// Markdown (docs/modules.md is made with it by the build) or as JSON. A
// type described by a feature list shows the plugs a new module gets.
// Types come in id order, plugs in pin order, so the text changes only when
// a type or a pin does.

#include <string>

class ModuleRegistry;

namespace qv::patch {

std::string module_reference_markdown(const ModuleRegistry& registry);
std::string module_reference_json(const ModuleRegistry& registry);

} // namespace qv::patch
