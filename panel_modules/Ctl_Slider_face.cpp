// The slider's face: one widget chosen by "Appearance", a readout of the
// value and the title. Every widget watches the slider itself, so a change
// of the value or the bounds moves all of them.
#include "panel_modules/Ctl_Slider.h"

#include "document/CPlug2.h"
#include "engine/helpers.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyButton.h"
#include "panel/CMyEdit.h"
#include "panel/CMySliderCtrl.h"
#include "panel/control_mapper_bmc_param.h"

namespace {

struct bitmap_face {
    const char* image;
    bool toggle;
};

// The skin image of a bitmap appearance; none for the others.
const bitmap_face* bitmap_face_of(int appearance) {
    static const bitmap_face faces[] = {
        {nullptr, false},     {"vslider_med", false}, {"hslider_med", false}, {"knob_med", false},
        {"button", false},    {"button", true},       {nullptr, false},       {"knob_sm", false},
        {"button_sm", false}, {"button_sm", true},
    };
    if (appearance < 0 || appearance >= static_cast<int>(std::size(faces))) return nullptr;
    return faces[appearance].image ? &faces[appearance] : nullptr;
}

} // namespace

CVisualOb* Ctl_Slider::MakeWidget(int appearance) {
    if (appearance == plain_slider) {
        auto* slider = new CMySliderCtrl;
        slider->Watch(this);
        return slider;
    }
    if (appearance == plain_button) {
        auto* button = new CMyButton(CString(), CRect(), nullptr);
        button->Watch(this);
        return button;
    }
    const bitmap_face* face = bitmap_face_of(appearance);
    if (!face) return nullptr;
    auto* widget = new CMyBmpCtrl(face->image, new control_mapper_bmc_param(this));
    widget->latching = face->toggle;
    return widget;
}

void Ctl_Slider::PopulateVisual(CVisualOb* visual) {
    if (!visual) return;
    CControl::PopulateVisual(visual);
    if (CVisualOb* widget = MakeWidget(GetAppearance())) {
        widget->SetTabOrder(1);
        visual->AdoptChild(widget, false);
    }
    const CPlug2* readout = FindPlugByName("Show Readout");
    if (readout && text_to_int(readout->GetHeldValueText()) != 1) return;
    auto* edit = new CMyEdit(3);
    edit->SetWidthInChars(5);
    edit->Watch(this);
    edit->SetTabOrder(2);
    visual->AdoptChild(edit, false);
}
