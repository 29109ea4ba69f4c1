/*
 * A sub-panel that refers to the module it shows by title, not by pointer. Sources collects the
 * modules that can be shown from the parent container afresh at each call, and the lookup, the
 * list text and the index functions all work on that result. The stored title therefore survives
 * when its module is missing, and matches again once one with that title exists. Changes of source
 * or scroll mode end in NotifyChanged, which tells both this object's listeners and those of the
 * container.
 */
#include "document/CPortal.h"

#include "document/CContainer.h"
#include "document/doc_iterators.h"
#include "document/generic_parameter.h"
#include "document/document_file_version.h"
#include "document/document_visuals.h"
#include "engine/Module_Info.h"
#include "framework/CArchive.h"

QV_IMPLEMENT_SERIAL(CPortal, CDocOb, 1)

namespace {
constexpr int first_version_with_scroll_mode = 68;

bool shows_a_panel(const CUG* m) {
    if (dynamic_cast<const CContainer*>(m)) return true;
    Module_Info* type = m->GetModuleType();
    return type && type->GetUniqueId() == "VST Plugin";
}
} // namespace

CPortal::CPortal(Module_Info* type) : CDocOb(type) {}

// Listeners are told first, while the parameters still exist; the parameters are owned and go
// afterwards.
CPortal::~CPortal() {
    if (GetParent()) NotifyUntilDetached(NOTIFY_LEAVING);
    for (generic_parameter* p : params_) delete p;
}

void CPortal::Serialize(CArchive& ar) {
    CDocOb::Serialize(ar);
    ar >> source_;
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
    if (document_file_version() >= first_version_with_scroll_mode)
        ar >> scroll_mode_;
    else
        scroll_mode_ = SCROLL_FIT;
}

CVisualOb* CPortal::CreateVisual(int view_kind) {
    document_visuals* v = current_document_visuals();
    return view_kind == VIEW_PANEL && v ? v->create_subpanel_view(this) : nullptr;
}

CRect CPortal::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CRect();
}

void CPortal::SetRect(int view_kind, const CRect& r) {
    if (view_kind != VIEW_PANEL || r == panel_rect_) return;
    panel_rect_ = r;
    Notify(NOTIFY_MOVED, 0x80);
}

GenericIterator<generic_parameter>* CPortal::CreateParameterIterator() {
    return new it_parameter_list(params_);
}

std::vector<CUG*> CPortal::Sources() const {
    std::vector<CUG*> out;
    doc_parent* parent = GetParent();
    auto* container = parent ? dynamic_cast<CContainer*>(parent->ParentObject()) : nullptr;
    if (!container) return out;
    // GetNextModule moves pos on to the following child; a negative position ends the walk.
    // Without a parent container the result is empty.
    for (int pos = container->GetFirstModulePosition(); pos >= 0;) {
        CUG* m = container->GetNextModule(pos);
        if (shows_a_panel(m)) out.push_back(m);
    }
    return out;
}

CUG* CPortal::FindSubPanelSource() const {
    if (source_.IsEmpty()) return nullptr;
    for (CUG* m : Sources())
        if (m->GetTitle() == source_) return m;
    return nullptr;
}

// A title such as "A,B=2" is listed as "A B 2", so it stays one entry and the positions after it
// do not shift.
CString CPortal::GetSubPanelList() const {
    CString list("<none>");
    for (CUG* m : Sources()) {
        CString title = m->GetTitle();
        title.Replace(',', ' ');
        title.Replace('=', ' ');
        list += ",";
        list += title;
    }
    return list;
}

int CPortal::GetSubPanelIndex() const {
    const std::vector<CUG*> sources = Sources();
    for (size_t i = 0; i < sources.size(); ++i)
        if (!source_.IsEmpty() && sources[i]->GetTitle() == source_) return static_cast<int>(i) + 1;
    return 0;
}

void CPortal::SetSubPanelIndex(int index) {
    const std::vector<CUG*> sources = Sources();
    if (index < 0 || static_cast<size_t>(index) > sources.size()) return;
    source_ = index == 0 ? CString() : sources[static_cast<size_t>(index) - 1]->GetTitle();
    NotifyChanged();
}

void CPortal::SetSourceName(const CString& title) {
    source_ = title;
    NotifyChanged();
}

void CPortal::SetScrollBarsMode(int mode) {
    scroll_mode_ = mode;
    NotifyChanged();
}

void CPortal::NotifyChanged() {
    Notify(NOTIFY_SUBPANEL_CHANGED, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
    doc_parent* parent = GetParent();
    if (CDocOb* container = parent ? parent->ParentObject() : nullptr)
        container->Notify(NOTIFY_PLUGS_CHANGED, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
}
