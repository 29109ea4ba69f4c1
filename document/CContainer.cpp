// The container's record, children, program routing and engine build.
//
// Record (after the module part), by document version v:
//   children: v <= 9 an object list (count, references); v > 9 the patch
//     manager (v > 95269), then the child references, counted by an int32
//     below 95321, ended by a null reference from 95321 (a null ends the
//     counted form too)
//   v > 94950 panel rectangle; panel-view and structure-view window
//   rectangles; v > 27 the two scroll positions; v > 8 the view flags;
//   v > 47 the skin name; 49 < v < 95270 program names and the current
//   program; v > 94950 the hide-spare-plug byte
#include "document/CContainer.h"

#include "document/CControl.h"
#include "document/CLine.h"
#include "document/CLine2.h"
#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/doc_iterators.h"
#include "document/document_file_version.h"
#include "document/document_visuals.h"
#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/Voice.h"
#include "engine/automation_sender.h"
#include "engine/controller_client.h"
#include "engine/QvException.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/CStringArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

QV_IMPLEMENT_SERIAL(CContainer, CUG, 95 | VERSIONABLE_SCHEMA)

namespace {

constexpr int last_version_with_object_list = 9;
constexpr int last_version_with_old_wires = 44;
constexpr int first_version_with_stored_manager = 95270;
constexpr int first_version_with_null_end = 95321;
constexpr int first_version_with_panel_rect = 94951;
constexpr int first_version_with_scroll = 28;
constexpr int first_version_with_view_flags = 9;
constexpr int first_version_with_skin_name = 48;
constexpr int first_version_with_program_names = 50;
constexpr int first_version_with_stored_type = 94811;

constexpr int program_count = 128;
constexpr uint32_t rect_changed_panel = 0x80;

CContainer::skin_finder find_skin = nullptr;
CContainer::old_child_converter convert_old_child = nullptr;

int clamp_program(int program) {
    return std::clamp(program, 0, program_count - 1);
}

CRect read_rect(CArchive& ar) {
    CRect r;
    ar >> r.left >> r.top >> r.right >> r.bottom;
    return r;
}

CPoint read_point(CArchive& ar) {
    CPoint p;
    ar >> p.x >> p.y;
    return p;
}

bool is_unused_spare_of(const CPlug2* p, int direction, int datatype) {
    return p->GetDirection() == direction && p->GetDatatype() == datatype && !p->IsUnusedSpare();
}

} // namespace

void CContainer::SetSkinFinder(skin_finder find) {
    find_skin = find;
}

void CContainer::SetOldChildConverter(old_child_converter convert) {
    convert_old_child = convert;
}

CContainer::CContainer(Module_Info* type)
    : CUG(type), controls_on_parent_(this), controls_on_module_(this), ignore_program_change_(this) {
    if (type) TakeSkinByName("default");
}

CContainer::~CContainer() {
    NotifyUntilDetached(NOTIFY_LEAVING);
    DeleteChildren();
    delete patch_manager_;
    patch_manager_ = nullptr;
    std::free(chunk_);
}

void CContainer::DeleteChildren() {
    // Each child leaves the list before it goes, so a child that removes
    // itself (a wire) or takes another with it finds nothing to do twice.
    deleting_children_ = true;
    while (!children_.empty()) {
        CDocOb* last = children_.back();
        children_.pop_back();
        delete last;
    }
    deleting_children_ = false;
}

// --- children -------------------------------------------------------------------

void CContainer::InsertChild(CDocOb* object) {
    if (!object) return;
    if (dynamic_cast<CLine2*>(object))
        children_.push_back(object);
    else
        children_.insert(children_.begin(), object);
}

CDocOb* CContainer::AddChild(CDocOb* object) {
    if (!object) return nullptr;
    InsertChild(object);
    object->SetParent(this);
    Notify(NOTIFY_CHILD_ADDED, reinterpret_cast<intptr_t>(object));
    return object;
}

