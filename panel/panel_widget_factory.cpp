/*
 * Turns a widget description into a live widget bound to one parameter. make allocates by kind and
 * binds, then applies the flags and tab order common to all kinds. A group calls make again for
 * each child with the same parameter, so a whole tree of widgets can follow one value.
 */
#include "panel/panel_widget_factory.h"

#include "document/ParamMsgMap.h"
#include "document/generic_parameter.h"
#include "panel/CGroup.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyBrowseButton.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyEdit.h"
#include "panel/CMySpinButtonCtrl.h"
#include "panel/CMyTextButton.h"
#include "panel/CMyTextLabel.h"
#include "panel/control_mapper_bmc_param.h"

#include <mutex>

CVisualOb* panel_widget_factory::create(const widget_layout& layout, generic_parameter& param) {
    // No buddy: a spin button outside a group works on the parameter alone.
    return make(layout, param, nullptr);
}

CVisualOb* panel_widget_factory::make(const widget_layout& layout, generic_parameter& param, CMyEdit* buddy) {
    CVisualOb* made = nullptr;
    switch (layout.kind) {
    case widget_layout::edit: {
        auto* e = new CMyEdit(layout.style);
        // A hint of -1 means none was given, and the edit box keeps its own width.
        if (layout.size_hint != -1) e->SetWidthInChars(layout.size_hint);
        e->Watch(&param);
        made = e;
        break;
    }
    case widget_layout::spin_button: {
        auto* s = new CMySpinButtonCtrl;
        s->SetBuddyEdit(buddy);
        s->Watch(&param);
        made = s;
        break;
    }
    case widget_layout::combobox: {
        auto* c = new CMyCombobox;
        c->SetWidthInChars(layout.width_chars);
        c->Watch(&param);
        made = c;
        break;
    }
    case widget_layout::bmp_ctrl: {
        // There is no Watch call here because the mapper watches the parameter; the widget owns
        // the mapper.
        auto* b = new CMyBmpCtrl(layout.appearance, new control_mapper_bmc_param(&param));
        b->latching = layout.toggle;
        made = b;
        break;
    }
    case widget_layout::browse_button: {
        auto* b = new CMyBrowseButton;
        b->Watch(&param);
        made = b;
        break;
    }
    case widget_layout::text_label: {
        auto* l = new CMyTextLabel(layout.text, CRect(), false);
        l->SetTextColor(layout.text_colour);
        l->Watch(&param);
        made = l;
        break;
    }
    case widget_layout::text_button: {
        auto* b = new CMyTextButton(layout.text, CRect(0, 0, layout.width, layout.height), layout.text_colour,
                                    layout.off_colour, nullptr);
        b->toggle = layout.toggle;
        b->SetTransparent(true);
        b->Watch(&param);
        made = b;
        break;
    }
    case widget_layout::param_msg_map: made = new ParamMsgMap(&param, layout.map_kind); break;
    case widget_layout::group: {
        auto* g = new CGroup;
        CMyEdit* edit = nullptr;
        for (const widget_layout& c : layout.children) {
            // Children are made in list order, so a spin button is paired only with an edit box
            // listed before it: edit then spin are linked, while spin then edit leaves the buddy
            // null. A nested group ignores the buddy and looks for its own.
            CVisualOb* child = make(c, param, edit);
            if (!child) continue;
            // The first edit box stays the buddy even if more follow.
            if (!edit) edit = dynamic_cast<CMyEdit*>(child);
            // Whatever the description says, nobody else would delete it.
            child->SetFlags(VF_OWNED_BY_PARENT, true);
            g->AddItem(child, c.row, c.column);
        }
        made = g;
        break;
    }
    }
    // A kind not handled above ends here, and a group skips such a child.
    if (!made) return nullptr;
    // Only adds flags, so those set by the widget's constructor remain.
    made->SetFlags(layout.flags, true);
    if (layout.id != 0) made->SetTabOrder(layout.id);
    return made;
}

void install_panel_widget_factory() {
    static std::once_flag done;
    static panel_widget_factory factory;
    std::call_once(done, [] { set_widget_factory(&factory); });
}
