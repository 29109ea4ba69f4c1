#pragma once
// The base of the panel-object modules: a module with no DSP side whose
// panel face sits in a frame (control_frame2) at a rectangle of its own.
// The family is only ever read from patches; storing refuses.
//
// UI thread only.

#include "document/CUG.h"
#include "framework/geometry.h"

class control_ob_base : public CUG {
    QV_DECLARE_SERIAL(control_ob_base)

public:
    explicit control_ob_base(Module_Info* type = nullptr);

    // Loading only: the module, a document-object reference (dropped: it
    // points at an object that may go first), the panel rectangle.
    void Serialize(CArchive& ar) override;
    bool HasPanelFrame() const override { return true; }
    // A frame on the panel; the module's window elsewhere.
    CVisualOb* CreateVisual(int view_kind) override;
    CRect GetRect(int view_kind) override;
    // A changed panel rectangle is stored and heard as code 35 (0x80).
    void SetRect(int view_kind, const CRect& r) override;

private:
    CRect panel_rect_{0, 0, 20, 20};
};
