#pragma once
// A panel-object module that puts one widget on the panel and mirrors the
// widget's features as plugs (CPlugFeature3), so that GUI-thread modules
// can be wired to its position, image, text or list. A new module gets a
// plug per feature of its widget, in feature order; the widget made for
// the panel binds its control ends to the plugs' value ends, and the
// module answers its plugs as its own features, which is how wires bind
// to them. The kinds (control_ob_kinds.h) choose the widget.
//
// UI thread only.

#include "panel_modules/control_ob_base.h"

class CVisualOb;

class control_ob : public control_ob_base {
    QV_DECLARE_SERIAL(control_ob)

public:
    explicit control_ob(Module_Info* type = nullptr);

    // The panel's control kind of the widget (create_panel_control); -1
    // makes none.
    virtual int GetControlKind() { return -1; }
    // A new widget of the kind, not yet adopted; none for an unknown kind.
    virtual CVisualOb* CreateControl();

    // Loading only: the base, then records of three int32 up to a first
    // -1, read and dropped. Storing raises the archive exception.
    void Serialize(CArchive& ar) override;
    // A new module: plugs for the widget's features above the highest
    // feature index among its plugs. A loaded one keeps its stored plugs.
    void Setup(bool loaded) override;
    // The widget, bound to the plugs' value ends, adopted by the visual.
    void AddPanelContent(CVisualOb* visual) override;
    // Outside the panel the title and plug labels first.
    void PopulateVisual(CVisualOb* visual) override;
    // Plugs for features the widget gained; existing plugs stay.
    void OnFeaturesChanged() override;
    // The feature plug of that index as a feature: an output's relay as a
    // control end, an input's value end as a variable.
    bool GetFeature(int index, feature_description& d) override;

private:
    void add_feature_plugs();
};
