/*
 * Builds its lookup tables and per-sample constants once in the constructor, so that rendering
 * needs no exponentials. The note calls change only the envelope stages, the phase increment and
 * the velocity; render then steps both envelopes, the phase and the filter once per sample and
 * adds the result to the buffers it is given. The caller clears those buffers first. Phase, filter
 * state and envelope levels carry over from block to block and from note to note.
 */
#include "reference_voice.h"

#include <algorithm>
#include <cmath>

namespace voice_bench {

namespace {

constexpr int table_points = 512;

// Full scale (10 V) per sample for a rate of v volts: 2^(v - 20/3) seconds.
float rate_step(double volts, double sample_rate) {
    // For example v = 5 gives 2^(-1.667), about 0.315 s, for a full travel of 1; a decay from 1 to
    // 0.8 takes a fifth of that.
    return static_cast<float>(1.0 / (std::exp2(volts - 20.0 / 3.0) * sample_rate));
}

} // namespace

reference_voice::reference_voice(double sample_rate) : sample_rate_(sample_rate) {
    const double two_pi = 6.283185307179586;
    cutoff_.resize(table_points + 2);
    curve_.resize(table_points + 2);
    // Entry 512 answers x = 1, and entry 513 is the right-hand neighbour that read touches when p
    // is exactly 512.
    for (int i = 0; i < table_points + 2; ++i) {
        const double x = static_cast<double>(i) / table_points;
        const double hz = std::min(440.0 * std::exp2(x * 10.0 - 5.0), 0.5 * sample_rate);
        cutoff_[static_cast<size_t>(i)] = static_cast<float>(two_pi * hz / sample_rate);
        curve_[static_cast<size_t>(i)] =
            static_cast<float>((std::exp(3.0 * x) - 1.0) / (std::exp(3.0) - 1.0));
    }
    // The default instrument's settings: "Resonance" 2 V, filter envelope
    // 0.5 / 4 / 6.5 / 3, level envelope 0 / 5 / 8 / 2.
    const float r = 0.2f;
    damping_ = 2.0f - 2.0f * r;
    const float i = std::floor(512.0f * r);
    limit_ = 0.78f + 0.0009f * i + 0.0000025f * i * i;
    filter_env_ = {adsr::idle,
                   0,
                   rate_step(0.5, sample_rate),
                   rate_step(4, sample_rate),
                   0.65f,
                   rate_step(3, sample_rate)};
    amp_env_ = {
        adsr::idle, 0, rate_step(0, sample_rate), rate_step(5, sample_rate), 0.8f, rate_step(2, sample_rate)};
}

void reference_voice::note_on(int pitch, int velocity) {
    const double hz = 440.0 * std::exp2((pitch - 69) / 12.0);
    increment_ = static_cast<uint32_t>(hz / sample_rate_ * 4294967296.0);
    velocity_ = static_cast<float>(velocity) / 127.0f;
    // The levels stay as they are, so a voice struck again attacks from where its envelopes stand,
    // not from zero.
    filter_env_.stage = amp_env_.stage = adsr::attack;
}

void reference_voice::note_off() {
    filter_env_.stage = amp_env_.stage = adsr::release;
}

float reference_voice::adsr::next() {
    switch (stage) {
    case attack:
        level += attack_step;
        if (level >= 1.0f) {
            level = 1.0f;
            stage = decay;
        }
        break;
    case decay:
        level -= decay_step;
        if (level <= sustain_level) {
            level = sustain_level;
            stage = sustain;
        }
        break;
    case release:
        level -= release_step;
        if (level <= 0.0f) {
            level = 0.0f;
            stage = idle;
        }
        break;
    default:
        break;
    }
    return level;
}

float reference_voice::read(const std::vector<float>& table, float x) {
    const float p = std::clamp(x, 0.0f, 1.0f) * table_points;
    const int k = static_cast<int>(p);
    return table[static_cast<size_t>(k)] +
           (table[static_cast<size_t>(k) + 1] - table[static_cast<size_t>(k)]) * (p - static_cast<float>(k));
}

void reference_voice::render(float* left, float* right, int n) {
    if (amp_env_.stage == adsr::idle) return;
    float lp = lp_, bp = bp_;
    uint32_t phase = phase_;
    for (int i = 0; i < n; ++i) {
        // Reading the wrapping 32-bit phase as signed gives a saw between -0.5 and 0.5.
        const float saw = static_cast<float>(static_cast<int32_t>(phase)) * (0.5f / 2147483648.0f);
        phase += increment_;
        const float f = std::min(read(cutoff_, filter_env_.next()), limit_);
        lp += f * bp;
        const float hp = saw - damping_ * bp - lp;
        bp += f * hp;
        // Velocity scales the curve's input, not its output: a full envelope at velocity 0.5 gives
        // a gain of about 0.18.
        const float out = lp * read(curve_, amp_env_.next() * velocity_);
        left[i] += out;
        right[i] += out;
    }
    lp_ = lp;
    bp_ = bp;
    phase_ = phase;
}

} // namespace voice_bench
