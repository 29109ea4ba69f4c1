#pragma once
// The tables of numeric type ids under which per-program parameters are
// made by id: one for the UI side (ids 0, 1, 4, 6 and 8, the data-type
// codes) and one for the DSP side (20 to 24). Ids come from documents,
// chunks and "init" messages; keeping the two sides in separate tables of
// separate base types means an id can never make an object of the wrong
// side.
//
// Each table is built with its fixed entries on first use (any thread; the
// build is once-only) and lives until the library unloads. add and clear are
// for start-up and tests, on the UI thread before any engine runs; create
// may then run on any thread.

#include <map>

class PatchParameter_base;
class dsp_patch_parameter_base;

template <class Base> class persistance_registry {
public:
    using factory = Base* (*)();

    // The table of this side, built on first use.
    static persistance_registry& instance();

    // An id already present keeps its first factory (false).
    bool add(int type_id, factory make) { return map_.emplace(type_id, make).second; }
    // A new object of the registered class; none for an unknown id or when
    // there is no memory.
    Base* create(int type_id) const {
        auto it = map_.find(type_id);
        return it == map_.end() || !it->second ? nullptr : it->second();
    }
    bool knows(int type_id) const { return map_.count(type_id) != 0; }
    void clear() { map_.clear(); }

private:
    persistance_registry() = default;
    std::map<int, factory> map_;
};

using ui_persistance_registry = persistance_registry<PatchParameter_base>;
using dsp_persistance_registry = persistance_registry<dsp_patch_parameter_base>;

// The UI-side type ids; each equals the value type's data-type code.
enum : int {
    PP_TYPE_ENUM = 0,
    PP_TYPE_TEXT = 1,
    PP_TYPE_BOOL = 4,
    PP_TYPE_FLOAT = 6,
    PP_TYPE_INT = 8,
};
// The DSP-side type ids.
enum : int {
    DSP_PP_TYPE_TEXT = 20,
    DSP_PP_TYPE_ENUM = 21,
    DSP_PP_TYPE_FLOAT = 22,
    DSP_PP_TYPE_BOOL = 23,
    DSP_PP_TYPE_INT = 24,
};

// Short forms of the two sides' create.
PatchParameter_base* create_ui_patch_parameter(int type_id);
dsp_patch_parameter_base* create_dsp_patch_parameter(int type_id);

template <> persistance_registry<PatchParameter_base>& persistance_registry<PatchParameter_base>::instance();
template <>
persistance_registry<dsp_patch_parameter_base>& persistance_registry<dsp_patch_parameter_base>::instance();
