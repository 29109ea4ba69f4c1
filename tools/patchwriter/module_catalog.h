#pragma once
// What the patch tool knows of module types when it writes modules by type
// ("module" nodes, module_form.h): the document class a type makes and the
// plugs a new module of the type has, in plug order, as the document code
// makes them. The tool itself knows no module type: a catalog is handed to
// it (tools/patchcatalog builds one from the module-type registry).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::patch {

// Pin directions, data types and flags as stored (engine/InterfaceObject.h).
enum : int {
    pin_in = 0,
    pin_out = 1,
    pin_container_io = 2,
    pin_parameter = 3,
};
enum : int {
    type_enum = 0,
    type_text = 1,
    type_midi = 2,
    type_audio = 5,
    type_float = 6,
};
enum : int32_t {
    pin_flag_rename = 0x4,
    pin_flag_autoduplicate = 0x8,
    pin_flag_multi_input = 0x80,
};
enum : int32_t {
    module_flag_io_module = 0x4,
};

// One plug of a new module.
struct plug_template {
    std::string class_name; // CPlug2, CPlugNameable, CPlugIO2, CPlugFeature4, ...
    int pin = 0;            // the stored pin index
    std::string name;
    std::string value;
    int direction = pin_in;
    int datatype = type_audio;
    int32_t flags = 0;         // the pin flags
    std::string list;          // list text of controlled and feature plugs
    int feature = -1;          // feature plugs: the feature index
    int32_t extra_flags = 0;   // feature plugs
    bool pass_through = false; // a container pass-through plug (CPlugIO2)
    bool unused_spare = false; // the spare of an auto-duplicating pin
};

struct module_template {
    std::string class_name; // the document class (CUG, CContainer, CPortal, ...)
    bool is_module = true;  // has plugs and a title (a CUG)
    bool is_container = false;
    int32_t type_flags = 0;
    int32_t old_numeric_id = -1;
    std::string title;
    std::vector<plug_template> plugs;
};

class module_catalog {
public:
    virtual ~module_catalog() = default;
    // The template of a type by its id; none for an unknown id.
    virtual const module_template* find(std::string_view type_id) const = 0;
};

} // namespace qv::patch