void CContainer::RemoveChild(CDocOb* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    child->NotifyUntilDetached(NOTIFY_LEAVING);
    // The listeners may have changed the list.
    it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

bool CContainer::ContainsChild(const CDocOb* object) const {
    return std::find(children_.begin(), children_.end(), object) != children_.end();
}

CLine2* CContainer::CreateWire(CPlug2* from, CPlug2* to) {
    auto* wire = new CLine2(from, to);
    InsertChild(wire);
    wire->SetParent(this);
    Notify(NOTIFY_CHILD_ADDED, reinterpret_cast<intptr_t>(wire));
    return wire;
}

CUG* CContainer::EnsureIoModule() {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        if (m->GetTypeFlags() & MT_IO_MODULE) return m;
    }
    auto* io = dynamic_cast<CUG*>(CreateModuleByName("IO Mod"));
    if (!io) return nullptr;
    InsertChild(io);
    io->SetParent(this);
    Notify(NOTIFY_CHILD_ADDED, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(io)));
    io->Setup(false);
    CRect r = io->GetRect(VIEW_STRUCTURE);
    r.left += 20;
    r.right += 20;
    r.top += 20;
    r.bottom += 20;
    io->SetRect(VIEW_STRUCTURE, r);
    return io;
}

int CContainer::GetFirstModulePosition() const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (dynamic_cast<CUG*>(children_[i])) return static_cast<int>(i);
    return -1;
}

CUG* CContainer::GetNextModule(int& pos) const {
    if (pos < 0 || static_cast<size_t>(pos) >= children_.size()) {
        pos = -1;
        return nullptr;
    }
    auto* m = dynamic_cast<CUG*>(children_[static_cast<size_t>(pos)]);
    int next = -1;
    for (size_t i = static_cast<size_t>(pos) + 1; i < children_.size(); ++i)
        if (dynamic_cast<CUG*>(children_[i])) {
            next = static_cast<int>(i);
            break;
        }
    pos = next;
    return m;
}

int CContainer::GetModuleCount() const {
    int n = 0;
    for (int pos = GetFirstModulePosition(); pos >= 0; GetNextModule(pos)) ++n;
    return n;
}

CDocOb* CContainer::GetModule(int index) const {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        if (index-- == 0) return m;
    }
    return nullptr;
}

void CContainer::VisitChildren(NodeVisitor& visitor) {
    visitor.VisitDocOb(this);
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* c : children)
        if (ContainsChild(c)) visitor.VisitDocOb(c);
}

bool CContainer::HoldsTypeFlag(int32_t flag) const {
    for (int pos = GetFirstModulePosition(); pos >= 0;)
        if (GetNextModule(pos)->GetTypeFlags() & flag) return true;
    return false;
}

CContainer* CContainer::GetParentContainer() const {
    doc_parent* parent = GetParent();
    return parent ? dynamic_cast<CContainer*>(parent->ParentObject()) : nullptr;
}

// --- record ------------------------------------------------------------------------

void CContainer::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::genericException, "containers are only read");
    const int v = document_file_version();
    CUG::Serialize(ar);
    ReadChildren(ar, v);
    if (v >= first_version_with_panel_rect) panel_rect_ = read_rect(ar);
    panel_view_rect_ = read_rect(ar);
    structure_view_rect_ = read_rect(ar);
    if (v >= first_version_with_scroll) {
        panel_scroll_ = read_point(ar);
        structure_scroll_ = read_point(ar);
    }
    if (v >= first_version_with_view_flags) {
        int32_t flags = 0;
        ar >> flags;
        view_flags_ = static_cast<uint32_t>(flags);
    }
    CString skin("default");
    if (v >= first_version_with_skin_name) ar >> skin;
    TakeSkinByName(skin);
    if (v >= first_version_with_program_names && v < first_version_with_stored_manager) {
        CStringArray names;
        names.Serialize(ar);
        int32_t current = 0;
        ar >> current;
        ReadOldProgramNames(names, current);
    }
    if (v >= first_version_with_panel_rect) {
        uint8_t hide = 0;
        ar >> hide;
        hide_spare_plug_ = hide != 0;
    }
    if (v < first_version_with_stored_type)
        SetModuleType(ModuleRegistry::Instance().LookupModule("Container"));
}

void CContainer::ReadChildren(CArchive& ar, int v) {
    if (v <= last_version_with_object_list) {
        const uint32_t n = ar.ReadCount(2);
        for (uint32_t i = 0; i < n; ++i)
            if (CObject* o = ar.ReadReference(nullptr)) TakeChild(ar, o, v);
        return;
    }
    if (v >= first_version_with_stored_manager) ReadPatchManager(ar);
    int64_t n = -1; // no limit: the list ends with a null reference
    if (v < first_version_with_null_end) {
        int32_t count = 0;
        ar >> count;
        n = std::max(count, 0);
    }
    for (int64_t i = 0; n < 0 || i < n; ++i) {
        CObject* o = ar.ReadReference(nullptr);
        if (!o) break;
        TakeChild(ar, o, v);
    }
}

