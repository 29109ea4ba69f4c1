/*
 * Sizes a new self-drawn control once, adds its widget after what CUG puts in the visual, and
 * turns engine refreshes into repaint notices.
 */
#include "panel_modules/Ctl_SelfDrawing.h"

QV_IMPLEMENT_SERIAL(Ctl_SelfDrawing, CControl, 1)

Ctl_SelfDrawing::Ctl_SelfDrawing(Module_Info* type)
    : CControl(type), hasOwnerDrawn(static_cast<CDocOb*>(this), true) {}

void Ctl_SelfDrawing::Setup(bool loaded) {
    CControl::Setup(loaded);
    if (!loaded) SizeDocOb(this);
}

void Ctl_SelfDrawing::PopulateVisual(CVisualOb* visual) {
    CUG::PopulateVisual(visual);
    CreateWidget(visual);
}

void Ctl_SelfDrawing::Refresh() {
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
}
