#pragma once
// The panel-module kit for GUI-thread modules: plug values by name, a
// control end that counts what it hears, and edits of written patches that
// the patch tool itself would refuse.

#include "tests/panel_modules/panel_module_fixture.h"

#include "document/control.h"
#include "tools/patchwriter/json.h"

#include <functional>

namespace panel_module_test {

class gui_module_rig : public panel_rig {
protected:
    // A plug's value text through the plug, as an edit sets it.
    static void set_plug(CUG* m, const char* plug, const char* text);
    // A plug's value read as a number.
    static float float_of(CUG* m, const char* plug);
};

// A control end that counts the changes it hears after binding.
template <class T, class Meta> struct counting_control : control_std<T, Meta> {
    int heard = 0;
    void bind(variable_base<T, Meta>& v) {
        this->Connect(&v);
        heard = 0;
    }
    void OnValueChanged() override { ++heard; }
};

// The first node of a written description (build_description's form) that
// passes the test, in depth-first order; none.
qv::json::value* find_node(qv::json::value& root, const std::function<bool(const qv::json::value&)>& test);
// The plug node named so of the module node titled so; none.
qv::json::value* find_plug_node(qv::json::value& root, const char* module_title, const char* plug_name);
// An object's member, which must be there.
qv::json::value& member(qv::json::value& object, const char* key);

} // namespace panel_module_test
