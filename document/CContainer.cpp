// The container: its children, set-up, views and skin, features, host
// parameters and the plugs the plug-in shows. Its record is read in
// CContainer_record.cpp, its programs in CContainer_programs.cpp, its
// engine built in CContainer_engine.cpp.
#include "document/CContainer.h"

#include "document/CLine2.h"
#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/doc_iterators.h"
#include "document/document_visuals.h"
#include "engine/Module_Info.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

QV_IMPLEMENT_SERIAL(CContainer, CUG, 95 | VERSIONABLE_SCHEMA)

namespace {

constexpr uint32_t rect_changed_panel = 0x80;

// Both hooks start null. Until they are set, a skin name resolves to a null skin and the list of
// skins is empty.
CContainer::skin_finder find_skin = nullptr;
CContainer::skin_lister list_skins = nullptr;

// Matches direction and datatype but turns down a plug that reports itself an unused spare, so the
// count and searches at the end pass over it.
bool is_unused_spare_of(const CPlug2* p, int direction, int datatype) {
    return p->GetDirection() == direction && p->GetDatatype() == datatype && !p->IsUnusedSpare();
}

CUG* module_of(CDocOb* child) {
    return child ? child->AsModule() : nullptr;
}

} // namespace

void CContainer::SetSkinFinder(skin_finder find) {
    find_skin = find;
}

void CContainer::SetSkinLister(skin_lister list) {
    list_skins = list;
}

std::vector<CString> CContainer::ListSkins() {
    return list_skins ? list_skins() : std::vector<CString>();
}

CContainer::CContainer(Module_Info* type)
    : CUG(type), controls_on_parent_(this), controls_on_module_(this), ignore_program_change_(this) {
    // Without a type no skin is looked up here; the pseudo parameters are made in either case.
    if (type) TakeSkinByName("default");
    AppendPseudoParameters();
}

void CContainer::AppendPseudoParameters() {
    skin_parameter_ = new parameter_cug_xtra(&pseudo_owner_, parameter_cug_xtra::skin);
    program_parameter_ = new parameter_cug_xtra(&pseudo_owner_, parameter_cug_xtra::program);
    program_name_parameter_ = new parameter_cug_xtra(&pseudo_owner_, parameter_cug_xtra::program_name);
    for (generic_parameter* p : {skin_parameter_, program_parameter_, program_name_parameter_})
        AppendOwnParameter(p);
}

CContainer::~CContainer() {
    // A watcher told of their end may still read them: the container is
    // whole until they are gone.
    for (generic_parameter** p : {&program_name_parameter_, &program_parameter_, &skin_parameter_}) {
        // Each member is cleared right after its deletion, so a watcher called during the next one
        // finds null and not a dead parameter.
        DeleteOwnParameter(*p);
        *p = nullptr;
    }
    NotifyUntilDetached(NOTIFY_LEAVING);
    // Children go before the patch manager, so that it still exists while their destructors run.
    DeleteChildren();
    delete patch_manager_;
    patch_manager_ = nullptr;
    // Released with free, so whatever fills chunk_ has to allocate it with malloc or its
    // relatives.
    std::free(chunk_);
}

void CContainer::DeleteChildren() {
    // Each child leaves the list before it goes, so a child that removes
    // itself (a wire) or takes another with it finds nothing to do twice.
    deleting_children_ = true;
    // The list is read afresh on each turn, because deleting one child may remove others.
    // InsertChild puts wires at the back, so they are deleted before the modules they join.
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
    // Wires go to the back and everything else to the front. Adding module A, wire w and module B
    // gives B, A, w; a walk from the back then meets the wires first and the modules in the order
    // they were added.
    if (dynamic_cast<CLine2*>(object))
        children_.push_back(object);
    else
        children_.insert(children_.begin(), object);
}

// The parent is set before the notification, so listeners see a child that is already linked both
// ways. Setup is not called here; that is left to the caller. A null object is ignored and
// returned as null.
CDocOb* CContainer::AddChild(CDocOb* object) {
    if (!object) return nullptr;
    InsertChild(object);
    object->SetParent(this);
    Notify(NOTIFY_CHILD_ADDED, reinterpret_cast<intptr_t>(object));
    return object;
}

