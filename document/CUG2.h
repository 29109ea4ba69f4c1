#pragma once
// A module with a box of its own on the panel that shows a GUI object made
// by its module type: the default document class of module types with a
// GUI side (Module_Info2), such as those of external module libraries.
// UI thread only.

#include "document/CUG.h"

class CUG2 : public CUG {
    QV_DECLARE_SERIAL(CUG2)

public:
    // The CUG constructor and a zero panel rectangle.
    explicit CUG2(Module_Info* type = nullptr) : CUG(type) {}

    bool HasPanelFrame() const override { return true; }
    // CUG's record, then the panel rectangle, at every version.
    void Serialize(CArchive& ar) override;
    CRect GetRect(int view_kind) override;
    // The panel rectangle (code 35 with 0x80 when it changes), then CUG's.
    void SetRect(int view_kind, const CRect& r) override;
    // The type's GUI object, given the values of the module's feature
    // inputs, adopted by the visual.
    void AddPanelContent(CVisualOb* visual) override;
    // Outside the panel CUG's content first; then AddPanelContent.
    void PopulateVisual(CVisualOb* visual) override;

private:
    CRect panel_rect_;
};
