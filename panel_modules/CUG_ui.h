#pragma once
// The base of the GUI-thread modules described by a feature list: modules
// that never reach the engine and compute on the UI thread between panel
// widgets, per-program parameters and one another. Their features
// (has_features::GetFeature, 0 first) become their plugs: a module made
// new gets one feature plug per feature, a module read from a patch keeps
// its stored plugs and refreshes their automatic lists. Values travel
// synchronously along wires through the features' value ends.
//
// UI thread only.

#include "document/CUG.h"

class CUG_ui : public CUG {
    QV_DECLARE_SERIAL(CUG_ui)

public:
    explicit CUG_ui(Module_Info* type = nullptr);

    void Setup(bool loaded) override;
    // Stored plugs renamed after their features, plugs for new features.
    void OnFeaturesChanged() override;
};
