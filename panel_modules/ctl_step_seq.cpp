/*
 * Builds the sequencer's face when it opens, as groups nested in a grid: the controls on top, the
 * steps or drum rows below, and for drums a third group of step buttons. The widgets come from the
 * sequencer's parameters and pass through add, which sets ownership, tab order and cell. Moving
 * the face writes to the document, so Open has to read the stored place before it lays anything
 * out.
 */
#include "panel_modules/ctl_step_seq.h"

#include "document/visual_flags.h"
#include "panel/CMyButton.h"
#include "panel/CMyTextLabel.h"
#include "panel/control_mapper_bmc_menu.h"
#include "panel_modules/CDrumSeq.h"
#include "panel_modules/parameter_sequencer.h"

namespace {
const CRect button_rect(184, 0, 223, 20);
} // namespace

ctl_step_seq::ctl_step_seq(CPattSeq* sequencer, bool drum_mode) : sequencer_(sequencer), drum_mode_(drum_mode) {
    SetDocOb(sequencer);
}

ctl_step_seq::~ctl_step_seq() {
    Close();
}

void ctl_step_seq::add(CGroup* group, CVisualOb* child, int row, int column, int tab_order) {
    // Callers hand over whatever a parameter returned without checking it; for a null the cell
    // simply stays empty.
    if (!child) return;
    child->SetFlags(VF_OWNED_BY_PARENT, true);
    // A negative order, the default, leaves the child's tab order as it was.
    if (tab_order >= 0) child->SetTabOrder(tab_order);
    group->AddItem(child, row, column);
}

CGroup* ctl_step_seq::make_group(CGroup* in, int row, int column, int tab_order) {
    auto* g = new CGroup;
    add(in, g, row, column, tab_order);
    return g;
}

void ctl_step_seq::add_label(CGroup* group, const char* text, int row, int column) {
    add(group, new CMyTextLabel(text, CRect(), true), row, column);
}

void ctl_step_seq::add_setting(CGroup* group, int setting, int row, int column, int tab_order) {
    // A setting this sequencer lacks is skipped, so both sequencer types can share fill_controls.
    if (parameter_sequencer* p = sequencer_->GetSetting(setting)) add(group, p->CreateDefaultControl(), row, column, tab_order);
}

void ctl_step_seq::fill_controls(CGroup* controls) {
    using s = parameter_sequencer;
    add_setting(controls, s::beat, 0, 0);
    add_label(controls, "BPM", 1, 0);
    add_setting(controls, s::bpm, 1, 1, 1);
    add_label(controls, "Bar", 1, 2);
    add_setting(controls, s::bar, 1, 3, 2);
    add_setting(controls, s::mode, 1, 4, 3);
    add_label(controls, "Pattern", 2, 0);
    add_setting(controls, s::pattern, 2, 1, 4);
    add_label(controls, "Steps", 2, 2);
    add_setting(controls, s::step_count, 2, 3, 5);
    CGroup* buttons = make_group(controls, 2, 4, 6);
    auto button = [this](const char* caption, int kind) {
        // The mapper and the button need each other: the button takes the mapper when it is
        // constructed, so the mapper can learn of its button only afterwards.
        auto* mapper = new control_mapper_bmc_menu(kind, sequencer_, 0, sequencer_);
        auto* b = new CMyButton(caption, button_rect, mapper);
        mapper->SetOwnerVisual(b); // the copy dialog goes over its window
        return b;
    };
    add(buttons, button("Clear", control_mapper_bmc_menu::clear_pattern), 0, 0, 1);
    add(buttons, button("Copy", control_mapper_bmc_menu::copy_pattern), 0, 1, 2);
}

void ctl_step_seq::fill_steps(CGroup* steps) {
    using s = parameter_sequencer;
    add_label(steps, "Note", 0, 2);
    add_label(steps, "Vel", 0, 3);
    add_label(steps, "Mod", 0, 4);
    add_label(steps, "Slide", 0, 5);
    add_label(steps, "Step", 1, 0);
    add_setting(steps, s::step_num, 1, 1);
    add_setting(steps, s::note, 1, 2);
    add_setting(steps, s::velocity, 1, 3);
    add_setting(steps, s::modulation, 1, 4);
    add_setting(steps, s::slide, 1, 5);
}

void ctl_step_seq::fill_drums(CGroup* rows, CGroup* buttons) {
    auto* drum = dynamic_cast<CDrumSeq*>(sequencer_);
    // With any other sequencer type both groups stay empty.
    if (!drum) return;
    constexpr int first_row_count = 9;
    for (int k = 0; k < CDrumSeq::row_count; ++k) {
        parameter_sequencer* p = drum->GetRowParameter(k);
        CVisualOb* w = p ? p->CreateDefaultControl() : nullptr;
        // Parameters 0 to 8 fill columns 0 to 8 of the first row. The second row starts at column
        // 1, as 9 - 8 = 1, which leaves its column 0 free. The tab order runs on through both
        // rows.
        if (k < first_row_count)
            add(rows, w, 0, k, k);
        else
            add(rows, w, 1, k - (first_row_count - 1), k);
    }
    for (int i = 0; i < CDrumSeq::step_buttons; ++i) {
        parameter_sequencer* p = drum->GetStepParameter(i);
        add(buttons, p ? p->CreateDefaultControl() : nullptr, 0, i, i + 1);
    }
    buttons->SetSpacing(step_button_gap, 0);
}

void ctl_step_seq::SetRect(const CRect& r) {
    CGroup::SetRect(r);
    // The document keeps where the face was left.
    if (sequencer_) sequencer_->SetRect(VIEW_PANEL, r); // only ever a panel face
}

void ctl_step_seq::Open() {
    // A second call while open would otherwise build the groups again.
    if (!sequencer_ || IsOpen()) return;
    // The document's own notices, not those of its parameter part.
    CDocOb* doc = sequencer_;
    // Checked first so that opening again after a close does not register the face twice.
    if (!doc->HasListener(this)) doc->AddListener(this);
    SetFlags(face_flags, true);
    CGroup* controls = make_group(this, 0, 0, 1);
    CGroup* steps = make_group(this, 1, 0, 2);
    fill_controls(controls);
    if (drum_mode_)
        fill_drums(steps, make_group(this, 2, 0, 3));
    else
        fill_steps(steps);
    // Laid out afresh from a size it cannot have, at the stored place.
    const CPoint at = sequencer_->GetRect(VIEW_PANEL).TopLeft();
    // The place is already saved in at, because the next SetRect overwrites the document's
    // rectangle with 0, 0, 1, 1. With a stored corner of 40, 30 and a size of 300 by 80, the last
    // SetRect puts 40, 30, 340, 110 back into the document.
    const CSize size = GetPreferredSize();
    SetRect(CRect(0, 0, 1, 1));
    SetRect(CRect(at, size));
    CPaintObject::Open();
}
