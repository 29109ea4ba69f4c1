#include "modules/signal/ug_wave_shaper.h"

#include "engine/LookupTable.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "modules/signal/wave_shape_curve.h"
#include "modules/signal/wave_shape_text.h"

#include <cstdint>
#include <new>

namespace {
constexpr int pin_signal_in = 0;
constexpr int pin_signal_out = 1;
constexpr int pin_shape = 3;
} // namespace

ug_wave_shaper::ug_wave_shaper() = default;

ug_base* ug_wave_shaper::create_instance() {
    return new (std::nothrow) ug_wave_shaper;
}

// A new module passes its input unchanged; a stored empty text still
// reads as a curve of zeros.
const char* ug_wave_shaper::default_shape() const {
    return wave_shape_default_points;
}

void ug_wave_shaper::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal In", DR_IN, DT_AUDIO, "0", "", 1, "",
                      &in_);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0,
                      "", &out_);
    pins.emplace_back(
        &ignore_program_change_, pin_value_type::boolean, "Ignore Program Change", DR_PARAMETER, DT_BOOL, "0",
        "", 256, "Prevents this control responding to patch changes from 'Patch Select' module", nullptr);
    pins.emplace_back(&shape_, pin_value_type::text, "shape", DR_IN, DT_TEXT, default_shape(), "", 0x8500, "",
                      nullptr);
}

// One table per document module, so it lives across engine rebuilds and all
// voices find the same one; without a document, per voice-0 module.
CString ug_wave_shaper::curve_table_name() {
    const void* identity = get_document_module();
    if (!identity) identity = get_original();
    return CString::Formatted("ug_wave_shaper Curve %llx",
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(identity)));
}

void ug_wave_shaper::open() {
    get_shared_lookup(curve_table_name(), table_, -1);
    if (!table_->filled) {
        table_->SetSize(wave_shape_table_size);
        table_->filled = true;
    }
    ug_base::open();
}

void ug_wave_shaper::rebuild_curve(float* table) {
    build_points_curve(wave_shape_table(table, wave_shape_table_size), shape_);
}

void ug_wave_shaper::choose_routine() {
    if (get_plug(pin_signal_in)->state == ST_RUN) {
        set_process(&ug_wave_shaper::process_shape);
    } else {
        set_process(&ug_wave_shaper::process_static);
        reset_sleep_countdown();
    }
}

void ug_wave_shaper::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pin_shape)) {
        if (!(flags & UGF_CLONE)) rebuild_curve(table_->data);
        choose_routine();
        if (get_plug(pin_signal_in)->state != ST_RUN)
            get_plug(pin_signal_out)->TransmitState(clock, ST_STATIC);
    } else if (changed == get_plug(pin_signal_in)) {
        choose_routine();
        get_plug(pin_signal_out)->TransmitState(time, s);
    }
}

void ug_wave_shaper::process_shape(int offset, int count) {
    const float* t = table_->data;
    for (int i = 0; i < count; ++i) out_[offset + i] = wave_shape_sample(t, in_[offset + i]);
}

void ug_wave_shaper::process_static(int offset, int count) {
    process_shape(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
