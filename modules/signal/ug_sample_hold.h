#pragma once
// "Sample and Hold": takes "Audio" at each crossing of "Hold" from at or
// below 0 V to above it and holds it; re-arms when "Hold" returns to 0 V or
// below. The output changes only at "Hold" edges, so it follows the stream
// state of "Hold".

#include "engine/ug_base.h"

class ug_sample_hold : public ug_base {
public:
    ug_sample_hold();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_audio, pn_hold, pn_output };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

private:
    void sh_stream(int offset, int count);
    void sh_static(int offset, int count);

    float* audio_ = nullptr;
    float* hold_ = nullptr;
    float* out_ = nullptr;
    bool armed_ = true;
    float held_ = 0;
};
