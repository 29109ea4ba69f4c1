/*
 * Converts a parameter's value between its text, the 0..1 position a host uses and the text shown
 * to the user, choosing the rule by data type. The text from GetValueText is the source and
 * SetValueText the one way to write, so the conversions here hold no state. The same type also
 * decides which default widget is described for the panel's factory. Arrays of candidate values
 * are filled by the parameter, mixed among themselves and written back as text.
 */
#include "document/generic_parameter.h"

#include "document/outside_value.h"
#include "document/value_text.h"
#include "engine/InterfaceObject.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"
#include "framework/random.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double rand_scale = 1.0 / 32767.0;

// Entry index for a position 0..1 (NaN reads as 0), kept inside the list.
int clamp_index(double raw, int count) {
    if (!(raw > 0.0)) return 0;
    // Tested before the cast, so a huge or infinite position never reaches the int conversion. An
    // empty list gives 0.
    if (raw >= count - 1) return std::max(count - 1, 0);
    return static_cast<int>(raw);
}

// NaN fails the comparison and becomes 0.
float clamp_unit(float x) {
    return x > 0.0f ? std::min(x, 1.0f) : 0.0f;
}

// Widest item in front of a comma, in characters (the last item is not
// measured), kept to 2..12.
int combo_width(const CString& list) {
    int widest = 0, chars = 0;
    for (int i = 0; i < list.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(list[i]);
        if (c == ',') {
            widest = std::max(widest, chars);
            // UTF-8 continuation bytes (binary 10xxxxxx) are skipped below, so an accented letter
            // counts once. "Sine,Triangle,Saw" gives 8, and a list without a comma ends at the
            // minimum of 2.
            chars = 0;
        } else if ((c & 0xC0) != 0x80) {
            ++chars;
        }
    }
    return std::clamp(widest, 2, 12);
}

} // namespace

generic_parameter::~generic_parameter() {
    // The derived part is already destroyed here, so a listener must not call back into pure
    // virtual methods such as GetValueText.
    NotifyUntilDetached(NOTIFY_DESTROYED);
}