void CContainer::TakeChild(CArchive& ar, CObject* o, int v) {
    // Objects that are skipped or replaced are not deleted here: a child
    // entry may be a reference to an object another record owns. Whatever
    // nobody owns goes when the load ends.
    if (auto* old = dynamic_cast<CLine*>(o)) {
        if (v <= last_version_with_old_wires) InsertChild(new CLine2(*old));
        return;
    }
    auto* d = dynamic_cast<CDocOb*>(o);
    if (!d) {
        if (v <= last_version_with_object_list && convert_old_child)
            if (CDocOb* replacement = convert_old_child(o)) InsertChild(replacement);
        return;
    }
    if (d == this)
        throw CArchiveException(CArchiveException::badIndex, "a container lists itself among its children");
    if (ContainsChild(d))
        throw CArchiveException(CArchiveException::badIndex, "a container lists a child twice");
    // An enclosing container is still being read and an object of another
    // record has an owner: the archive refuses both.
    if (!ar.Claim(d))
        throw CArchiveException(CArchiveException::badIndex, "a child the archive did not read");
    InsertChild(d);
}

void CContainer::TakeSkinByName(const CString& name) {
    skin_name_ = name;
    skin_ = find_skin ? find_skin(name) : nullptr;
    Notify(NOTIFY_SKIN_CHANGED);
}

void CContainer::SetSkin(SkinInfo* skin, const CString& name) {
    skin_ = skin;
    skin_name_ = name;
    Notify(NOTIFY_SKIN_CHANGED);
}

// --- set-up -------------------------------------------------------------------------

void CContainer::Setup(bool loaded) {
    if ((!GetParent() || HasPatchSelect()) && !patch_manager_) EnsurePatchManager();
    setting_up_ = true;
    try {
        CUG::Setup(loaded);
    } catch (...) {
        setting_up_ = false;
        throw;
    }
    setting_up_ = false;
    if (!loaded) {
        CreateFeaturePlugs();
        return;
    }
    if (CPlug2* spare = FindPlugByName("Spare")) spare->SetHidden(hide_spare_plug_);
    // A wire that finds an end missing deletes itself (leaving this list):
    // walk a copy.
    const std::vector<CDocOb*> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (ContainsChild(*it)) (*it)->Setup(true);
}

void CContainer::SetParentRecursive(doc_parent* parent) {
    SetParent(parent);
    BindPatchManager();
    const std::vector<CDocOb*> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (ContainsChild(*it)) (*it)->SetParentRecursive(this);
}

// --- document object --------------------------------------------------------------------

void CContainer::Broadcast(int value) {
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* c : children)
        if (ContainsChild(c)) c->Broadcast(value);
}

document_services* CContainer::GetDocument() {
    if (document_) return document_;
    return CUG::GetDocument();
}

CRect CContainer::GetViewRect(int view_kind) {
    if (view_kind == VIEW_PANEL) return panel_view_rect_;
    if (view_kind == VIEW_STRUCTURE) return structure_view_rect_;
    return CRect();
}

void CContainer::SetViewRect(int view_kind, const CRect& r) {
    if (view_kind == VIEW_PANEL)
        panel_view_rect_ = r;
    else
        structure_view_rect_ = r;
    MarkDocumentModified();
}

CRect CContainer::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CUG::GetRect(view_kind);
}

void CContainer::SetRect(int view_kind, const CRect& r) {
    if (view_kind != VIEW_PANEL) {
        CUG::SetRect(view_kind, r);
        return;
    }
    if (r == panel_rect_) return;
    panel_rect_ = r;
    Notify(NOTIFY_MOVED, rect_changed_panel);
}

CPoint CContainer::GetScrollPosition(int view_kind) {
    if (view_kind == VIEW_PANEL) return panel_scroll_;
    if (view_kind == VIEW_STRUCTURE) return structure_scroll_;
    return CPoint();
}

void CContainer::SetScrollPosition(int view_kind, int x, int y) {
    CPoint& p = view_kind == VIEW_PANEL ? panel_scroll_ : structure_scroll_;
    p.x = x;
    p.y = y;
}

