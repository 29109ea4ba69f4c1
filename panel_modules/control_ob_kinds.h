#pragma once
// The registered panel-object modules, one widget each:
//   "Image"           control_ob_bitmap           a skinned image (CMyBmpCtrl2)
//   "Tinted Image"    control_ob_bitmap_tinted    kind 2, a tinted grey image
//   "Joystick Image"  control_ob_bitmap_joystick  kind 3, an image moved in x and y
//   "Text Entry2"     control_ob_text             kind 4, a feature-driven text label
//   "List Entry2"     control_ob_list             kind 5, a list entry
// UI thread only.

#include "panel_modules/control_ob.h"

class control_ob_bitmap : public control_ob {
    QV_DECLARE_SERIAL(control_ob_bitmap)

public:
    explicit control_ob_bitmap(Module_Info* type = nullptr) : control_ob(type) {}
    // Made directly: no kind of the control factory stands for it.
    CVisualOb* CreateControl() override;
};

class control_ob_bitmap_tinted : public control_ob {
    QV_DECLARE_SERIAL(control_ob_bitmap_tinted)

public:
    explicit control_ob_bitmap_tinted(Module_Info* type = nullptr) : control_ob(type) {}
    int GetControlKind() override { return 2; }
};

class control_ob_bitmap_joystick : public control_ob {
    QV_DECLARE_SERIAL(control_ob_bitmap_joystick)

public:
    explicit control_ob_bitmap_joystick(Module_Info* type = nullptr) : control_ob(type) {}
    int GetControlKind() override { return 3; }
};

class control_ob_text : public control_ob {
    QV_DECLARE_SERIAL(control_ob_text)

public:
    explicit control_ob_text(Module_Info* type = nullptr) : control_ob(type) {}
    int GetControlKind() override { return 4; }
};

class control_ob_list : public control_ob {
    QV_DECLARE_SERIAL(control_ob_list)

public:
    explicit control_ob_list(Module_Info* type = nullptr) : control_ob(type) {}
    int GetControlKind() override { return 5; }
};
