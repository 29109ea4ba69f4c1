#pragma once
// The base of panel controls that draw their own face (envelope editors,
// analysers, keyboards, consoles): a control whose widget, a window, sends
// its painting and input back to the module (hasOwnerDrawn). A new module
// takes its rectangles from the drawn size; a loaded one keeps its own.
// It takes neither name nor range from what it drives and keeps its spare
// plugs. A refresh from the engine repaints every widget (code 28).
//
// UI thread only.

#include "document/CControl.h"
#include "document/hasOwnerDrawn.h"

class Ctl_SelfDrawing : public CControl, public hasOwnerDrawn {
    QV_DECLARE_SERIAL(Ctl_SelfDrawing)

public:
    explicit Ctl_SelfDrawing(Module_Info* type = nullptr);

    void Setup(bool loaded) override;
    // The title, then the widget.
    void PopulateVisual(CVisualOb* visual) override;
    void OnLineConnected(CLine2*) override {}
    void DropDanglingPlug(CPlug2*) override {}
    void Refresh() override;
};
