/*
 * Adds notes, levels and slides to the pattern sequencer and turns them into timed MIDI events.
 * The edit methods work on one step, chosen by the current pattern and current_step_, and then
 * send the engine a fresh copy; building that copy calls back into GetPatternEvents for each
 * pattern. Changing the pattern or step re-announces the step values, since the same widgets then
 * show another record. Patterns arrive from a document through Serialize or from the older class
 * through TakeOldPatterns.
 */
#include "panel_modules/CStepSeq2.h"

#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "panel_modules/parameter_sequencer.h"
#include "panel_modules/sequencer_records.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CStepSeq2, CPattSeq, 1)

namespace {

constexpr int first_version_with_slide = 23;
constexpr int step_seq2_version_with_extra_word = 14;
// A note without slide sounds from tick t to t + 5, leaving one tick of silence before the next
// step at t + 6.
constexpr int note_length = 5; // ticks of a step's six

} // namespace

int32_t step_record::held_note(int32_t stored) {
    // Negative input of whatever size becomes the one rest value; large input is capped at
    // no_such_note.
    return stored < 0 ? rest : std::min(stored, no_such_note);
}

int32_t step_record::held_level(int32_t stored) {
    return std::clamp(stored, 0, 127);
}

CStepSeq2::CStepSeq2(Module_Info* type) : CPattSeq(type, false) {
    PublishNothing(true);
    using s = parameter_sequencer;
    for (int n : {s::step_num, s::note, s::velocity, s::modulation, s::slide}) AddSetting(new parameter_sequencer(this, n));
    for (int p = last_pattern; p >= 0; --p) {
        SetStoredStepCount(p, default_step_count);
        ClearSteps(p);
    }
    PublishNothing(false);
    // One copy now replaces those held back while the tables were being filled.
    SendPatternToDsp();
}

void CStepSeq2::ClearSteps(int pattern) {
    std::fill(std::begin(patterns_[pattern]), std::end(patterns_[pattern]), step_record());
}

void CStepSeq2::CopySteps(int source, int target) {
    std::copy(std::begin(patterns_[source]), std::end(patterns_[source]), std::begin(patterns_[target]));
}

// --- the edited step ---------------------------------------------------------------------

step_record* CStepSeq2::edited() {
    if (!HasPattern()) return nullptr;
    // Held to the table, not to the step count, so the index is valid even where the pattern is
    // shorter.
    return &patterns_[CurrentPattern()][std::clamp(current_step_, 0, max_steps - 1)];
}

const step_record* CStepSeq2::EditedStep() const {
    // The cast only shares the lookup; edited() changes nothing and the result is const again.
    return const_cast<CStepSeq2*>(this)->edited();
}

void CStepSeq2::SetStepNum(int step) {
    if (HasPattern()) {
        // With 16 steps a request for 20 selects step 15.
        current_step_ = std::clamp(step, 0, std::max(GetStepCount() - 1, 0));
        NotifyStepValues();
    }
    // Told even without a pattern, so that a widget that asked for a step goes back to the one
    // still held.
    NotifySetting(parameter_sequencer::step_num);
}

void CStepSeq2::SetNote(int note) {
    step_record* s = edited();
    if (!s) return;
    s->note = step_record::held_note(note);
    SendPatternToDsp();
}

void CStepSeq2::SetVelocity(int velocity) {
    step_record* s = edited();
    if (!s) return;
    // Above 127 it would spill into the next byte of the message.
    s->velocity = step_record::held_level(velocity);
    SendPatternToDsp();
}

void CStepSeq2::SetModulation(int modulation) {
    step_record* s = edited();
    if (!s) return;
    s->modulation = step_record::held_level(modulation);
    SendPatternToDsp();
}

void CStepSeq2::SetSlide(bool on) {
    step_record* s = edited();
    if (!s) return;
    s->slide = on;
    SendPatternToDsp();
}

void CStepSeq2::NotifyStepValues() const {
    using s = parameter_sequencer;
    for (int n : {s::note, s::velocity, s::modulation, s::slide}) NotifySetting(n);
}

// --- operations ----------------------------------------------------------------------------

void CStepSeq2::SetStepCount(int count) {
    if (HasPattern()) {
        // Uses the requested count because the stored one changes only in the base call below.
        // Shortening to 8 with step 12 selected moves the selection to 7.
        current_step_ = std::clamp(current_step_, 0, std::clamp(count, 1, max_steps) - 1);
        NotifySetting(parameter_sequencer::step_num);
    }
    CPattSeq::SetStepCount(count);
}

