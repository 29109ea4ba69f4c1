#pragma once
// What the effect needs of one host-visible parameter (a panel control or a
// per-program parameter the host may automate). The parameter classes of
// the host bridge implement it; tests use doubles.
//
// Threads: the texts and set_value on the UI thread; get_value and
// hold_value on any thread (the cached value only: never the document,
// never a wait); set_value_from_host on the audio thread at the start of a
// block of the engine.

#include "framework/CString.h"

class AudioEffect;
class QvAudioMaster;

// A normalised value as the host is handed it: hosts expect 0 to 1, and a
// value outside (an enum value missing from its list, a slider past its
// bounds) or not a number would reach their automation lanes as it is.
inline float host_normalised(float value) {
    if (!(value >= 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

class host_parameter {
public:
    virtual ~host_parameter() = default;

    // The normalised value, 0 to 1.
    virtual float get_value() = 0;
    virtual void set_value(float value) = 0;
    virtual void hold_value(float value) = 0;
    virtual void set_value_from_host(float value, QvAudioMaster& engine) = 0;
    // Audio thread: the engine changed the value itself (a program change).
    virtual void follow_engine(QvAudioMaster& engine) = 0;
    virtual CString get_label() = 0;
    virtual CString get_display() = 0;
    virtual CString get_name() = 0;
    virtual bool can_be_automated() = 0;
    // A value the patch reports to the host rather than one the host sets.
    virtual bool is_output() = 0;
    // Binds the parameter to the effect under its host index; from then on
    // value changes from the patch reach the host as automation.
    virtual void attach(AudioEffect* effect, int host_index) = 0;
    // UI thread, after a state chunk was set: the value is the patch's again.
    virtual void reread_value() {}
    // UI thread, on while the host sets a state chunk: the changes it makes
    // are the host's own, not reported back as automation.
    virtual void set_host_restoring(bool on) { (void)on; }
};
