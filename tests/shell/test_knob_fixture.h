#pragma once
// A small panel control for the editor's tests: "Test Knob", a slider whose
// panel face is a skinned knob bound to its value, its title as a label, an
// edit box showing the value and a list of its "Appearance" plug. The knob
// image is the skin's "knob". Like the slider, it can be automated, so the
// host hears of its user changes. Its class is known to archives and its
// type to the module registry after register_test_knob().

#include "panel_modules/Ctl_Slider.h"

class CTestKnob : public Ctl_Slider {
    QV_DECLARE_SERIAL(CTestKnob)

public:
    explicit CTestKnob(Module_Info* type = nullptr) : Ctl_Slider(type) {}
    // On the panel, the face; elsewhere the slider's.
    CVisualOb* CreateVisual(int view_kind) override;
};

// Where the face's parts sit inside the module's panel rect.
namespace test_knob_layout {
constexpr int label_height = 16;
constexpr int knob_top = 18;
constexpr int fields_left = 56;
constexpr int field_width = 90;
} // namespace test_knob_layout

// Once per process; later calls do nothing.
void register_test_knob();
