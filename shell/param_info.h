#pragma once
// param_info: a host-list entry for one generic_parameter of the top
// container (a panel control, typically). It listens to the parameter and
// reports its value changes to the host, except those the host caused,
// refreshes from elsewhere and non-automatable ones; display-only
// parameters always report.
//
// A value the host sets from another thread reaches the patch on the audio
// thread at the next block: a panel control's DSP object takes it as a
// controller value; other parameters ignore it (the document is not touched
// off the UI thread). The host's value means nothing to a text parameter:
// its entry answers the host's last word, and the parameter's (0) after a
// state chunk.

#include "engine/Notifier.h"
#include "shell/vst_parameter.h"

#include <atomic>
#include <cstdint>

class CUG;
class generic_parameter;

class param_info : public Notifiable, public vst_parameter {
public:
    // The parameter is not owned.
    explicit param_info(generic_parameter* parameter);
    ~param_info() override;
    param_info(const param_info&) = delete;
    param_info& operator=(const param_info&) = delete;

    CString get_name() const override;
    CString get_display() const override;
    CString get_label() const override;
    float get_value() const override { return value_.load(std::memory_order_relaxed); }
    void set_value(float value) override;
    void hold_value(float value) override { value_.store(value, std::memory_order_relaxed); }
    void set_value_from_host(float value, QvAudioMaster& engine) override;
    // A control's program change reaches the document's value at the UI
    // pump; the cached value follows it there.
    void follow_engine(QvAudioMaster&) override {}
    bool can_be_automated() const override;
    bool is_output() const override;
    void attach(AudioEffect* effect, int32_t host_index) override;
    void reread_value() override;
    void set_host_restoring(bool on) override { restoring_ = on; }

    // Code 8 forgets the parameter; code 31 reports a changed value.
    void OnNotify(Notifier* sender, int code, intptr_t datum) override;

    generic_parameter* parameter() const { return parameter_; }

private:
    int32_t host_index_ = -1;
    generic_parameter* parameter_;  // not owned
    CUG* control_module_ = nullptr; // the parameter as a module, when it is one
    std::atomic<float> value_{0.0f};
    AudioEffect* effect_ = nullptr;
    // A text's value is no number: the host's word is kept as it gave it,
    // not replaced by the text's changes, until a chunk sets the patch.
    bool carries_value_ = true;
    bool setting_ = false;
    bool restoring_ = false; // a state chunk of the host's
    bool listening_ = false;
};
