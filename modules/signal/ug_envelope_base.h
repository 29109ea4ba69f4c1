#pragma once
// ug_envelope_base: the segment engine of the envelope generators ("ADSR",
// "8 Stage Env", "Multistage Env").
//
// An envelope is a chain of segments. In each one the internal level ramps
// linearly to the segment's target; the sustain segment then holds while
// the gate stays high; the end segment ramps to its target and rests. The
// output is the level times "Overall Level". A segment routine produces the
// samples of the current segment and may stop early at the segment's end
// (on_segment_end installs the next routine); a driver (the module's process
// routine) calls it over the slice, cutting the slice at gate changes while
// the gate streams. A resting or holding envelope with static inputs writes
// its value for one sleep countdown and leaves the run list.
//
// Subclasses say how a segment starts (start_segment): ug_envelope from
// rate and level pins, ug_envelope_ms from the editor's segment records.
//
// Every envelope in a voice with a note source registers once with that
// note source, so that a hard stop of the voice (UET_HARD_STOP) fades it to
// 0 in about 15 samples.
//
// Audio thread, except construction, the pin list and open.

#include "engine/ug_control.h"
#include "modules/signal/silent_block.h"

#include <cstdint>
#include <type_traits>

class ug_envelope_base : public ug_control {
public:
    using segment_routine = int (ug_envelope_base::*)(int buffer_offset, int sample_count);
    // A hard stop ramps the present level to 0 at this fraction of it per
    // sample: about 15 samples.
    static constexpr float hard_stop_fraction = 0.06666667f;

    ug_envelope_base();

    // UET_HARD_STOP goes to hard_stop; the rest to ug_control.
    void handle_event(ug_event* e) override;
    // A resumed voice restarts silent: level 0, resting at the end.
    void wake() override;
    // The clone's plugs are laid out like this module's, so it takes the
    // plugs found here by name instead of looking again.
    ug_base* clone(clone_lookup& lookup) override;
    // Registers with the voice's note source, finds "Signal Out", "Gate" and
    // "Overall Level" by name and starts resting at the end segment.
    void open() override;
    // Program changes leave an envelope unchanged.
    void restore_value(int32_t, bool) override {}

    // Picks target, routine and driver for current_segment and announces the
    // output's state at the clock.
    virtual void start_segment() = 0;
    // The segment is over: the next one, the hold, or rest at the end.
    virtual void on_segment_end();

    // Per-sample step of a rate input of sample value x at sample_rate: a
    // full-scale change takes 2^(10x - 20/3) seconds. Never 0 (the smallest
    // float for times beyond a float's range, and for x not a number).
    static float rate_step(float x, float sample_rate);
    // Samples of a counted ramp from its quotient (change / step): at least
    // 1; a quotient that is not a number gives 1, a larger one than a
    // sample count holds the longest count.
    static int32_t counted_samples(float quotient);

    float get_level() const { return level; }
    int16_t get_current_segment() const { return current_segment; }
    bool is_released() const { return released != 0; }

    int16_t sustain_segment = 0; // at or above end_segment: none
    int16_t end_segment = 0;

protected:
    // The pins every envelope lists, as its layout places them.
    static void list_gate_pin(pin_list& pins);
    static void list_overall_pin(pin_list& pins);
    static void list_signal_out_pin(pin_list& pins);

    template <class T> void set_segment_routine(int (T::*r)(int, int)) {
        static_assert(std::is_base_of_v<ug_envelope_base, T>, "a segment routine of an envelope");
        segment_ = static_cast<segment_routine>(r);
    }
    // Driver: the gate-scanning one while the Gate streams, else the plain one.
    void choose_driver();
    void use_plain_driver();
    void use_gate_driver();
    bool gate_driver_in_use() const;
    bool gate_streams() const;
    bool overall_streams() const;
    float gate_present() const;
    // The Overall Level's present value; 0 for one that is not finite.
    float overall_present() const;
    float sample_rate() const;
    // end_segment kept inside the segments, so a wired "End Seg" of any
    // value never indexes past them.
    int last_segment() const;
    // Whether seg is the sustain segment (a negative sustain_segment is none).
    bool is_sustain(int seg) const { return sustain_segment >= 0 && seg == sustain_segment; }
    void transmit(state_type s);

    void on_gate_change(float value);
    void hard_stop();
    // The counted ramp from level to target at |rate|: sign, count, output
    // step and start.
    void prepare_counted_ramp();

    // --- segment routines: produce up to count samples at offset, advance
    // the clock by what they produced and answer that.
    int seg_idle(int offset, int count);
    int seg_static(int offset, int count);
    int seg_hold_overall(int offset, int count);
    int seg_linear(int offset, int count);
    int seg_linear_overall(int offset, int count);

    int16_t current_segment = 7; // -1 only while restarting
    int16_t segment_count = 8;
    int32_t samples_left = 0;
    float rate = 0.0f; // 0 while holding or resting; the signed step of counted ramps
    float level = 0.0f;
    float out_step = 0.0f;
    float out_value = 0.0f;
    int32_t signal_out_index = -1;
    int32_t gate_index = -1;
    int32_t overall_index = -1;
    uint8_t gate_state = 0;
    float overall_value = 0.0f;
    float target = 0.0f;
    uint8_t released = 1;
    uint8_t hard_stopping = 0;
    float* out_buffer = nullptr;
    float* overall_buffer = nullptr;
    float* gate_buffer = nullptr;

private:
    void process_plain(int offset, int count);
    void process_gate(int offset, int count);
    // Calls the segment routine until count samples are produced (once for
    // a count of 0).
    void produce(int offset, int count);
    void register_for_hard_stops();
    // "Signal Out", "Gate" and "Overall Level", found once.
    void find_named_plugs();

    segment_routine segment_ = &ug_envelope_base::seg_idle;
    silent_block silence_;
    bool registered_ = false;
    bool named_plugs_found_ = false;
    float fs_ = 44100.0f;
};