// Takes the child off the list without deleting it, so the caller keeps the object. A child that
// is not in the list is ignored, and its listeners hear nothing.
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

// Returns the first child module with the MT_IO_MODULE flag and makes one only when there is none,
// so repeated calls do not add more. The result is null when the module cannot be created.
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
    // Set-up comes after the parent is known and before the rectangle is read, as the offset below
    // is applied to the place the module has once it is set up.
    io->Setup(false);
    // All four edges move by 20, so the module shifts but keeps its size.
    CRect r = io->GetRect(VIEW_STRUCTURE);
    r.left += 20;
    r.right += 20;
    r.top += 20;
    r.bottom += 20;
    io->SetRect(VIEW_STRUCTURE, r);
    return io;
}

// Starts a walk over the child modules. A position is an index into children_, or -1 at the end,
// so it does not survive insertions or removals made during the walk.
int CContainer::GetFirstModulePosition() const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (module_of(children_[i])) return static_cast<int>(i);
    return -1;
}

// Returns the module at pos and moves pos on to the next module, skipping other children. With B,
// A, w in the list, pos 0 returns B and becomes 1; the next call returns A and sets pos to -1. A
// position out of range gives null and -1.
CUG* CContainer::GetNextModule(int& pos) const {
    if (pos < 0 || static_cast<size_t>(pos) >= children_.size()) {
        pos = -1;
        return nullptr;
    }
    CUG* m = module_of(children_[static_cast<size_t>(pos)]);
    int next = -1;
    for (size_t i = static_cast<size_t>(pos) + 1; i < children_.size(); ++i)
        if (module_of(children_[i])) {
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

// Index 0 is the module nearest the front, which after InsertChild is the newest one. A negative
// index or one past the last module gives null.
CDocOb* CContainer::GetModule(int index) const {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        if (index-- == 0) return m;
    }
    return nullptr;
}

void CContainer::VisitChildren(NodeVisitor& visitor) {
    visitor.VisitDocOb(this);
    // The visitor may add or delete children, so the walk uses a copy. ContainsChild compares
    // addresses only and can therefore be asked about a child that has since been deleted.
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
    // The cast gives null when the parent object is something other than a container.
    return parent ? dynamic_cast<CContainer*>(parent->ParentObject()) : nullptr;
}

// --- skin ----------------------------------------------------------------------------
void CContainer::TakeSkinByName(const CString& name) {
    // The name is kept even when no skin is found for it, and listeners are told in both cases.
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
    // A container without a parent, or one with a patch selector, needs its own patch manager. It
    // is made once, before the base class sets up.
    if ((!GetParent() || HasPatchSelect()) && !patch_manager_) EnsurePatchManager();
    // While this is set, OnFeatureChanged does not pass the two controls options on to the parent.
    // It is cleared on the exception path too, or later changes would stay unreported.
    setting_up_ = true;
    try {
        CUG::Setup(loaded);
    } catch (...) {
        setting_up_ = false;
        throw;
    }
    setting_up_ = false;
    // A new container gets its feature plugs and stops here; only a loaded one goes on to set up
    // its children.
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
    // Conversion waits until the children, wires included, have been set up.
    ConvertOldModules();
}

void CContainer::SetParentRecursive(doc_parent* parent) {
    SetParent(parent);
    // Binding follows SetParent because the container's place in the tree has just changed; the
    // children are then given their parents in turn.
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
    // A document held directly wins; otherwise the base class finds one.
    if (document_) return document_;
    return CUG::GetDocument();
}

CRect CContainer::GetViewRect(int view_kind) {
    if (view_kind == VIEW_PANEL) return panel_view_rect_;
    if (view_kind == VIEW_STRUCTURE) return structure_view_rect_;
    return CRect();
}

void CContainer::SetViewRect(int view_kind, const CRect& r) {
    // Any kind other than the panel is stored as the structure rectangle, whereas GetViewRect
    // answers an empty rectangle for kinds it does not know. The document is marked modified even
    // if the rectangle is unchanged.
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
    // An unchanged panel rectangle ends here, so listeners are not told of a move that did not
    // happen.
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
    // On its parent's panel a container appears only when it shows its controls there; otherwise,
    // or without a visuals factory, it has no visual.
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
        // Creating one child's visual may change the list, so each child is checked again before
        // use.
        if (!ContainsChild(c)) continue;
        if (CVisualOb* visual = c->CreateVisual(kind)) v->adopt_child(root, visual);
        Module_Info* type = c->GetModuleType();
        if (type && type->GetUniqueId() == "Patch Select") patch_select = true;
    }
    if (patch_select) v->note_patch_select(root);
    CVisualOb* result = root;
    // The root goes inside the scroller and the scroller inside the patch selector, which
    // therefore does not scroll with the content. A window flagged VF_NO_SCROLLER gets the bare
    // root, without either wrapper.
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
    // Each option serves one kind of view: Controls on Parent the panel, Controls on Module the
    // structure. A structure view with only Controls on Parent set gets nothing.
    const bool wanted =
        (ControlsOnParent() && kind == VIEW_PANEL) || (ControlsOnModule() && kind == VIEW_STRUCTURE);
    if (!wanted) return;
    CVisualOb* group = v->create_auto_size_group(this);
    if (!group) return;
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* c : children) {
        if (!ContainsChild(c)) continue;
        CVisualOb* part = nullptr;
        // A child with a panel frame of its own is shown by that frame; the others give their
        // panel visual, even when the target is a structure view.
        if (c->HasPanelFrame()) {
            if (auto* m = dynamic_cast<CUG*>(c)) part = v->create_module_frame(m);
        } else {
            part = c->CreateVisual(VIEW_PANEL);
        }
        if (part) v->adopt_child(group, part);
    }
    v->adopt_child(visual, group);
    // The flag is added to those the group already has, so none of them is lost.
    v->set_visual_flags(group, v->visual_flags(group) | VF_GROUP_AUTO_SIZE);
}

