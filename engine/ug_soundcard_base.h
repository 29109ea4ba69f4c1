#pragma once
// The bases of the modules that stand for a sound card's device: "Sound In"
// and "Sound Out" (shell/ug_soundcard.h), and the WAV modules, whose "Audio
// In" and "Audio Out" also have a device mode (modules/files).

#include "engine/ug_base.h"

#include <cstdint>

class ug_soundcard_in_base : public ug_base {
public:
    // The device's input for count samples.
    virtual void read_device(int count) = 0;
};

class ug_soundcard_out_base : public ug_base {
public:
    // How many device channels are open.
    virtual int32_t device_channel_count() = 0;
    virtual void write_device(int count) = 0;
    virtual void close_device() = 0;
};
