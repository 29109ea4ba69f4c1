/*
 * Holds the title and panel rectangle of a group frame and notifies listeners when either is set.
 * The title parameter goes through SetTitle and GetTitle, so an edit made there is announced like
 * any other.
 */
#include "panel_modules/CPanelBox2.h"

#include "document/document_file_version.h"
#include "document/parameter_cug_xtra.h"
#include "engine/Iterator.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "panel_modules/CPanelBoxWnd.h"

QV_IMPLEMENT_SERIAL(CPanelBox2, CDocOb, 1)

namespace {

constexpr int last_version_without_docob = 40;

} // namespace

CPanelBox2::CPanelBox2(Module_Info* type) : CDocOb(type) {
    // The callbacks capture this; the box owns the parameter, so they don't outlive it.
    title_parameter_ = std::make_unique<parameter_cug_xtra2>(
        this, "Title",
        [this](const CString& t) {
            SetTitle(t);
            return true;
        },
        [this] { return GetTitle(); }, false, CString());
}

CPanelBox2::~CPanelBox2() = default;

void CPanelBox2::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "panel groups are only read");
    // Records up to version 40 start directly with the title; reading the base part there would
    // consume the title's bytes.
    if (document_file_version() <= last_version_without_docob)
        SetModuleType(ModuleRegistry::Instance().LookupModule("Panel Group"));
    else
        CDocOb::Serialize(ar);
    ar >> title_;
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
}

CVisualOb* CPanelBox2::CreateVisual(int view_kind) {
    return view_kind == VIEW_PANEL ? new CPanelBoxWnd(this) : nullptr;
}

CRect CPanelBox2::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CRect();
}

void CPanelBox2::SetRect(int view_kind, const CRect& r) {
    // An unchanged rectangle sends no notification, so a listener that sets the same one again
    // starts no loop.
    if (view_kind != VIEW_PANEL || r == panel_rect_) return;
    panel_rect_ = r;
    Notify(NOTIFY_MOVED, VIEW_PANEL);
}

void CPanelBox2::SetTitle(const CString& title) {
    title_ = title;
    // Listeners get a pointer to the member itself, which shows later titles too and is valid only
    // while the box lives.
    Notify(NOTIFY_TEXT_CHANGED, reinterpret_cast<intptr_t>(&title_));
}

GenericIterator<generic_parameter>* CPanelBox2::CreateParameterIterator() {
    return new SingleIterator<generic_parameter>(title_parameter_.get());
}
