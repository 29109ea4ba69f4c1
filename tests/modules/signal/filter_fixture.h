#pragma once
// Helpers for the filter tests: a filter in a module rig with every input
// fed (a constant, or a stream), and measures of what came out.

#include "../module_rig_fixture.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace filter_test {

constexpr double filter_rate = 44100.0;

// One input of the filter under test: a constant value, or a stream.
struct feed {
    float value = 0;
    rig_source::generator stream;
};
inline feed constant(float volts_tenths) {
    return {volts_tenths, {}};
}
inline feed streaming(rig_source::generator g) {
    return {0, std::move(g)};
}

// Feeds input plug i of m from feeds[i] (an empty generator and value
// means a constant).
void feed_inputs(module_rig& rig, ug_base& m, const std::vector<feed>& feeds);

// Sets an enum pin's value before start, as a document would.
void set_enum(ug_base& m, int plug, int16_t value);

// A unit impulse at time 0.
inline float impulse(uint32_t t) {
    return t == 0 ? 1.0f : 0.0f;
}
// A sine of the given frequency (Hz) and amplitude.
inline rig_source::generator sine(double hz, double amplitude = 0.5) {
    return [=](uint32_t t) {
        return static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * hz * t / filter_rate));
    };
}
// Noise from a fixed seed, within -0.5..0.5.
rig_source::generator noise();

// |H| at hz of an impulse response.
double magnitude(const std::vector<float>& h, double hz);
double to_db(double gain);
// Largest absolute value from index `from`; infinity when any is not finite.
double peak(const std::vector<float>& v, size_t from = 0);

} // namespace filter_test
