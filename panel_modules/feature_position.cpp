/*
 * Divides first, then limits one side chosen by the range's direction: in 0 to 10, -5 gives 0 but
 * 15 gives 1.5.
 */
#include "panel_modules/feature_position.h"

#include <cmath>

float feature_position(float value, float low, float high) {
    float p = (value - low) / (high - low);
    if (high > low) {
        if (!(p > 0.0f)) p = 0.0f;
    } else if (p >= 1.0f || std::isnan(p)) {
        // For equal bounds of 5, the value 5 gives 0/0 and 7 gives infinity, both made 1 here; 3
        // gives minus infinity, which the return turns into 0.
        p = 1.0f;
    }
    return std::isfinite(p) ? p : 0.0f;
}
