/*
 * Drives clocked counters and a shift register from audio inputs. The base class sorts the plugs,
 * watches the inputs for logic changes and calls the derived clock_step at the sample where one
 * occurs. That step reads its inputs through input_edge and posts new levels through set_output,
 * and process_output writes them into the blocks. Both helpers rely on the base's clock standing
 * at the sample being evaluated, so the streaming routine moves it during a block and puts it back
 * afterwards.
 */
#include "modules/signal/ug_logic_complex.h"

#include "modules/signal/logic_input.h"

#include <new>

namespace {
void list_clock_and_reset(pin_list& pins) {
    pins.audio_in("Clock");
    pins.audio_in("Reset");
}

void list_bits(pin_list& pins, int n) {
    // There are ten names, so n must not exceed 10.
    static const char* const names[] = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9"};
    for (int i = 0; i < n; ++i) pins.audio_out(names[i]);
}

float level(bool high) {
    return high ? logic_level::high : logic_level::low;
}
} // namespace

ug_logic_complex::ug_logic_complex() {
    set_process(&ug_logic_complex::process_output);
}

// Rebuilds the lists from the plugs. An output's place in outputs_ counts audio outputs only, so
// set_output(0) means the first output, whereas input_edge takes a plug index. logic_ and read_
// are sized to match inputs_, because process_streaming walks them with one index.
void ug_logic_complex::count_stream_plugs() {
    ug_base::count_stream_plugs();
    inputs_.clear();
    outputs_.clear();
    outputs_.reserve(static_cast<size_t>(audio_outputs));
    for (int i = 0; i < plug_count(); ++i) {
        UPlug* p = get_plug(i);
        if (p->datatype != DT_AUDIO) continue;
        if (p->direction == DR_IN) inputs_.push_back(p);
        if (p->direction == DR_OUT) {
            outputs_.emplace_back(smart_output::ramp_linear, 4);
            outputs_.back().attach(p);
            outputs_.back().ramp_mode = smart_output::ramp_jump;
        }
    }
    logic_.assign(inputs_.size(), 0);
    read_.assign(inputs_.size(), nullptr);
}

void ug_logic_complex::open() {
    ug_base::open();
    for (size_t i = 0; i < inputs_.size(); ++i) read_[i] = inputs_[i]->GetSamplePtr();
}

void ug_logic_complex::on_plug_state_change(uint32_t, connector*, state_type) {
    reactivate();
    streaming_ = false;
    // Every input is looked at again, since one that stops must not end streaming while another
    // still runs.
    for (int i = 0; i < plug_count(); ++i) {
        const UPlug* p = get_plug(i);
        if (p->direction == DR_IN && p->state == ST_RUN) streaming_ = true;
    }
    if (streaming_) {
        set_process(&ug_logic_complex::process_streaming);
    } else {
        set_process(&ug_logic_complex::process_output);
        // With nothing streaming, no routine scans the samples for edges, so the step has to be
        // taken here.
        clock_step();
    }
}

void ug_logic_complex::set_output(int i, float value) {
    if (i >= 0 && i < output_count()) outputs_[static_cast<size_t>(i)].set_value(clock, value);
}

// True on a change in either direction, with state already updated; callers also test state to
// pick out rising edges. A plug index past the end reads as no change.
bool ug_logic_complex::input_edge(int plug, bool& state) const {
    return plug < plug_count() && logic_input_update(get_plug(plug)->GetSampleValue(), state);
}

void ug_logic_complex::process_output(int offset, int count) {
    bool may_sleep = true;
    for (smart_output& o : outputs_) o.process(offset, count, may_sleep);
    if (may_sleep && !streaming_) set_process(&ug_base::process_sleep);
}

// Splits the block at each sample where an input changes. With count 64 and a change at k = 10,
// the first 10 samples are written with the old levels, the step is taken at start + 10, and the
// last 54 are written after the loop. Inputs that change on the same sample share one step.
void ug_logic_complex::process_streaming(int offset, int count) {
    const uint32_t start = clock;
    int written = 0;
    for (int k = 0; k < count; ++k) {
        bool changed = false;
        for (size_t i = 0; i < read_.size(); ++i) {
            if (!read_[i]) continue;
            bool state = logic_[i] != 0;
            if (logic_input_update(read_[i][offset + k], state)) {
                logic_[i] = state;
                changed = true;
            }
        }
        if (!changed) continue;
        // Outputs up to this sample keep their values; the step's changes
        // start here.
        if (k > written) process_output(offset + written, k - written);
        // Must follow the write above, which still needs the old position. A change at k = 0 has
        // nothing before it to write.
        written = k;
        clock = start + static_cast<uint32_t>(k);
        clock_step();
    }
    clock = start;
    if (count > written) process_output(offset + written, count - written);
}

