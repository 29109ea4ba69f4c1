// The list selector's faces. Every widget operates the selector itself
// through a mapper: the knob as a selector over the whole list, the LEDs
// and stack buttons as radio buttons of one entry, the step and arrow
// buttons as steps to the next or previous entry.
#include "panel_modules/Ctl_Combo.h"

#include "engine/helpers.h"
#include "engine/it_enum_list.h"
#include "framework/diagnostic_log.h"
#include "panel/CGroup.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyTextLabel.h"
#include "panel/GroupLoose.h"
#include "panel/MultiLine.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/control_mapper_bmc_enum.h"
#include "panel_modules/rotary_switch_layout.h"

#include <vector>

namespace {

constexpr uint32_t owned = VF_OWNED_BY_PARENT;

// The entries of the list, one more than the face can draw at most.
std::vector<enum_entry> entries_of(const CString& list) {
    std::vector<enum_entry> entries;
    it_enum_list it(list);
    // Stops at 1025 entries, so a huge range list is not read to its end, while PopulateVisual can
    // still tell 1024, which is drawn, from more.
    for (it.First(); !it.IsDone() && entries.size() <= size_t{Ctl_Combo::max_entries_drawn}; it.Next())
        entries.push_back(*it.CurrentItem());
    return entries;
}

// The widget gets a mapper of its own on the selector p. The mode sets what operating it does; the
// value is the entry a radio button stands for (mode 0 in AddStack).
CMyBmpCtrl* bitmap(const char* image, generic_parameter* p, int mode, const CString& value, uint32_t flags) {
    auto* widget = new CMyBmpCtrl(image, new control_mapper_bmc_enum(p, mode, value));
    widget->SetFlags(flags, true);
    return widget;
}

// Serves the rotary knob too, with the continuous mode; no single entry belongs to these widgets.
CMyBmpCtrl* step_button(const char* image, generic_parameter* p, int mode) {
    CMyBmpCtrl* b = bitmap(image, p, mode, CString(), owned);
    b->SetTabOrder(1);
    return b;
}

CMyTextLabel* label(const CString& text, uint32_t flags, const char* category) {
    auto* l = new CMyTextLabel(text, CRect(), true);
    l->SetFlags(flags | owned, true);
    l->SetFontCategory(category);
    return l;
}

CGroup* group(uint32_t flags) {
    auto* g = new CGroup;
    g->SetFlags(flags | owned, true);
    return g;
}

// The faces left out show one entry at a time, so the list's length does not matter to them. The
// unlabelled rotary counts because its knob's layout is worked out from the number of entries.
bool draws_every_entry(int appearance) {
    return appearance == Ctl_Combo::led_stack || appearance == Ctl_Combo::labeled_led_stack ||
           appearance == Ctl_Combo::button_stack || appearance == Ctl_Combo::rotary_switch ||
           appearance == Ctl_Combo::rotary_no_text;
}

} // namespace

void Ctl_Combo::PopulateVisual(CVisualOb* visual) {
    if (!visual) return;
    CControl::PopulateVisual(visual);
    visual->SetFlags(VF_KEEPS_OWN_SIZE, true);
    int appearance = GetAppearance();
    if (appearance < combo_box || appearance > up_down_select) return;
    if (draws_every_entry(appearance) && entries_of(GetEnumList()).size() > size_t{max_entries_drawn}) {
        qv::log_line("\"" + GetTitle() + "\": a list of more than " + int_to_text(max_entries_drawn) +
                     " entries shows as a drop-down list");
        // Changes only this local choice: GetAppearance still returns the stored one, so when the
        // driven list changes QueryPlug asks for a new face instead of a refill, and the length is
        // checked again.
        appearance = combo_box;
    }
    switch (appearance) {
    case combo_box:
        AddComboBox(visual);
        break;
    case led_stack:
    case labeled_led_stack:
    case button_stack:
        AddStack(visual, appearance);
        break;
    case selector:
    case up_down_select:
        AddStepper(visual, appearance);
        break;
    // Only the two rotary kinds get here, since values outside the enum have returned above.
    default:
        AddRotary(visual, appearance == rotary_switch);
        break;
    }
}

void Ctl_Combo::AddComboBox(CVisualOb* visual) {
    auto* box = new CMyCombobox;
    // Watching the selector brings both its value and its choices.
    box->Watch(this);
    visual->AdoptChild(box, false);
}

