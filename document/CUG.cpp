/*
 * A module of the document: it owns its plugs, title and parameters, and makes the engine object
 * that does its work. The plug list is filled by the constructor from the type's pins or by
 * Serialize from the archive, and Setup then prepares each plug. Plugs leave through RemovePlug,
 * which also takes away a paired twin in another module; since such calls can change the list,
 * several loops walk a copy and check that a plug is still listed before using it. For the engine,
 * BuildDsp creates the object, puts it in its container, links pass-through pins and loads the
 * values.
 */
#include "document/CUG.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/CPlugGui.h"
#include "document/CPlugIO2.h"
#include "document/CPlugNameable.h"
#include "document/doc_iterators.h"
#include "document/document_file_version.h"
#include "document/document_visuals.h"
#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/UPlug.h"
#include "engine/helpers.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CUG, CDocOb, 1)

namespace {

constexpr int first_version_with_docob_part = 37;
// Archives up to this version store the module type as a number after the title; Serialize turns
// it into a type through the registry.
constexpr int last_version_with_own_type_index = 7;

CUG::title_parameter_maker title_maker = nullptr;

bool contains(const std::vector<CPlug2*>& plugs, const CPlug2* p) {
    return std::find(plugs.begin(), plugs.end(), p) != plugs.end();
}

} // namespace

void it_ug_clones::Next() {
    if (current_) current_ = current_->next_clone;
}

// The maker is shared by all modules and is asked in the constructor, so only modules made after
// this call get a title parameter from it.
void CUG::SetTitleParameterMaker(title_parameter_maker make) {
    title_maker = make;
}

CUG::CUG(Module_Info* type) : CDocOb(type), title_(this) {
    if (type) {
        title_.SetValueSilently(type->GetName());
        if (auto* gui = dynamic_cast<Module_Info2*>(type)) {
            const InterfaceObjectArray& pins = gui->GetGuiPinList();
            for (size_t i = 0; i < pins.size(); ++i)
                InsertPlugSorted(new CPlugGui(this, static_cast<int>(i), pins[i].GetDefault()));
        }
        const InterfaceObjectArray& pins = type->GetPinList();
        for (size_t i = 0; i < pins.size(); ++i) InsertPlugSorted(CreatePlug(static_cast<int>(i), pins[i]));
    }
    if (title_maker) {
        if (generic_parameter* title = title_maker(this)) own_params_.push_back(title);
    }
}

// The destroying flag is set first so that removing the plugs neither notifies the parent nor
// refreshes lists. The engine object is not deleted here; it is told to forget this module before
// the pointer is dropped.
CUG::~CUG() {
    destroying_ = true;
    if (dsp_) dsp_->forget_document_module();
    dsp_ = nullptr;
    NotifyUntilDetached(NOTIFY_LEAVING);
    for (generic_parameter* p : own_params_) delete p;
    own_params_.clear();
    while (!plugs_.empty()) RemovePlug(plugs_.front());
}

// --- plugs --------------------------------------------------------------------

CPlug2* CUG::CreatePlug(int pin_index, const InterfaceObject& pin) {
    // The order of the tests decides the class: a container pass-through pin wins over any flag,
    // and a pin with both the feature and the rename flag becomes a feature plug.
    if (pin.GetDirection() == DR_CONTAINER_IO) return new CPlugIO2(this, pin_index, CString(), pin.GetName());
    const int32_t f = pin.GetFlags();
    if (f & IO_UI_FEATURE)
        return new CPlugFeature4(this, -1, pin_index, pin.GetDefault(), pin.GetName(), pin.GetDirection(),
                                 pin.GetDatatype(), pin.GetRangeText());
    if (f & IO_RENAME) return new CPlugNameable(this, pin_index, pin.GetDefault(), pin.GetName());
    return new CPlug2(this, pin_index, pin.GetDefault());
}

// The plug goes in front of the first one with a higher pin index, so plugs of equal index keep
// their order of insertion. With 0, 1, 2 in the list, a second 1 lands just before the 2, and a
// plug with index -1 goes to the front. The list takes ownership, and the parent is not told;
// AddPlug does that.
void CUG::InsertPlugSorted(CPlug2* plug) {
    if (!plug) return;
    plug->SetOwner(this);
    auto pos = std::find_if(plugs_.begin(), plugs_.end(),
                            [plug](const CPlug2* p) { return p->GetPinIndex() > plug->GetPinIndex(); });
    plugs_.insert(pos, plug);
}

