#pragma once
// Frames hold one child: a new child replaces the old one, and an old one
// the frame owned is deleted rather than left without a parent to free it.

#include "document/CVisualOb.h"

inline void replace_single_child(CVisualOb* frame, CVisualOb* held, CVisualOb* incoming) {
    if (!held || held == incoming) return;
    if (held->TestFlags(VF_OWNED_BY_PARENT)) frame->DeleteChild(held);
    else frame->RemoveChild(held);
}
