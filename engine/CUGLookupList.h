#pragma once
// The pairs (voice-0 module, its clone) recorded while one voice is cloned,
// so that the clones can be wired to each other like their originals.
// Build thread (or the audio thread for a voice added during a block).

#include "engine/ug_base.h"

#include <vector>

struct two_ugs {
    const ug_base* original;
    ug_base* clone;
};

class CUGLookupList : public clone_lookup {
public:
    void add_pair(const ug_base* original, ug_base* clone) override;
    // The clone of original; none when original was not cloned.
    ug_base* find_clone(const ug_base* original) const override;
    int count() const { return static_cast<int>(pairs_.size()); }

private:
    std::vector<two_ugs> pairs_;
};