void CUG::AddPlug(CPlug2* plug) {
    if (!plug) return;
    InsertPlugSorted(plug);
    NotifyParentPlugsChanged();
}

void CUG::NotifyParentPlugsChanged() {
    if (destroying_) return;
    if (CUG* parent = GetParentModule())
        parent->Notify(NOTIFY_PLUGS_CHANGED, reinterpret_cast<intptr_t>(this));
}

// Deletes the plug, and a twin that points back at it goes from its own module too. A plug that is
// not in this list is left alone.
void CUG::RemovePlug(CPlug2* plug) {
    if (!contains(plugs_, plug)) return;
    if (auto* io = dynamic_cast<CPlugIO2*>(plug)) {
        CPlugIO2* twin = io->GetTwin();
        // This must be read before Unpair, which clears both links. The cleared links also end the
        // recursion: when the other module removes the twin, that twin no longer names a partner.
        const bool mutual = twin && twin->GetTwin() == io;
        io->Unpair();
        if (mutual && twin->GetOwner()) twin->GetOwner()->RemovePlug(twin);
    }
    // The position is looked up only now, because removing the twin runs code of another module
    // that may have changed this list.
    auto it = std::find(plugs_.begin(), plugs_.end(), plug);
    if (it != plugs_.end()) {
        plugs_.erase(it);
        delete plug;
    }
    if (destroying_) return;
    NotifyParentPlugsChanged();
    UpdateAutoEnumLists();
}

void CUG::OnPlugChanged(CPlug2*) {
    if (destroying_) return;
    NotifyParentPlugsChanged();
    UpdateAutoEnumLists();
}

// The list is searched before the plug is used, so a pointer to a plug that has already gone is
// not dereferenced.
void CUG::DropDanglingPlug(CPlug2* plug) {
    if (contains(plugs_, plug) && plug->IsUnusedSpare()) RemovePlug(plug);
}

// Asks GetFeature for index 0, 1, 2 and so on until it answers false. A feature with a control
// becomes an output plug, others an input. Pin index -1 sorts these plugs before those of real
// pins.
void CUG::CreateFeaturePlugs() {
    feature_description d;
    for (int i = 0; GetFeature(i, d); ++i) {
        InsertPlugSorted(new CPlugFeature(this, i, -1, "0", d.name, d.has_control() ? DR_OUT : DR_IN,
                                          d.datatype, d.metadata, d.flags));
        NotifyParentPlugsChanged();
        // A fresh description keeps fields that the next feature does not set from carrying over
        // from this one.
        d = feature_description();
    }
}

// Brings existing feature plugs up to date, then makes plugs for features above the highest index
// found. With plugs for features 0 and 1 and a GetFeature that answers up to 2, only the plug for
// 2 is made; with no feature plugs at all the second loop starts at 0.
void CUG::UpdateFeaturePlugs() {
    int highest = -1;
    const std::vector<CPlug2*> plugs = plugs_;
    for (CPlug2* p : plugs) {
        auto* f = dynamic_cast<CPlugFeature*>(p);
        if (!f || !contains(plugs_, p) || f->GetFeatureIndex() < 0) continue;
        highest = std::max(highest, f->GetFeatureIndex());
        feature_description d;
        if (!GetFeature(f->GetFeatureIndex(), d)) continue;
        f->SetName(d.name);
        f->SetListText(d.metadata);
        f->SetPinIndex(-1);
    }
    feature_description d;
    for (int i = highest + 1; GetFeature(i, d); ++i) {
        InsertPlugSorted(new CPlugFeature(this, i, -1, "0", d.name, d.has_control() ? DR_OUT : DR_IN,
                                          d.datatype, d.metadata, d.flags));
        NotifyParentPlugsChanged();
        d = feature_description();
    }
}

CPlug2* CUG::GetPlugAt(int index) const {
    return index >= 0 && index < static_cast<int>(plugs_.size()) ? plugs_[static_cast<size_t>(index)]
                                                                 : nullptr;
}

