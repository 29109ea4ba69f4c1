/*
 * Keeps an atomic copy of one parameter's normalised value between the host and the document. Host
 * calls store into the copy first and then pass the value to the parameter or to the control's DSP
 * object. The parameter's notifications come back through OnNotify, which compares the value with
 * the copy and drops it when nothing changed. Nothing comes back before attach, which starts the
 * listening and supplies the effect and the index.
 */
#include "shell/param_info.h"

#include "document/CUG.h"
#include "document/generic_parameter.h"
#include "engine/InterfaceObject.h"
#include "engine/Module_Info.h"
#include "engine/QvAudioMaster.h"
#include "engine/ug_control.h"
#include "framework/vst2/AudioEffect.h"
#include "shell/host_parameter.h"

param_info::param_info(generic_parameter* parameter)
    : parameter_(parameter), control_module_(dynamic_cast<CUG*>(parameter)) {}

param_info::~param_info() {
    if (parameter_ && listening_) parameter_->RemoveListener(this);
}

CString param_info::get_name() const {
    if (!parameter_) return CString();
    CString name = parameter_->GetName();
    // An untitled module goes by its type.
    if (name.IsEmpty() && control_module_)
        if (const Module_Info* type = control_module_->GetModuleType()) name = type->GetName();
    return name;
}

CString param_info::get_display() const {
    return parameter_ ? parameter_->TextForNormalised(get_value()) : CString();
}

CString param_info::get_label() const {
    return parameter_ ? parameter_->GetUnits() : CString();
}

void param_info::set_value(float value) {
    value_.store(value, std::memory_order_relaxed);
    if (!parameter_) return;
    // Clears setting_ on every way out of the function. While it is set, OnNotify keeps quiet
    // about a value the parameter has adjusted: if the host sets 0.52 and the parameter settles at
    // 0.5, the copy becomes 0.5 but a non-output parameter does not report it.
    struct setting_scope {
        bool& f;
        ~setting_scope() { f = false; }
    } scope{setting_ = true};
    parameter_->SetValueNormalised(value);
}

void param_info::set_value_from_host(float value, QvAudioMaster&) {
    value_.store(value, std::memory_order_relaxed);
    // Only a panel control's DSP object can take a value on this thread.
    ug_control* dsp = control_module_ ? dynamic_cast<ug_control*>(control_module_->GetDspObject()) : nullptr;
    if (dsp) dsp->set_controller_value(value);
}

bool param_info::can_be_automated() const {
    return parameter_ && parameter_->CanBeAutomated();
}

bool param_info::is_output() const {
    return parameter_ && parameter_->IsHostOutput();
}

void param_info::attach(AudioEffect* effect, int32_t host_index) {
    effect_ = effect;
    host_index_ = host_index;
    if (!parameter_) return;
    // A repeated attach changes effect and index but must not add the listener twice.
    if (!listening_) parameter_->AddListener(this);
    listening_ = true;
    carries_value_ = parameter_->GetDatatype() != DT_TEXT;
    reread_value();
}

void param_info::reread_value() {
    if (parameter_) value_.store(parameter_->GetValueNormalised(), std::memory_order_relaxed);
}

void param_info::OnNotify(Notifier* sender, int code, intptr_t datum) {
    if (code == NOTIFY_DESTROYED) {
        // Dropping both pointers leaves the entry in the host's list with empty texts and its last
        // value, and keeps the destructor away from the dead parameter.
        if (sender && listening_) sender->RemoveListener(this);
        listening_ = false;
        parameter_ = nullptr;
        control_module_ = nullptr;
        return;
    }
    if (code != NOTIFY_VALUE_CHANGED || !parameter_ || !carries_value_) return;
    const float now = parameter_->GetValueNormalised();
    if (now == get_value()) return;
    value_.store(now, std::memory_order_relaxed);
    // An output parameter skips these four tests, so its change is reported even during set_value
    // or a restore.
    if (!parameter_->IsHostOutput() && (datum == 1 || setting_ || restoring_ || !parameter_->CanBeAutomated()))
        return;
    if (effect_ && host_index_ >= 0) effect_->hostCall(audioMasterAutomate, host_index_, 0, nullptr, host_normalised(now));
}