void CContainer::PopulateVisual(CVisualOb* visual) {
    CUG::PopulateVisual(visual);
    if (ControlsOnModule()) AddPanelContent(visual);
    // Sent after the visual is filled, so that it learns the current state of the spare plug.
    Notify(NOTIFY_DISPLAY_OPTION, hide_spare_plug_ ? 1 : 0);
}

// --- features ------------------------------------------------------------------------------

bool CContainer::GetFeature(int index, feature_description& d) {
    // Indexes run from 0 without gaps and the first unknown one returns false. The variables are
    // handed over by address, and OnFeatureChanged recognises them by those same addresses.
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
        // A container at the top has no parent module, so there is nobody to tell.
        if (CUG* parent = GetParentModule())
            parent->NotifySafe(NOTIFY_OPTIONS_CHANGED,
                               reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
        return;
    }
    if (v == &ignore_program_change_) {
        application_services* app = GetApplication();
        // Only a running engine is restarted; with a stopped one nothing more happens here.
        if (app && app->IsEngineRunning()) app->RestartEngine();
        return;
    }
    CUG::OnFeatureChanged(v);
}

// --- parameters ------------------------------------------------------------------------------------

void CContainer::CollectHostParameters(std::vector<generic_parameter*>& list) {
    // Appends in iterator order and does not clear the list first.
    it_parameter_container it(this);
    for (it.First(); !it.IsDone(); it.Next()) list.push_back(it.CurrentItem());
}

// Inserts each parameter at its sorted place, so a list that already has entries must be in this
// same order on entry. Host outputs come after all others, and names are compared within each
// group. Input "Pan", output "Level" and input "Gain" end up as Gain, Pan, Level.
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
                // strcmp compares bytes, so case counts: "Zoom" sorts before "attack".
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
    // The first match in plug order wins; without one the result is null.
    for (CPlug2* p : GetPlugs())
        if (is_unused_spare_of(p, DR_IN, DT_MIDI)) return p;
    return nullptr;
}

CPlug2* CContainer::FindMidiOutPlug() const {
    for (CPlug2* p : GetPlugs())
        if (is_unused_spare_of(p, DR_OUT, DT_MIDI)) return p;
    return nullptr;
}