void CContainer::SelectAllExcept(bool state, CDocOb* except) {
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* c : children)
        if (c != except && ContainsChild(c)) c->SetSelected(state, false);
}

void CContainer::OpenStructureView() {
    if (document_services* doc = GetDocument()) doc->OpenView(this, VIEW_STRUCTURE, GetTitle());
}

GenericIterator<generic_parameter>* CContainer::CreateParameterIterator() {
    return new DualIterator<generic_parameter>(CUG::CreateParameterIterator(),
                                               new it_parameter_container(this));
}

void CContainer::GetStatusText() {
    for (int pos = GetFirstModulePosition(); pos >= 0;) GetNextModule(pos)->GetStatusText();
    CUG::GetStatusText();
}

// --- views --------------------------------------------------------------------------------

CVisualOb* CContainer::CreateVisual(int view_kind) {
    if (view_kind != VIEW_PANEL) return CUG::CreateVisual(view_kind);
    document_visuals* v = current_document_visuals();
    return ControlsOnParent() && v ? v->create_module_frame(this) : nullptr;
}

void CContainer::PopulateView(CVisualOb* view_window) {
    document_visuals* v = current_document_visuals();
    if (!v || !view_window) return;
    const int kind = v->view_kind_of(view_window);
    if (kind == VIEW_PROPERTIES || kind == VIEW_AUTOMATION) return;
    CVisualOb* root = v->create_root_view(this, kind);
    if (!root) return;
    const std::vector<CDocOb*> children = children_;
    bool patch_select = false;
    for (CDocOb* c : children) {
        if (!ContainsChild(c)) continue;
        if (CVisualOb* visual = c->CreateVisual(kind)) v->adopt_child(root, visual);
        Module_Info* type = c->GetModuleType();
        if (type && type->GetUniqueId() == "Patch Select") patch_select = true;
    }
    if (patch_select) v->note_patch_select(root);
    CVisualOb* result = root;
    if (!(v->visual_flags(view_window) & VF_NO_SCROLLER)) {
        result = v->wrap_in_scroller(root, GetScrollPosition(kind));
        if (kind == VIEW_PANEL && HasPatchSelect()) result = v->wrap_in_patch_select(this, result);
    }
    v->adopt_child(view_window, result);
}

void CContainer::AddPanelContent(CVisualOb* visual) {
    document_visuals* v = current_document_visuals();
    if (!v || !visual) return;
    const int kind = v->view_kind_of(visual);
    const bool wanted =
        (ControlsOnParent() && kind == VIEW_PANEL) || (ControlsOnModule() && kind == VIEW_STRUCTURE);
    if (!wanted) return;
    CVisualOb* group = v->create_auto_size_group();
    if (!group) return;
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* c : children) {
        if (!ContainsChild(c)) continue;
        CVisualOb* part = nullptr;
        if (c->HasPanelFrame()) {
            if (auto* m = dynamic_cast<CUG*>(c)) part = v->create_module_frame(m);
        } else {
            part = c->CreateVisual(VIEW_PANEL);
        }
        if (part) v->adopt_child(group, part);
    }
    v->adopt_child(visual, group);
    v->set_visual_flags(group, v->visual_flags(group) | VF_GROUP_AUTO_SIZE);
}

void CContainer::PopulateVisual(CVisualOb* visual) {
    CUG::PopulateVisual(visual);
    if (ControlsOnModule()) AddPanelContent(visual);
    Notify(NOTIFY_DISPLAY_OPTION, hide_spare_plug_ ? 1 : 0);
}

// --- features ------------------------------------------------------------------------------

bool CContainer::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetVariable("Controls on Parent", DT_BOOL, &controls_on_parent_, CString(), 0x1000);
        return true;
    case 1:
        d.SetVariable("Controls on Module", DT_BOOL, &controls_on_module_, CString(), 0x2000);
        return true;
    case 2:
        d.SetVariable("Ignore Program Change", DT_BOOL, &ignore_program_change_, CString(), 0x2000);
        return true;
    default:
        return false;
    }
}

