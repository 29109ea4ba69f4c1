/*
 * Keeps an envelope as breakpoints parsed from the current slot's text, and turns edits of those
 * breakpoints back into text and engine segments. Edits change points_, sustain_ or current_ first
 * and then call StoreText, which writes the slot, so the text stays the lasting copy and the
 * members a working one. Loading runs the other way, through LoadCurrentSlot and ParseText. The
 * edit boxes, the menu and the mouse and key handlers all act on the breakpoint at current_, where
 * -1 means none, so an index must be selected before a command can work on it.
 */
#include "panel_modules/Ctl_Env_Edit.h"

#include "document/document_services.h"
#include "document/parameter_cug_xtra.h"
#include "engine/ug_base.h"
#include "framework/CArchive.h"
#include "framework/gui/CMenu.h"
#include "modules/signal/ug_envelope_ms.h"
#include "panel_modules/env_edit_text.h"

#include <algorithm>
#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_Env_Edit, Ctl_SelfDrawing, 1)

Ctl_Env_Edit::Ctl_Env_Edit(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDataType(SLOT_TEXT);
    // The order of these three calls matters: PopulateVisual picks the parameters out of
    // segment_parameters_ by index, 0 for the segment, 1 for the rate and 2 for the level.
    auto add = [this](parameter_cug_xtra2* p) {
        segment_parameters_.push_back(p);
        AppendOwnParameter(p);
    };
    add(new parameter_cug_xtra2(
        this, "Cur Segment", [this](int i) { return SetCurSegment(i); }, [this] { return GetCurSegment(); },
        CString()));
    add(new parameter_cug_xtra2(
        this, "Segment Rate", [this](float v) { return SetSegmentRate(v); }, [this] { return GetSegmentRate(); }));
    add(new parameter_cug_xtra2(
        this, "Segment Level", [this](float v) { return SetSegmentLevel(v); },
        [this] { return GetSegmentLevel(); }));
    // Comes after the parameters are in place, since it parses the slot's text and then notifies
    // each of them.
    NotifyValueChanged(false);
}

Ctl_Env_Edit::~Ctl_Env_Edit() {
    // The engine halves may hold arrays of the list, which goes now: the
    // engine stops and they let go.
    if (ug_base* dsp = GetDspObject()) {
        application_services* app = GetApplication();
        if (app && app->IsEngineRunning()) app->StopEngine();
        it_ug_clones clones(dsp);
        for (clones.First(); !clones.IsDone(); clones.Next())
            if (auto* envelope = dynamic_cast<ug_envelope_ms*>(clones.CurrentItem())) envelope->forget_segments();
    }
    for (parameter_cug_xtra2* p : segment_parameters_) DeleteOwnParameter(p);
}

void Ctl_Env_Edit::Serialize(CArchive& ar) {
    CControl::Serialize(ar);
    // The breakpoints are derived from the slot text, so they are rebuilt here once the base class
    // has handled the archive.
    LoadCurrentSlot();
}

void Ctl_Env_Edit::LoadCurrentSlot() {
    if (GetSlotText(-1).IsEmpty()) ParseSlotValue(-1, env_default_text);
    ParseText(GetSlotText(-1));
}

// --- text and engine -----------------------------------------------------------

void Ctl_Env_Edit::ParseText(const CString& text) {
    const int remembered = current_;
    env_text_points parsed = parse_env_text(text.view());
    points_ = std::move(parsed.points);
    sustain_ = parsed.sustain;
    // The selection survives only while its index exists: with breakpoint 4 selected, a text of
    // three breakpoints leaves nothing selected.
    current_ = remembered >= 0 && remembered < static_cast<int>(points_.size()) ? remembered : -1;
}

void Ctl_Env_Edit::NotifyValueChanged(bool send) {
    // Parsed before the base class is told, so that whatever it triggers finds the points of the
    // new text.
    LoadCurrentSlot();
    CControl::NotifyValueChanged(send);
    // A program change shows another envelope: the engine plays it too.
    if (!send) SendSegments();
    NotifySegmentParameters();
    Repaint();
}

void Ctl_Env_Edit::SendSegments() {
    if (!GetDspObject()) return;
    // The sustain mark is set on a copy, because the editor itself keeps sustain as an index. With
    // sustain_ at -1 no point is marked.
    std::vector<env_point> marked = points_;
    for (size_t i = 0; i < marked.size(); ++i) marked[i].sustain = static_cast<int>(i) == sustain_;
    if (engine_arrays_.append(make_env_segments(marked))) NotifyDspClones(ug_envelope_ms::reload_command, 0);
}

ug_base* Ctl_Env_Edit::CreateDspObject() {
    ug_base* dsp = CUG::CreateDspObject();
    // SendSegments does nothing until there is an engine half, so the present envelope is handed
    // over once the base class has made one.
    if (dsp) SendSegments();
    return dsp;
}

void Ctl_Env_Edit::StoreText() {
    const CString text = format_env_text(points_, sustain_);
    // When the text comes out the same, the points are still read back from it, so a change too
    // small for the text to show is dropped from points_ as well. The steps that follow a text
    // change are then done here.
    if (text == GetSlotText(-1)) {
        ParseText(text);
        SendSegments();
        NotifySegmentParameters();
        Repaint();
        return;
    }
    SetSlotText(-1, text);
}

void Ctl_Env_Edit::Repaint() {
    Refresh();
}

void Ctl_Env_Edit::NotifySegmentParameters() {
    for (parameter_cug_xtra2* p : segment_parameters_) p->NotifyValueChanged();
}

// --- breakpoints ---------------------------------------------------------------

