/*
 * Presents a pattern sequencer's state as editable parameters and keeps no value of its own. Form
 * and index together pick the case in each switch: reads fetch from the sequencer, writes call its
 * operations and then notify the listeners, and the widget, datatype, range and editability follow
 * from the same pair. Step number, note, velocity, modulation and slide need a CStepSeq2, so they
 * go through step_sequencer() and read as a rest or 0 when it, or the edited step, is null. Drum
 * buttons and the slide are written through the normalised calls, other settings as text; the
 * tempo takes both.
 */
#include "panel_modules/parameter_sequencer.h"

#include "document/note_names.h"
#include "document/visual_flags.h"
#include "engine/InterfaceObject.h"
#include "engine/helpers.h"
#include "panel_modules/CDrumSeq.h"
#include "panel_modules/CStepSeq2.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Indexed by setting_t, so the order here must follow that enum.
const char* const setting_names[] = {"BPM",      "StepNum",    "StepCount", "Bar",  "Pattern", "Note",
                                     "Velocity", "Modulation", "Mode",      "Beat", "Slide"};
constexpr int setting_count = static_cast<int>(std::size(setting_names));

// A typed number as a whole one; not a number reads 0.
int whole(double v) {
    // NaN is the one value unequal to itself. It would pass through std::clamp, and casting it to
    // int is undefined.
    if (!(v == v)) return 0;
    // The bounds fit a 32-bit int, so the cast cannot overflow: 1e12 becomes 1000000000, and 2.9
    // is cut to 2.
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

CString number(int v) {
    return int_to_text(v);
}

widget_layout edit_box(int datatype, int width_chars) {
    widget_layout w;
    w.kind = widget_layout::edit;
    w.style = datatype;
    w.size_hint = width_chars;
    w.flags = VF_DEFAULT_CONTROL | VF_OWNED_BY_PARENT;
    return w;
}

widget_layout edit_with_spin(int datatype) {
    widget_layout edit = edit_box(datatype, 3);
    edit.id = 1;
    widget_layout spin;
    spin.kind = widget_layout::spin_button;
    spin.flags = VF_OWNED_BY_PARENT;
    spin.column = 1;
    widget_layout group;
    group.kind = widget_layout::group;
    group.flags = VF_DEFAULT_CONTROL | VF_OWNED_BY_PARENT;
    // The list copies both layouts, so they must be complete before this line.
    group.children = {edit, spin};
    return group;
}

widget_layout image(const char* name, bool toggle, uint32_t flags = 0) {
    widget_layout w;
    w.kind = widget_layout::bmp_ctrl;
    w.appearance = name;
    w.toggle = toggle;
    w.flags = VF_OWNED_BY_PARENT | flags;
    return w;
}

// The widget each one shows as; the drum steps and the slide latch, the
// row buttons select their row on every press.
widget_layout layout_of(const parameter_sequencer& p) {
    using s = parameter_sequencer;
    if (p.GetForm() == s::drum_step) return image("button", true);
    if (p.GetForm() == s::drum_row) {
        widget_layout w;
        w.kind = widget_layout::text_button;
        w.text = CDrumSeq::RowName(p.GetIndex());
        w.text_colour = s::selected_row_colour;
        // The other rows read like the panel's labels, on any skin.
        w.off_colour = widget_layout::skin_colour;
        w.width = w.height = 10;
        w.toggle = true;
        w.flags = VF_OWNED_BY_PARENT;
        return w;
    }
    switch (p.GetIndex()) {
    case s::bpm: return edit_box(DT_DOUBLE, 5);
    case s::step_num:
    case s::bar:
    case s::pattern: return edit_with_spin(DT_ENUM);
    case s::step_count:
    case s::velocity:
    case s::modulation: return edit_box(DT_ENUM, 3);
    case s::note: return edit_box(DT_ENUM, 4);
    case s::mode: {
        widget_layout w;
        w.kind = widget_layout::combobox;
        w.width_chars = 8;
        w.flags = VF_DEFAULT_CONTROL | VF_OWNED_BY_PARENT;
        return w;
    }
    case s::beat: return image("led", false, VF_READ_ONLY);
    // The slide lands here, as would an index outside the enum.
    default: return image("button_sm", true);
    }
}

} // namespace

// The drum is held under both types: drum_ for the step and row calls, sequencer_ for code shared
// with the settings.
parameter_sequencer::parameter_sequencer(CDrumSeq* drum, int form, int index)
    : form_(form), drum_(drum), sequencer_(drum), index_(index) {}

// drum_ stays null, so the two drum forms must come from the other constructor: the normalised
// calls use drum_ without a test.
parameter_sequencer::parameter_sequencer(CPattSeq* sequencer, int setting_number)
    : form_(setting), sequencer_(sequencer), index_(setting_number) {}

// Null when the sequencer is some other kind of CPattSeq, so callers test the result before using
// it.
CStepSeq2* parameter_sequencer::step_sequencer() const {
    return dynamic_cast<CStepSeq2*>(sequencer_);
}

CString parameter_sequencer::GetName() const {
    if (form_ == drum_step) return "DB";
    if (form_ == drum_row) return "BB";
    return index_ >= 0 && index_ < setting_count ? setting_names[index_] : "";
}

