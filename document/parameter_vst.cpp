/*
 * Sends edits straight to the hosted plug-in through owner_ and reads texts back from it; the only
 * value kept here is the MIDI word that SendToPlugin converts. SetValueNormalised notifies the
 * listeners itself, while SendToPlugin leaves a flag for TakeSent to collect.
 */
#include "document/parameter_vst.h"

#include "document/parameter_cug_xtra.h"
#include "document/outside_value.h"
#include "engine/InterfaceObject.h"
#include "engine/helpers.h"
#include "framework/number_text.h"

#include <algorithm>

void parameter_vst::SetMidiControllerId(int id) {
    // Stored before the update, so an owner that asks GetMidiControllerId meanwhile gets the new
    // id.
    midi_id_ = id;
    owner_->UpdateMidiAutomation();
}

void parameter_vst::SetValueNormalised(float x) {
    // A value that is not finite stops here, reaching neither plug-in nor listeners; others are
    // first kept to 0..1.
    if (!take_outside_normalised(x)) return;
    owner_->SetParameter(index_, x);
    NotifyValueChanged();
}

CString parameter_vst::GetValueText() const {
    return CString::Formatted("%f", static_cast<double>(GetValueNormalised()));
}

void parameter_vst::SetValueText(const CString& text) {
    owner_->SetParameter(index_, static_cast<float>(qv::parse_double(text.c_str())));
}

int parameter_vst::GetDatatype() const {
    return DT_VST_PARAM;
}

// A stored 8128 goes out as 0.5.
void parameter_vst::SendToPlugin() {
    // 16383 / 16256 is above 1: the top of the 14-bit range stays at 1.
    owner_->SetParameter(index_, std::min(1.0f, static_cast<float>(GetMidiValue()) * (1.0f / 16256.0f)));
    sent_.store(true, std::memory_order_relaxed);
}

CString parameter_vst_xtra::GetName() const {
    return kind_ == 0 ? "Program" : kind_ == 1 ? "Program Name" : "";
}

int parameter_vst_xtra::GetDatatype() const {
    return kind_ == 0 ? DT_ENUM : DT_TEXT;
}

CString parameter_vst_xtra::GetValueText() const {
    if (kind_ == 0) return int_to_text(owner_->GetCurrentProgram());
    if (kind_ == 1) return owner_->GetProgramName();
    return CString();
}

void parameter_vst_xtra::SetValueText(const CString& text) {
    if (kind_ == 0)
        owner_->SetCurrentProgram(qv::parse_long32(text.c_str()));
    else if (kind_ == 1)
        owner_->SetProgramName(text);
}

CString parameter_vst_xtra::GetEnumList() const {
    CString list;
    // Lead, Bass and Pad, if safe_list_item leaves them unchanged, give "Lead=0,Bass,Pad".
    if (kind_ != 1) return list;
    const int count = owner_->GetProgramCount();
    for (int i = 0; i < count; ++i) {
        const CString name = owner_->GetProgramNameAt(i);
        if (i) list += ',';
        list += safe_list_item(name, i == 0);
        if (i == 0 && !name.IsEmpty()) list += "=0";
    }
    return list;
}
