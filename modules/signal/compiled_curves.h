#pragma once
// The curve tables as the build computed them (curve_formulas.h):
// build_tools/write_curve_tables.cpp writes them out as the source of these
// arrays, which the library carries as constant data. The level tables hold
// their entries as stored (ULookup::SetValue); the two frequency lists are
// what the sample rate's share is then applied to.

#include "modules/signal/curve_formulas.h"

namespace compiled_curves {

using curve_formulas::table_size;

extern const float exponential[table_size];     // "UVCA Trunc Exp Curve"
extern const float decibel[table_size];         // "db Curve"
extern const float decibel_old[table_size];     // "db Curve - old"
extern const float equal_power[table_size];     // "Equal Power Curve"
extern const float sin_equal_power[table_size]; // "Sin Equal Power Curve"

extern const double sv_cutoff_hz[table_size];    // curve_formulas::sv_cutoff_hz
extern const double pitch_lookup_hz[table_size]; // curve_formulas::pitch_lookup_hz

} // namespace compiled_curves
