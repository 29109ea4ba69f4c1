#pragma once
// vst_parameter: one entry of the flat list of normalised (0..1) values the
// host sees. Two kinds: param_info (any generic_parameter of the top
// container, typically a panel control) and param_info_new (a per-program
// parameter of its patch manager). The effect keeps them in a
// host_parameter_list (host_parameter_list.h), which also holds the
// effect's side of the host's parameter calls.
//
// Threads: set_value, attach and the reports to the host on the UI thread;
// hold_value on any host thread (the cached value only); set_value_from_host
// on the audio thread inside a block of the engine. get_value answers the
// last value written by either side.

#include "framework/CString.h"

#include <cstdint>

class AudioEffect;
class QvAudioMaster;

class vst_parameter {
public:
    virtual ~vst_parameter() = default;
    virtual CString get_name() const = 0;
    virtual CString get_display() const = 0;
    virtual CString get_label() const = 0;
    // The cached normalised value.
    virtual float get_value() const = 0;
    // A host value on the UI thread: into the patch at once, not reported
    // back to the host.
    virtual void set_value(float value) = 0;
    // A host value from another thread, until a block takes it: what
    // get_value answers meanwhile.
    virtual void hold_value(float value) = 0;
    // Audio thread, at the start of a block of the engine: a value the host
    // set from another thread reaches the patch.
    virtual void set_value_from_host(float value, QvAudioMaster& engine) = 0;
    // Audio thread, after the engine changed the value itself (a program
    // the host selected from another thread): the cached value follows.
    virtual void follow_engine(QvAudioMaster& engine) = 0;
    virtual bool can_be_automated() const = 0;
    // Shows a value of the patch only (meters, LEDs): sorted last, never
    // automatable, always reported.
    virtual bool is_output() const = 0;
    // Binds the entry to the effect (whose host callback hears the
    // automation reports) under its host index.
    virtual void attach(AudioEffect* effect, int32_t host_index) = 0;
    // UI thread, after a state chunk was set: the cached value is the
    // patch's again, also where the chunk changed nothing the entry hears.
    virtual void reread_value() {}
    // UI thread, on while the host sets a state chunk: the changes it makes
    // are the host's own, not reported back.
    virtual void set_host_restoring(bool on) { (void)on; }
};
