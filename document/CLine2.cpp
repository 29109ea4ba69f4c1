/*
 * Joins two plugs and keeps three records in step: the wire's own two ends, the named_by_ list of
 * each plug it names, and the lines_ list of each plug that lists it. Ends are changed through
 * set_source and set_destination, which keep named_by_ right, and release_links undoes all three.
 * A wire read from an archive is only half linked until Setup(true) checks its ends and has them
 * list it, or deletes it.
 */
#include "document/CLine2.h"

#include "document/CLine.h"
#include "document/CPlug2.h"
#include "document/CUG.h"
#include "document/document_file_version.h"
#include "document/document_visuals.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CLine2, CDocOb, 1)

namespace {

constexpr int first_version_with_docob_part = 37;
constexpr int first_version_with_stored_type = 94811;

// A plug can still point at an owner that no longer has it among its plugs, so the owner is asked
// as well.
bool held_by_its_module(const CPlug2* p) {
    return p && p->GetOwner() && p->GetOwner()->GetPlugIndex(p) >= 0;
}

} // namespace

void CLine2::TakeLineType() {
    SetModuleType(ModuleRegistry::Instance().LookupModule("Line"));
}

CLine2::CLine2() {
    TakeLineType();
}

CLine2::CLine2(CPlug2* a, CPlug2* b) {
    TakeLineType();
    if (!a || !b) return;
    // Starting on an input and ending on an output takes the second branch, so b becomes the
    // source. Two outputs take it too.
    if (a->GetDirection() != DR_IN && b->GetDirection() != DR_OUT) {
        set_source(a);
        set_destination(b);
    } else {
        set_source(b);
        set_destination(a);
    }
    // Both ends are set before either plug is told, so a plug that looks at the wire sees it
    // whole.
    source_->OnLineAdded(this);
    destination_->OnLineAdded(this);
}

CLine2::CLine2(const CLine& old) {
    TakeLineType();
    set_source(old.GetFirstEnd());
    set_destination(old.GetSecondEnd());
}

CLine2::~CLine2() {
    if (doc_parent* parent = GetParent()) parent->RemoveChild(this);
    // Plugs and modules are copied first because release_links clears the members, and the modules
    // may drop a plug only once it no longer refers to this wire. A plug at both ends is handled
    // once.
    CPlug2* source = source_;
    CPlug2* destination = destination_ != source_ ? destination_ : nullptr;
    CUG* source_module = source ? source->GetOwner() : nullptr;
    CUG* destination_module = destination ? destination->GetOwner() : nullptr;
    if (source) source->OnLineRemoved(this);
    if (destination) destination->OnLineRemoved(this);
    release_links();
    if (source_module) source_module->DropDanglingPlug(source);
    // Dropping the source may have taken its twin with it.
    if (destination_module && destination_module->GetPlugIndex(destination) >= 0)
        destination_module->DropDanglingPlug(destination);
}

void CLine2::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "wires are only read");
    const int v = document_file_version();
    if (v >= first_version_with_docob_part) {
        CDocOb::Serialize(ar);
        // Older documents get the "Line" type when none was found; from the later version on, a
        // wire without a type stays so.
        if (v < first_version_with_stored_type && !GetModuleType()) TakeLineType();
    }
    // Each end is read into a local and passed to the setter; reading straight into the member
    // would leave the plug's named_by_ without this wire.
    CPlug2* end = nullptr;
    ar.ReadReference(end);
    set_source(end);
    end = nullptr;
    ar.ReadReference(end);
    set_destination(end);
}

void CLine2::Setup(bool loaded) {
    if (!loaded) return;
    const bool whole = source_ && destination_ && source_ != destination_ && held_by_its_module(source_) &&
                       held_by_its_module(destination_);
    if (!whole) {
        // A wire that lost an end joins nothing: it goes, and no plug keeps
        // pointing at it.
        release_links();
        // The ends are already none, so the destructor tells no plug and drops none. The caller
        // must not touch the wire after Setup.
        delete this;
        return;
    }
    source_->ListLoadedLine(this);
    destination_->ListLoadedLine(this);
}

CVisualOb* CLine2::CreateVisual(int view_kind) {
    document_visuals* v = current_document_visuals();
    return view_kind == VIEW_STRUCTURE && v ? v->create_wire_view(this) : nullptr;
}

CRect CLine2::GetRect(int view_kind) {
    return view_kind == VIEW_STRUCTURE ? rect_ : CRect();
}

void CLine2::SetRect(int, const CRect& r) {
    if (r != rect_) rect_ = r;
}

bool CLine2::IsInCopySelection(const CDocOb* copying) const {
    CDocOb* parent = GetParent() ? GetParent()->ParentObject() : nullptr;
    if (parent && parent->IsInCopySelection(copying)) return true;
    CUG* a = source_ ? source_->GetOwner() : nullptr;
    CUG* b = destination_ ? destination_->GetOwner() : nullptr;
    // Both modules must be part of the copy; a wire with one end outside is left behind. The
    // wire's own selected flag plays no part.
    return a && b && a->IsInCopySelection(copying) && b->IsInCopySelection(copying);
}

void CLine2::Mark() {
    marked_ = true;
    Notify(NOTIFY_MOVED);
    Notify(NOTIFY_MARK_CLEARED);
}

void CLine2::ClearEnd(CPlug2* plug) {
    if (source_ == plug)
        set_source(nullptr);
    else if (destination_ == plug)
        set_destination(nullptr);
}

namespace {
// Removes one entry only: a plug at both ends holds the wire twice, once for each end.
void unname(std::vector<CLine2*>& named_by, CLine2* wire) {
    auto it = std::find(named_by.begin(), named_by.end(), wire);
    if (it != named_by.end()) named_by.erase(it);
}
} // namespace

void CLine2::set_source(CPlug2* plug) {
    if (source_) unname(source_->named_by_, this);
    source_ = plug;
    if (plug) plug->named_by_.push_back(this);
}

void CLine2::set_destination(CPlug2* plug) {
    if (destination_) unname(destination_->named_by_, this);
    destination_ = plug;
    if (plug) plug->named_by_.push_back(this);
}

void CLine2::release_links() {
    set_source(nullptr);
    set_destination(nullptr);
    // Edits the plugs' lists directly, without OnLineRemoved, so no plug reacts halfway through.
    while (!listers_.empty()) {
        CPlug2* p = listers_.back();
        listers_.pop_back();
        auto it = std::find(p->lines_.begin(), p->lines_.end(), this);
        if (it != p->lines_.end()) p->lines_.erase(it);
    }
}
