/*
 * Offers the list of the input its "Choice" plug drives and follows the values picked there. The
 * list is looked up on each call rather than stored, except for the copy given to the DSP object.
 * QueryPlug receives the driven side's changes: a new list refreshes or rebuilds the face, and a
 * new value is taken over with following_ set, which sends NotifyValueChanged down its shorter
 * path.
 */
#include "panel_modules/Ctl_Combo.h"

#include "document/CPlug2.h"
#include "engine/helpers.h"
#include "engine/ug_combobox.h"

QV_IMPLEMENT_SERIAL(Ctl_Combo, CControl, 1)

Ctl_Combo::Ctl_Combo(Module_Info* type) : CControl(type) {
    SetDataType(SLOT_INT);
}

CString Ctl_Combo::GetEnumList() const {
    const CPlug2* choice = FindPlugByName("Choice");
    const CPlug2* driven = choice ? choice->GetConnectedPlug() : nullptr;
    CString list = driven ? driven->GetEnumList() : CString();
    return list.IsEmpty() ? CString("<none>") : list;
}

ug_base* Ctl_Combo::CreateDspObject() {
    ug_base* dsp = CControl::CreateDspObject();
    if (auto* box = dynamic_cast<ug_combobox*>(dsp)) box->set_list_text(GetEnumList());
    return dsp;
}

void Ctl_Combo::QueryPlug(CPlug2* plug, CPlug2* origin, int code) {
    switch (code) {
    case QUERY_ENUM_LIST_CHANGED:
        if (GetAppearance() == combo_box) {
            NotifyChoicesChanged();
        } else if (CUG* parent = GetParentModule()) {
            parent->Notify(NOTIFY_PLUGS_CHANGED, reinterpret_cast<intptr_t>(static_cast<CUG*>(this)));
        }
        return;
    case QUERY_VALUE_CHANGED:
        if (origin) {
            // Clears the flag on leaving the block, even by an exception.
            struct following_scope {
                bool& f;
                ~following_scope() { f = false; }
            } scope{following_ = true};
            SetValueText(origin->GetValueText());
        }
        return;
    default:
        CControl::QueryPlug(plug, origin, code);
    }
}

void Ctl_Combo::NotifyValueChanged(bool send) {
    if (!send || !following_) return CControl::NotifyValueChanged(send);
    if (GetSlotCount() == 0) return;
    NotifyValueRefreshed();
    SendValueToDsp();
}

int Ctl_Combo::GetAppearance() const {
    const CPlug2* p = FindPlugByName("Appearance");
    return p ? text_to_int(p->GetHeldValueText()) : 0;
}
