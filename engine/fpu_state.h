#pragma once
// Floating-point state of the audio road on x86_64.
//
// Float-to-integer conversions in kernels use the truncating conversion
// instructions (a plain cast), whatever the rounding mode, so no control
// word has to be prepared for them, and SSE is always there.
//
// For the length of one host block the engine masks every floating-point
// exception and flushes denormals to zero (inputs and results), so that a
// decaying recursion never falls onto the slow denormal path and a host that
// unmasked exceptions never sees one raised by a module. The caller's MXCSR
// is restored when the block ends.

#include <cstdint>

// Kept for the start-up sequence; there is nothing to store on this platform.
inline void init_fpu_control_words() {}
constexpr bool cpu_has_sse() {
    return true;
}

class scoped_audio_fpu_state {
public:
    scoped_audio_fpu_state() noexcept;
    ~scoped_audio_fpu_state();
    scoped_audio_fpu_state(const scoped_audio_fpu_state&) = delete;
    scoped_audio_fpu_state& operator=(const scoped_audio_fpu_state&) = delete;

    // The MXCSR bits set for a block: all exception masks, flush-to-zero,
    // denormals-are-zero.
    static constexpr uint32_t block_bits = 0x1F80u | 0x8000u | 0x0040u;

private:
    uint32_t saved_;
};

// The current MXCSR (0 on processors without one); for tests.
uint32_t current_fpu_state();
void set_fpu_state(uint32_t mxcsr);
