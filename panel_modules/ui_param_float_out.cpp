/*
 * Turns the level measured by the engine half into a reading, a meter position and a slot value.
 * Refresh fetches and scales the level; writing it to the scaled value leads through
 * OnFeatureChanged, which derives the position and fills the slot. GetValueNormalised later works
 * from that slot and not from the position.
 */
#include "panel_modules/ui_param_float_out.h"

#include "document/CPlug2.h"
#include "engine/helpers.h"
#include "modules/controls/ug_param_float_out.h"
#include "panel_modules/feature_position.h"

#include <cmath>

QV_IMPLEMENT_SERIAL(ui_param_float_out, ui_control2, 1)

ui_param_float_out::ui_param_float_out(Module_Info* type) : ui_control2(type) {
    SetSlotCapacity(1);
    SetDataType(SLOT_DOUBLE);
    hi_.SetValueSilently(10.0f);
    scale_.SetEnumList("Volts,dB,VU Stretch (-20 to +3)");
}

bool ui_param_float_out::GetFeature(int index, feature_description& d) {
    switch (index) {
    case ft_unscaled:
        d.SetVariable("Unscaled Value", DT_FLOAT, &unscaled_);
        return true;
    case ft_scaled:
        d.SetVariable("Scaled Value", DT_FLOAT, &scaled_);
        return true;
    case ft_hi:
        d.SetVariable("Hi Value", DT_FLOAT, &hi_);
        return true;
    case ft_lo:
        d.SetVariable("Lo Value", DT_FLOAT, &lo_);
        return true;
    case ft_scale:
        d.SetVariable("Scale", DT_ENUM, &scale_, scale_.GetEnumList());
        return true;
    case ft_short_name: {
        // The module's title.
        feature_description title;
        // The base's feature 0 supplies the variable, so this pin shares it and holds no copy of
        // its own.
        if (!ui_control2::GetFeature(0, title)) return false;
        d.SetVariable("Short Name", DT_TEXT, title.variable);
        return true;
    }
    case ft_long_name:
        d.SetVariable("Long Name", DT_TEXT, &long_name_);
        return true;
    default:
        return false;
    }
}

void ui_param_float_out::OnFeatureChanged(generic_variable* v) {
    ui_control2::OnFeatureChanged(v);
    if (writing_) return;
    // Position and scaled value are each computed from the other, so a write made below must not
    // start the opposite calculation.
    plug_reentry_guard guard(writing_);
    const float low = lo_.GetValue(), high = hi_.GetValue();
    if (v == &unscaled_ && IsDocumentLoaded()) scaled_.SetValue(low + unscaled_.GetValue() * (high - low));
    if (v == &scaled_ || v == &scale_ || v == &hi_ || v == &lo_) {
        const float s = scaled_.GetValue();
        // The VU curve takes decibels directly and ignores both ends.
        unscaled_.SetValue(Scale() == scale_vu_stretch ? vu_stretch(s) : feature_position(s, low, high));
    }
    // Runs after any outer change, whichever feature it was, so the slot holds the final scaled
    // value.
    SetSlotDouble(-1, scaled_.GetValue());
}

float ui_param_float_out::vu_stretch(float db) {
    if (db >= -3.0f) return (db + 3.0f) * 0.1f + 0.4f;
    if (db >= -8.75f) return (db + 7.0f) * 0.05f + 0.2f;
    const float u = (db + 20.0f) * 0.01f;
    return u > 0.0f ? u : 0.0f;
}

float ui_param_float_out::scaled_level(float level, int scale) {
    if (!std::isfinite(level) || level == nothing_published) level = 0.0f;
    if (scale <= scale_volts) return level * 10.0f;
    // A level of 0.1 gives -20 + 10 = -10 dB. The floor joins the curve, as 1e-8 itself gives -160
    // + 10 = -150; zero and negative levels stop there and never reach the logarithm.
    return level < 1e-8f ? silence_db : 20.0f * std::log10(level) + 10.0f;
}

void ui_param_float_out::Refresh() {
    auto* dsp = dynamic_cast<ug_param_float_out*>(GetDspObject());
    if (!dsp) return;
    scaled_.SetValue(scaled_level(dsp->get_published_level(), Scale()));
    ParseSlotValue(0, double_to_text(scaled_.GetValue()));
    NotifyValueChanged(true);
}

// Reads the ends from the plugs' text, falling back to the member when a plug is not found.
// Swapped ends work too: from 10 down to 0, a slot of 2.5 gives -7.5 / -10 = 0.75.
float ui_param_float_out::GetValueNormalised() const {
    auto bound = [this](const char* name, float fallback) {
        const CPlug2* p = FindPlugByName(name);
        return p ? static_cast<float>(text_to_double(p->GetValueText())) : fallback;
    };
    const float low = bound("Lo Value", lo_.GetValue()), high = bound("Hi Value", hi_.GetValue());
    if (high == low) return 0.0f;
    const float n = static_cast<float>((GetSlotDouble(-1) - low) / (high - low));
    // Written as a negated test so that a NaN also ends as 0.
    if (!(n > 0.0f)) return 0.0f;
    return n < 1.0f ? n : 1.0f;
}
