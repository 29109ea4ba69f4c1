/*
 * Keeps a plug's label in step with the plug it stands for. The constructor registers as a
 * listener and fills in the text; later notices recolour the label, renew the stored wire point or
 * pass a repaint on to the wires. plug_ turns null once the plug reports its destruction, so the
 * methods test it before use.
 */
#include "panel/CPlugWnd.h"

#include "document/CPlug2.h"
#include "engine/InterfaceObject.h"

CPlugWnd::CPlugWnd(CPlug2* plug) : CMyTextLabel(CString(), CRect(), true), plug_(plug) {
    SetFlags(uint32_t{VF_TOOL_TIP} | uint32_t{VF_MENU_FROM_PARENT} | uint32_t{VF_OWNED_BY_PARENT} | 0x80u |
                 uint32_t{VF_FILL_CELL_WIDTH},
             true);
    if (plug_) plug_->AddListener(this);
    SetFontCategory("plug");
    UpdateText();
}

CPlugWnd::~CPlugWnd() {
    if (plug_) plug_->RemoveListener(this);
    Close();
}

void CPlugWnd::UpdateText() {
    if (!plug_) return;
    const CString name = plug_->GetName();
    const int direction = plug_->GetDirection();
    SetRightAligned(direction == DR_OUT);
    SetTransparent(true);
    const rgb_colour c = CPlug2::GetDatatypeColour(plug_->GetDatatype(), false);
    SetTextColor(RGB(c.r, c.g, c.b));
    // An input called Freq reads "-Freq", an output "Freq-"; other directions show the bare name.
    if (direction == DR_IN) SetText("-" + name);
    else if (direction == DR_OUT) SetText(name + "-");
    else SetText(name);
}

void CPlugWnd::UpdateWirePoint() {
    if (!plug_) return;
    CVisualOb* module_visual = GetParent();
    CVisualOb* frame = module_visual ? module_visual->GetParent() : nullptr;
    CVisualOb* view = frame ? frame->GetParent() : nullptr;
    if (!view || view->PanelRole() != panel_role::view) return;
    const CRect r = GetClientRect();
    // One pixel outside the label on the wire side, at half height: for a label 50 x 12 an output
    // gives (51, 6), an input (-1, 6).
    const CPoint own(plug_->GetDirection() == DR_OUT ? r.Width() + 1 : -1, r.Height() / 2);
    const CPoint p = MapPointTo(view, own);
    plug_->SetWirePoint(p.x, p.y);
}

void CPlugWnd::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    if (plug_ && notifier == static_cast<Notifier*>(plug_)) {
        switch (code) {
        case NOTIFY_DESTROYED:
            // Must happen here: with plug_ null the destructor skips RemoveListener.
            plug_->RemoveListener(this);
            plug_ = nullptr;
            return;
        case NOTIFY_MARK_CLEARED:
            SetTextColor(static_cast<COLORREF>(datum));
            return;
        case 45:
            UpdateWirePoint();
            return;
        case 46:
            plug_->NotifyLines(NOTIFY_SELECTION);
            return;
        default:
            break;
        }
    }
    CMyTextLabel::OnNotify(notifier, code, datum);
}

CString CPlugWnd::GetToolTipText() {
    if (!plug_) return CString();
    const CString hint = plug_->GetHint();
    const int stop = hint.Find('.');
    // Without a full stop, or with one at index 0, the whole hint is returned.
    return stop > 0 ? hint.Left(stop) : hint;
}

void CPlugWnd::Open() {
    UpdateText();
    CMyTextLabel::Open();
    if (plug_ && (plug_->GetFlags() & 0x400)) {
        // Has to follow UpdateText, which makes the label transparent again.
        SetBackgroundColor(gui_plug_background);
        SetTransparent(false);
    }
}
