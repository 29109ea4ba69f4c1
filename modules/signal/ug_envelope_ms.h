#pragma once
// "Multistage Env": an envelope of any number of segments drawn in the
// panel's envelope editor. The editor hands its segment records over in an
// env_segment_list (engine/env_segment_list.h) that the document module
// answers; every instance (voice clones too) holds the newest array with
// its use count raised, takes it at open and again on command 7, which the
// editor sends after every edit.
//
// The records run to the first of kind "last"; the last record of kind
// "sustain" before it holds while the gate is high (without one the
// envelope runs to the last point and rests at its level). Until the editor
// has handed over an array the envelope plays one that rests at 0.
//
// Audio thread, except construction, the pin list, open and destruction.

#include "engine/env_segment_list.h"
#include "modules/signal/ug_envelope_base.h"

class ug_envelope_ms : public ug_envelope_base {
public:
    static constexpr int32_t reload_command = 7;

    ug_envelope_ms();
    ~ug_envelope_ms() override;
    ug_envelope_ms(const ug_envelope_ms&) = delete;
    ug_envelope_ms& operator=(const ug_envelope_ms&) = delete;

    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_gate, pn_overall_level, pn_signal_out, pn_ignore_program_change };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    // 7: the newest array; a held sustain glides to its new level. Others
    // as for every control.
    void on_command(int32_t command, int32_t argument) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void start_segment() override;

    // The array held, none before the first.
    const ug_env_seg_pointer* held_array() const { return held_element_; }
    // While the engine is stopped: lets go of the held array and rests at 0,
    // for an editor whose list goes before this object.
    void forget_segments();

private:
    // Swaps the held array for the newest (an empty list is refused: the
    // held one stays) and finds the sustain and end segments in it.
    void load_segments();

    ug_env_seg_pointer* held_element_ = nullptr;
    const env_segment* segments_;
    int32_t record_count_;
};
