/*
 * Sets and reads plug values by name, and searches a JSON tree for nodes to edit in place. A plug
 * is found in two steps, first its module and then, with the same search, the plug inside that
 * module's "plugs". Results point into the caller's tree and last no longer than it does. A search
 * without a match gives null, while a missing plug or member throws.
 */
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "document/CPlug2.h"
#include "engine/helpers.h"

#include <stdexcept>

namespace panel_module_test {

void gui_module_rig::set_plug(CUG* m, const char* plug, const char* text) {
    // A null module ends in the same exception as an unknown plug name.
    CPlug2* p = m ? m->FindPlugByName(plug) : nullptr;
    if (!p) throw std::invalid_argument(std::string("no plug ") + plug);
    p->SetValueText(text);
}

float gui_module_rig::float_of(CUG* m, const char* plug) {
    CPlug2* p = m ? m->FindPlugByName(plug) : nullptr;
    if (!p) throw std::invalid_argument(std::string("no plug ") + plug);
    return static_cast<float>(text_to_double(p->GetValueText()));
}

qv::json::value* find_node(qv::json::value& root, const std::function<bool(const qv::json::value&)>& test) {
    if (root.is_object()) {
        // An object is tested before its members, so an outer match wins over one nested in it.
        if (test(root)) return &root;
        for (auto& m : root.members())
            if (qv::json::value* found = find_node(m.second, test)) return found;
    } else if (root.is_array()) {
        for (qv::json::value& item : root.as_array())
            if (qv::json::value* found = find_node(item, test)) return found;
    }
    return nullptr;
}

qv::json::value* find_plug_node(qv::json::value& root, const char* module_title, const char* plug_name) {
    qv::json::value* module = find_node(root, [&](const qv::json::value& n) {
        const qv::json::value* title = n.find("title");
        // Asking for "plugs" passes over other objects that merely have the same title. With two
        // modules titled alike, only the first is searched.
        return n.find("plugs") && title && title->is_string() && title->as_string() == module_title;
    });
    if (!module) return nullptr;
    return find_node(member(*module, "plugs"), [&](const qv::json::value& n) {
        const qv::json::value* name = n.find("name");
        return name && name->is_string() && name->as_string() == plug_name;
    });
}

qv::json::value& member(qv::json::value& object, const char* key) {
    for (auto& m : object.members())
        if (m.first == key) return m.second;
    throw std::invalid_argument(std::string("no member ") + key);
}

} // namespace panel_module_test
