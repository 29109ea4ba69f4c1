/*
 * Binds a document module to a registry type through a stored id. Loading reads the id, and
 * LoadModule then picks the library's type or the placeholder. GetPluginType, a cast of the
 * current type, tells the two cases apart afterwards.
 */
#include "hosting/CPlugin.h"

#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/message_box.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/external_module_list.h"

QV_IMPLEMENT_SERIAL(CPlugin, CUG, 1)

CPlugin::CPlugin(Module_Info* type) : CUG(type), reload_(this, &CPlugin::Reload) {
    if (type) module_id_ = type->GetUniqueId();
    // Paired with the remove in the destructor, so the list keeps no pointer to a dead module.
    external_module_list::add(this);
}

CPlugin::~CPlugin() {
    external_module_list::remove(this);
}

void CPlugin::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "modules are only read");
    CUG::Serialize(ar);
    CString id;
    ar >> id;
    LoadModule(id);
}

void CPlugin::LoadModule(const CString& id) {
    module_id_ = id;
    ModuleRegistry& registry = ModuleRegistry::Instance();
    // A built-in type under this class would get a module of another kind.
    if (auto* type = dynamic_cast<Module_Info_Plugin*>(registry.LookupModule(id))) {
        SetModuleType(type);
        return;
    }
    // module_id_ still holds the id asked for, not the placeholder's.
    SetModuleType(registry.LookupModule(placeholder_type));
    forget_missing_module_type(id);
    qv::message_box("Can't load Module. '" + id + "'", "Corvalune", qv::MB_OK);
}

Module_Info_Plugin* CPlugin::GetPluginType() const {
    return dynamic_cast<Module_Info_Plugin*>(GetModuleType());
}

bool CPlugin::IsSwitchedOff() const {
    return !GetPluginType() || CUG::IsSwitchedOff();
}

bool CPlugin::GetFeature(int index, feature_description& d) {
    // The base's features move up by one: index 1 here is its feature 0, and a negative index
    // answers false.
    if (index == 0) {
        d.SetVariable("Reload DLL", DT_BOOL, &reload_);
        return true;
    }
    return index > 0 && CUG::GetFeature(index - 1, d);
}