// n counts down only on plugs that match both direction and type, so 0 gives the first match and 1
// the second. A negative n or too few matches gives null.
CPlug2* CUG::FindPlug(int direction, int datatype, int n) const {
    for (CPlug2* p : plugs_)
        if (p->GetDirection() == direction && p->GetDatatype() == datatype && n-- == 0) return p;
    return nullptr;
}

CPlug2* CUG::FindPlugByName(const CString& name) const {
    for (CPlug2* p : plugs_)
        if (p->GetName() == name) return p;
    return nullptr;
}

int CUG::GetPlugIndex(const CPlug2* plug) const {
    auto it = std::find(plugs_.begin(), plugs_.end(), plug);
    return it == plugs_.end() ? -1 : static_cast<int>(it - plugs_.begin());
}

// Positions in the document and in the engine differ, since feature plugs have no engine plug; the
// engine object translates between them. The answer is -1 while there is no engine object.
int CUG::GetDspPinIndex(const CPlug2* plug) const {
    return dsp_ ? dsp_->plug_of_document_plug(GetPlugIndex(plug)) : -1;
}

UPlug* CUG::GetDspPin(const CPlug2* plug) const {
    const int i = GetDspPinIndex(plug);
    if (!dsp_ || i < 0 || i >= dsp_->plug_count()) return nullptr;
    return dsp_->get_plug(i);
}

// Numbers only the feature plugs that carry a patch flag. If the first and third of three feature
// plugs carry one, they get 0 and 1 and the second gets -1.
int CUG::GetPatchPlugIndex(const CPlug2* plug) const {
    int n = 0;
    for (const CPlug2* p : plugs_) {
        const bool counted = p->IsFeaturePlug() && (p->GetFlags() & (IO_PATCH_STORE | IO_PATCH_PARAM_INPUT));
        if (p == plug) return counted ? n : -1;
        if (counted) ++n;
    }
    return -1;
}

// Searched from the back, so of several unpaired pass-through plugs the last in the list is
// returned.
CPlug2* CUG::FindContainerIoPlug() const {
    for (auto it = plugs_.rbegin(); it != plugs_.rend(); ++it)
        if ((*it)->GetDirection() == DR_CONTAINER_IO) return *it;
    return nullptr;
}

// A feature plug whose variable has enum metadata gets its new list written there directly; the
// remaining plugs with an automatic list are sent a query instead.
void CUG::UpdateAutoEnumLists() {
    const std::vector<CPlug2*> plugs = plugs_;
    for (CPlug2* p : plugs) {
        if (!contains(plugs_, p) || !p->HasAutoEnumList()) continue;
        if (p->IsFeaturePlug()) {
            if (MetaData_enum* meta = enum_metadata_of(p->GetFeatureVariable())) {
                meta->SetEnumList(p->GetEnumList());
                continue;
            }
        }
        p->Query(p, QUERY_ENUM_LIST_CHANGED);
    }
}

CString CUG::GetParameterSummary(const CString& list_text) {
    if (list_text != "{AUTO}") return list_text;
    CString names;
    bool any = false;
    for (const CPlug2* p : plugs_) {
        if (!(p->GetFlags() & IO_AUTODUPLICATE) || p->GetLineCount() == 0) continue;
        // The flag, not the length of the text so far, decides on the comma, so a plug with an
        // empty name still takes up a place in the list.
        if (any) names += ",";
        names += p->GetName();
        any = true;
    }
    return any ? names : CString("<none>");
}

// Only feature outputs react, as they are the plugs that have a control to bind or unbind; other
// plugs and codes are ignored.
void CUG::QueryPlug(CPlug2* plug, CPlug2*, int code) {
    if (!plug->IsFeaturePlug() || plug->GetDirection() != DR_OUT) return;
    if (code == QUERY_BIND_FEATURE)
        plug->BindFeatureEnds();
    else if (code == QUERY_UNBIND_FEATURE)
        plug->UnbindFeatureControl();
}

// --- document object -------------------------------------------------------------

