/*
 * Paints a module's title with a state icon and follows the module's notices. Notices only set or
 * clear label flags; ShownIcon turns the flags into one icon whenever the title paints. The
 * caption colours come from the selection notice, which Open also sends to itself. module_ is null
 * once the module leaves or is destroyed.
 */
#include "panel/CUGWndTitle.h"

#include "document/CUG.h"
#include "framework/gui/CDC.h"
#include "framework/gui/icon_image.h"
#include "framework/gui/system_metrics.h"
#include "framework/resources.h"

#include <algorithm>

namespace {

const unsigned char switched_off_png[] = {
#include "module_switched_off.png.inc"
};
const unsigned char second_state_png[] = {
#include "module_second_state.png.inc"
};
// Registers the bytes under the id that ShownIcon returns and Paint hands to LoadIcon.
const qv::resource_registration switched_off("ICON", CUGWndTitle::switched_off_icon, switched_off_png,
                                             sizeof switched_off_png);
const qv::resource_registration second_state("ICON", CUGWndTitle::second_state_icon, second_state_png,
                                             sizeof second_state_png);

} // namespace

CUGWndTitle::CUGWndTitle(CUG* module) : CMyTextLabel(CString(), CRect(), false), module_(module) {
    SetFlags(VF_FILL_CELL_WIDTH, true);
    if (module_) module_->AddListener(this);
}

CUGWndTitle::~CUGWndTitle() {
    Close();
    if (module_) module_->RemoveListener(this);
}

void CUGWndTitle::SetMarked(bool on) { SetLabelFlag(label_switched_off, on); }

int CUGWndTitle::ShownIcon() const {
    // The order is the priority. With both flags set, clearing this one brings up the second
    // state's icon without another notice.
    if (GetLabelFlags() & label_switched_off) return switched_off_icon;
    if (GetLabelFlags() & label_second_state) return second_state_icon;
    return icon_;
}

void CUGWndTitle::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    if (notifier == module_ && module_) {
        switch (code) {
        case NOTIFY_SELECTION:
            if (GetViewKind() == VIEW_STRUCTURE) {
                const bool on = module_->IsSelected();
                SetTextColor(GetSysColor(on ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
                SetBackgroundColor(GetSysColor(on ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
            }
            return;
        case NOTIFY_SWITCHED_OFF:
            // Only the low byte of datum counts: 0x100 clears the flag.
            SetLabelFlag(label_switched_off, (datum & 0xFF) != 0);
            return;
        case NOTIFY_DISPLAY_OPTION:
            SetLabelFlag(label_second_state, (datum & 0xFF) != 0);
            return;
        case NOTIFY_DESTROYED:
        case NOTIFY_LEAVING:
            // Done now because the destructor skips a null module_. The break lets the base see
            // the notice too.
            module_->RemoveListener(this);
            module_ = nullptr;
            break;
        default:
            break;
        }
    }
    CMyTextLabel::OnNotify(notifier, code, datum);
}

void CUGWndTitle::Open() {
    CMyTextLabel::Open();
    // Gives the title its caption colours at once instead of at the next selection change; datum
    // is not used for this code.
    if (module_) OnNotify(module_, NOTIFY_SELECTION, 0);
}

void CUGWndTitle::Paint(CDC* dc) {
    CMyTextLabel::Paint(dc);
    const int id = ShownIcon();
    if (!id) return;
    HICON icon = LoadIcon(id);
    if (!icon) return;
    // The right end of the module's frame, in this label's coordinates.
    const int parent_width = GetParent() ? GetParent()->GetClientRect().Width() : GetClientRect().Width();
    // The frame's right end is shifted by this label's own left: frame 120, icon 16 and left 10
    // give x 94.
    dc->DrawIcon(parent_width - GetSystemMetrics(SM_CXSMICON) - GetRect().left, 0, icon);
}

CSize CUGWndTitle::GetPreferredSize() {
    CSize s = CMyTextLabel::GetPreferredSize();
    // The minimum applies before the icon's room is added: a label 2 wide with a 16 pixel icon
    // asks for 22, not 18.
    s.cx = std::max(s.cx, 6);
    if (icon_ || (GetLabelFlags() & label_switched_off)) s.cx += GetSystemMetrics(SM_CXSMICON);
    return s;
}