float Ctl_Env_Edit::PreviousTime(int i) const {
    return i > 0 ? points_[static_cast<size_t>(i - 1)].time : 0.0f;
}

// The last breakpoint has no right neighbour, so last_time bounds it instead.
float Ctl_Env_Edit::NextTime(int i) const {
    return i + 1 < static_cast<int>(points_.size()) ? points_[static_cast<size_t>(i + 1)].time : last_time;
}

// Changes only the points in memory; the caller must follow with SendSegments, as a drag does, or
// StoreText, as the keys do. With neighbours at 1.0 and 2.0, a point at 1.8 moved by 0.5 stops at
// 2.0. A step that isn't finite leaves the time or level as it was.
void Ctl_Env_Edit::MoveBreakpoint(float time_step, float level_step) {
    if (current_ < 0) return;
    env_point& p = points_[static_cast<size_t>(current_)];
    // Texts from outside may hold breakpoints out of order.
    const float a = PreviousTime(current_), b = NextTime(current_);
    const float t = p.time + time_step;
    if (std::isfinite(t)) p.time = std::clamp(t, std::min(a, b), std::max(a, b));
    const float level = std::isfinite(level_step) ? p.level - level_step : p.level;
    p.level = IsLast(current_) ? 0.0f : std::clamp(level, -1.0f, 1.0f);
    NotifySegmentParameters();
}

// Doesn't check the range, so callers pass an index they have already tested.
void Ctl_Env_Edit::Select(int index) {
    if (index == current_) return;
    current_ = index;
    NotifySegmentParameters();
    Repaint();
}

// --- segment parameters --------------------------------------------------------

bool Ctl_Env_Edit::SetCurSegment(int index) {
    if (index < 0 || index >= static_cast<int>(points_.size())) return false;
    current_ = index;
    NotifySegmentParameters();
    Repaint();
    return true;
}

// The rate is the segment's length in seconds: with breakpoints at 0.5 and 1.25, the second has a
// rate of 0.75. The first is measured from time 0.
float Ctl_Env_Edit::GetSegmentRate() const {
    if (current_ < 0) return 0.0f;
    return points_[static_cast<size_t>(current_)].time - PreviousTime(current_);
}

bool Ctl_Env_Edit::SetSegmentRate(float seconds) {
    if (current_ < 0 || !std::isfinite(seconds)) return false;
    // Only this breakpoint moves. Those after it keep their times, so the next segment grows or
    // shrinks by the difference.
    points_[static_cast<size_t>(current_)].time = PreviousTime(current_) + seconds;
    StoreText();
    return true;
}

float Ctl_Env_Edit::GetSegmentLevel() const {
    return current_ < 0 ? 0.0f : points_[static_cast<size_t>(current_)].level * 10.0f;
}

bool Ctl_Env_Edit::SetSegmentLevel(float volts) {
    if (current_ < 0 || !std::isfinite(volts)) return false;
    // Ten volts are a level of 1: 5 gives 0.5, and 12 is held at 1. The last breakpoint keeps its
    // level, yet the call still stores and reports success.
    if (!IsLast(current_)) points_[static_cast<size_t>(current_)].level = std::clamp(volts * 0.1f, -1.0f, 1.0f);
    StoreText();
    return true;
}

// --- menu and commands ---------------------------------------------------------

void Ctl_Env_Edit::FillContextMenu(CVisualOb* widget, CMenu* menu, int x, int y) {
    const int hit = HitTest(widget, x, y);
    if (hit < 0 || !menu) return;
    // DoCommand works on current_, so the breakpoint under the mouse must be selected before the
    // menu offers anything.
    Select(hit);
    if (!IsLast(hit)) menu->AppendMenu(MF_STRING, CMD_DEL_SEGMENT, "Del Segment");
    menu->AppendMenu(MF_STRING, CMD_INS_SEGMENT, "Ins Segment");
    menu->AppendMenu(MF_STRING | (hit == sustain_ ? MF_CHECKED : MF_UNCHECKED), CMD_SUSTAIN_SEG, "Sustain Seg");
}

void Ctl_Env_Edit::DoCommand(CVisualOb* source, int command_id) {
    if (command_id != CMD_DEL_SEGMENT && command_id != CMD_INS_SEGMENT && command_id != CMD_SUSTAIN_SEG) {
        CUG::DoCommand(source, command_id);
        return;
    }
    if (current_ < 0) return;
    const auto at = points_.begin() + current_;
    switch (command_id) {
    case CMD_DEL_SEGMENT:
        // The last breakpoint ends the envelope: it stays.
        if (IsLast(current_)) return;
        points_.erase(at);
        // Sustain is an index and has to follow its breakpoint: with sustain at 3, deleting 1
        // makes it 2, and deleting 3 itself clears it.
        if (sustain_ == current_) sustain_ = -1;
        else if (sustain_ > current_) --sustain_;
        current_ = -1;
        break;
    case CMD_INS_SEGMENT: {
        env_point before;
        if (current_ > 0) before = points_[static_cast<size_t>(current_ - 1)];
        env_point p;
        // The new point lies halfway between its neighbours: (1.0, 0.8) and (2.0, 0.4) give (1.5,
        // 0.6). It is worked out before the insert, which invalidates the iterator.
        p.time = (before.time + at->time) * 0.5f;
        p.level = (before.level + at->level) * 0.5f;
        points_.insert(at, p);
        // Everything from current_ on has shifted up by one, so both indexes move along and still
        // name the same breakpoints.
        if (sustain_ >= current_) ++sustain_;
        ++current_;
        break;
    }
    default:
        // Choosing the sustain breakpoint again removes the mark.
        sustain_ = sustain_ == current_ ? -1 : current_;
        break;
    }
    StoreText();
}
