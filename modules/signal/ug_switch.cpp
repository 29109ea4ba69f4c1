/*
 * Both switches clamp the choice to the wired plugs and copy blocks between the chosen plug and
 * the single pin on the other side. State changes do the routing and select the process routine;
 * the routines only copy, clear and count down to sleep. The one-to-many switch keeps, for each
 * output, the number of zero samples still due. The many-to-one switch remembers the last state of
 * each input, so that a newly chosen one can be announced at once. In both, open sizes these
 * tables before anything is selected.
 */
#include "modules/signal/ug_switch.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"

#include <algorithm>
#include <new>

namespace {

// The spare pin's plugs, one per wire, come last.
constexpr int first_many = ug_switch::pn_spare_output;
// many_count and the plug arithmetic serve both classes, so their spare pins must share one index.
static_assert(first_many == ug_switch2::pn_spare_input);

constexpr const char* choice_hint =
    "Chooses which output to route the input signal to.  Connect to a 'List Entry' module.";

// The plugs from the spare pin on: one per wire.
int many_count(const ug_base& m) {
    return std::max(0, m.plug_count() - first_many);
}

int clamp_choice(int16_t choice, int n) {
    // Needs n of at least 1, since the upper bound must not fall below the lower; callers return
    // early on 0. With n = 3, a choice of -1 gives 0 and 7 gives 2.
    return std::clamp(static_cast<int>(choice), 0, n - 1);
}

} // namespace

// --- Switch (1->Many) --------------------------------------------------------

ug_switch::ug_switch() {
    set_process(&ug_switch::process_copy);
}

ug_switch::~ug_switch() = default;

ug_base* ug_switch::create_instance() {
    return new (std::nothrow) ug_switch;
}

void ug_switch::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Choice", &choice_).default_text("0").list("{AUTO}").hint(choice_hint);
    pins.audio_in("Input", &input_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_out("Spare Output").flags(IO_RENAME | IO_AUTODUPLICATE | IO_VARIABLE);
}

void ug_switch::open() {
    ug_base::open();
    const int n = many_count(*this);
    outputs_.assign(static_cast<size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) outputs_[static_cast<size_t>(i)] = get_plug(first_many + i)->GetSamplePtr();
    // Every unchosen output gets zeros over one sub-block at the first state
    // change.
    clear_counts_.assign(static_cast<size_t>(n), get_engine()->sub_block_size());
    if (n == 0 || !input_) {
        set_process(&ug_base::process_sleep);
        return;
    }
    select_output();
}

void ug_switch::wake() {
    ug_base::wake();
    const int32_t full = get_engine()->sub_block_size();
    // An output caught part way through its zeros starts the whole sub-block again; one at 0 or
    // below has finished and stays so.
    for (int32_t& c : clear_counts_)
        if (c > 0) c = full;
}

void ug_switch::select_output() {
    const int n = output_count();
    if (n == 0) return;
    const int32_t full = get_engine()->sub_block_size();
    if (chosen_plug_) {
        // The old output must be retired before chosen_index_ moves, because its counter is found
        // through that index.
        clear_counts_[static_cast<size_t>(chosen_index_ - first_many)] = full;
        chosen_plug_->TransmitState(clock, ST_STATIC);
    }
    chosen_index_ = first_many + clamp_choice(choice_, n);
    chosen_plug_ = get_plug(chosen_index_);
    chosen_buffer_ = outputs_[static_cast<size_t>(chosen_index_ - first_many)];
    // Until the input has reported a state it counts as stopped, and the output is announced as
    // static instead.
    chosen_plug_->TransmitState(clock, input_state_ == ST_STOP ? ST_STATIC : input_state_);
    reset_sleep_countdown();
}

void ug_switch::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pn_choice)) {
        // An input change leaves the choice alone; it is recorded here and passed on to the chosen
        // output.
        select_output();
    } else if (changed == get_plug(pn_input)) {
        input_state_ = s;
        if (chosen_plug_) chosen_plug_->TransmitState(clock, s);
    }
    if (outputs_.empty() || !input_ || !chosen_plug_) {
        set_process(&ug_base::process_sleep);
        return;
    }
    int32_t& chosen_count = clear_counts_[static_cast<size_t>(chosen_index_ - first_many)];
    if (input_state_ == ST_RUN) {
        // The chosen output is overwritten by the copy, so it must not count as waiting for zeros;
        // otherwise the clearing routine would be picked for nothing.
        chosen_count = -1;
        const bool clearing =
            std::any_of(clear_counts_.begin(), clear_counts_.end(), [](int32_t n) { return n > 0; });
        if (clearing)
            set_process(&ug_switch::process_copy_clear);
        else
            set_process(&ug_switch::process_copy);
    } else {
        // Harmless for the chosen output: process_static writes the zeros first and then copies
        // the input over them.
        chosen_count = get_engine()->sub_block_size();
        set_process(&ug_switch::process_static);
        reset_sleep_countdown();
    }
}

