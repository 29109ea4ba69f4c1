/*
 * Keeps a list of sibling modules, each with a page number, and the page names that bound those
 * numbers. Serialize reads the list and Setup weeds it against the container's children;
 * afterwards AddMember and RemoveMember change it, and OnNotify drops a member that is going. The
 * box listens to the members it lists, so listener and entry must be added and removed together.
 * Names run from the text feature into the "Page" list, and from there into RebuildPages, which
 * clamps the members to them.
 */
#include "panel_modules/CTabBox.h"

#include "document/CContainer.h"
#include "document/CPlug2.h"
#include "engine/it_enum_list.h"
#include "framework/CArchive.h"
#include "panel_modules/CTabBoxWnd.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CTabBox, control_ob_base, 1)

namespace {

constexpr const char* default_names = "Page 1,Page 2";

// Converts to CDocOb* before the integer cast: with several bases the address can differ by base,
// and receivers such as CTabBoxWnd cast the datum straight back to CDocOb*.
intptr_t as_datum(CDocOb* object) {
    return reinterpret_cast<intptr_t>(object);
}

} // namespace

CTabBox::CTabBox(Module_Info* type) : control_ob_base(type) {
    // Text and list get the same names here because the list is not derived from the text until
    // "Page Names" changes or a loaded box is set up.
    names_.SetValueSilently(default_names);
    page_.GetMetaData()->SetEnumList(default_names);
}

CTabBox::~CTabBox() {
    for (const member& m : members_) m.notifier->RemoveListener(this);
}

void CTabBox::Serialize(CArchive& ar) {
    control_ob_base::Serialize(ar);
    CRect r;
    ar >> r.left >> r.top >> r.right >> r.bottom;
    SetRect(VIEW_PANEL, r);
    for (;;) {
        CObject* read = ar.ReadReference(nullptr);
        if (!read) break;
        auto* object = dynamic_cast<CDocOb*>(read);
        if (!object) continue;
        int32_t page = 0;
        ar >> page;
        // Listened to at once: a member nobody claims goes before set-up.
        AddMember(object, page);
    }
}

void CTabBox::Setup(bool loaded) {
    if (loaded) {
        drop_unfit_members();
        listen_to_members();
    }
    control_ob_base::Setup(loaded);
    if (loaded) {
        // Replaces the constructor's two default names before RebuildPages reads the list; with
        // only those, a member stored on page 4 would be clamped to 1.
        page_.GetMetaData()->SetEnumList(names_.GetValue());
        RebuildPages();
        return;
    }
    CreateFeaturePlugs();
    // The plug holds what the feature holds, so that a stored box keeps it.
    if (CPlug2* names = FindPlugByName("Page Names")) names->StoreValueText(names_.GetValue());
    SetRect(VIEW_PANEL, CRect(0, 0, 200, 100));
}

void CTabBox::AddPanelContent(CVisualOb* visual) {
    if (!visual) return;
    RebuildPages();
    visual->AdoptChild(new CTabBoxWnd(this), false);
}

void CTabBox::Delete() {
    const CPoint corner = GetRect(VIEW_PANEL).TopLeft();
    CUG* parent = GetParentModule();
    // Works on a copy and checks each member again, because a notice to the container may make one
    // leave the list. Members are placed relative to the box: with its corner at (50, 20), one at
    // (10, 5) is put at (60, 25).
    const std::vector<member> members = members_;
    for (const member& m : members) {
        if (!IsMember(m.object)) continue;
        CRect r = m.object->GetRect(VIEW_PANEL);
        r.OffsetRect(corner.x, corner.y);
        m.object->SetRect(VIEW_PANEL, r);
        if (parent) parent->Notify(NOTIFY_CHILD_ADDED, as_datum(m.object));
    }
    control_ob_base::Delete();
}

bool CTabBox::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetVariable("Page", DT_ENUM, &page_, page_.GetMetaData()->GetEnumList());
        return true;
    case 1:
        d.SetVariable("Page Names", DT_TEXT, &names_);
        return true;
    default:
        return false;
    }
}