void CStepSeq2::RefreshPatternDisplay() {
    CPattSeq::RefreshPatternDisplay();
    NotifyStepValues();
}

void CStepSeq2::OnPatternSelected(bool editability_changed) {
    CPattSeq::OnPatternSelected(editability_changed);
    // The current pattern has already changed, so the values announced from here are those of the
    // new pattern's first step.
    SetStepNum(0);
    if (!editability_changed) return;
    using s = parameter_sequencer;
    for (int n : {s::step_num, s::note, s::velocity, s::modulation, s::slide, s::step_count}) NotifySettingEditable(n);
}

void CStepSeq2::GetPatternEvents(int pattern, std::vector<MidiEvent>& events, int32_t& length) const {
    using namespace sequencer_records;
    length = pattern_snapshot::empty_bar_ticks;
    const int count = StepCountOf(pattern);
    if (count < 1) return;
    bar_writer out(events);
    int32_t t = 0;
    const step_record* held = nullptr; // a sliding step whose note is still on
    // No level is negative, so the first step always sends its modulation; later steps send it
    // only on a change.
    int last_modulation = -1;
    for (int i = 0; i < count; ++i, t += ticks_per_step) {
        const step_record& s = patterns_[pattern][i];
        if (s.modulation != last_modulation) {
            out.add(t, modulation(s.modulation));
            last_modulation = s.modulation;
        }
        if (s.note < 0) {
            // A rest ends a sliding note at the rest's own start.
            if (held) out.add(t, note_off(held->note, held->velocity));
            held = nullptr;
            continue;
        }
        // The same note held from a slide goes on.
        if (!held || held->note != s.note) {
            // The new note's on is added before the held note's off at the same tick, so a slide
            // leaves no gap. When the note is the same, neither is added and the first velocity
            // stays in force.
            out.add(t, note_on(s.note, s.velocity));
            if (held) out.add(t, note_off(held->note, held->velocity));
        }
        held = nullptr;
        // A sliding step leaves its note off to the next step. Otherwise it is set now: step 2
        // starts at tick 12 and ends at 17.
        if (s.slide)
            held = &s;
        else
            out.add(t + note_length, note_off(s.note, s.velocity));
    }
    // No step follows to end a slide on the last one, so the bar grows by a tick: 16 steps end at
    // 96, the note off and the length become 97.
    if (held) {
        out.add(t + 1, note_off(held->note, held->velocity));
        length = t + 1;
    } else {
        length = t;
    }
}

// --- reading and old documents ----------------------------------------------------------------

void CStepSeq2::Serialize(CArchive& ar) {
    using namespace sequencer_records;
    CPattSeq::Serialize(ar);
    const int v = document_file_version();
    // Gives 20 bytes for version 14 (extra word) and from 23 on (slide), otherwise 16.
    const uint64_t step_bytes = 16 + (v >= first_version_with_slide ? 4 : 0) + (v == step_seq2_version_with_extra_word ? 4 : 0);
    for (int p = 0; p < pattern_count; ++p) {
        const int32_t n = read_count(ar, step_bytes);
        // Only the kept count is limited; the loop still consumes all n stored steps, or the next
        // pattern would start at the wrong place.
        SetStoredStepCount(p, held_step_count(n));
        for (int32_t i = 0; i < n; ++i) {
            step_record s;
            s.note = step_record::held_note(read_int(ar));
            s.velocity = step_record::held_level(read_int(ar));
            s.modulation = step_record::held_level(read_int(ar));
            s.reserved = read_int(ar);
            if (v >= first_version_with_slide) s.slide = read_int(ar) != 0;
            if (v == step_seq2_version_with_extra_word) read_int(ar);
            if (i < max_steps) patterns_[p][i] = s; // the rest is read past
        }
    }
    current_step_ = 0;
    TakeTypeIfNone("Step Sequencer");
}

void CStepSeq2::TakeOldPatterns(const int32_t (&counts)[pattern_count],
                                const step_record (&steps)[pattern_count][max_steps], const int (&song)[song_length],
                                float tempo, bool song_mode) {
    for (int p = 0; p < pattern_count; ++p) {
        SetStoredStepCount(p, sequencer_records::held_step_count(counts[p]));
        for (int i = 0; i < max_steps; ++i) {
            patterns_[p][i] = steps[p][i];
            patterns_[p][i].slide = false;
        }
    }
    // The old class kept no current pattern; its first is the one in use.
    TakeOldState(song, tempo, song_mode, 0);
    current_step_ = 0;
    // TakeOldState told nobody, so the engine's copy is sent here, after steps, song and tempo are
    // all in place.
    SendPatternToDsp();
}
