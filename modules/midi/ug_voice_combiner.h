#pragma once
// "Voice Combiner": sums the outputs of every voice into one signal, like
// the float adder, and ends polyphony there (voice marking and stamping stop
// at it).

#include "modules/signal/ug_adder.h"

class ug_voice_combiner : public ug_adder {
public:
    ug_voice_combiner();
    ug_base* create_instance() override;
};