// --- step counters -------------------------------------------------------------

ug_base* ug_logic_counter::create_instance() {
    return new (std::nothrow) ug_logic_counter;
}

void ug_logic_counter::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    list_clock_and_reset(pins);
    pins.audio_out("Out").flags(IO_AUTODUPLICATE);
}

void ug_logic_counter::open() {
    ug_logic_complex::open();
    // Two plugs are the clock and the reset, the rest are steps: 6 plugs give a modulus of 4. The
    // cap keeps count_ within the outputs that exist.
    modulus_ = plug_count() - 2;
    if (modulus_ > output_count()) modulus_ = output_count();
    if (modulus_ < 0) modulus_ = 0;
    // Matches the initial count of 0; clock_step writes outputs only when the count moves.
    if (output_count() > 0) set_output(0, logic_level::high);
}

void ug_logic_counter::clock_step() {
    if (modulus_ <= 0) return; // no outputs: nothing to count
    const int old = count_;
    // Reset is read before the clock, so if both rise on one sample the count is cleared and not
    // advanced.
    if (input_edge(1, reset_) && reset_) count_ = 0;
    // input_edge comes first in the condition so that clock_ follows the input even while reset
    // blocks counting. Otherwise a clock edge during reset could be taken for a new one later.
    if (input_edge(0, clock_) && clock_ && !reset_ && !(ignore_time_zero_ && clock == 0)) {
        if (++count_ >= modulus_) count_ = 0;
    }
    // Also covers a single step: with modulus 1 the count wraps straight back to 0 and the output
    // stays high.
    if (count_ == old) return;
    set_output(old, logic_level::low);
    set_output(count_, logic_level::high);
}

ug_base* ug_logic_counter2::create_instance() {
    return new (std::nothrow) ug_logic_counter2;
}

ug_base* ug_logic_decade::create_instance() {
    return new (std::nothrow) ug_logic_decade;
}

void ug_logic_decade::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    list_clock_and_reset(pins);
    list_bits(pins, 10);
}

// --- binary counter --------------------------------------------------------------

ug_base* ug_logic_Bin_Count::create_instance() {
    return new (std::nothrow) ug_logic_Bin_Count;
}

void ug_logic_Bin_Count::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    list_clock_and_reset(pins);
    list_bits(pins, 8);
}

void ug_logic_Bin_Count::clock_step() {
    const uint32_t old = count_;
    if (input_edge(1, reset_) && reset_) count_ = 0;
    if (input_edge(0, clock_) && clock_ && !reset_ && clock > 0) ++count_;
    // Only bits that differ are written. Going from 3 to 4 gives 011 ^ 100 = 111, so B0 and B1 go
    // low and B2 goes high.
    const uint32_t changed = old ^ count_;
    for (int i = 0; i < 8; ++i)
        if ((changed >> i) & 1u) set_output(i, level((count_ >> i) & 1u));
}

// --- shift register ----------------------------------------------------------------

ug_base* ug_logic_shift::create_instance() {
    return new (std::nothrow) ug_logic_shift;
}

void ug_logic_shift::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Clock");
    pins.audio_in("Input");
    pins.audio_in("Reset");
    list_bits(pins, 10);
}

void ug_logic_shift::clock_step() {
    const uint32_t old = register_;
    if (input_edge(2, reset_) && reset_) register_ = 0;
    // Read before the clock, so data that changes on the same sample as the clock edge is shifted
    // in with its new value.
    input_edge(1, data_);
    // Unlike the counters, a reset that stays high does not block the clock. With register 101 and
    // data high the result is 1011; the changed bits are 1110, so B1 to B3 are written and B0 is
    // left alone.
    if (input_edge(0, clock_) && clock_) register_ = (register_ << 1) | (data_ ? 1u : 0u);
    const uint32_t changed = old ^ register_;
    for (int i = 0; i < 10; ++i)
        if ((changed >> i) & 1u) set_output(i, level((register_ >> i) & 1u));
}