void CContainer::OnFeatureChanged(generic_variable* v) {
    if (v == &controls_on_parent_ || v == &controls_on_module_) {
        if (setting_up_) return;
        if (CUG* parent = GetParentModule())
            parent->NotifySafe(NOTIFY_OPTIONS_CHANGED,
                               reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
        return;
    }
    if (v == &ignore_program_change_) {
        application_services* app = GetApplication();
        if (app && app->IsEngineRunning()) app->RestartEngine();
        return;
    }
    CUG::OnFeatureChanged(v);
}

// --- programs ---------------------------------------------------------------------------------

bool CContainer::HasPatchSelect() const {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        Module_Info* type = GetNextModule(pos)->GetModuleType();
        if (type && type->GetUniqueId() == "Patch Select") return true;
    }
    return false;
}

bool CContainer::ReachesPatchSelect() const {
    for (const CContainer* c = this; c; c = c->GetParentContainer()) {
        if (c->HasPatchSelect()) return true;
        if (c->IgnoresProgramChange()) return false;
    }
    return false;
}

bool CContainer::FollowsParentPrograms() const {
    return GetParentContainer() && !IgnoresProgramChange();
}

bool CContainer::HasNoVoiceAllocator() const {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        if ((m->GetTypeFlags() & MT_VOICE_ALLOCATOR) && !m->IsSwitchedOff()) return false;
    }
    return true;
}

void CContainer::OnPatchChange(int program) {
    if (FollowsParentPrograms()) SetCurrentPatch(program & 0xFFFF);
}

void CContainer::SetCurrentPatch(int program) {
    program = clamp_program(program);
    SelectOwnProgram(program);
    NotifyProgramParameter();
    OnProgramListChanged();
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        m->OnPatchChange(program);
    }
    NotifyProgramsChanged();
}

void CContainer::CopyCurrentProgram(int first, int last) {
    first = clamp_program(first);
    last = clamp_program(last);
    if (first > last) return;
    const int current = GetCurrentPatch();
    int k = 1;
    for (int i = first; i <= last; ++i, ++k)
        SetProgramNameAt(i, CString::Formatted("(Copy %d) %s", k, GetPatchName(current).c_str()));
    it_parameter_container it(this);
    for (it.First(); !it.IsDone(); it.Next())
        if (auto* control = dynamic_cast<CControl*>(it.CurrentItem()))
            control->CopySlot(current, first, last);
    CopyManagerProgram(first, last);
}

int32_t CContainer::GetUniqueId() {
    document_services* doc = GetDocument();
    return text_to_fourcc(doc ? doc->GetPluginIdText() : CString());
}

// --- parameters ------------------------------------------------------------------------------------

void CContainer::CollectHostParameters(std::vector<generic_parameter*>& list) {
    it_parameter_container it(this);
    for (it.First(); !it.IsDone(); it.Next()) list.push_back(it.CurrentItem());
}

void CContainer::CollectSortedParameters(std::vector<generic_parameter*>& list) {
    it_parameter_container it(this);
    for (it.First(); !it.IsDone(); it.Next()) {
        generic_parameter* p = it.CurrentItem();
        const bool key = p->IsHostOutput();
        const CString name = p->GetName();
        // After every entry that is not greater: equal entries keep the
        // order in which they were met.
        auto at =
            std::upper_bound(list.begin(), list.end(), p, [&](generic_parameter*, generic_parameter* q) {
                const bool qkey = q->IsHostOutput();
                if (key != qkey) return key < qkey;
                return std::strcmp(name.c_str(), q->GetName().c_str()) < 0;
            });
        list.insert(at, p);
    }
}

// --- plugs the plug-in shows -------------------------------------------------------------------------

int CContainer::CountAudioPlugs(int direction) const {
    int n = 0;
    for (const CPlug2* p : GetPlugs())
        if (is_unused_spare_of(p, direction, DT_AUDIO)) ++n;
    return n;
}

CPlug2* CContainer::FindMidiInPlug() const {
    for (CPlug2* p : GetPlugs())
        if (is_unused_spare_of(p, DR_IN, DT_MIDI)) return p;
    return nullptr;
}

CPlug2* CContainer::FindMidiOutPlug() const {
    for (CPlug2* p : GetPlugs())
        if (is_unused_spare_of(p, DR_OUT, DT_MIDI)) return p;
    return nullptr;
}

// --- engine -----------------------------------------------------------------------------------------------

ug_container* CContainer::OwnDspContainer() const {
    ug_base* dsp = GetDspObject();
    return dsp ? dsp->as_container() : nullptr;
}

void CContainer::ForgetDspObject() {
    CUG::ForgetDspObject();
    for (int pos = GetFirstModulePosition(); pos >= 0;) GetNextModule(pos)->ForgetDspObject();
}

