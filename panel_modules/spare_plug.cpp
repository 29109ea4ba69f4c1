#include "panel_modules/spare_plug.h"

#include "document/CPlugFeature.h"
#include "document/CUG.h"

namespace {

// 8: duplicates itself when wired; 4: takes the far end's name.
constexpr uint32_t spare_flags = 12;

} // namespace

CPlugFeature4* add_spare_bool_output(CUG* module) {
    auto* spare = new CPlugFeature4(module, 1, -1, "0", "Spare", DR_OUT, DT_BOOL, "", spare_flags);
    spare->CreateFeatureAddin();
    module->AddPlug(spare);
    return spare;
}
