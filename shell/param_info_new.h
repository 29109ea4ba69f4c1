#pragma once
// param_info_new: a host-list entry for one per-program parameter. Its
// control end is bound to the parameter's value variable, so it hears every
// change of the value and reports it to the host, unless the parameter is
// host-quiet at the time, is private, or (when it does not report while the
// host sets) the change came from the host or the parameter does not report
// at all.
//
// A value the host sets from another thread goes to the parameter's DSP
// twin as "ppca" on the audio thread at the next block; the twin answers
// the UI side host-quiet, so it is not reported twice.

#include "document/feature.h"
#include "framework/handle_registry.h"
#include "shell/vst_parameter.h"

#include <atomic>
#include <cstdint>

class host_patch_parameter;

class param_info_new : public vst_parameter, public generic_control {
public:
    // The parameter is not owned; it must outlive the entry or end its
    // value variable first (which the entry hears).
    explicit param_info_new(host_patch_parameter* parameter);
    ~param_info_new() override;
    param_info_new(const param_info_new&) = delete;
    param_info_new& operator=(const param_info_new&) = delete;

    CString get_name() const override;
    CString get_display() const override;
    CString get_label() const override { return CString(); }
    float get_value() const override { return value_.load(std::memory_order_relaxed); }
    void set_value(float value) override;
    void hold_value(float value) override {
        if (takes_normalised_) value_.store(value, std::memory_order_relaxed);
    }
    void set_value_from_host(float value, QvAudioMaster& engine) override;
    void follow_engine(QvAudioMaster& engine) override;
    bool can_be_automated() const override { return true; }
    bool is_output() const override { return false; }
    void attach(AudioEffect* effect, int32_t host_index) override;

    // --- generic_control -------------------------------------------------
    bool Connect(generic_feature* f) override;
    void OnFeatureGone() override;
    void OnValueChanged() override;
    generic_feature* GetFeature() const override { return feature_; }

    host_patch_parameter* parameter() const { return parameter_; }

protected:
    void ForgetFeature() override { feature_ = nullptr; }

private:
    int32_t host_index_ = -1;
    host_patch_parameter* parameter_; // not owned
    std::atomic<qv::msg_handle> twin_{qv::no_handle}; // the DSP twin's, for the audio thread
    std::atomic<float> value_{0.0f};
    AudioEffect* effect_ = nullptr;
    bool setting_ = false;
    // A text reads back as its own value whatever the host set. Set at
    // attach, before the host calls from other threads.
    bool takes_normalised_ = true;
    generic_feature* feature_ = nullptr;
};