ug_base* CContainer::CreateDspObject() {
    ug_base* dsp = CUG::CreateDspObject();
    if (!dsp) return nullptr;
    ug_container* own = dsp->as_container();
    try {
        BuildDspChildren(own, own);
    } catch (const QvException& e) {
        // The objects the exception names go with the build.
        ForgetDspObject();
        delete dsp;
        throw QvException(e.GetCode(), nullptr, nullptr);
    } catch (...) {
        ForgetDspObject();
        delete dsp;
        throw;
    }
    return dsp;
}

void CContainer::BuildDspChildren(ug_container* target, ug_container* program_container) {
    if (!target) return;
    ug_container* own = OwnDspContainer();
    if (!GetParentContainer() || IgnoresProgramChange() || HasPatchSelect()) {
        program_container = own;
        if (own) own->set_program_container(own);
    }
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        auto* nested = dynamic_cast<CContainer*>(m);
        if (!nested) {
            m->BuildDsp(target, program_container);
            continue;
        }
        ug_base* d = nested->CUG::CreateDspObject();
        if (!d) continue;
        target->add_module(d);
        d->set_program_container(program_container);
        if (nested->HasNoVoiceAllocator())
            nested->BuildDspChildren(target, program_container);
        else
            nested->BuildDspChildren(d->as_container(), program_container);
        d->load_plug_values();
        CheckNoteSources(nested);
    }
    ConnectWires();
    if (own) WireMidiAutomation(target);
    InitManagerDsp(program_container);
}

void CContainer::CheckNoteSources(CContainer* nested) {
    if (!nested->HoldsTypeFlag(MT_NOTE_SOURCE)) return;
    for (const CContainer* c = this; c; c = c->GetParentContainer())
        if (c->HoldsTypeFlag(MT_NOTE_SOURCE))
            throw QvException(QvException::second_note_source, GetDspObject(), nullptr);
}

void CContainer::ConnectWires() {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        if (!m->GetDspObject()) continue;
        for (CPlug2* p : m->GetPlugs()) {
            if (p->GetDirection() != DR_OUT || p->IsFeaturePlug()) continue;
            for (CLine2* w : p->GetLines()) {
                CPlug2* in = w->GetDestination();
                if (w->GetSource() != p || !in || in == p) continue;
                CUG* to = in->GetOwner();
                if (!to || !to->GetDspObject()) continue;
                // A pass-through plug passes on only what its twin carries on.
                CPlug2* twin = in->GetPartner();
                if (twin && twin->CountLiveLines() == 0) continue;
                UPlug* source = m->GetDspPin(p);
                UPlug* destination = to->GetDspPin(in);
                // A damaged file may wire plugs of different kinds.
                if (source && destination && source->datatype == destination->datatype &&
                    destination->direction != DR_OUT)
                    connect_plugs(source, destination);
            }
        }
    }
    for (int pos = GetFirstModulePosition(); pos >= 0;) GetNextModule(pos)->FeedInputsLeftUnwired();
}

void CContainer::WireMidiAutomation(ug_container* target) {
    ug_container* own = OwnDspContainer();
    ug_base* automator = own->get_midi_automator();
    auto* sender = dynamic_cast<ug_base*>(own->get_automation_sender());
    if (!automator || !sender) return;
    // The one of the two that feeds the controls, and the one they feed.
    UPlug* hidden_out = automator->get_plug_by_name("Hidden Output");
    if (!hidden_out) hidden_out = sender->get_plug_by_name("Hidden Output");
    UPlug* hidden_in = sender->get_plug_by_name("Hidden Input");
    if (!hidden_in) hidden_in = automator->get_plug_by_name("Hidden Input");
    const std::vector<ug_base*> modules = target->GetVoice(0)->modules;
    for (ug_base* m : modules) {
        UPlug* midi_in = nullptr;
        UPlug* midi_out = nullptr;
        if (auto* control = dynamic_cast<controller_client*>(m)) {
            auto* doc = dynamic_cast<CUG*>(m->get_document_module());
            if (doc && doc->UsesMidiControllers() && control->get_controller_id() >= 0) {
                midi_in = m->get_plug_by_name("MIDI In");
                midi_out = m->get_plug_by_name("MIDI Out");
            }
        } else if (m->flags & UGF_PARAM_SETTER) {
            midi_in = m->get_plug_by_name("MIDI In");
        } else if (m->flags & UGF_PARAM_WATCHER) {
            midi_out = m->get_plug_by_name("MIDI Out");
        }
        if (hidden_out && midi_in) connect_plugs(hidden_out, midi_in);
        if (midi_out && hidden_in) connect_plugs(midi_out, hidden_in);
    }
}

