// The text entry's face: the title and an edit box of the current
// program's text, with a browse button beside it while "Text Out" drives a
// file-name input.
#include "panel_modules/Ctl_Text.h"

#include "panel/CGroup.h"
#include "panel/CMyBrowseButton.h"
#include "panel/CMyEdit.h"

void Ctl_Text::PopulateVisual(CVisualOb* visual) {
    if (!visual) return;
    CControl::PopulateVisual(visual);
    auto* edit = new CMyEdit(1);
    edit->SetFlags(VF_OWNED_BY_PARENT, true);
    edit->Watch(this);
    visual->SetFlags(VF_KEEPS_OWN_SIZE, true);
    if (!IsFileName()) {
        visual->AdoptChild(edit, false);
        return;
    }
    auto* browse = new CMyBrowseButton;
    browse->SetFlags(VF_OWNED_BY_PARENT, true);
    browse->Watch(this);
    auto* row = new CGroup;
    row->SetSpacing(0, 0);
    row->SetFlags(uint32_t{VF_OWNED_BY_PARENT} | VF_FILL_CELL_WIDTH, true);
    row->AddItem(edit, 0, 0);
    row->AddItem(browse, 0, 1);
    visual->AdoptChild(row, false);
}
