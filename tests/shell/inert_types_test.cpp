// The module reference against the plug-in itself: a patch that names
// every registered module type is played, and each type whose module is
// left with neither an engine side nor a document class of its own (it
// loads, but does nothing) must say so in its note there.
#include "tests/shell/entry_player_fixture.h"

#include "document/CContainer.h"
#include "document/CUG.h"
#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "tools/qvpatch/module_notes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// Every type in a container of its own (note sources may not share one);
// the automator beside a "Patch Select", where it can be built.
std::string every_type_patch(std::vector<std::string>& ids) {
    // The library's own types: a registry of the built-in tables alone, so
    // types other tests of this process registered stay out.
    ModuleRegistry builtin;
    register_builtin_modules(builtin);
    std::string modules;
    for (const auto& [id, unbound] : builtin.Types()) {
        if (id == "Patch Select") continue;
        // Types of other objects than modules (a sub-panel) have no place in
        // a container's module list.
        std::unique_ptr<CDocOb> made(CDocOb::CreateModuleByName(CString(id)));
        if (!dynamic_cast<CUG*>(made.get())) continue;
        const std::string n = "c" + std::to_string(ids.size());
        std::string inner = R"({"id": "m", "type": )" + json_text(id) + "}";
        if (id == "MIDI Automator") inner += R"(, {"id": "select", "type": "Patch Select"})";
        modules += std::string(modules.empty() ? "" : ",\n") + R"({"id": ")" + n +
                   R"(", "type": "Container", "title": ")" + n + R"(", "modules": [)" + inner + "]}";
        ids.push_back(id);
    }
    return R"({"document": {"unique_id": "QvAl", "flags": 1}, "patch": {"modules": [
      {"id": "top", "type": "Container", "title": "All", "modules": [)" +
           modules + "]}]}}";
}

} // namespace

TEST(InertTypes, EveryTypeThatLoadsAsAModuleThatDoesNothingSaysSoInTheModuleReference) {
    std::vector<std::string> ids;
    const std::string patch = every_type_patch(ids);
    entry_player p("All", patch);
    p.play(1024);
    p.idle();
    std::vector<std::string> inert;
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string title = "c" + std::to_string(i);
        auto* holder = dynamic_cast<CContainer*>(p.module(title.c_str()));
        ASSERT_NE(holder, nullptr) << ids[i];
        const CUG* module = nullptr;
        for (CDocOb* d : holder->GetChildren())
            if (auto* m = dynamic_cast<CUG*>(d);
                m && m->GetModuleType() && m->GetModuleType()->GetUniqueId() == CString(ids[i]))
                module = m;
        ASSERT_NE(module, nullptr) << ids[i];
        // A class of its own may work on the panel alone (a panel object).
        if (module->GetDspObject() || module->GetModuleType()->HasDocFactory()) continue;
        inert.push_back(ids[i]);
        EXPECT_FALSE(qv::patch::module_note(ids[i]).empty())
            << "\"" << ids[i]
            << "\" loads as a module that does nothing: its note in the module reference must say so";
    }
    EXPECT_FALSE(inert.empty());
}
