/*
 * Keeps a module's plugs matched to its feature list, at set-up and when the features change.
 */
#include "panel_modules/CUG_ui.h"

QV_IMPLEMENT_SERIAL(CUG_ui, CUG, 1)

CUG_ui::CUG_ui(Module_Info* type) : CUG(type) {}

void CUG_ui::Setup(bool loaded) {
    CUG::Setup(loaded);
    if (loaded)
        UpdateAutoEnumLists();
    else
        CreateFeaturePlugs();
}

void CUG_ui::OnFeaturesChanged() {
    CUG::OnFeaturesChanged();
    UpdateFeaturePlugs();
}
