#pragma once
// The yardstick of the voice benchmark: one voice of the default instrument
// written as a plain loop, the way one would without a module engine. A
// naive saw, a state-variable low-pass whose cutoff follows its envelope
// every sample, two linear ADSR envelopes and an exponential VCA, summed
// into a stereo pair. Single precision throughout; not band-limited, not
// meant to be heard, only timed.

#include <cstdint>
#include <vector>

namespace voice_bench {

class reference_voice {
public:
    // What both envelopes and the filter need from the sample rate.
    explicit reference_voice(double sample_rate);

    void note_on(int pitch, int velocity);
    void note_off();
    // Adds n samples of the voice to left and right; a voice whose level
    // envelope has ended costs nothing.
    void render(float* left, float* right, int n);

private:
    struct adsr {
        enum stage_kind { idle, attack, decay, sustain, release } stage = idle;
        float level = 0;
        float attack_step, decay_step, sustain_level, release_step;
        float next();
    };

    static float read(const std::vector<float>& table, float x);

    double sample_rate_;
    std::vector<float> cutoff_; // 2 pi f / fs over 0..10 V of pitch
    std::vector<float> curve_;  // the VCA's exponential curve over 0..10 V
    adsr filter_env_, amp_env_;
    uint32_t phase_ = 0, increment_ = 0;
    float velocity_ = 0;
    float lp_ = 0, bp_ = 0;
    float damping_, limit_;
};

} // namespace voice_bench
