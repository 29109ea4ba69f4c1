/*
 * Lets an object that draws itself live in a panel without a window of its own, by turning the
 * paint object's events into calls on the owner. Keys, buttons and menu requests go to the owner
 * and then to the base, while painting and mouse moves stop at the owner. With the owner gone the
 * widget stays usable but paints nothing.
 */
#include "panel/CMyOwnerDrawn2.h"

CMyOwnerDrawn2::CMyOwnerDrawn2(hasOwnerDrawn* owner, bool ask_view) : owner_drawn_widget(owner, ask_view, this) {
    SetFlags(VF_MENU_FROM_PARENT | VF_FILL_CELL_HEIGHT | VF_FILL_CELL_WIDTH, true);
    SetRect(CRect(CPoint(), owner ? owner->GetSize() : CSize()));
}

CMyOwnerDrawn2::~CMyOwnerDrawn2() {
    // The owner must still be known here, since Close reports to it.
    Close();
    forget_owner();
}

void CMyOwnerDrawn2::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    // A leaving source is handled first and the notification still goes on to the base, unless it
    // is the repaint code.
    if (source_leaves(notifier, code)) forget_owner();
    if (code == NOTIFY_CONTENTS_CHANGED) {
        Repaint();
        return;
    }
    CPaintObject::OnNotify(notifier, code, datum);
}

void CMyOwnerDrawn2::OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    if (owner()) owner()->OnKeyDown(this, key, repeat, flags);
    CPaintObject::OnPaintKeyDown(key, repeat, flags);
}

void CMyOwnerDrawn2::OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    if (owner()) owner()->OnKeyUp(this, key, repeat, flags);
    CPaintObject::OnPaintKeyUp(key, repeat, flags);
}

void CMyOwnerDrawn2::FillContextMenu(CMenu* menu, int x, int y) {
    if (owner()) owner()->FillContextMenu(this, menu, x, y);
    CPaintObject::FillContextMenu(menu, x, y);
}

void CMyOwnerDrawn2::Close() {
    if (!IsOpen()) return;
    if (owner()) owner()->OnWidgetClosed(this);
    CPaintObject::Close();
}

void CMyOwnerDrawn2::Open() {
    // The mirror of Close: the owner hears of the opening after the base has opened, and of the
    // closing while the base is still open.
    CPaintObject::Open();
    if (owner()) owner()->OnWidgetOpened(this);
}

void CMyOwnerDrawn2::Paint(CDC* dc) {
    if (owner()) owner()->Paint(this, dc);
}

void CMyOwnerDrawn2::OnPaintLButtonDown(unsigned flags, int x, int y) {
    if (owner()) owner()->OnLButtonDown(this, flags, x, y);
    CPaintObject::OnPaintLButtonDown(flags, x, y);
}

void CMyOwnerDrawn2::OnPaintLButtonUp(unsigned flags, int x, int y) {
    if (owner()) owner()->OnLButtonUp(this, flags, x, y);
    CPaintObject::OnPaintLButtonUp(flags, x, y);
}

void CMyOwnerDrawn2::OnPaintMouseMove(unsigned flags, int x, int y) {
    if (owner()) owner()->OnMouseMove(this, flags, x, y);
}