void CTabBox::OnFeatureChanged(generic_variable* v) {
    if (v == &page_) {
        Notify(NOTIFY_PAGE_CHANGED, page_.GetValue());
    } else if (v == &names_) {
        page_.GetMetaData()->SetEnumList(names_.GetValue());
        RebuildPages();
    } else {
        control_ob_base::OnFeatureChanged(v);
    }
}

void CTabBox::OnNotify(Notifier* notifier, int code, intptr_t) {
    if (code != NOTIFY_DESTROYED && code != NOTIFY_LEAVING) return;
    for (const member& m : members_)
        if (m.notifier == notifier) {
            // Returns at once, since the erase inside RemoveMember invalidates the loop's
            // iterators.
            RemoveMember(m.object);
            return;
        }
}

void CTabBox::AddMember(CDocOb* object, int page) {
    if (!object || object == static_cast<CDocOb*>(this) || IsMember(object)) return;
    if (!object->HasListener(this)) object->AddListener(this);
    members_.push_back({object, page, object});
}

void CTabBox::RemoveMember(CDocOb* object) {
    auto it = std::find_if(members_.begin(), members_.end(), [object](const member& m) { return m.object == object; });
    if (it == members_.end()) return;
    Notifier* notifier = it->notifier;
    members_.erase(it);
    notifier->RemoveListener(this);
}

bool CTabBox::IsMember(const CDocOb* object) const {
    return std::any_of(members_.begin(), members_.end(), [object](const member& m) { return m.object == object; });
}

bool CTabBox::Holds(const CDocOb* object) const {
    std::vector<const CTabBox*> seen;
    return holds(object, seen);
}

bool CTabBox::holds(const CDocOb* object, std::vector<const CTabBox*>& seen) const {
    if (object == static_cast<const CDocOb*>(this)) return true;
    // A box already visited adds nothing new, and stopping there ends the walk when boxes list
    // each other.
    if (std::find(seen.begin(), seen.end(), this) != seen.end()) return false;
    seen.push_back(this);
    for (const member& m : members_) {
        if (m.object == object) return true;
        if (auto* inner = dynamic_cast<const CTabBox*>(m.object); inner && inner->holds(object, seen)) return true;
    }
    return false;
}

void CTabBox::drop_unfit_members() {
    CContainer* container = GetContainer();
    const std::vector<member> members = members_;
    for (const member& m : members) {
        const std::vector<CDocOb*>* children = container ? &container->GetChildren() : nullptr;
        const bool sibling =
            children && std::find(children->begin(), children->end(), m.object) != children->end();
        // Showing a box that holds this one would never end.
        auto* inner = dynamic_cast<CTabBox*>(m.object);
        // If boxes A and B list each other, the first to be set up drops the other; the second
        // then finds no loop and keeps its member. Without a container every member is dropped.
        if (!sibling || (inner && inner->Holds(this))) RemoveMember(m.object);
    }
}

void CTabBox::listen_to_members() {
    for (const member& m : members_)
        if (!m.object->HasListener(this)) m.object->AddListener(this);
}

void CTabBox::RebuildPages() {
    page_names_.clear();
    it_enum_list it(page_.GetMetaData()->GetEnumList());
    for (it.First(); !it.IsDone() && static_cast<int>(page_names_.size()) < max_pages; it.Next())
        page_names_.push_back(it.CurrentItem()->text);
    // With at least one page, last is never below 0 and the clamp has a valid range. With three
    // names last is 2: a stored page 5 becomes 2 and -3 becomes 0.
    if (page_names_.empty()) page_names_.emplace_back();
    const int last = static_cast<int>(page_names_.size()) - 1;
    // A stored page that is not there (above the last, or negative) shows
    // on the nearest one.
    for (member& m : members_) m.page = std::clamp(m.page, 0, last);
    // Only the upper end is checked, so -1, which shows every page, survives.
    if (page_.GetValue() > last) page_.SetValue(static_cast<short>(last));
    if (CUG* parent = GetParentModule()) parent->Notify(NOTIFY_PLUGS_CHANGED, as_datum(this));
}

CContainer* CTabBox::GetContainer() const {
    return dynamic_cast<CContainer*>(GetParentModule());
}
