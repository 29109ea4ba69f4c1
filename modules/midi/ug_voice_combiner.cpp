/*
 * Adds the voice-barrier flag to the adder it inherits its summing from.
 */
#include "modules/midi/ug_voice_combiner.h"

#include <new>

ug_voice_combiner::ug_voice_combiner() {
    flags |= UGF_VOICE_BARRIER;
}

ug_base* ug_voice_combiner::create_instance() {
    return new (std::nothrow) ug_voice_combiner;
}
