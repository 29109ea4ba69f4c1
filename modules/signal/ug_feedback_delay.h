#pragma once
// "Feedback Delay": the sanctioned way to close a loop in a patch. One
// document module builds two DSP modules that are not wired to each other:
//
//   ug_feedback_delay (input side): takes the "Audio In" wire and feeds
//     nothing, so it sorts after the modules that feed it. Its "Audio Out"
//     and "Delay Time Out" plugs are aliases of the output side's plugs, so
//     wires made to them end there.
//   ug_feedback_delay_out (output side): has the outgoing wires and no
//     wired input, so it sorts before the modules it feeds.
//
// Each pass the output side runs first; the input side then copies its
// input straight into the output side's "Audio Out" block, which the fed
// modules read in the next pass: the pair adds exactly one sub-block of
// delay, reported on "Delay Time Out" in units of 1 V per millisecond.
// Stream states follow the samples one sub-block later (UET_FEEDBACK_STATE).
//
// Voice marks and numbers travel through the pair as if it were wired, and
// cloning links each voice's two sides.
//
// Input side pins: 0 "Audio In", 1 "Audio Out", 2 "Delay Time Out".
// Output side pins: 0 (unnamed, unused; keeps the plug numbers equal),
// 1 "Audio Out", 2 "Delay Time Out".
// Threads: linking and cloning on the building thread; the rest on the
// engine's thread.

#include "engine/ug_base.h"

class dsp_document_module;
class ug_feedback_delay_out;

class ug_feedback_delay : public ug_base {
public:
    ug_feedback_delay();

    ug_base* create_instance() override;
    ug_base* clone(clone_lookup& lookup) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_audio_in, pn_audio_out, pn_delay_time_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void propagate_downstream_mark() override;
    void propagate_voice_downstream(int32_t voice) override;

    // Makes the output side for a freshly set-up input side: set up from the
    // same document module, linked, and the input side's output plugs
    // aliased to it. The caller adds it to the input side's container (it
    // owns it from then on). None when it cannot be made.
    ug_feedback_delay_out* make_output_side(dsp_document_module* doc);
    // Links the two sides and aliases this side's "Audio Out" and "Delay
    // Time Out" plugs to out's plugs of the same names.
    void link(ug_feedback_delay_out* out);
    // Undoes link: neither side points at the other, no alias is left.
    void unlink();

    ug_feedback_delay_out* partner() const { return partner_; }
    void set_partner(ug_feedback_delay_out* p) { partner_ = p; }

private:
    void process_copy(int offset, int count);
    void process_copy_count(int offset, int count);

    ug_feedback_delay_out* partner_ = nullptr;
    float* input_ = nullptr;
};

class ug_feedback_delay_out : public ug_base {
public:
    ug_feedback_delay_out();

    void handle_event(ug_event* e) override;
    ug_base* create_instance() override;
    ug_base* clone(clone_lookup& lookup) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_unused, pn_audio_out, pn_delay_time_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void propagate_upstream_mark() override;
    void propagate_voice_upstream(int32_t voice) override;

    ug_feedback_delay* partner() const { return partner_; }
    void set_partner(ug_feedback_delay* p) { partner_ = p; }
    // The "Audio Out" block the input side writes; none before open.
    float* audio_out() const { return audio_out_; }

private:
    void process_delay_time(int offset, int count);

    float* audio_out_ = nullptr;
    float* delay_time_ = nullptr;
    ug_feedback_delay* partner_ = nullptr;
    int16_t unused_ = 0;
};
