/*
 * Carries out a button's program or pattern command when the button is released. OnPositionChanged
 * picks the action by kind: program steps write the "Program" parameter, pattern actions go to the
 * second object, and copying the patch goes to the document object. A menu choice comes back
 * through OnCommand and ends at the document object too.
 */
#include "panel/control_mapper_bmc_menu.h"

#include "document/CDocOb.h"
#include "document/CVisualOb.h"
#include "document/generic_parameter.h"
#include "engine/helpers.h"
#include "framework/gui/CMenu.h"
#include "panel/pattern_commands.h"

#include <cstdint>

control_mapper_bmc_menu::control_mapper_bmc_menu(int kind, CDocOb* document_object, int, CDocOb* second_object)
    : kind_(kind), document_(document_object), second_(second_object) {}

CVisualOb* control_mapper_bmc_menu::source() {
    if (owner_) return owner_;
    return GetWidget() ? GetWidget()->GetMappedVisual() : nullptr;
}

void control_mapper_bmc_menu::OnPositionChanged(float position) {
    if (position != 0.0f || !document_) return;
    switch (kind_) {
    case program_list: show_program_list(); break;
    case file_menu: show_file_menu(); break;
    case previous_program: step_program(-1); break;
    case next_program: step_program(1); break;
    case clear_pattern:
        // The cast gives null for a missing second object as well as for one without pattern
        // commands, so the button then does nothing.
        if (auto* p = dynamic_cast<pattern_commands*>(second_)) p->ClearPattern(1);
        break;
    case copy_pattern:
        if (auto* p = dynamic_cast<pattern_commands*>(second_)) {
            CVisualOb* from = source();
            p->CopyPatternDialog(from ? from->GetOwnerWnd() : nullptr);
        }
        break;
    case copy_patch: document_->DoCommand(source(), copy_patch_command); break;
    default: break;
    }
}

void control_mapper_bmc_menu::OnCommand(int, int command_id) {
    if (document_) document_->DoCommand(source(), command_id);
}

void control_mapper_bmc_menu::show_program_list() {
    generic_parameter* p = document_->FindParameter("Program Name", false);
    if (!p) p = document_->FindParameter("Program", false);
    // Uses the widget's visual rather than source(), so an owner visual alone opens no list.
    CVisualOb* v = GetWidget() ? GetWidget()->GetMappedVisual() : nullptr;
    if (!p || !v) return; // no list to show
    const CPoint at = v->ClientToScreen(CPoint(0, 0));
    v->ShowListMenu(at.x, at.y, p);
}

void control_mapper_bmc_menu::show_file_menu() {
    if (!owner_) return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, load_bank, "Load Bank");
    menu.AppendMenu(MF_STRING, save_bank, "Save Bank");
    menu.AppendMenu(MF_STRING, load_inst, "Load Inst");
    menu.AppendMenu(MF_STRING, save_inst, "Save Inst");
    const CPoint at = owner_->ClientToScreen(CPoint(0, 0));
    // Set before the menu opens: the flags ask for no returned choice, so it arrives as a command
    // through the owner window.
    owner_->State().menu_target = owner_;
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner_->GetOwnerWnd());
    menu.DestroyMenu();
}

void control_mapper_bmc_menu::step_program(int direction) {
    generic_parameter* p = document_->FindParameter("Program", false);
    if (!p) return;
    // 64 bits keep v + direction from overflowing at the ends of the int range.
    const int64_t v = text_to_int(p->GetValueText(), 10);
    const int64_t high = p->GetEnumHighValue();
    // Kept within 0 and the list's highest value either way.
    int64_t next = v + direction;
    if (next > high) next = high;
    // Tested last so that 0 wins over a negative high value. With high 127, stepping on from 127
    // stays at 127 and stepping back from 0 stays at 0; there is no wrapping.
    if (next < 0) next = 0;
    p->SetValueText(int_to_text(int32_t(next)));
}
