#pragma once
// What the effect needs of one host-visible parameter (a panel control or a
// per-program parameter the host may automate). The parameter classes of
// the host bridge implement it; tests use doubles.
//
// Threads: get_value, the texts and set_value on the UI thread;
// set_value_from_host on any other thread (it never touches the document
// and never waits); apply_pending on the audio thread at the start of a
// block.

#include "framework/CString.h"

class AudioEffect;
class QvAudioMaster;

class host_parameter {
public:
    virtual ~host_parameter() = default;

    // The normalised value, 0 to 1.
    virtual float get_value() = 0;
    virtual void set_value(float value) = 0;
    virtual void set_value_from_host(float value, QvAudioMaster* engine) = 0;
    virtual CString get_label() = 0;
    virtual CString get_display() = 0;
    virtual CString get_name() = 0;
    virtual bool can_be_automated() = 0;
    // A value the patch reports to the host rather than one the host sets.
    virtual bool is_output() = 0;
    // Binds the parameter to the effect under its host index; from then on
    // value changes from the patch reach the host as automation.
    virtual void attach(AudioEffect* effect, int host_index) = 0;
    virtual void apply_pending() = 0;
};
