/*
 * Clears the variable and control pointers of feature plugs that do not own their ends, leaving
 * other plugs untouched.
 */
#include "panel_modules/supplied_ends.h"

#include "document/CPlugFeature.h"
#include "document/CUG.h"

void forget_supplied_ends(CUG* module) {
    for (CPlug2* p : module->GetPlugs()) {
        auto* f = dynamic_cast<CPlugFeature4*>(p);
        if (!f || f->OwnsEnds()) continue;
        f->SetFeatureVariable(nullptr);
        f->SetFeatureControl(nullptr);
    }
}
