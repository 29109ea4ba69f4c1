#pragma once
// Musical time of a render: tempo changes and time signatures placed in
// quarter notes (ppq), and the conversions between seconds and ppq that the
// host's time information and the MIDI file reader need.

#include <vector>

namespace qvhost {

class tempo_map {
public:
    explicit tempo_map(double bpm = 120.0);

    // Changes take effect from the given position on; they may come in any
    // order. A tempo that is not above 0 is ignored.
    void set_tempo(double ppq, double bpm);
    void set_time_signature(double ppq, int numerator, int denominator);

    double bpm_at_ppq(double ppq) const;
    double bpm_at_seconds(double seconds) const { return bpm_at_ppq(ppq_at_seconds(seconds)); }
    double seconds_at_ppq(double ppq) const;
    double ppq_at_seconds(double seconds) const;

    struct signature {
        double ppq; // where it starts; bars are counted from here
        int numerator, denominator;
    };
    signature signature_at_ppq(double ppq) const;
    // Start of the bar that holds ppq.
    double bar_start_at_ppq(double ppq) const;

private:
    struct segment {
        double ppq, seconds, bpm;
    };
    std::vector<segment> tempo_;        // sorted by ppq, the first at 0
    std::vector<signature> signatures_; // sorted by ppq, the first at 0
    const segment& segment_at_ppq(double ppq) const;
    void retime();
};

} // namespace qvhost
