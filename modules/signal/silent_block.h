#pragma once
// One sub-block of zeros for audio inputs that have no wire: a document
// gives every input a source, but a module built without one must not read
// through a null buffer.
//
// Build thread (open), where the zeros are made on first need.

#include "engine/QvAudioMaster.h"
#include "engine/ug_base.h"

#include <vector>

class silent_block {
public:
    // p, or the zeros when p is none.
    float* or_silence(float* p, const ug_base& module) {
        if (p) return p;
        if (zeros_.empty()) {
            const QvAudioMaster* e = module.get_engine();
            zeros_.assign(static_cast<size_t>(e ? e->sub_block_size() : 1), 0.0f);
        }
        return zeros_.data();
    }

private:
    std::vector<float> zeros_;
};
