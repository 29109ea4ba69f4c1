#include "panel/panel_bindings.h"

#include "panel/SkinFontInfo.h"

void register_panel_classes() {
    CRuntimeClass::Register(QV_RUNTIME_CLASS(SkinFontInfo));
}
