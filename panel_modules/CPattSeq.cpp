/*
 * Holds the song, tempo, step counts and current pattern of a sequencer and passes changes on: to
 * the widgets through NotifySetting, to the engine as one whole snapshot through SendPatternToDsp.
 * A setter changes the fields before it tells anyone, so a widget or parameter that asks back sees
 * the new state. In the other direction Refresh takes the beat and, in song mode, the bar from the
 * engine. Subclasses supply the steps by overriding GetPatternEvents, ClearSteps and CopySteps.
 * Loading only fills the fields; the engine gets its copy when CreateDspObject runs.
 */
#include "panel_modules/CPattSeq.h"

#include "document/CVisualOb.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "modules/sequencers/ug_step_sequencer.h"
#include "panel/panel_shell_hooks.h"
#include "panel_modules/ctl_step_seq.h"
#include "panel_modules/parameter_sequencer.h"
#include "panel_modules/sequencer_records.h"

#include <algorithm>
#include <cmath>

QV_IMPLEMENT_SERIAL(CPattSeq, CControl, 1)

namespace {

// The table reaches up to slide, so it also has places for settings that only a subclass creates;
// those stay null here.
constexpr int setting_count = parameter_sequencer::slide + 1;
constexpr int first_version_without_old_header = 18;
constexpr int first_version_with_current_pattern = 25;
constexpr int old_header_bytes = 16;

} // namespace

CPattSeq::CPattSeq(Module_Info* type, bool drum_mode) : CControl(type), drum_mode_(drum_mode) {
    SetSlotCapacity(1);
    SetDataType(SLOT_INT);
    std::fill(std::begin(song_), std::end(song_), -1);
    // Matches the initial current pattern, 1, so bar 0 and the pattern shown agree from the start.
    song_[0] = 1;
    // Sized before the first AddSetting, which stores by index and does not grow the table.
    settings_.assign(setting_count, nullptr);
    using s = parameter_sequencer;
    for (int n : {s::bpm, s::step_count, s::bar, s::pattern, s::mode, s::beat}) AddSetting(new parameter_sequencer(this, n));
}

CPattSeq::~CPattSeq() {
    // The parameters read this object: they go while it is whole.
    for (parameter_sequencer* p : settings_)
        if (p) DeleteOwnParameter(p);
}

// The parameter's own index is its place in the table, so it must lie in 0..slide and be final
// before this call.
parameter_sequencer* CPattSeq::AddSetting(parameter_sequencer* p) {
    settings_[static_cast<size_t>(p->GetIndex())] = p;
    AppendOwnParameter(p);
    return p;
}

// Null also stands for a setting this class never created. The notify methods below test for it,
// so shared code may name a setting that only some subclasses have.
parameter_sequencer* CPattSeq::GetSetting(int number) const {
    return number >= 0 && number < setting_count ? settings_[static_cast<size_t>(number)] : nullptr;
}

void CPattSeq::NotifySetting(int number) const {
    if (parameter_sequencer* p = GetSetting(number)) p->NotifyValueChanged();
}

void CPattSeq::NotifySettingEditable(int number) const {
    if (parameter_sequencer* p = GetSetting(number)) p->NotifyEditableChanged();
}

int CPattSeq::StepCountOf(int pattern) const {
    return pattern >= 0 && pattern < pattern_count ? step_counts_[pattern] : 0;
}

int CPattSeq::GetSongEntry(int bar) const {
    return bar >= 0 && bar < song_length ? song_[bar] : -1;
}

// --- operations --------------------------------------------------------------------

void CPattSeq::SetTempo(double bpm) {
    if (!std::isfinite(bpm)) return;
    tempo_ = static_cast<float>(bpm);
    RefreshPatternDisplay();
    SendPatternToDsp();
}

void CPattSeq::SetPattern(int pattern) {
    if (pattern == current_pattern_) return;
    // Held first, then compared again: with pattern 31 current, a request for 40 becomes 31 and
    // ends here without a new engine copy.
    pattern = sequencer_records::held_pattern(pattern);
    if (pattern == current_pattern_) return;
    const bool editability_changed = (pattern < 0) != (current_pattern_ < 0);
    // Read before current_pattern_ changes, because GetStepCount looks the count up through it.
    const int old_count = GetStepCount();
    current_pattern_ = pattern;
    // In song mode the engine plays the song: it gets the new entry.
    if (song_mode_) song_[bar_] = pattern;
    SendPatternToDsp();
    NotifySetting(parameter_sequencer::pattern);
    if (GetStepCount() != old_count) NotifySetting(parameter_sequencer::step_count);
    OnPatternSelected(editability_changed);
}

