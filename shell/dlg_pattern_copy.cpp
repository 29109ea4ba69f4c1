/*
 * Builds and runs the modeless dialog that copies one pattern over a range of patterns. Opening it
 * ties it to the target, creates the window and its controls, and from then on the dialog deletes
 * itself. The three numbers live in members, which fill the edits and are read back when the copy
 * button is clicked. A listener on the target's notifier closes the dialog when the target is
 * destroyed; closing, or failing to open, drops that listener.
 */
#include "shell/dlg_pattern_copy.h"

#include "framework/gui/window_manager.h"
#include "panel/pattern_copy_target.h"
#include "framework/message_box.h"
#include "shell/dialog_units.h"

using dialog_units::rect;

namespace {

constexpr int width_units = 152, height_units = 70;

} // namespace

dlg_pattern_copy* dlg_pattern_copy::open(pattern_copy_target* target, CWnd* owner) {
    if (!target || !qv::gui::started()) return nullptr;
    auto* d = new dlg_pattern_copy;
    d->set_sequencer(target);
    // While this is set, PostNcDestroy does not delete the object, so a window destroyed during a
    // failed creation leaves d valid for the cleanup below.
    d->creating_ = true;
    const bool made = d->CreateModeless("Pattern Copy", dialog_units::centred_over(owner, width_units, height_units, CPoint(60, 60)), owner);
    d->creating_ = false;
    if (made) return d;
    if (d->GetSafeHwnd()) d->DestroyWindow();
    // OnDestroy may have dropped the target already; a second call finds null pointers and does
    // nothing.
    d->forget_target();
    delete d;
    return nullptr;
}

void dlg_pattern_copy::set_sequencer(pattern_copy_target* target) {
    // The old listener goes first, so that a change of target never leaves the dialog registered
    // with the former one.
    forget_target();
    target_ = target;
    if (!target) return;
    source_ = target->GetCurrentPattern();
    // With pattern 4 current, the source is 4 and the range runs from 5 to 5.
    first_ = last_ = source_ + 1;
    target_notifier_ = target->GetCopyTargetNotifier();
    if (target_notifier_) target_notifier_->AddListener(this);
    // When called from open there is no window yet; OnInitDialog shows the fields later.
    if (GetSafeHwnd()) show_fields();
}

void dlg_pattern_copy::forget_target() {
    if (target_notifier_) target_notifier_->RemoveListener(this);
    target_notifier_ = nullptr;
    target_ = nullptr;
}

void dlg_pattern_copy::OnNotify(Notifier* sender, int code, intptr_t) {
    if (code != NOTIFY_DESTROYED || sender != target_notifier_) return;
    // Must come before DestroyWindow: the object may be gone after that call, so no member may be
    // touched there.
    forget_target();
    if (GetSafeHwnd()) DestroyWindow(); // may delete this
}

bool dlg_pattern_copy::make_field(CEdit& edit, CSpinButtonCtrl& spin, const CRect& at, int id, int spin_id) {
    if (!edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, at, this, UINT(id))) return false;
    // The arrows sit flush against the edit's right side, 10 units (15 pixels) wide.
    const CRect arrows(at.right, at.top, at.right + dialog_units::x(10), at.bottom);
    if (!spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, arrows, this, UINT(spin_id)))
        return false;
    spin.SetBuddy(&edit);
    spin.SetRange32(0, highest_pattern);
    edit.SetFont(&font_, false);
    return true;
}

bool dlg_pattern_copy::OnInitDialog() {
    // Made before the controls, because make_field already sets this font on the edits.
    dialog_units::make_font(font_);
    const bool made =
        from_label_.Create("From Pat", WS_CHILD | WS_VISIBLE | SS_LEFT, rect(7, 9, 40, 8), this) &&
        make_field(source_edit_, source_spin_, rect(50, 7, 30, 12), source_id, source_spin_id) &&
        range_label_.Create("To Pattern Range", WS_CHILD | WS_VISIBLE | SS_LEFT, rect(7, 27, 80, 8), this) &&
        make_field(first_edit_, first_spin_, rect(7, 38, 30, 12), first_id, first_spin_id) &&
        make_field(last_edit_, last_spin_, rect(55, 38, 30, 12), last_id, last_spin_id) &&
        copy_.Create("Copy ->", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect(100, 7, 45, 14), this, copy_id) &&
        close_.Create("Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, rect(100, 50, 45, 14), this,
                      qv::IDOK);
    if (!made) {
        DestroyWindow();
        return false;
    }
    for (CWnd* w : {static_cast<CWnd*>(&from_label_), static_cast<CWnd*>(&range_label_),
                    static_cast<CWnd*>(&copy_), static_cast<CWnd*>(&close_)})
        w->SetFont(&font_, false);
    show_fields();
    return true;
}

void dlg_pattern_copy::show_fields() {
    SetDlgItemInt(source_id, source_);
    SetDlgItemInt(first_id, first_);
    SetDlgItemInt(last_id, last_);
}

// The fields are read into locals first, so one bad field leaves all three members as they were.
bool dlg_pattern_copy::take_fields() {
    int source = 0, first = 0, last = 0;
    if (!GetDlgItemIntInRange(source_id, 0, highest_pattern, source) ||
        !GetDlgItemIntInRange(first_id, 0, highest_pattern, first) ||
        !GetDlgItemIntInRange(last_id, 0, highest_pattern, last))
        return false;
    source_ = source, first_ = first, last_ = last;
    return true;
}

bool dlg_pattern_copy::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) == copy_id && HIWORD(w) == BN_CLICKED) {
        // A refused field or a lost target copies nothing, yet the click still counts as handled.
        if (take_fields() && target_) target_->CopyPattern(source_, first_, last_);
        return true;
    }
    return CDialog::OnCommand(w, l);
}

void dlg_pattern_copy::OnDestroy() {
    forget_target();
    CDialog::OnDestroy();
}

void open_pattern_copy_dialog(pattern_copy_target* target, CWnd* owner) { dlg_pattern_copy::open(target, owner); }
