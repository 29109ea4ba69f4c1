/*
 * Presents one aspect of a target parameter, picked by kind_, through the ordinary parameter
 * calls. Texts are read from the target and edits written to it at the time of the call, so no
 * second copy of them can go stale. Changes come back through OnNotify. The target is not owned
 * and may go first; target_ is then null, value texts are empty and edits are dropped.
 */
#include "document/ParamMsgMap.h"

#include "engine/helpers.h"
#include "engine/ug_control.h"

#include <algorithm>

namespace {

// An NRPN is sent as two 7-bit halves, so 2^14 - 1 is the top. The range text below repeats this
// bound; change both together.
constexpr int highest_nrpn = 16383;
const char* const nrpn_range = "range 0,16383";

} // namespace

ParamMsgMap::ParamMsgMap(generic_parameter* target, int kind) : target_(target), kind_(kind) {
    SetFlags(VF_OWNED_BY_PARENT, true);
    SetRect(CRect(-1, -1, -1, -1));
    if (target_) target_->AddListener(this);
    if (kind_ == MAP_CONTROLLER) {
        list_style_.SetValueSilently(controller_list_style);
        controller_choice_.SetEnumList(controller_id_list);
        controller_choice_.SetValueSilently(
            static_cast<short>(target_ ? target_->GetMidiControllerId() : -1));
    }
}

ParamMsgMap::~ParamMsgMap() {
    // Widgets watching the map let go while it is still whole.
    NotifyUntilDetached(NOTIFY_DESTROYED);
    // Null when the target went first, so a dead notifier is not touched.
    if (target_) target_->RemoveListener(this);
}

void ParamMsgMap::OnNotify(Notifier* sender, int code, intptr_t datum) {
    if (target_ && sender == target_) {
        // Kinds share their numbers with the target's codes: a name map (30) reports code 30 as
        // its own change and leaves 32 to the base class.
        if (code == kind_) {
            NotifyValueChanged();
            return;
        }
        if (code == NOTIFY_DESTROYED) {
            // Leaves the list while the pointer is still good; the destructor then finds null and
            // does not repeat it.
            target_->RemoveListener(this);
            target_ = nullptr;
            return;
        }
    }
    CVisualOb::OnNotify(sender, code, datum);
}

bool ParamMsgMap::GetFeature(int index, feature_description& d) {
    if (index != 0) return false;
    d.SetVariable("AUTO_ID", DT_ENUM, &controller_choice_, controller_choice_.GetEnumList());
    return true;
}

CString ParamMsgMap::GetHint() const {
    switch (kind_) {
    case MAP_NAME:
        return "Parameter Name";
    case MAP_DISPLAY_TEXT:
        return target_ ? target_->GetHint() : CString();
    case MAP_CONTROLLER:
        return "Controller";
    case MAP_NRPN:
        return "Non Registered Parameter Number";
    default:
        return CString();
    }
}

CString ParamMsgMap::GetValueText() const {
    if (!target_) return CString();
    switch (kind_) {
    case MAP_NAME:
        return target_->GetName();
    case MAP_DISPLAY_TEXT:
        return target_->GetDisplayText();
    case MAP_CONTROLLER:
        return int_to_text(target_->GetMidiControllerId());
    case MAP_NRPN:
        return int_to_text(target_->GetNrpn());
    default:
        return CString();
    }
}

void ParamMsgMap::SetValueText(const CString& text) {
    if (!target_) return;
    switch (kind_) {
    case MAP_NAME:
        target_->SetName(text);
        return;
    case MAP_CONTROLLER:
        target_->SetMidiControllerId(text_to_int(text, 10));
        return;
    case MAP_NRPN:
        // Typed numbers are pulled into range: 20000 becomes 16383 and -5 becomes 0.
        target_->SetNrpn(std::clamp(text_to_int(text, 10), 0, highest_nrpn));
        return;
    // The display text ends here too: it can be shown but not written, as IsEditable says.
    default:
        return;
    }
}

bool ParamMsgMap::IsEditable() const {
    switch (kind_) {
    case MAP_NAME:
        return target_ && target_->HasOwnName();
    case MAP_CONTROLLER:
    case MAP_NRPN:
        return true;
    default:
        return false;
    }
}

int ParamMsgMap::GetDatatype() const {
    return kind_ == MAP_CONTROLLER || kind_ == MAP_NRPN ? DT_ENUM : DT_TEXT;
}

CString ParamMsgMap::GetEnumList() const {
    if (kind_ == MAP_CONTROLLER) return controller_id_list;
    if (kind_ == MAP_NRPN) return nrpn_range;
    return CString();
}

CVisualOb* ParamMsgMap::CreateDefaultControl() {
    if (kind_ == MAP_CONTROLLER) return nullptr;
    return generic_parameter::CreateDefaultControl();
}