ug_container* CContainer::BuildDsp(QvAudioMaster*) {
    ug_base* dsp = CreateDspObject();
    if (!dsp) return nullptr;
    FinishDspBuild();
    return dsp->as_container();
}

void CContainer::FinishDspBuild() {
    ug_container* root = OwnDspContainer();
    if (!root) return;
    root->flatten();
    root->sort_modules();
    root->SetupVoices();
}

// --- program memory ----------------------------------------------------------------------------------------

CPatchManager* CContainer::GetPatchManager() {
    if (patch_manager_) return patch_manager_;
    return CUG::GetPatchManager();
}

void CContainer::EnsurePatchManager() {
    if (!patch_manager_) patch_manager_ = new CPatchManager(this);
}

void CContainer::ReadPatchManager(CArchive& ar) {
    CPatchManager* read = nullptr;
    ar >> read;
    if (!read) return;
    delete patch_manager_;
    patch_manager_ = read;
    patch_manager_->SetContainer(this);
}

void CContainer::ReadOldProgramNames(const CStringArray& names, int32_t current) {
    EnsurePatchManager();
    for (int i = 0; i < names.GetSize(); ++i) patch_manager_->SetProgramName(names[i], i);
    patch_manager_->SetCurrentProgram(current);
}

void CContainer::BindPatchManager() {
    if (patch_manager_) patch_manager_->SetContainer(this);
}

void CContainer::SelectOwnProgram(int program) {
    if (patch_manager_) patch_manager_->SetCurrentProgram(program);
}

// The "Program" and "Program Name" pseudo-parameters are not built yet:
// nobody listens to them.
void CContainer::NotifyProgramParameter() {}

void CContainer::CopyManagerProgram(int first, int last) {
    if (CPatchManager* m = GetPatchManager()) m->CopyCurrentProgram(first, last);
}

void CContainer::InitManagerDsp(ug_container* program_container) {
    if (patch_manager_ && program_container) patch_manager_->InitDsp(program_container);
}

QvAudioMaster* CContainer::GetPatchEngine() {
    ug_base* dsp = GetDspObject();
    return dsp ? dsp->get_engine() : nullptr;
}

int32_t CContainer::GetChunk(void** data, bool preset) {
    std::free(chunk_);
    chunk_ = nullptr;
    *data = nullptr;
    CPatchManager* m = GetPatchManager();
    if (!m) return 0;
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store, 4096);
        m->WritePatchMemory(this, ar, preset);
        ar.Close();
    }
    const auto length = static_cast<int32_t>(file.GetLength());
    chunk_ = file.Detach();
    *data = chunk_;
    return length;
}

int32_t CContainer::SetChunk(const void* data, int32_t size, bool preset) {
    CPatchManager* m = GetPatchManager();
    if (!m || !data || size <= 0) return 0;
    CMemFile file(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
    CArchive ar(&file, CArchive::load, 4096);
    m->ReadPatchMemory(this, ar, preset);
    return 0;
}

int CContainer::GetCurrentPatch() {
    CPatchManager* m = GetPatchManager();
    return m ? m->GetCurrentProgram() : 0;
}

void CContainer::SetProgramNameAt(int program, const CString& name) {
    CPatchManager* m = GetPatchManager();
    if (!m) return;
    m->SetProgramName(name, program);
    if ((program & 0xFFFF) == m->GetCurrentProgram()) NotifyProgramParameter();
}

CString CContainer::GetPatchName(int program) {
    CPatchManager* m = GetPatchManager();
    return m ? m->GetProgramName(program) : CString();
}

void CContainer::OnProgramListChanged() {
    NotifyProgramsChanged();
    NotifyProgramParameter();
}

void CContainer::SetProgramName(const CString& name) {
    CPatchManager* m = GetPatchManager();
    if (!m) return;
    m->SetProgramName(name, m->GetCurrentProgram());
    NotifyProgramsChanged();
}

CString CContainer::GetProgramName() {
    CPatchManager* m = GetPatchManager();
    return m ? m->GetProgramName(-1) : CString();
}
