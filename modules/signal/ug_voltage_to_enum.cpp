/*
 * Turns voltage samples into list values: open reads the list once and keeps either its values or
 * a range's start and count. While the input runs, process_convert checks each sample against the
 * present window and calls convert only for one outside it; convert picks the entry, sends a value
 * that differs and moves the window. An input that is not running is converted once, and the
 * module then sleeps.
 */
#include "modules/signal/ug_voltage_to_enum.h"

#include "engine/connector.h"
#include "engine/dsp_document_module.h"
#include "engine/it_enum_list.h"

#include <cmath>
#include <new>

namespace {
constexpr float far_bound = 1e8f;

// The list of the document module's first enum output plug; none without a
// document module.
CString output_list(const dsp_document_module* doc) {
    if (!doc) return {};
    for (int i = 0; i < doc->GetPlugCount(); ++i) {
        const document_plug_info info = doc->GetPlugInfo(i);
        if (info.direction == DR_OUT && info.datatype == DT_ENUM) return info.enum_list;
    }
    return {};
}
} // namespace

ug_voltage_to_enum::ug_voltage_to_enum() {
    set_process(&ug_base::process_sleep);
}

ug_base* ug_voltage_to_enum::create_instance() {
    return new (std::nothrow) ug_voltage_to_enum;
}

void ug_voltage_to_enum::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &in_).default_text("0").flags(IO_NO_VOICE_MARKING).hint("Input signal");
    pins.enum_out("List Out", &output_).default_text("0");
}

void ug_voltage_to_enum::open() {
    ug_base::open();
    it_enum_list it(output_list(get_document_module()));
    values_.clear();
    range_ = it.is_range();
    if (range_) {
        // Counted, never walked: a range may hold billions of entries.
        it.First();
        range_start_ = it.IsDone() ? 0 : it.CurrentItem()->value;
        count_ = it.IsDone() ? 0 : it.count();
    } else {
        for (it.First(); !it.IsDone(); it.Next())
            values_.push_back(static_cast<int16_t>(it.CurrentItem()->value));
        count_ = static_cast<int>(values_.size());
    }
    // An empty list leaves both bounds at 0, and convert then returns before it can index
    // anything. set_bounds divides by count_, so it needs at least one entry.
    if (count_ > 0) set_bounds(0);
}

int16_t ug_voltage_to_enum::entry_value(int entry) const {
    // The sum is formed in 64 bits so that a start near the 32-bit limit cannot overflow, then cut
    // to 16 bits.
    if (range_) return static_cast<int16_t>(static_cast<int64_t>(range_start_) + entry);
    return values_[static_cast<size_t>(entry)];
}

// With 5 entries s is 0.2, so entry 1 holds from about 0.133 to 0.467 (1.33 V to 4.67 V); the
// first and last windows are open outwards.
void ug_voltage_to_enum::set_bounds(int entry) {
    const float s = 1.0f / static_cast<float>(count_);
    lower_ = entry == 0 ? -far_bound : s * static_cast<float>(entry) - s / 3.0f;
    upper_ = entry >= count_ - 1 ? far_bound : s * static_cast<float>(entry + 1) + s / 3.0f;
}

void ug_voltage_to_enum::convert(float x, uint32_t time) {
    if (count_ == 0) return;
    // Rounds to the nearest entry: with 5 entries, 3 V is x = 0.3, and 4 * 0.3 + 0.5 = 1.7 gives
    // entry 1. The bounds are tested before the cast to int, so a huge input cannot overflow it,
    // and a NaN falls to entry 0.
    const double position = std::floor(static_cast<double>(count_ - 1) * x + 0.5);
    int entry = 0;
    if (position > 0) entry = position < count_ - 1 ? static_cast<int>(position) : count_ - 1;
    const int16_t value = entry_value(entry);
    if (value == output_) return;
    output_ = value;
    get_plug(pn_list_out)->TransmitState(time, ST_STATIC);
    set_bounds(entry);
}

void ug_voltage_to_enum::on_plug_state_change(uint32_t, connector* c, state_type s) {
    if (c->destination != get_plug(pn_signal_in)) return;
    if (s == ST_RUN) {
        // The present sample first: the windows only tell when to look again,
        // and the output must name an entry from the start.
        convert(get_plug(pn_signal_in)->GetSampleValue(), clock);
        set_process(&ug_voltage_to_enum::process_convert);
    } else {
        convert(get_plug(pn_signal_in)->GetSampleValue(), clock);
        set_process(&ug_base::process_sleep);
    }
}

void ug_voltage_to_enum::process_convert(int offset, int count) {
    for (int i = 0; i < count; ++i) {
        const float x = in_[offset + i];
        if (x < lower_ || x > upper_) convert(x, clock + static_cast<uint32_t>(i));
    }
}
