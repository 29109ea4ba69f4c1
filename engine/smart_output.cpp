/*
 * Turns value changes into ramps written block by block to a plug's buffer, and tells the plug
 * when streaming starts and ends. set_value_ramped prepares forward differences, process steps
 * through them by addition, and attach must come first for samples to be written.
 */
#include "engine/smart_output.h"

#include "engine/UPlug.h"
#include "engine/dsp_engine.h"
#include "engine/plug_owner.h"

void smart_output::attach(UPlug* p) {
    plug = p;
    buffer = p ? p->GetSamplePtr() : nullptr;
    engine_ = p && p->owner ? p->owner->engine : nullptr;
    static_countdown = engine_ ? engine_->sub_block_size() : 0;
}

void smart_output::reset_countdown() {
    if (static_countdown > 0 && engine_) static_countdown = engine_->sub_block_size();
}

void smart_output::set_value_ramped(uint32_t time, float target, int32_t n) {
    if (target == target_ && static_) return;
    static_ = false;
    int32_t mode = ramp_mode;
    if (n < 1 || mode == ramp_jump) {
        mode = ramp_jump;
        n = 1;
    }
    target_ = target;
    // With n = 4 from 0 to 1, linear steps give 0.25, 0.5, 0.75 and 1; the count starts at 3 and
    // drops below zero on the fourth sample.
    samples_left_ = n - 1;
    if (mode == ramp_cubic) {
        // Steps through value + d (3t^2 - 2t^3) at t = 1/n, 2/n, ..., 1.
        const double d = static_cast<float>(target - value);
        const double nn = n;
        const double f = 1.0 / (nn * nn * nn);
        const auto third = static_cast<float>(-12.0 * d * f);
        const auto h = static_cast<float>(d * f * (3.0 * nn - 2.0));
        const auto s = static_cast<float>(6.0 * d * f * (nn - 2.0));
        // Check with value 0, target 1, n = 2: h is 0.5 and s is 0, so the samples are 0.5 and 1.
        running_ = value + h;
        d1_ = h + s;
        d2_ = third + s;
        d3_ = third;
    } else {
        d1_ = (target - value) / static_cast<float>(n);
        running_ = value + d1_;
        d2_ = d3_ = 0.0f;
    }
    if (n > 1 && plug) plug->TransmitState(time, ST_RUN);
}

void smart_output::process(int buffer_index, int count, bool& may_sleep) {
    if (!buffer) return;
    float* out = buffer + buffer_index;
    if (!static_) {
        may_sleep = false;
        for (int i = 0; i < count; ++i) {
            out[i] = running_;
            if (--samples_left_ < 0) {
                // Taking target_ itself removes the rounding error gathered by the additions.
                value = running_ = target_;
                const uint32_t start = engine_ ? engine_->sub_block_start() : 0;
                if (plug) plug->TransmitState(start + static_cast<uint32_t>(buffer_index + i), ST_STATIC);
                for (int j = i; j < count; ++j) out[j] = target_;
                static_ = true;
                static_countdown = engine_ ? engine_->sub_block_size() : 0;
                return;
            }
            running_ += d1_;
            d1_ += d2_;
            d2_ += d3_;
        }
        // value now holds the next unwritten ramp point, from which a new target would start.
        value = running_;
        return;
    }
    if (static_countdown > 0) {
        const int n = static_countdown < count ? static_countdown : count;
        for (int i = 0; i < n; ++i) out[i] = value;
        static_countdown -= count;
        may_sleep = false;
    }
}
