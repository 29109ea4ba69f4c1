/*
 * Converts between positions in quarter notes and seconds across tempo changes, and finds bar
 * starts. Each tempo segment stores the second at which it begins, so a conversion finds its
 * segment by binary search and goes on linearly from there. A change to the tempo list must be
 * followed by retime, since the start times of later segments depend on it. The constructor puts
 * an entry at 0 in both lists, so the lookups have one to fall back on.
 */
#include "tools/qvhost/tempo_map.h"

#include <algorithm>
#include <cmath>

namespace qvhost {

tempo_map::tempo_map(double bpm) {
    tempo_.push_back({0.0, 0.0, bpm > 0 ? bpm : 120.0});
    signatures_.push_back({0.0, 4, 4});
}

void tempo_map::set_tempo(double ppq, double bpm) {
    // The negated comparison also refuses a NaN tempo. Refusing negative positions keeps the
    // segment at 0 first, where retime starts counting.
    if (!(bpm > 0) || !std::isfinite(bpm) || ppq < 0) return;
    auto at = std::lower_bound(tempo_.begin(), tempo_.end(), ppq,
                               [](const segment& s, double p) { return s.ppq < p; });
    if (at != tempo_.end() && at->ppq == ppq)
        at->bpm = bpm;
    else
        tempo_.insert(at, {ppq, 0.0, bpm});
    retime();
}

// With 120 bpm from 0 and 60 bpm from ppq 4, the second segment starts at 4 * 60 / 120 = 2 s, and
// ppq 6 falls at 2 + 2 * 60 / 60 = 4 s.
void tempo_map::retime() {
    for (size_t i = 1; i < tempo_.size(); ++i)
        tempo_[i].seconds =
            tempo_[i - 1].seconds + (tempo_[i].ppq - tempo_[i - 1].ppq) * 60.0 / tempo_[i - 1].bpm;
}

void tempo_map::set_time_signature(double ppq, int numerator, int denominator) {
    if (numerator <= 0 || denominator <= 0 || ppq < 0) return;
    auto at = std::lower_bound(signatures_.begin(), signatures_.end(), ppq,
                               [](const signature& s, double p) { return s.ppq < p; });
    if (at != signatures_.end() && at->ppq == ppq)
        *at = {ppq, numerator, denominator};
    else
        signatures_.insert(at, {ppq, numerator, denominator});
}

const tempo_map::segment& tempo_map::segment_at_ppq(double ppq) const {
    auto after = std::upper_bound(tempo_.begin(), tempo_.end(), ppq,
                                  [](double p, const segment& s) { return p < s.ppq; });
    // A position before 0 uses the first segment, so it converts to negative seconds.
    return after == tempo_.begin() ? tempo_.front() : *(after - 1);
}

double tempo_map::bpm_at_ppq(double ppq) const {
    return segment_at_ppq(ppq).bpm;
}

double tempo_map::seconds_at_ppq(double ppq) const {
    const segment& s = segment_at_ppq(ppq);
    return s.seconds + (ppq - s.ppq) * 60.0 / s.bpm;
}

double tempo_map::ppq_at_seconds(double seconds) const {
    auto after = std::upper_bound(tempo_.begin(), tempo_.end(), seconds,
                                  [](double t, const segment& s) { return t < s.seconds; });
    const segment& s = after == tempo_.begin() ? tempo_.front() : *(after - 1);
    return s.ppq + (seconds - s.seconds) * s.bpm / 60.0;
}

tempo_map::signature tempo_map::signature_at_ppq(double ppq) const {
    auto after = std::upper_bound(signatures_.begin(), signatures_.end(), ppq,
                                  [](double p, const signature& s) { return p < s.ppq; });
    return after == signatures_.begin() ? signatures_.front() : *(after - 1);
}

double tempo_map::bar_start_at_ppq(double ppq) const {
    signature s = signature_at_ppq(ppq);
    // Bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3.
    double bar = s.numerator * 4.0 / s.denominator;
    if (ppq <= s.ppq) return s.ppq;
    // With 6/8 from ppq 4, position 11 is floor(7 / 3) = 2 bars in, so its bar starts at 10. The
    // small addend keeps a position on a bar line from rounding down into the bar before.
    return s.ppq + std::floor((ppq - s.ppq) / bar + 1e-9) * bar;
}

} // namespace qvhost
