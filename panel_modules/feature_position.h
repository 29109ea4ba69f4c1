#pragma once
// Where a value stands between two bounds, as the 0..1 position panel
// widgets show: (value - low) / (high - low). A rising range keeps the
// position from falling below 0, a falling one (high not above low) from
// rising above 1, with no bound on the other side; so with equal bounds a
// value at or above them stands at 1. A position with no finite value (a
// value below equal bounds, one that is not a number in a rising range) is
// 0, so a widget always has a place to show.

float feature_position(float value, float low, float high);
