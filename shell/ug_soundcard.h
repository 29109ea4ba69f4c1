#pragma once
// "Sound In" and "Sound Out": the sound-card modules. The plug-in has no
// device behind them: they list their 12 pins so that patches holding them
// load and wire, and otherwise keep ug_base's behaviour (no samples move).

#include "engine/ug_soundcard_base.h"

class ug_soundcard_in : public ug_soundcard_in_base {
public:
    static constexpr int channels = 12;
    ug_base* create_instance() override;
    // "1" to "12", audio outputs.
    void list_interface(InterfaceObjectArray& pins) override;
    void read_device(int) override {}

private:
    float* buffers_[channels] = {};
};

class ug_soundcard_out : public ug_soundcard_out_base {
public:
    static constexpr int channels = 12;
    ug_soundcard_out();
    ug_base* create_instance() override;
    // "1" to "12", audio inputs.
    void list_interface(InterfaceObjectArray& pins) override;
    int32_t device_channel_count() override { return 0; }
    void write_device(int) override {}
    void close_device() override {}

private:
    float* buffers_[channels] = {};
};

ug_base* create_ug_soundcard_in();
ug_base* create_ug_soundcard_out();
