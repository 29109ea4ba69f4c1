#pragma once
// A group of visuals laid out freely, showing a container's children the
// way a panel view does (panel groups and tab pages). UI thread only.

#include "panel/CMyView_base.h"

class control_group : public CMyView_base {
public:
    explicit control_group(CContainer* container);
    ~control_group() override;

    void SetFocus() override;
    // Reaches the furthest child's right and bottom; 0 x 0 when empty.
    CSize GetPreferredSize() override;
    panel_role PanelRole() const override { return panel_role::group; }
};
