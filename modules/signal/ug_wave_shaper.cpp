/*
 * Shapes input samples through a table that the voices share. open fetches the table and gives it
 * its size once; the curve itself is written when the pin "shape" reports a change, by the module
 * that is not a clone. A change on either the shape or the signal pin picks the routine again: a
 * running input is shaped continuously, while a still one is written for one sleep countdown
 * before the module sleeps.
 */
#include "modules/signal/ug_wave_shaper.h"

#include "engine/LookupTable.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "modules/signal/wave_shape_curve.h"
#include "modules/signal/wave_shape_text.h"

#include <cstdint>
#include <new>

namespace {} // namespace

ug_wave_shaper::ug_wave_shaper() = default;

ug_base* ug_wave_shaper::create_instance() {
    return new (std::nothrow) ug_wave_shaper;
}

// A new module passes its input unchanged. An empty text reads as a curve
// of zeros here; the document half gives it the default first.
const char* ug_wave_shaper::default_shape() const {
    return wave_shape_default_points;
}

void ug_wave_shaper::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal In", &in_).default_text("0");
    pins.audio_out("Signal Out", &out_);
    pins.bool_param("Ignore Program Change", &ignore_program_change_)
        .default_text("0")
        .flags(IO_HIDE_PIN)
        .hint("Prevents this control responding to patch changes from 'Patch Select' module");
    pins.text_in("shape", &shape_)
        .default_text(default_shape())
        .flags(IO_HIDE_PIN | IO_UI_FEATURE | IO_PATCH_STORE);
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
    // filled marks only that the size is set, so a later voice or an engine rebuild does not
    // resize a table that already holds a curve.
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
    if (get_plug(pn_signal_in)->state == ST_RUN) {
        set_process(&ug_wave_shaper::process_shape);
    } else {
        set_process(&ug_wave_shaper::process_static);
        reset_sleep_countdown();
    }
}

void ug_wave_shaper::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pn_shape)) {
        // A clone leaves the table alone because voice 0 writes the same one, yet it still picks
        // its routine again, since its output changes with the curve.
        if (!(flags & UGF_CLONE)) rebuild_curve(table_->data);
        choose_routine();
        // A still input reports no change of its own here, so the new output value has to be
        // announced.
        if (get_plug(pn_signal_in)->state != ST_RUN) get_plug(pn_signal_out)->TransmitState(clock, ST_STATIC);
    } else if (changed == get_plug(pn_signal_in)) {
        choose_routine();
        get_plug(pn_signal_out)->TransmitState(time, s);
    }
}

void ug_wave_shaper::process_shape(int offset, int count) {
    const float* t = table_->data;
    for (int i = 0; i < count; ++i) out_[offset + i] = wave_shape_sample(t, in_[offset + i]);
}

void ug_wave_shaper::process_static(int offset, int count) {
    process_shape(offset, count);
    sleep_countdown -= count;
    // With a countdown of 100 and blocks of 64, 36 samples remain after the first block, and sleep
    // follows the second.
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
