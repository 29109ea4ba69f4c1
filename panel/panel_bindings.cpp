/*
 * Registers the skin bitmap classes and SkinFontInfo by runtime class.
 */
#include "panel/panel_bindings.h"

#include "panel/CAnimBitmap.h"
#include "panel/SkinFontInfo.h"

void register_panel_classes() {
    register_skin_bitmap_classes();
    CRuntimeClass::Register(QV_RUNTIME_CLASS(SkinFontInfo));
}
