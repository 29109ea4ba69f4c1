#pragma once
// Values from outside (a host's setParameter and automation, MIDI
// controllers and learn, state chunks and program files) pass here before
// they reach the patch memory or the engine.

#include <algorithm>
#include <cmath>

// A normalised value from a host or a controller: false for one that is
// not a finite number (the caller keeps the old value), else kept to 0..1.
inline bool take_outside_normalised(float& n) {
    if (!std::isfinite(n)) return false;
    n = std::clamp(n, 0.0f, 1.0f);
    return true;
}

// A stored value from a chunk or a program file is taken as it is, but one
// that is not finite refuses the whole load (the chunk readers check it).