void CUG::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "modules are only read");
    const int v = document_file_version();
    // Archives before version 37 lack this part and also the rectangle at the end, so both reads
    // hang on the same constant.
    if (v >= first_version_with_docob_part) CDocOb::Serialize(ar);
    // Each plug joins the list as soon as it is read, so the module owns
    // (and deletes) what was read when a later read fails. Objects other
    // than plugs are refused by the archive.
    const uint32_t n = ar.ReadCount(2);
    for (uint32_t i = 0; i < n; ++i) {
        CPlug2* p = nullptr;
        ar >> p;
        if (p) plugs_.push_back(p);
    }
    CString title;
    ar >> title;
    title_.SetValueSilently(title);
    // Owners are set for the whole list in a pass of its own, so that each plug knows its module
    // before any plug starts dropping wires.
    for (CPlug2* p : plugs_) p->SetOwner(this);
    // Every wire these plugs list is read by now: keep only those that name
    // the plug as an end.
    for (CPlug2* p : plugs_) p->DropForeignLines();
    if (v <= last_version_with_own_type_index) {
        int32_t index = -1;
        ar >> index;
        // A negative index means no type was stored. An index that cannot be resolved leaves the
        // module without a type and is noted by number, so 12 is reported as "BI12".
        if (index >= 0) {
            ModuleRegistry& registry = ModuleRegistry::Instance();
            CString id = registry.IdFromLegacyIndex(index);
            Module_Info* type = id.IsEmpty() ? nullptr : registry.LookupModule(id);
            SetModuleType(type);
            if (!type) note_missing_module_type("BI" + int_to_text(index));
        }
    }
    uint16_t off = 0;
    ar >> off;
    // Stored as a 16-bit word in which any value but zero means switched off.
    switched_off_ = off != 0;
    if (v >= first_version_with_docob_part) {
        CRect r;
        ar >> r.left >> r.top >> r.right >> r.bottom;
        SetRect(VIEW_STRUCTURE, r);
    }
}

// A plug's Setup may add or remove plugs, so the loop walks a copy; plugs added meanwhile are not
// set up by this loop.
void CUG::Setup(bool loaded) {
    const std::vector<CPlug2*> plugs = plugs_;
    for (CPlug2* p : plugs)
        if (contains(plugs_, p)) p->Setup(loaded);
}

void CUG::DoCommand(CVisualOb* source, int command_id) {
    if (command_id == CMD_MODULE_HANDLED) return;
    if (command_id == CMD_TOGGLE_SWITCH_OFF) {
        ToggleSwitchOff();
        return;
    }
    if (command_id == CMD_DSP_COMMAND_0) {
        if (dsp_) dsp_->queue_command(0, 0);
        return;
    }
    if (command_id == CMD_OPEN_AUTOMATION) {
        if (document_services* doc = GetDocument()) doc->OpenView(this, VIEW_AUTOMATION, GetTitle());
        return;
    }
    // The distance from the first command of the range is the program number: the first command
    // plus 5 sets the "Program" parameter to "5". Without such a parameter the command is used up
    // and does nothing.
    if (command_id >= CMD_SELECT_PROGRAM_0 && command_id <= CMD_SELECT_PROGRAM_LAST) {
        if (generic_parameter* program = FindParameter("Program", false))
            program->SetValueText(int_to_text(command_id - CMD_SELECT_PROGRAM_0));
        return;
    }
    CDocOb::DoCommand(source, command_id);
}

// The view kind is tested as a bit of the type flags, so a type without that bit has no visual of
// the kind. A framed panel comes from the type itself when it has a GUI face, and from the visuals
// service otherwise.
CVisualOb* CUG::CreateVisual(int view_kind) {
    const int32_t type_flags = GetTypeFlags();
    if (!(type_flags & view_kind)) return nullptr;
    if (view_kind == VIEW_PANEL && HasPanelFrame()) {
        if (type_flags & MT_GUI_FACE) {
            auto* gui = dynamic_cast<Module_Info2*>(GetModuleType());
            return gui ? gui->CreateGuiObject() : nullptr;
        }
        document_visuals* v = current_document_visuals();
        return v ? v->create_module_frame(this) : nullptr;
    }
    document_visuals* v = current_document_visuals();
    const uint32_t flags = view_kind == VIEW_STRUCTURE ? uint32_t{VF_STRUCTURE_WINDOW} : 0u;
    return v ? v->create_module_window(this, view_kind, flags) : nullptr;
}