void ug_switch::process_copy(int offset, int count) {
    std::copy_n(input_ + offset, count, chosen_buffer_ + offset);
}

void ug_switch::clear_outputs(int offset, int count) {
    bool left = false;
    for (size_t i = outputs_.size(); i-- > 0;) {
        int32_t& n = clear_counts_[i];
        if (n <= 0) continue;
        std::fill_n(outputs_[i] + offset, count, 0.0f);
        // One sub-block may arrive in several calls: with 64 samples due, calls of 40 and 24 leave
        // 24 and then 0.
        n -= count;
        if (n > 0) left = true;
    }
    // process_static also comes through here; replacing the routine then would end its countdown
    // and the module would never sleep.
    if (!left && get_process() == static_cast<process_routine>(&ug_switch::process_copy_clear))
        set_process(&ug_switch::process_copy);
}

void ug_switch::process_copy_clear(int offset, int count) {
    clear_outputs(offset, count);
    // After the zeros, so the chosen output always carries the input.
    process_copy(offset, count);
}

void ug_switch::process_static(int offset, int count) {
    process_copy_clear(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

// --- Switch (Many->1) --------------------------------------------------------

ug_switch2::ug_switch2() {
    set_process(&ug_switch2::process_copy);
}

ug_switch2::~ug_switch2() = default;

ug_base* ug_switch2::create_instance() {
    return new (std::nothrow) ug_switch2;
}

void ug_switch2::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Choice", &choice_).default_text("0").list("{AUTO}").hint(choice_hint);
    pins.audio_out("Output", &output_);
    pins.audio_in("Spare Input").flags(IO_RENAME | IO_AUTODUPLICATE | IO_VARIABLE | IO_NO_VOICE_MARKING);
}

void ug_switch2::open() {
    ug_base::open();
    // The inputs start as stopped, so the first selection announces a static output until the
    // chosen input reports that it runs.
    input_states_.assign(static_cast<size_t>(many_count(*this)), ST_STOP);
    if (input_states_.empty()) {
        set_process(&ug_base::process_sleep);
        return;
    }
    select_input();
    if (!chosen_buffer_) set_process(&ug_base::process_sleep);
}

void ug_switch2::select_input() {
    const int n = input_count();
    if (n == 0) return;
    // The clamped value is stored because it indexes input_states_ directly, while choice_ may lie
    // outside the range.
    chosen_ = static_cast<int16_t>(clamp_choice(choice_, n));
    chosen_buffer_ = get_plug(first_many + chosen_)->GetSamplePtr();
    // The remembered state is needed because an input that began streaming while unchosen sends no
    // new change when it is selected.
    const state_type s = input_states_[static_cast<size_t>(chosen_)];
    get_plug(pn_output)->TransmitState(clock, s == ST_RUN ? ST_RUN : ST_STATIC);
}

void ug_switch2::choose_routine() {
    // No input, or one without a source: nothing to read.
    if (input_states_.empty() || !chosen_buffer_) {
        set_process(&ug_base::process_sleep);
    } else if (input_states_[static_cast<size_t>(chosen_)] == ST_RUN) {
        set_process(&ug_switch2::process_copy);
    } else {
        set_process(&ug_switch2::process_static);
        reset_sleep_countdown();
    }
}

void ug_switch2::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pn_choice)) {
        select_input();
        choose_routine();
        return;
    }
    // A missing connector gives -1 - 2 = -3 and the output plug gives -1, both rejected below;
    // plug 4 is input 2.
    const int k = (changed ? changed->GetIndex() : -1) - first_many;
    if (k < 0 || k >= input_count()) return;
    // Stored before the test for the chosen input, so that select_input later finds the current
    // state of the others as well.
    input_states_[static_cast<size_t>(k)] = s;
    if (k != chosen_) return;
    get_plug(pn_output)->TransmitState(clock, s);
    choose_routine();
}

void ug_switch2::process_copy(int offset, int count) {
    std::copy_n(chosen_buffer_ + offset, count, output_ + offset);
}

void ug_switch2::process_static(int offset, int count) {
    process_copy(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
