#pragma once
// "Pattern Copy": a pattern sequencer's current pattern copied into a range
// of patterns. Three whole-number fields with spin buttons, each checked to
// lie from 0 to 32; "Copy ->" copies and leaves the dialog open, "Close"
// closes it. It is modeless, so opening it returns at once; it goes with
// its owner window and closes when the sequencer goes. UI thread only.

#include "engine/Notifier.h"
#include "framework/gui/CButton.h"
#include "framework/gui/CDialog.h"
#include "framework/gui/CEdit.h"
#include "framework/gui/CFont.h"
#include "framework/gui/CSpinButtonCtrl.h"
#include "framework/gui/CStatic.h"

class pattern_copy_target;

class dlg_pattern_copy : public CDialog, public Notifiable {
public:
    enum : int {
        copy_id = 1036,
        source_id = 1037,
        first_id = 1034,
        last_id = 1035,
        source_spin_id = 1031,
        first_spin_id = 1029,
        last_spin_id = 1030,
    };
    static constexpr int highest_pattern = 32;

    // Opens a dialog for the sequencer over the owner (may be none); none
    // when the layer refuses the window. It deletes itself when it closes.
    static dlg_pattern_copy* open(pattern_copy_target* target, CWnd* owner);

    // Source := the sequencer's current pattern; both targets := one more.
    void set_sequencer(pattern_copy_target* target);
    int GetSource() const { return source_; }
    int GetFirst() const { return first_; }
    int GetLast() const { return last_; }

    // The sequencer's going (code 8) closes the dialog.
    void OnNotify(Notifier* sender, int code, intptr_t datum) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM w, LPARAM l) override;
    void OnDestroy() override;
    void PostNcDestroy() override {
        if (!creating_) delete this;
    }

private:
    dlg_pattern_copy() = default;
    // The fields into the members; false (and a message) when one is out
    // of range.
    bool take_fields();
    void show_fields();
    bool make_field(CEdit& edit, CSpinButtonCtrl& spin, const CRect& at, int id, int spin_id);
    void forget_target();

    int source_ = 0, first_ = 0, last_ = 0;
    pattern_copy_target* target_ = nullptr; // not owned
    Notifier* target_notifier_ = nullptr;
    bool creating_ = false;
    CFont font_;
    CStatic from_label_, range_label_;
    CEdit source_edit_, first_edit_, last_edit_;
    CSpinButtonCtrl source_spin_, first_spin_, last_spin_;
    CButton copy_, close_;
};

// The panel's opener of the dialog (panel_shell_hooks.h).
void open_pattern_copy_dialog(pattern_copy_target* target, CWnd* owner);