void Ctl_Combo::AddStack(CVisualOb* visual, int kind) {
    CGroup* entries = group(VF_FILL_CELL_HEIGHT);
    const bool buttons = kind == button_stack;
    int row = 0;
    for (const enum_entry& e : entries_of(GetEnumList())) {
        // Buttons and LEDs carry the entry's value, not its row: entries valued 0 and 4 sit in
        // rows 0 and 1 but stand for "0" and "4". The LEDs are read-only and merely show the
        // choice, which is why an LED stack gets a step button below.
        CMyBmpCtrl* w = buttons ? bitmap("button_sm", this, 0, int_to_text(e.value), owned)
                                : bitmap("led", this, 0, int_to_text(e.value), owned | VF_READ_ONLY);
        w->latching = buttons;
        w->SetTabOrder(e.value);
        entries->AddItem(w, row, 0);
        if (kind != led_stack) entries->AddItem(label(e.text, VF_FILL_CELL_HEIGHT, "selector_text"), row, 1);
        ++row;
    }
    if (buttons) {
        visual->AdoptChild(entries, false);
        return;
    }
    CGroup* outer = group(VF_FILL_CELL_HEIGHT);
    outer->AddItem(step_button("button_sm", this, control_mapper_bmc_enum::step_forward), 0, 0);
    outer->AddItem(entries, 0, 1);
    visual->AdoptChild(outer, false);
}

void Ctl_Combo::AddStepper(CVisualOb* visual, int kind) {
    CMyTextLabel* shown = label(CString(), VF_FILL_CELL_WIDTH, "selector_text");
    // Watching the selector keeps the shown text on the current entry as the buttons step.
    shown->Watch(this);
    CGroup* g = group(VF_FILL_CELL_WIDTH);
    if (kind == selector) {
        g->AddItem(step_button("button_sm", this, control_mapper_bmc_enum::step_forward), 0, 0);
        g->AddItem(shown, 0, 1);
    } else {
        // Here -1 steps back to the previous entry, the opposite of step_forward.
        g->AddItem(step_button("arrow_left", this, -1), 0, 0);
        g->AddItem(step_button("arrow_right", this, control_mapper_bmc_enum::step_forward), 0, 1);
        g->AddItem(shown, 0, 2);
    }
    visual->AdoptChild(g, false);
}

void Ctl_Combo::AddRotary(CVisualOb* visual, bool labelled) {
    const std::vector<enum_entry> entries = entries_of(GetEnumList());
    SkinInfo* skin = visual->GetSkin();
    const SkinFontInfo& font = skin ? skin->GetFontInfo("switch_label") : SkinFontInfo::Default();
    // One layout supplies both the knob's rotation and the label places, so the knob and the
    // labels agree on where each entry lies.
    const rotary_switch_layout layout(static_cast<int>(entries.size()), font.size);

    CMyBmpCtrl* knob = step_button("switch_rotary", this, control_mapper_bmc_enum::continuous);
    knob->rotation_offset = static_cast<float>(layout.offset_turns());
    knob->rotation_sweep = static_cast<float>(layout.sweep_turns());
    if (!labelled) {
        visual->AdoptChild(knob, false);
        return;
    }
    auto* dial = new GroupLoose;
    dial->SetFlags(owned | VF_FILL_CELL_HEIGHT, true);
    visual->AdoptChild(dial, false);
    dial->Add(knob);
    const CSize size = knob->GetPreferredSize();
    // Centred on (0, 0): a knob of 40 by 40 spans -20 to 20, and the reach below is then 16,
    // inside its edge.
    knob->SetRect(CRect(-size.cx / 2, -size.cy / 2, size.cx / 2, size.cy / 2));
    const double reach = 0.4 * size.cx;

    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        CMyTextLabel* text = label(entries[static_cast<size_t>(i)].text, VF_FILL_CELL_HEIGHT, "switch_label");
        dial->Add(text);
        const rotary_switch_layout::place at = layout.entry_place(i, reach);
        auto* leader = new MultiLine;
        leader->SetColour(static_cast<COLORREF>(font.colour));
        leader->SetStartPoint(at.leader[0].x, at.leader[0].y);
        for (size_t p = 1; p < at.leader.size(); ++p) leader->AddPoint(at.leader[p].x, at.leader[p].y);
        dial->Add(leader);
        // The size is needed first, since the label's origin depends on it as well as on the
        // entry's place.
        const CSize label_size = text->GetPreferredSize();
        text->SetRect(CRect(rotary_switch_layout::label_origin(at, label_size), label_size));
    }
    // Parts left of or above the knob's centre have negative coordinates; the children are moved
    // together, after the last label is placed, so their arrangement stays.
    dial->MoveChildrenToOrigin();
}
