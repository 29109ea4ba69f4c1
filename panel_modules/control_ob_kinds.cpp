/*
 * Sets up the serial classes of the widget modules; only the bitmap one makes its widget itself,
 * the others relying on control_ob::CreateControl and their kind.
 */
#include "panel_modules/control_ob_kinds.h"

#include "panel/CMyBmpCtrl2.h"

QV_IMPLEMENT_SERIAL(control_ob_bitmap, control_ob, 1)
QV_IMPLEMENT_SERIAL(control_ob_bitmap_tinted, control_ob, 1)
QV_IMPLEMENT_SERIAL(control_ob_bitmap_joystick, control_ob, 1)
QV_IMPLEMENT_SERIAL(control_ob_text, control_ob, 1)
QV_IMPLEMENT_SERIAL(control_ob_list, control_ob, 1)

CVisualOb* control_ob_bitmap::CreateControl() {
    return new CMyBmpCtrl2;
}
