/*
 * Translates between an entry's value on "In" and its position on "Out", using the list "Out" is
 * bound to. With entries valued 10, 20 and 30, an "In" of 20 writes position 1, and position 2 on
 * "Out" writes 30.
 */
#include "panel_modules/ui_int_to_list.h"

#include "engine/it_enum_list.h"

QV_IMPLEMENT_SERIAL(ui_int_to_list, CUG_ui, 1)

ui_int_to_list::ui_int_to_list(Module_Info* type) : CUG_ui(type) {}

bool ui_int_to_list::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetVariable("In", DT_INT, &in_);
        return true;
    case 1:
        d.SetControl("Out", DT_ENUM, &out_);
        return true;
    default:
        return false;
    }
}

CString ui_int_to_list::List() const {
    const MetaData_enum* meta = out_.GetMetaData();
    return meta ? meta->GetEnumList() : CString();
}

void ui_int_to_list::WriteOutFromIn() {
    it_enum_list it(List());
    // A failed search must not reach CurrentItem, so "Out" is written only after a match.
    if (it.find_value(in_.GetValue())) out_.SetValue(static_cast<short>(it.CurrentItem()->index));
}

void ui_int_to_list::Setup(bool loaded) {
    CUG_ui::Setup(loaded);
    // Runs after the base set-up, so the stored "In" decides the position.
    if (loaded) WriteOutFromIn();
}

void ui_int_to_list::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    if (v == &in_) WriteOutFromIn();
}

void ui_int_to_list::OnControlChanged(generic_control* c) {
    if (c != &out_) return;
    const int position = out_.GetValue();
    // A negative position names no entry, so "In" is left alone.
    if (position < 0) return;
    it_enum_list it(List());
    if (it.find_index(position)) in_.SetValue(it.CurrentItem()->value);
}
