/*
 * Keeps a polyline attached to the two plugs of a wire. Open registers as the wire's listener and
 * builds the route, and a move notice rebuilds it while the view is open. Paint picks the colour
 * afresh, so marking and selection need no new route.
 */
#include "panel/CLineWnd.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CUG.h"

namespace {

bool owner_selected(const CPlug2* plug) { return plug && plug->GetOwner() && plug->GetOwner()->IsSelected(); }

} // namespace

CLineWnd::CLineWnd(CLine2* wire) : MultiLine(wire), wire_(wire) {
    SetWidth(2);
    SetFlags(uint32_t{VF_REPAINT_ON_NOTICE} | uint32_t{VF_OWNED_BY_PARENT}, true);
}

CLineWnd::~CLineWnd() { Close(); }

void CLineWnd::Reroute() {
    ClearPoints();
    CPlug2* from = wire_ ? wire_->GetSource() : nullptr;
    CPlug2* to = wire_ ? wire_->GetDestination() : nullptr;
    if (!from || !to) return; // a half-made wire has no route
    const CPoint origin = GetRect().TopLeft();
    const CPoint s = from->GetWirePoint() - origin;
    const CPoint e = to->GetWirePoint() - origin;
    // A route without a fold needs more than 20 pixels to the right, room for both stubs. From x
    // 100 to 115 it folds: 100, 110, 105, 115.
    const bool fold = s.x >= e.x - 20;
    SetStartPoint(s.x, s.y);
    if (fold) AddPoint(s.x + 10, s.y);
    if (fold || to->GetLineCount() > 1) AddPoint(e.x - 10, e.y);
    AddPoint(e.x, e.y);
    FitToPoints();
}

void CLineWnd::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    if (code == NOTIFY_MOVED && notifier == wire_ && IsOpen()) {
        Reroute();
        return;
    }
    if (code == NOTIFY_DESTROYED && notifier == wire_) wire_ = nullptr; // an unadopted view outlives it
    MultiLine::OnNotify(notifier, code, datum);
}

void CLineWnd::Open() {
    // A view that is still registered when it reopens is not added twice.
    if (wire_ && !wire_->HasListener(this)) wire_->AddListener(this);
    Reroute();
    FitToPoints();
    CPaintObject::Open();
}

void CLineWnd::Paint(CDC* dc) {
    if (wire_ && wire_->IsMarked()) {
        SetColour(RGB(255, 0, 0));
    } else if (CPlug2* from = wire_ ? wire_->GetSource() : nullptr) {
        const bool lit = owner_selected(from) || owner_selected(wire_->GetDestination());
        const rgb_colour c = CPlug2::GetDatatypeColour(from->GetDatatype(), lit);
        SetColour(RGB(c.r, c.g, c.b));
    }
    MultiLine::Paint(dc);
}