float generic_parameter::GetValueNormalised() const {
    switch (GetDatatype()) {
    case DT_ENUM:
        return enum_value_to_normalised(GetEnumList(), text_to_int(GetValueText(), 10));
    // The text "7.5" reads as 0.75, "-3" as 0 and "12" as 1.
    case DT_DOUBLE:
        // Values outside 0..10 exist; a host must only ever see 0..1.
        return clamp_unit(static_cast<float>(text_to_finite_double(GetValueText()) * 0.1));
    case DT_BOOL:
        return GetValueText() == "1" ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// Writes the value for a host position, or nothing when take_outside_normalised refuses it. Only
// enums and booleans are written; other types, doubles included, keep their value.
void generic_parameter::SetValueNormalised(float x) {
    if (!take_outside_normalised(x)) return;
    switch (GetDatatype()) {
    case DT_ENUM: {
        it_enum_list it(GetEnumList());
        int n = it.count();
        if (n <= 0) return;
        // Scaling by slightly less than n keeps x = 1 on the last entry: with four entries it
        // gives 3.99999, so index 3, and x = 0.3 gives index 1. What is stored is the entry's own
        // value, which need not equal its index.
        if (it.find_index(clamp_index(std::floor((n - 0.00001) * static_cast<double>(x)), n)))
            SetValueText(int_to_text(it.CurrentItem()->value));
        break;
    }
    case DT_BOOL:
        SetValueText(x > 0.5f ? "1" : "0");
        break;
    default:
        break;
    }
}

CString generic_parameter::TextForNormalised(float x) const {
    switch (GetDatatype()) {
    case DT_ENUM: {
        it_enum_list it(GetEnumList());
        int n = it.count();
        // With four entries, 0.6 gives 2.4 and so index 2, while 1.0 gives 4, which clamp_index
        // brings back to 3.
        if (n > 0 && it.find_index(clamp_index(std::trunc(n * static_cast<double>(x)), n)))
            return it.CurrentItem()->text;
        return CString();
    }
    case DT_BOOL:
        return x > 0.5f ? "true" : "false";
    default:
        // The position is ignored for these types; the answer is the current value's text.
        return GetValueText();
    }
}

CString generic_parameter::GetDisplayText() const {
    switch (GetDatatype()) {
    case DT_ENUM:
        return enum_value_to_text(GetEnumList(), text_to_int(GetValueText(), 10));
    case DT_BOOL:
        return GetValueText() == "1" ? "true" : "false";
    default:
        return GetValueText();
    }
}

int generic_parameter::GetEnumLowValue() const {
    return enum_list_first_value(GetEnumList());
}

int generic_parameter::GetEnumHighValue() const {
    return enum_list_last_value(GetEnumList());
}

void generic_parameter::Randomise(gp_array* values) {
    if (!values || GetDatatype() != DT_DOUBLE) return;
    // The factor 10 matches the 0..10 span that GetValueNormalised scales down to 0..1.
    for (int i = 0; i < values->Size(); ++i) values->SetDouble(i, qv::rand15() * rand_scale * 10.0);
}

gp_array* generic_parameter::CreateValueArray(int population) {
    // The array keeps a plain pointer to this parameter, so the parameter must outlive any
    // Randomise or ApplyValue call on it.
    return new gp_array(population, GetDatatype(), this);
}

std::optional<widget_layout> generic_parameter::DefaultControlLayout() const {
    const int dt = GetDatatype();
    if (dt < 0 || dt > DT_LAST || dt == DT_MIDI) return std::nullopt;

    widget_layout w;
    switch (dt) {
    case DT_ENUM: {
        CString list = GetEnumList();
        // A list that starts with "range", in any letter case, describes limits instead of named
        // items, so it gets a number field with a spin button rather than a combobox.
        if (list.Left(5).CompareNoCase("range") == 0) {
            widget_layout edit;
            edit.kind = widget_layout::edit;
            edit.style = dt;
            edit.flags = VF_DEFAULT_CONTROL | VF_OWNED_BY_PARENT;
            edit.id = 1;
            widget_layout spin;
            spin.kind = widget_layout::spin_button;
            spin.flags = VF_OWNED_BY_PARENT;
            spin.column = 1;
            w.kind = widget_layout::group;
            w.children = {edit, spin};
        } else {
            w.kind = widget_layout::combobox;
            w.flags = VF_DEFAULT_CONTROL;
            w.width_chars = combo_width(list);
        }
        break;
    }
    case DT_BOOL:
        w.kind = widget_layout::bmp_ctrl;
        w.appearance = "button_sm";
        w.toggle = true;
        break;
    case DT_VST_PARAM: {
        widget_layout knob;
        knob.kind = widget_layout::bmp_ctrl;
        knob.appearance = "knob_sm";
        knob.flags = VF_OWNED_BY_PARENT;
        knob.id = 1;
        widget_layout learn;
        learn.kind = widget_layout::param_msg_map;
        learn.map_kind = 31;
        learn.column = 1;
        w.kind = widget_layout::group;
        w.children = {knob, learn};
        break;
    }
    default:
        if (IsEditable()) {
            w.kind = widget_layout::edit;
            w.style = dt;
            w.flags = VF_DEFAULT_CONTROL | VF_OWNED_BY_PARENT;
            w.size_hint = 10;
            if (IsFileName()) {
                // The field is copied before w is reset, so it keeps its style, flags and size
                // hint while the group around it starts blank.
                widget_layout edit = w;
                edit.id = 1;
                widget_layout browse;
                browse.kind = widget_layout::browse_button;
                browse.id = 2;
                browse.column = 1;
                w = widget_layout();
                w.kind = widget_layout::group;
                w.children = {edit, browse};
            }
        } else {
            w.kind = widget_layout::text_label;
            // The label takes the text as it is now; this description does not follow later
            // changes.
            w.text = GetValueText();
            w.text_colour = 0;
            w.flags = VF_DEFAULT_CONTROL;
        }
        break;
    }
    // Added after the switch so that the outermost widget has it whatever the type. A group is
    // also marked as the default control, whereas a lone boolean button is not.
    w.flags |= VF_OWNED_BY_PARENT;
    if (w.kind == widget_layout::group) w.flags |= VF_DEFAULT_CONTROL;
    return w;
}

CVisualOb* generic_parameter::CreateDefaultControl() {
    std::optional<widget_layout> layout = DefaultControlLayout();
    widget_factory* f = current_widget_factory();
    // Without a layout for the type or a current factory there is no widget, so callers must
    // expect null.
    if (!layout || !f) return nullptr;
    return f->create(*layout, *this);
}

gp_array::gp_array(int population, int datatype, generic_parameter* param)
    : size_(std::max(population, 0)), datatype_(datatype), param_(param) {
    // Only the vector matching the type is filled and the others stay empty. An index within size_
    // is therefore not enough, and each accessor tests the type before it touches a vector.
    switch (datatype) {
    case DT_ENUM:
        shorts_.assign(size_, 0);
        break;
    case DT_TEXT:
        texts_.assign(size_, CString());
        break;
    case DT_DOUBLE:
        doubles_.assign(size_, 0.0);
        break;
    case DT_BOOL:
        bools_.assign(size_, 0);
        break;
    case DT_AUDIO:
        floats_.assign(size_, 0.0f);
        break;
    default:
        size_ = 0; // no array for other types
        break;
    }
}

void gp_array::Randomise() {
    // The parameter writes back through SetDouble; its base version fills double arrays only.
    if (param_) param_->Randomise(this);
}

void gp_array::SetDouble(int index, double v) {
    if (datatype_ == DT_DOUBLE && valid(index)) doubles_[index] = v;
}

void gp_array::SetShort(int index, int16_t v) {
    if (datatype_ == DT_ENUM && valid(index)) shorts_[index] = v;
}

double gp_array::GetDouble(int index) const {
    return datatype_ == DT_DOUBLE && valid(index) ? doubles_[index] : 0.0;
}

int16_t gp_array::GetShort(int index) const {
    return datatype_ == DT_ENUM && valid(index) ? shorts_[index] : 0;
}

void gp_array::CrossOver(int child, int a, int b) {
    if (datatype_ != DT_ENUM && datatype_ != DT_DOUBLE) return;
    if (!valid(child) || !valid(a) || !valid(b)) return;
    bool take_a = qv::rand15() * rand_scale > 0.5;
    if (datatype_ == DT_ENUM) {
        // The detour through float loses nothing, since a float holds every 16-bit integer
        // exactly.
        float v = take_a ? shorts_[a] : shorts_[b];
        shorts_[child] = static_cast<int16_t>(v);
    } else {
        double v = take_a ? doubles_[a] : doubles_[b];
        // Shifts the inherited value by at most 0.0025 either way when the scaled random number
        // lies in 0..1. The result is not clamped, so a parent at 10 can yield 10.0025. Because v
        // is a copy, child may be the same index as a or b.
        v += (qv::rand15() * rand_scale - 0.5) * 0.005;
        doubles_[child] = v;
    }
}

void gp_array::ApplyValue(int index) {
    if (!param_ || !valid(index)) return;
    if (datatype_ == DT_ENUM)
        param_->SetValueText(CString::Formatted("%d", shorts_[index]));
    else if (datatype_ == DT_DOUBLE)
        param_->SetValueText(CString::Formatted("%f", doubles_[index]));
}