void CPattSeq::SetBar(int bar) {
    if (bar == bar_) return;
    // The bar moves before SetPattern runs, because in song mode that writes its pattern into
    // song_[bar_]. Going from bar 3 to bar 4 therefore writes bar 4's own entry back to itself;
    // with the old bar still set, bar 3 would lose its entry.
    bar_ = std::clamp(bar, 0, last_bar);
    SetPattern(song_[bar_]);
    // SetPattern returns early when both bars hold the same pattern, so the new bar number is
    // announced here.
    RefreshPatternDisplay();
}

void CPattSeq::SetSongMode(bool on) {
    song_mode_ = on;
    NotifySettingEditable(parameter_sequencer::bar);
    SendPatternToDsp();
}

void CPattSeq::SetStepCount(int count) {
    if (!HasPattern()) return;
    step_counts_[current_pattern_] = std::clamp(count, 1, max_steps);
    NotifySetting(parameter_sequencer::step_count);
    SendPatternToDsp();
}

void CPattSeq::RefreshPatternDisplay() {
    NotifySetting(parameter_sequencer::bar);
}

void CPattSeq::OnPatternSelected(bool editability_changed) {
    // Passes only when a current pattern appears or vanishes, such as 3 to -1 or back. A change
    // from 3 to 4 stops here, its step count already announced by SetPattern if it differs.
    if (!editability_changed) return;
    NotifySetting(parameter_sequencer::step_count);
    NotifySettingEditable(parameter_sequencer::step_count);
}

void CPattSeq::ClearPattern(int refresh) {
    if (!HasPattern()) return;
    step_counts_[current_pattern_] = default_step_count;
    ClearSteps(current_pattern_);
    NotifySetting(parameter_sequencer::step_count);
    // A zero refresh leaves out only this display update; the step count's widgets and the engine
    // are told in either case.
    if (refresh) RefreshPatternDisplay();
    SendPatternToDsp();
}

void CPattSeq::CopyPattern(int source, int first, int last) {
    if (source < 0 || source > last_pattern) return;
    // The range is cut to the table, so -5..40 becomes 0..31; a range that ends before it starts
    // copies nothing.
    first = std::max(first, 0);
    last = std::min(last, last_pattern);
    for (int p = first; p <= last; ++p) {
        if (p == source) continue;
        step_counts_[p] = step_counts_[source];
        CopySteps(source, p);
    }
    // The widgets show the copy; the engine keeps what it has.
    if (current_pattern_ >= first && current_pattern_ <= last) {
        NotifySetting(parameter_sequencer::step_count);
        RefreshPatternDisplay();
    }
}

void CPattSeq::CopyPatternDialog(CWnd* owner) {
    panel_open_pattern_copy(this, owner);
}

// --- the engine's copy -----------------------------------------------------------------

void CPattSeq::GetPatternEvents(int, std::vector<MidiEvent>&, int32_t& length) const {
    // Without steps there are no events to append, only the length of an empty bar.
    length = pattern_snapshot::empty_bar_ticks;
}

void CPattSeq::SendPatternToDsp(int) {
    // Set while a subclass constructor fills its tables; that constructor sends one copy itself at
    // the end.
    if (quiet_) return;
    pattern_snapshot& s = snapshots_.edit_buffer();
    s.song_mode = song_mode_;
    s.current_pattern = current_pattern_;
    std::copy(std::begin(song_), std::end(song_), std::begin(s.song));
    s.tempo = tempo_;
    // The buffer may still hold an earlier copy, so its patterns and events go before the new ones
    // are added.
    s.patterns.clear();
    s.events.clear();
    for (int p = 0; p < pattern_count; ++p) {
        // GetPatternEvents appends, so without this each pattern would also carry the events of
        // those before it.
        scratch_.clear();
        int32_t length = pattern_snapshot::empty_bar_ticks;
        GetPatternEvents(p, scratch_, length);
        s.add_pattern(scratch_, length);
    }
    // Published only once the copy is complete; the buffer must not be written through s after
    // this.
    snapshots_.publish();
    set_engine_tempo();
}

