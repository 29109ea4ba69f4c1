/*
 * Reads the shared part of a document object from an archive and gives default answers to the
 * operations the other objects inherit. An object stores no pointer to its document: GetDocument
 * climbs through the parents, and help, properties, the modified flag and idle calls start from
 * what it finds. Without a parent these do nothing, so an object must be in its container before
 * they are of use.
 */
#include "document/CDocOb.h"

#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"

QV_IMPLEMENT_SERIAL(CDocOb, CObject, 1)

namespace {

// Versions at which the stored part of a document object changed.
constexpr int first_version_with_type = 8;  // a module type is stored from here
// Versions 8 to 78 hold an index and 79 onwards a type id; below 8 no type is read.
constexpr int last_version_with_index = 78; // ... as a legacy index up to here
constexpr int first_version_without_parent = 59;

} // namespace

CDocOb::CDocOb(Module_Info* type) : module_type_(type) {}

CDocOb::~CDocOb() {
    // The application must never call an object that is gone.
    if (idle_app_) idle_app_->RemoveIdleClient(this);
}

void CDocOb::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::genericException, "document objects are only read");
    const int v = document_file_version();
    ModuleRegistry& registry = ModuleRegistry::Instance();
    if (v >= first_version_with_type) {
        if (v <= last_version_with_index) {
            int32_t index = 0;
            ar >> index;
            // A negative index stands for no type and is not reported. An index the registry
            // cannot resolve is: 12 is noted as "BI12".
            if (index >= 0) {
                CString id = registry.IdFromLegacyIndex(index);
                module_type_ = id.IsEmpty() ? nullptr : registry.LookupModule(id);
                if (!module_type_) note_missing_module_type("BI" + int_to_text(index));
            }
        } else {
            CString id;
            ar >> id;
            module_type_ = registry.LookupModule(id);
            if (!module_type_) note_missing_module_type(id);
        }
    }
    // The reference must be read even though its result is dropped, or the fields after it would
    // be read from the wrong place.
    if (v < first_version_without_parent) {
        // The old link to the parent: the container that reads this object
        // sets the parent itself. While no container class is registered
        // any class is taken here.
        ar.ReadReference(CRuntimeClass::FromName("CContainer"));
    }
}

document_services* CDocOb::GetDocument() {
    return parent_ && parent_->ParentObject() ? parent_->ParentObject()->GetDocument() : nullptr;
}

void CDocOb::OpenHelp() {
    if (!module_type_) return;
    document_services* doc = GetDocument();
    application_services* app = doc ? doc->GetApplication() : nullptr;
    if (!app) return;
    CString name = module_type_->GetName();
    // A module named "A > B" opens "mdl_A___B.htm".
    name.Replace(' ', '_');
    name.Replace('>', '_');
    app->ShowHelp("mdl_" + name + ".htm");
}

void CDocOb::OpenProperties() {
    document_services* doc = GetDocument();
    if (!doc) return;
    CString name = module_type_ ? module_type_->GetName() : CString();
    CString title = GetTitle();
    CString caption = name;
    // Type "Slider" titled "Volume" gives "Slider 'Volume'"; an equal title gives just "Slider",
    // and an object without a type shows its title alone.
    if (title != name) caption = name.IsEmpty() ? title : name + " '" + title + "'";
    doc->OpenView(this, VIEW_PROPERTIES, caption);
}

void CDocOb::DoCommand(CVisualOb*, int command_id) {
    if (command_id == CMD_OPEN_PROPERTIES)
        OpenProperties();
    else if (command_id == CMD_OPEN_HELP)
        OpenHelp();
}

void CDocOb::Delete() {
    // The document is found through the parent, so ask before leaving it.
    document_services* doc = GetDocument();
    if (parent_) parent_->RemoveChild(this);
    if (doc) doc->SetModifiedFlag();
    // Must stay last, and callers may not use their pointer afterwards.
    delete this;
}

void CDocOb::SetSelected(bool state, bool exclusive) {
    // Runs before the test for an unchanged state, so an exclusive click on an object already
    // selected still deselects its siblings.
    if (exclusive && parent_ && parent_->ParentObject())
        parent_->ParentObject()->SelectAllExcept(false, this);
    if (state == selected_) return;
    selected_ = state;
    Notify(NOTIFY_SELECTION, state ? 1 : 0);
}

int32_t CDocOb::GetTypeFlags() const {
    return module_type_ ? module_type_->GetFlags() : 0;
}

// True for a selected direct child of the copied container and for whatever lies inside such a
// child, selected or not: the question is passed up from parent to parent.
bool CDocOb::IsInCopySelection(const CDocOb* copying) const {
    CDocOb* parent = parent_ ? parent_->ParentObject() : nullptr;
    if (!parent) return false;
    if (selected_ && parent == copying) return true;
    return parent->IsInCopySelection(copying);
}

CPatchManager* CDocOb::GetPatchManager() {
    CDocOb* parent = parent_ ? parent_->ParentObject() : nullptr;
    return parent ? parent->GetPatchManager() : nullptr;
}

GenericIterator<generic_parameter>* CDocOb::CreateParameterIterator() {
    return new EmptyIterator<generic_parameter>;
}

void CDocOb::MarkDocumentModified() {
    if (document_services* doc = GetDocument()) doc->SetModifiedFlag();
}

bool CDocOb::IsDocumentLoaded() {
    document_services* doc = GetDocument();
    return !doc || doc->IsLoaded();
}

void CDocOb::RequestIdleCalls() {
    document_services* doc = GetDocument();
    application_services* app = doc ? doc->GetApplication() : nullptr;
    if (!app) return;
    idle_app_ = app;
    app->AddIdleClient(this);
}

void CDocOb::CancelIdleCalls() {
    document_services* doc = GetDocument();
    application_services* app = doc ? doc->GetApplication() : nullptr;
    if (app) app->RemoveIdleClient(this);
    // If the document now leads to another application, or to none, idle_app_ is kept so that the
    // destructor still signs off at the right one.
    if (app == idle_app_) idle_app_ = nullptr;
}

CDocOb* CDocOb::CreateModuleByName(const CString& type_id) {
    return ModuleRegistry::Instance().CreateDocObject(type_id);
}

void register_document_classes() {
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CDocOb));
    register_module_and_plug_classes();
}
