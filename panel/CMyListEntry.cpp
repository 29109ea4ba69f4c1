/*
 * Paints the text that belongs to the list end's current value and offers the whole list on a
 * click. The press takes the mouse capture, and the release that finds it still held opens a combo
 * box over the label. Label and combo box are connected to the same features, so a choice made
 * there comes back as a control change and repaints the label.
 */
#include "panel/CMyListEntry.h"

#include "engine/InterfaceObject.h"
#include "engine/it_enum_list.h"
#include "panel/CMyCombobox.h"
#include "panel/SkinInfo.h"

CMyListEntry::CMyListEntry() {
    SetFlags(uint32_t{VF_FILL_CELL_WIDTH} | uint32_t{VF_KEEPS_OWN_SIZE} | uint32_t{VF_FILL_CELL_HEIGHT}, true);
}

CMyListEntry::~CMyListEntry() { list_.Disconnect(); }

bool CMyListEntry::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("List", DT_ENUM, &list_);
        d.output = true;
        return true;
    case 1: d.SetControl("Style", DT_ENUM, &Style(), GetFontCategoryList()); return true;
    default: return false;
    }
}

void CMyListEntry::OnControlChanged(generic_control* c) {
    CMyTextLabel2::OnControlChanged(c);
    if (c == &list_) Repaint();
}

CString CMyListEntry::GetEntryText() const {
    // Without metadata the value is looked up in an empty list.
    const MetaData_enum* m = list_.GetMetaData();
    return enum_value_to_text(m ? m->GetEnumList() : CString(), list_.GetValue());
}

void CMyListEntry::Paint(CDC* dc) { paint_text(dc, GetEntryText()); }

void CMyListEntry::OnPaintLButtonDown(unsigned flags, int x, int y) {
    SetCapture();
    CPaintObject::OnPaintLButtonDown(flags, x, y);
}

void CMyListEntry::OnPaintLButtonUp(unsigned flags, int x, int y) {
    if (GetCapture() != this) {
        CPaintObject::OnPaintLButtonUp(flags, x, y);
        return;
    }
    ReleaseCapture();
    open_list();
}

void CMyListEntry::open_list() {
    CVisualOb* host = FindPanelAncestor();
    if (!host) return;
    auto* combo = new CMyComboBox2;
    combo->SetFlags(VF_OWNED_BY_PARENT, true);
    // The combo box is a child of the panel, not of the label, so its place needs the panel's
    // coordinates with the scrolling added: a mapped point (40, 10) with a scroll offset of (0,
    // 100) gives (40, 110).
    const CPoint origin = MapPointTo(host, CPoint()) + host->GetScrollOffset();
    combo->CWndOb::SetRect(CRect(origin, GetRect().Size()));
    combo->SetCloseOnFocusLoss(true);
    if (generic_control* end = combo->FindFeature("List")) end->Connect(list_.GetFeature());
    if (generic_control* end = combo->FindFeature("Style")) end->Connect(Style().GetFeature());
    // The combo box needs its parent before it opens, and its window before it can take the focus
    // whose loss closes it.
    host->AdoptChild(combo, false);
    combo->Open();
    if (!combo->HasWindow()) return;
    combo->CWndOb::SetFocus();
    combo->ShowDropDown(true);
}
