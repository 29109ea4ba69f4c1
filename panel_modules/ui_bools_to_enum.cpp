/*
 * Keeps a row of bool inputs in step with the list that "Value" is bound to. A metadata change
 * rebuilds the row, an input turned true writes its entry's value to "Value", and a change of
 * "Value" writes every input again. All three walk the list and the plugs side by side, with entry
 * n on plug n + 1, so that pairing must hold. While loading_ is set, between reading and Setup,
 * neither the list nor the selection touches the inputs.
 */
#include "panel_modules/ui_bools_to_enum.h"

#include "document/CPlugFeature.h"
#include "framework/CArchive.h"
#include "engine/it_enum_list.h"
#include "engine/notification_codes.h"

#include <vector>

QV_IMPLEMENT_SERIAL(ui_bools_to_enum, CUG_ui, 1)

namespace {

using bool_variable = variable_base<bool, MetaData_none>;

// Gives null both for a plug that is not a feature plug and for one whose variable is not a bool;
// callers take that as the end of the usable inputs or skip it.
bool_variable* bool_input(CPlug2* plug) {
    auto* f = dynamic_cast<CPlugFeature4*>(plug);
    return f ? dynamic_cast<bool_variable*>(f->GetFeatureVariable()) : nullptr;
}

} // namespace

ui_bools_to_enum::ui_bools_to_enum(Module_Info* type) : CUG_ui(type) {}

bool ui_bools_to_enum::GetFeature(int index, feature_description& d) {
    if (index != 0) return false;
    d.SetControl("Value", DT_ENUM, &value_);
    return true;
}

void ui_bools_to_enum::Serialize(CArchive& ar) {
    CUG_ui::Serialize(ar);
    if (ar.IsLoading()) loading_ = true;
}

void ui_bools_to_enum::Setup(bool loaded) {
    CUG_ui::Setup(loaded);
    if (!loaded) return;
    // Must be cleared before the call below, which would otherwise return at once.
    loading_ = false;
    // The selection reported while the patch was read was ignored: the
    // inputs now show it, as after any other change of "Value".
    OnControlChanged(&value_);
}

CString ui_bools_to_enum::List() const {
    const MetaData_enum* meta = value_.GetMetaData();
    return meta ? meta->GetEnumList() : CString();
}

void ui_bools_to_enum::OnControlMetadataChanged(generic_control* c) {
    if (c == &value_ && !loading_) RebuildInputs();
}

void ui_bools_to_enum::RebuildInputs() {
    it_enum_list it(List());
    it.First();
    size_t i = 1;
    // Inputs that already exist are kept, with their wires. A plug of another kind ends the
    // rebuild before anything is added or removed.
    for (; !it.IsDone() && i < GetPlugs().size(); it.Next(), ++i)
        if (!bool_input(GetPlugs()[i])) return;
    // Entries left over get new inputs: with 4 entries and 2 inputs the first loop stops at i = 3,
    // and this one adds plugs 3 and 4.
    for (; !it.IsDone(); it.Next(), ++i) {
        const int position = it.CurrentItem()->index;
        auto* input = new CPlugFeature4(this, position + 1, -1, "0", it.CurrentItem()->text, DR_IN, DT_BOOL, "");
        input->CreateFeatureAddin();
        AddPlug(input);
    }
    // Plugs past the list's end, last first, down to the first one wired.
    std::vector<CPlug2*> extra;
    // With 2 entries and 4 inputs, i is 3 and plugs 4 and 3 are looked at in that order. If plug 3
    // is wired only plug 4 goes; if plug 4 is wired both stay, since a gap would break the pairing
    // of plugs and entries.
    for (size_t j = GetPlugs().size(); j > i; --j) {
        CPlug2* p = GetPlugs()[j - 1];
        if (p->GetLineCount() > 0) break;
        extra.push_back(p);
    }
    if (extra.empty()) return;
    for (CPlug2* p : extra) RemovePlug(p);
    if (CUG* parent = GetParentModule()) parent->Notify(NOTIFY_PLUGS_CHANGED, reinterpret_cast<intptr_t>(this));
}

void ui_bools_to_enum::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    it_enum_list it(List());
    it.First();
    for (size_t i = 1; !it.IsDone() && i < GetPlugs().size(); it.Next(), ++i) {
        CPlug2* p = GetPlugs()[i];
        if (p->GetName() != it.CurrentItem()->text) p->SetName(it.CurrentItem()->text);
        bool_variable* b = bool_input(p);
        if (!b || b != v) continue;
        // An input turned false selects nothing. The entry already selected is not written again,
        // which ends the echo when OnControlChanged sets its input true.
        if (b->GetValue() && it.CurrentItem()->value != value_.GetValue())
            value_.SetValue(static_cast<short>(it.CurrentItem()->value));
        return;
    }
}

void ui_bools_to_enum::OnControlChanged(generic_control* c) {
    if (c != &value_ || loading_) return;
    const int selected = value_.GetValue();
    it_enum_list it(List());
    it.First();
    for (size_t i = 1; !it.IsDone() && i < GetPlugs().size(); it.Next(), ++i) {
        bool_variable* b = bool_input(GetPlugs()[i]);
        if (!b) return;
        // Compares the entry's value, not its position, as the two can differ in a list.
        b->SetValue(it.CurrentItem()->value == selected);
    }
}