void CUG::PopulateVisual(CVisualOb* visual) {
    document_visuals* v = current_document_visuals();
    if (!v || !visual) return;
    const int kind = v->view_kind_of(visual);
    module_label label;
    generic_parameter* show_title = FindParameter("Show Title On Panel", false);
    // Only the panel view honours this parameter; the structure view shows the title whatever its
    // value. Marking and selection are not set on a hidden title.
    if (kind == VIEW_PANEL && show_title && show_title->GetValueText() == "0") {
        label.title_bar = false;
        label.text = "   ";
    } else {
        label.marked = IsSwitchedOff();
        label.text = GetTitle();
        label.selected = IsSelected();
        label.font_category = kind == VIEW_STRUCTURE ? "module_title" : "control_label";
        if (GetTypeFlags() & MT_CONTAINER_TITLE) label.text_format = 0x85;
    }
    label.transparent_centred = kind == VIEW_PANEL;
    v->add_module_label(visual, this, label);
    // Plug labels belong to the structure view alone, so a panel is finished once it has its title
    // label.
    if (kind != VIEW_STRUCTURE) return;
    const std::vector<CPlug2*> plugs = plugs_;
    for (CPlug2* p : plugs) {
        if (!contains(plugs_, p) || !p->IsVisible()) continue;
        if (CVisualOb* plug_label = p->CreateVisual(VIEW_STRUCTURE)) v->adopt_child(visual, plug_label);
    }
}

// Wires go before the base class deletes the module. Removing them may take plugs out of the list
// as well, hence the copy and the check.
void CUG::Delete() {
    const std::vector<CPlug2*> plugs = plugs_;
    for (auto it = plugs.rbegin(); it != plugs.rend(); ++it)
        if (contains(plugs_, *it)) (*it)->RemoveAllLines();
    CDocOb::Delete();
}

CRect CUG::GetRect(int view_kind) {
    return view_kind == VIEW_STRUCTURE ? structure_rect_ : CRect();
}

// Only the structure rectangle is kept here; other view kinds are ignored, and an unchanged
// rectangle sends no notice.
void CUG::SetRect(int view_kind, const CRect& r) {
    if (view_kind != VIEW_STRUCTURE || r == structure_rect_) return;
    structure_rect_ = r;
    Notify(NOTIFY_MOVED, VIEW_STRUCTURE);
}

CString CUG::GetTitle() const {
    return title_.GetValue();
}

void CUG::SetTitle(const CString& title) {
    title_.SetValue(title);
}

// A parameter that this module does not own is not found and so not deleted.
void CUG::DeleteOwnParameter(generic_parameter* p) {
    const auto at = std::find(own_params_.begin(), own_params_.end(), p);
    if (at == own_params_.end()) return;
    own_params_.erase(at);
    delete p;
}

GenericIterator<generic_parameter>* CUG::CreateParameterIterator() {
    return new DualIterator<generic_parameter>(new it_parameter_cug_plugs(this), new it_parameter_list(own_params_));
}

// The title is feature 0 and the only one here, so the loop in CreateFeaturePlugs stops after one
// plug unless a derived class offers more.
bool CUG::GetFeature(int index, feature_description& d) {
    if (index != 0) return false;
    d.SetVariable("Short Name", DT_TEXT, &title_, CString(), 256);
    return true;
}

void CUG::OnFeatureChanged(generic_variable* v) {
    if (v != &title_) return;
    MarkDocumentModified();
    // Listeners receive the address of this local copy, which is valid only during the call; one
    // that needs the text later must copy it.
    const CString title = title_.GetValue();
    Notify(NOTIFY_TEXT_CHANGED, reinterpret_cast<intptr_t>(&title));
    if (CUG* parent = GetParentModule())
        parent->NotifySafe(NOTIFY_OPTIONS_CHANGED, reinterpret_cast<intptr_t>(this));
}

