#include "engine/fpu_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

uint32_t current_fpu_state() {
    return _mm_getcsr();
}
void set_fpu_state(uint32_t mxcsr) {
    _mm_setcsr(mxcsr);
}
#else
uint32_t current_fpu_state() {
    return 0;
}
void set_fpu_state(uint32_t) {}
#endif

scoped_audio_fpu_state::scoped_audio_fpu_state() noexcept : saved_(current_fpu_state()) {
    // Clear the sticky exception flags as well, so that the caller's flags
    // are what it finds afterwards.
    set_fpu_state((saved_ | block_bits) & ~0x3Fu);
}

scoped_audio_fpu_state::~scoped_audio_fpu_state() {
    set_fpu_state(saved_);
}
