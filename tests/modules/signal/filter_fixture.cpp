/*
 * Wires a filter's inputs, makes repeatable noise and turns captured samples into figures. A test
 * feeds the module and runs the rig, then hands the capture to peak, or an impulse response to
 * magnitude and to_db.
 */
#include "filter_fixture.h"

#include <cmath>
#include <limits>

namespace filter_test {

void feed_inputs(module_rig& rig, ug_base& m, const std::vector<feed>& feeds) {
    for (size_t i = 0; i < feeds.size(); ++i) {
        rig_source& s = feeds[i].stream ? rig.stream(feeds[i].stream) : rig.constant(feeds[i].value);
        rig.connect(s, 0, m, static_cast<int>(i));
    }
}

void set_enum(ug_base& m, int plug, int16_t value) {
    *static_cast<int16_t*>(m.get_plug(plug)->data) = value;
}

rig_source::generator noise() {
    // Hashes the sample time alone, so calling noise()(t) again in a test yields the very sample
    // the module received.
    return [](uint32_t t) {
        uint32_t x = t * 2654435761u + 12345u;
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return static_cast<float>(x & 0xFFFF) / 65536.0f - 0.5f;
    };
}

double magnitude(const std::vector<float>& h, double hz) {
    const double w = 2.0 * 3.141592653589793 * hz / filter_rate;
    std::complex<double> sum = 0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return std::abs(sum);
}

double to_db(double gain) {
    return 20.0 * std::log10(gain);
}

double peak(const std::vector<float>& v, size_t from) {
    double m = 0;
    for (size_t i = from; i < v.size(); ++i) {
        // std::max(m, NaN) would return m and hide the NaN, so it is caught first.
        if (!std::isfinite(v[i])) return std::numeric_limits<double>::infinity();
        m = std::max(m, static_cast<double>(std::fabs(v[i])));
    }
    return m;
}

} // namespace filter_test