void CUG::on_message(int32_t id, my_input_stream&) {
    if (id != fourcc("refr")) return;
    // Cleared before Refresh runs, so a request raised during the refresh stays marked as pending.
    refresh_pending_.store(false);
    Refresh();
}

CUG* CUG::GetParentModule() const {
    doc_parent* parent = GetParent();
    CDocOb* ob = parent ? parent->ParentObject() : nullptr;
    return ob ? ob->AsModule() : nullptr;
}

application_services* CUG::GetApplication() {
    document_services* doc = GetDocument();
    return doc ? doc->GetApplication() : nullptr;
}

// Asks upwards through the parents: a module inside a switched-off container counts as off while
// its own flag stays as it was.
bool CUG::IsSwitchedOff() const {
    if (switched_off_) return true;
    CUG* parent = GetParentModule();
    return parent && parent->IsSwitchedOff();
}

// The notice carries the module's own flag, not the state inherited from a parent. A running
// engine has to be restarted because CreateDspObject makes no object for a switched-off module.
void CUG::ToggleSwitchOff() {
    switched_off_ = !switched_off_;
    Notify(NOTIFY_SWITCHED_OFF, switched_off_ ? 1 : 0);
    application_services* app = GetApplication();
    if (app && app->IsEngineRunning()) app->RestartEngine();
}

// Marks every wire from an output of this module to the other one and does not stop at the first;
// the result tells whether there was any.
bool CUG::MarkWiresTo(CUG* other) {
    bool any = false;
    const std::vector<CPlug2*> plugs = plugs_;
    for (CPlug2* p : plugs) {
        if (p->GetDirection() != DR_OUT) continue;
        for (CLine2* w : p->GetLines()) {
            CPlug2* d = w->GetDestination();
            if (d && d->GetOwner() == other) {
                w->Mark();
                any = true;
            }
        }
    }
    return any;
}

// Plugs are matched by name, and those without a counterpart here are skipped. Wires come first
// for all plugs and values second, so the other module's held values are what remains if wiring
// changes one.
void CUG::TakeOverFrom(CUG* other) {
    if (!other || other == this) return;
    const std::vector<CPlug2*> theirs = other->plugs_;
    for (CPlug2* p : theirs)
        if (CPlug2* mine = FindPlugByName(p->GetName())) mine->CopyLinesFrom(p);
    for (CPlug2* p : theirs)
        if (CPlug2* mine = FindPlugByName(p->GetName())) mine->StoreValueText(p->GetHeldValueText());
    // This class ignores the panel rectangle; a derived class that keeps one takes it over here.
    SetRect(VIEW_PANEL, other->GetRect(VIEW_PANEL));
    SetRect(VIEW_STRUCTURE, other->GetRect(VIEW_STRUCTURE));
    SetTitle(other->GetTitle());
    switched_off_ = other->switched_off_;
}

// --- engine -----------------------------------------------------------------------

QvAudioMaster* CUG::GetEngine() const {
    application_services* app = const_cast<CUG*>(this)->GetApplication();
    return app ? app->GetEngine() : nullptr;
}

document_plug_info CUG::GetPlugInfo(int index) const {
    document_plug_info info;
    const CPlug2* p = GetPlugAt(index);
    if (!p) return info;
    // GUI plugs are feature plugs whatever their pin says: no DSP plug.
    info.flags = p->GetFlags() | (p->IsFeaturePlug() ? IO_UI_FEATURE : 0);
    info.direction = p->GetDirection();
    info.datatype = p->GetDatatype();
    info.pin_index = p->GetPinIndex();
    info.unused_spare = p->IsUnusedSpare();
    info.uses_own_value = p->UsesOwnValue();
    info.value_text = p->GetValueText();
    // List outputs convert to the entries of what they drive.
    if (info.datatype == DT_ENUM) info.enum_list = p->GetEnumList();
    return info;
}

// Gives null for a switched-off module or when the type is missing or makes no object, and
// BuildDsp then skips the module.
ug_base* CUG::CreateDspObject() {
    refresh_pending_.store(false);
    if (IsSwitchedOff()) return nullptr;
    Module_Info* type = GetModuleType();
    dsp_ = type ? type->CreateDspObject() : nullptr;
    if (!dsp_) return nullptr;
    try {
        dsp_->setup_from_document(this);
    } catch (...) {
        // Setup may fail halfway; the object is deleted and the pointer cleared before the
        // exception goes on, so nothing later uses a half-made object.
        delete dsp_;
        dsp_ = nullptr;
        throw;
    }
    return dsp_;
}

