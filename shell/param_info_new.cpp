/*
 * Links a host-list entry to a per-program parameter along two routes. On the UI side set_value
 * goes to the parameter, and changes of its value variable arrive in OnValueChanged; on the audio
 * side set_value_from_host and follow_engine look up the DSP twin by its handle and leave
 * parameter_ alone. Both routes meet in the cached atomic value, and OnValueChanged stops when the
 * new value equals it. attach has to run first, as it supplies the handle, the value and the
 * connection.
 */
#include "shell/param_info_new.h"

#include "document/dsp_patch_parameter.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/dsp_msg_target.h"
#include "engine/my_memory_stream.h"
#include "framework/vst2/AudioEffect.h"
#include "shell/host_parameter.h"
#include "shell/host_patch_parameter.h"

param_info_new::param_info_new(host_patch_parameter* parameter) : parameter_(parameter) {}

param_info_new::~param_info_new() {
    Disconnect();
}

CString param_info_new::get_name() const {
    return parameter_ ? parameter_->GetName() : CString();
}

CString param_info_new::get_display() const {
    return parameter_ ? parameter_->GetValueText() : CString();
}

void param_info_new::set_value(float value) {
    if (takes_normalised_) value_.store(value, std::memory_order_relaxed);
    if (!parameter_) return;
    struct setting_scope {
        bool& f;
        ~setting_scope() { f = false; }
    } scope{setting_ = true};
    parameter_->SetNormalised(value);
}

void param_info_new::set_value_from_host(float value, QvAudioMaster& engine) {
    if (!takes_normalised_) return;
    value_.store(value, std::memory_order_relaxed);
    // The handle is looked up for each value instead of keeping a pointer; when it finds no
    // target, the value stays in the cache only.
    dsp_msg_target* twin = engine.FindMsgTarget(twin_.load(std::memory_order_acquire));
    if (!twin) return;
    my_memory_input_stream s(&value, sizeof value);
    twin->on_message(fourcc("ppca"), s);
}

void param_info_new::follow_engine(QvAudioMaster& engine) {
    auto* twin = dynamic_cast<dsp_patch_parameter_base*>(engine.FindMsgTarget(twin_.load(std::memory_order_acquire)));
    // -1 stands for a missing twin. 0 is a real value, so the test below lets it through.
    const float n = twin ? twin->GetNormalised() : -1.0f;
    if (n >= 0.0f) value_.store(n, std::memory_order_relaxed); // texts have no normalised value
}

void param_info_new::attach(AudioEffect* effect, int32_t host_index) {
    effect_ = effect;
    host_index_ = host_index;
    if (!parameter_) return;
    twin_.store(parameter_->GetHandle(), std::memory_order_release);
    takes_normalised_ = parameter_->TakesNormalised();
    value_.store(parameter_->GetNormalised(), std::memory_order_relaxed);
    // Connected last, with the cache already filled; feature_ keeps a second attach from
    // connecting again.
    if (!feature_) Connect(parameter_->GetValueVariable());
}

bool param_info_new::Connect(generic_feature* f) {
    if (!f || feature_) return false;
    feature_ = f;
    return generic_control::Connect(f);
}

void param_info_new::OnFeatureGone() {
    // The value variable belongs to the parameter: both are going.
    feature_ = nullptr;
    parameter_ = nullptr;
    twin_.store(qv::no_handle, std::memory_order_release);
}

void param_info_new::OnValueChanged() {
    if (!parameter_) return;
    const float now = parameter_->GetNormalised();
    if (now == get_value()) return;
    // Stored before the report tests, so get_value follows quiet and private changes too.
    value_.store(now, std::memory_order_relaxed);
    if (parameter_->IsHostQuiet() || parameter_->IsPrivate()) return;
    // ReportsWhileHostSets overrides both other conditions. Without it, a host value of 0.3 that
    // the parameter turns into 0.25 reaches the cache but is not sent back.
    if (!parameter_->ReportsWhileHostSets() && (setting_ || !parameter_->ReportsToHost())) return;
    if (effect_ && host_index_ >= 0) effect_->hostCall(audioMasterAutomate, host_index_, 0, nullptr, host_normalised(now));
}