int parameter_sequencer::GetDatatype() const {
    // Drum parameters report a double although they are on or off: their state passes through the
    // normalised calls as 0 or 1.
    if (form_ != setting) return DT_DOUBLE;
    switch (index_) {
    case bpm: return DT_DOUBLE;
    case beat:
    case slide: return DT_BOOL;
    default: return DT_ENUM;
    }
}

CString parameter_sequencer::GetEnumList() const {
    if (form_ != setting) return CString();
    switch (index_) {
    case step_num: return "range 0,99";
    case step_count: return "range 1,32";
    case bar: return "range 0,99";
    // The range starts at -1 because that number stands for no pattern.
    case pattern: return "range -1,99";
    case velocity:
    case modulation: return "range 0,127";
    // The order carries meaning: entry 1 is song mode, as GetValueText reports it and
    // set_setting_text tests it.
    case mode: return "Patt Mode,Song Mode";
    default: return CString();
    }
}

CString parameter_sequencer::GetValueText() const {
    if (form_ != setting) return CString();
    const CStepSeq2* steps = step_sequencer();
    const step_record* edited = steps ? steps->EditedStep() : nullptr;
    switch (index_) {
    case bpm: return CString::Formatted("%3.1f", static_cast<double>(sequencer_->GetTempo()));
    case step_num: return number(steps ? steps->GetStepNum() : 0);
    case step_count: return number(sequencer_->GetStepCount());
    case bar: return number(sequencer_->GetBar());
    case pattern: return number(sequencer_->CurrentPattern());
    case note: return edited ? note_to_text(edited->note) : note_to_text(step_record::rest);
    case velocity: return number(edited ? edited->velocity : 0);
    case modulation: return number(edited ? edited->modulation : 0);
    case mode: return number(sequencer_->IsSongMode() ? 1 : 0);
    case slide: return number(edited && edited->slide ? 1 : 0);
    default: return CString();
    }
}

CString parameter_sequencer::GetDisplayText() const {
    if (form_ == setting && (index_ == note || index_ == velocity || index_ == modulation)) return GetValueText();
    return generic_parameter::GetDisplayText();
}

void parameter_sequencer::SetValueText(const CString& text) {
    if (form_ == setting) set_setting_text(text);
    NotifyValueChanged();
}

void parameter_sequencer::set_setting_text(const CString& text) {
    CStepSeq2* steps = step_sequencer();
    // Parsed once for the numeric cases; the note case reads the text itself, since a note name is
    // not a number.
    const double v = text_to_double(text);
    switch (index_) {
    case bpm: sequencer_->SetTempo(v); break;
    case step_num:
        if (steps) steps->SetStepNum(whole(v));
        break;
    case step_count: sequencer_->SetStepCount(whole(v)); break;
    case bar: sequencer_->SetBar(whole(v)); break;
    case pattern: sequencer_->SetPattern(whole(v)); break;
    case note:
        if (steps) steps->SetNote(text_to_note(text));
        break;
    case velocity:
        if (steps) steps->SetVelocity(whole(v));
        break;
    case modulation:
        if (steps) steps->SetModulation(whole(v));
        break;
    // The value is the number of the list entry: "1" exceeds 0.5 and turns song mode on, "0" turns
    // it off.
    case mode: sequencer_->SetSongMode(v > 0.5); break;
    default: break; // the beat lamp and the slide take no text
    }
}

float parameter_sequencer::GetValueNormalised() const {
    switch (form_) {
    case drum_step: return drum_->GetStep(index_) ? 1.0f : 0.0f;
    case drum_row: return drum_->GetSelectedRow() == index_ ? 1.0f : 0.0f;
    default: break;
    }
    const CStepSeq2* steps = step_sequencer();
    const step_record* edited = steps ? steps->EditedStep() : nullptr;
    switch (index_) {
    // Not scaled to 0..1: the tempo passes through unchanged, and SetValueNormalised takes it the
    // same way.
    case bpm: return sequencer_->GetTempo();
    case beat: return sequencer_->GetBeat();
    case slide: return edited && edited->slide ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

void parameter_sequencer::SetValueNormalised(float x) {
    switch (form_) {
    case drum_step: drum_->SetStep(index_, x >= 0.5f); break;
    // Writing 0 selects the row as well, so pressing the lit button cannot leave the drum without
    // a selected row.
    case drum_row: drum_->SelectRow(index_); break; // whatever is written
    // Only the tempo and the slide accept a normalised write; the other settings ignore it, though
    // the listeners are still told.
    default:
        if (index_ == bpm) {
            sequencer_->SetTempo(x);
        } else if (index_ == slide) {
            if (CStepSeq2* steps = step_sequencer()) steps->SetSlide(x >= 0.5f);
        }
        break;
    }
    NotifyValueChanged();
}

CVisualOb* parameter_sequencer::CreateDefaultControl() {
    widget_factory* f = current_widget_factory();
    // Null when there is no current widget factory, so the caller must cope with getting no
    // control.
    return f ? f->create(layout_of(*this), *this) : nullptr;
}

bool parameter_sequencer::IsEditable() const {
    if (form_ != setting) return true;
    switch (index_) {
    case step_num:
    case step_count:
    case note:
    case velocity:
    case modulation:
    case slide: return sequencer_->HasPattern();
    case bar: return sequencer_->IsSongMode();
    // Pattern falls here, so one can still be chosen while none is current.
    default: return true;
    }
}
