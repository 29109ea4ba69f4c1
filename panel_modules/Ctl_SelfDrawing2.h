#pragma once
// The base of modules without a control value that draw their own face
// (the wave-shaper editors): a module with a panel rectangle of its own,
// (0, 0, 10, 10) until a new one is sized from its drawn size. Its widget
// is a window that sends painting and input back to the module
// (hasOwnerDrawn); a refresh from the engine repaints it (code 28).
//
// UI thread only.

#include "document/CUG.h"
#include "document/hasOwnerDrawn.h"
#include "framework/geometry.h"

class Ctl_SelfDrawing2 : public CUG, public hasOwnerDrawn {
    QV_DECLARE_SERIAL(Ctl_SelfDrawing2)

public:
    explicit Ctl_SelfDrawing2(Module_Info* type = nullptr);

    // Loading only: the module, then the panel rectangle.
    void Serialize(CArchive& ar) override;
    void Setup(bool loaded) override;
    // The title, then the widget.
    void PopulateVisual(CVisualOb* visual) override;
    CRect GetRect(int view_kind) override;
    // A changed panel rectangle is stored and heard as code 35 (0x80).
    void SetRect(int view_kind, const CRect& r) override;
    void DropDanglingPlug(CPlug2*) override {}
    void Refresh() override;

private:
    CRect panel_rect_{0, 0, 10, 10};
};
