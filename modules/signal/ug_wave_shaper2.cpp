/*
 * Fills the shared table from a formula instead of points; the base class decides when.
 */
#include "modules/signal/ug_wave_shaper2.h"

#include "modules/signal/wave_shape_curve.h"

#include <new>

ug_base* ug_wave_shaper2::create_instance() {
    return new (std::nothrow) ug_wave_shaper2;
}

void ug_wave_shaper2::rebuild_curve(float* table) {
    build_formula_curve(wave_shape_table(table, wave_shape_table_size), evaluator_, shape_);
}