void CUG::BuildDsp(ug_container* dsp_container, ug_container* program_container) {
    if (!CreateDspObject()) return;
    if (!dsp_container) {
        // Nobody could own it.
        delete dsp_;
        dsp_ = nullptr;
        return;
    }
    // From here the container holds the object. The values are loaded last, after the links and
    // the program container are in place.
    dsp_container->add_module(dsp_);
    // The twin sits on a plug of the container, so both engine objects must exist by now; a pair
    // with one end missing stays unlinked. The link is set in both directions so that either pin
    // can find the other.
    if (GetTypeFlags() & MT_IO_MODULE) {
        for (CPlug2* p : plugs_) {
            CPlug2* partner = p->GetPartner();
            if (p->IsFeaturePlug() || !partner) continue;
            UPlug* inside = p->GetDspPin();
            UPlug* outside = partner->GetDspPin();
            if (!inside || !outside) continue;
            inside->linked_plug = outside;
            outside->linked_plug = inside;
        }
    }
    dsp_->set_program_container(program_container);
    dsp_->load_plug_values();
}

// Gives the document's value to inputs that ended up with no connection in the engine.
void CUG::FeedInputsLeftUnwired() {
    if (!dsp_) return;
    for (CPlug2* p : plugs_) {
        const int direction = p->GetDirection();
        if (direction != DR_IN && direction != DR_PARAMETER) continue;
        if (p->IsFeaturePlug() || p->IsPassThrough() || p->UsesOwnValue()) continue;
        UPlug* pin = GetDspPin(p);
        // The engine's connectors count here, not the document's wires: an input wired to a
        // switched-off module, which gets no engine object, can still be unconnected. MIDI pins
        // take no value.
        if (pin && pin->connectors.empty() && pin->datatype != DT_MIDI) pin->SetValueText(p->GetHeldValueText());
    }
}

void CUG::SendPlugValueToDsp(CPlug2* plug) {
    if (!dsp_ || !plug || plug->IsFeaturePlug()) return;
    const int direction = plug->GetDirection();
    // An output flagged as holding a value is sent even when wired; an input only while no live
    // wire feeds it.
    const bool holds_value = (plug->GetFlags() & IO_OUTPUT_VALUE) != 0;
    const bool unwired_input =
        plug->CountLiveLines() == 0 && (direction == DR_IN || direction == DR_PARAMETER);
    if (!holds_value && !unwired_input) return;
    // A running engine's plugs belong to the audio thread: the value
    // reaches the engine at its next build.
    application_services* app = GetApplication();
    if (app && app->IsEngineRunning()) return;
    if (UPlug* pin = GetDspPin(plug)) pin->SetValueText(plug->GetHeldValueText());
}

// The command is queued on the engine object and on each clone chained after it through
// next_clone.
void CUG::NotifyDspClones(int32_t command, int32_t argument) {
    it_ug_clones it(dsp_);
    for (it.First(); !it.IsDone(); it.Next()) it.CurrentItem()->queue_command(command, argument);
}

// The text is built from right to left, each part put in front of the last. A polyphonic module
// "Osc" with voice 2 and sort number 7 shows "+7v2 Osc", or "*7v2 Osc" with the debug star;
// without voice, sort number or the polyphonic flag it is "?Osc".
void CUG::GetStatusText() {
    if (!dsp_) return;
    CString text = GetTitle();
    if (dsp_->voice_number >= 0) text = CString::Formatted("v%d ", dsp_->voice_number) + text;
    text = (dsp_->sort_number >= 0 ? CString::Formatted("%d", dsp_->sort_number) : CString("?")) + text;
    if (dsp_->flags & UGF_POLYPHONIC) text = CString((dsp_->flags & UGF_DEBUG_STAR) ? "*" : "+") + text;
    Notify(NOTIFY_TEXT_CHANGED, reinterpret_cast<intptr_t>(&text));
}