void CPattSeq::set_engine_tempo() {
    it_ug_clones it(GetDspObject());
    // Walks the object and its clones; one that is not a step sequencer is passed over.
    for (it.First(); !it.IsDone(); it.Next())
        if (auto* seq = dynamic_cast<ug_step_sequencer*>(it.CurrentItem())) seq->SetTempo(tempo_);
}

ug_base* CPattSeq::CreateDspObject() {
    ug_base* dsp = CControl::CreateDspObject();
    if (!dsp) return nullptr;
    if (song_mode_ && bar_ != 0) {
        // The bar is set first for the same reason as in SetBar: otherwise bar 0's pattern would
        // overwrite the entry of the bar being left.
        bar_ = 0;
        SetPattern(song_[0]);
        RefreshPatternDisplay();
    }
    // Needed even after a rewind, since SetPattern sends nothing when bar 0 holds the pattern that
    // is already current.
    SendPatternToDsp();
    return dsp;
}

void CPattSeq::Refresh() {
    const auto* dsp = dynamic_cast<const ug_step_sequencer*>(GetDspObject());
    if (!dsp) return;
    // The engine counts in hundredths: 100 becomes 1.
    beat_ = static_cast<float>(dsp->beat_value()) * 0.01f;
    NotifySetting(parameter_sequencer::beat);
    // SetBar returns at once while the position is unchanged, so only a new bar costs
    // notifications and perhaps a new engine copy.
    if (song_mode_) SetBar(dsp->song_position());
}

// --- visuals ------------------------------------------------------------------------------

CVisualOb* CPattSeq::CreateVisual(int view_kind) {
    if (view_kind == VIEW_PANEL) return new ctl_step_seq(this, drum_mode_);
    return CControl::CreateVisual(view_kind);
}

void CPattSeq::PopulateVisual(CVisualOb* visual) {
    // The sequencer's own panel face skips the base class's filling; other views, and a null
    // visual, go on to it.
    if (visual && visual->GetViewKind() == VIEW_PANEL) return;
    CControl::PopulateVisual(visual);
}

// --- reading --------------------------------------------------------------------------------

void CPattSeq::Serialize(CArchive& ar) {
    // Thrown before the base class runs, so a refused store writes nothing.
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "sequencers are only read");
    CControl::Serialize(ar);
    read_sequencer_part(ar);
}

void CPattSeq::read_sequencer_part(CArchive& ar) {
    using namespace sequencer_records;
    const int v = document_file_version();
    // These bytes must be consumed, or each later field would be read 16 bytes too early.
    if (v < first_version_without_old_header) {
        uint8_t skipped[old_header_bytes];
        ar.Read(skipped, sizeof skipped);
    }
    read_int(ar); // kept by old versions, meaning nothing
    float tempo = default_tempo;
    ar >> tempo;
    tempo_ = std::isfinite(tempo) ? tempo : default_tempo;
    song_mode_ = read_int(ar) != 0;
    // The 4 is the size of one song entry. A song shorter than 100 bars leaves the remaining
    // entries as they were.
    const int32_t n = read_count(ar, 4);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t entry = read_int(ar);
        if (i < song_length) song_[i] = held_pattern(entry); // the rest is read past
    }
    // Older documents lack this field, so the current pattern keeps its earlier value, 1 in a new
    // object.
    if (v >= first_version_with_current_pattern) current_pattern_ = held_pattern(read_int(ar));
}

// Sends and notifies nothing, so the caller must call SendPatternToDsp once its steps are in place
// too.
void CPattSeq::TakeOldState(const int (&song)[song_length], float tempo, bool song_mode, int current_pattern) {
    for (int i = 0; i < song_length; ++i) song_[i] = sequencer_records::held_pattern(song[i]);
    tempo_ = std::isfinite(tempo) ? tempo : default_tempo;
    song_mode_ = song_mode;
    current_pattern_ = sequencer_records::held_pattern(current_pattern);
}

void CPattSeq::TakeTypeIfNone(const char* type_id) {
    // A type that came with the document is kept; the lookup only fills a gap.
    if (!GetModuleType()) SetModuleType(ModuleRegistry::Instance().LookupModule(type_id));
}
