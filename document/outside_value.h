#pragma once
// Values from outside (a host's setParameter and automation, MIDI
// controllers and learn, state chunks and program files) pass here before
// they reach the patch memory or the engine.

#include <algorithm>
#include <cmath>
#include <type_traits>

// A normalised value from a host or a controller: false for one that is
// not a finite number (the caller keeps the old value), else kept to 0..1.
inline bool take_outside_normalised(float& n) {
    if (!std::isfinite(n)) return false;
    n = std::clamp(n, 0.0f, 1.0f);
    return true;
}

// A stored value from a chunk or a program file: false for one that is not
// finite (the whole load is refused); else kept to the range lo..hi (either
// order), so a patch whose ranges changed still restores the rest.
template <class T> bool take_outside_stored(T& v, T lo, T hi) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) return false;
    }
    v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
    return true;
}
