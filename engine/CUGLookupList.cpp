/*
 * Records clone pairs in order and searches from the front, so an original's earliest pair wins.
 */
#include "engine/CUGLookupList.h"

void CUGLookupList::add_pair(const ug_base* original, ug_base* clone) {
    pairs_.push_back({original, clone});
}

ug_base* CUGLookupList::find_clone(const ug_base* original) const {
    for (const two_ugs& p : pairs_)
        if (p.original == original) return p.clone;
    return nullptr;
}
