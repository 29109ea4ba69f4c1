#pragma once
// "Control Group": a panel-object module that owns a list of others. They
// are read with it, set up after it, share its container and go with it;
// the group itself shows nothing on the panel.
//
// UI thread only.

#include "panel_modules/control_ob_base.h"

#include <vector>

class control_group_ob : public control_ob_base {
    QV_DECLARE_SERIAL(control_group_ob)

public:
    explicit control_group_ob(Module_Info* type = nullptr);
    // The children go first, then the module.
    ~control_group_ob() override;

    // Loading only: the base, then owning reads of panel objects up to a
    // null. A child owned elsewhere, of another class, or the group itself
    // fails the load with the archive's error.
    void Serialize(CArchive& ar) override;
    // The group, then each child in list order.
    void Setup(bool loaded) override;
    void AddPanelContent(CVisualOb*) override {}
    void PopulateVisual(CVisualOb* visual) override { AddPanelContent(visual); }
    // The children live in the same container.
    void SetParent(doc_parent* parent) override;

    // Takes ownership (builders of new groups; a null child is ignored).
    void AppendChild(control_ob_base* child);
    const std::vector<control_ob_base*>& GetChildren() const { return children_; }

private:
    std::vector<control_ob_base*> children_; // owned
};
