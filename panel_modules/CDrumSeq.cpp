/*
 * Keeps each drum pattern as one bit mask per step and turns it into note events for the engine.
 * The selected row picks the bit that GetStep and SetStep touch, and SetStep sends the pattern on
 * after changing it. The step and row parameters are made here, handed to the base class and kept
 * in two lists for lookup and notification. Loading replaces step counts and masks, pattern by
 * pattern.
 */
#include "panel_modules/CDrumSeq.h"

#include "framework/CArchive.h"
#include "panel_modules/parameter_sequencer.h"
#include "panel_modules/sequencer_records.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CDrumSeq, CPattSeq, 1)

namespace {

struct drum_row {
    const char* name;
    int note;
};

// A row's place here is its bit in the stored step words, so reordering the table would change
// what saved patterns play.
const drum_row drum_table[CDrumSeq::row_count] = {
    {"AC", -1}, {"BD", 35}, {"SD", 38}, {"LT", 45}, {"MT", 47}, {"HT", 50}, {"RS", 37}, {"CP", 39}, {"CB", 56},
    {"CR", 49}, {"RD", 51}, {"CH", 42}, {"OH", 46}, {"HC", 62}, {"LC", 64}, {"TB", 54}, {"CL", 75},
};

} // namespace

// Bits by table row: 0x2 is row 1 (BD), 0x6 is rows 1 and 2 (BD and SD), 0x1000 is row 12 (OH).
const uint32_t CDrumSeq::default_groove[step_buttons] = {0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0,
                                                         0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};

const char* CDrumSeq::RowName(int row) {
    return row >= 0 && row < row_count ? drum_table[row].name : "";
}

int CDrumSeq::RowNote(int row) {
    return row >= 0 && row < row_count ? drum_table[row].note : -1;
}

CDrumSeq::CDrumSeq(Module_Info* type) : CPattSeq(type, true) {
    PublishNothing(true);
    for (int p = last_pattern; p >= 0; --p) {
        SetStoredStepCount(p, default_step_count);
        // Clears the whole pattern first, because the groove fills just the first 16 words; the
        // steps after them stay silent.
        ClearSteps(p);
        std::copy(std::begin(default_groove), std::end(default_groove), patterns_[p]);
    }
    auto add = [this](std::vector<parameter_sequencer*>& list, int form, int index) {
        auto* p = new parameter_sequencer(this, form, index);
        AppendOwnParameter(p);
        list.push_back(p);
    };
    // Each parameter's index equals its place in the list, which GetStepParameter and
    // GetRowParameter rely on.
    for (int i = 0; i < step_buttons; ++i) add(steps_, parameter_sequencer::drum_step, i);
    for (int r = 0; r < row_count; ++r) add(rows_, parameter_sequencer::drum_row, r);
    PublishNothing(false);
    SendPatternToDsp();
}

CDrumSeq::~CDrumSeq() {
    // Deleted through the base class, where AppendOwnParameter registered them; the lists hold
    // plain pointers.
    for (parameter_sequencer* p : steps_) DeleteOwnParameter(p);
    for (parameter_sequencer* p : rows_) DeleteOwnParameter(p);
}

parameter_sequencer* CDrumSeq::GetStepParameter(int step) const {
    return step >= 0 && step < step_buttons ? steps_[static_cast<size_t>(step)] : nullptr;
}

parameter_sequencer* CDrumSeq::GetRowParameter(int row) const {
    return row >= 0 && row < row_count ? rows_[static_cast<size_t>(row)] : nullptr;
}

void CDrumSeq::ClearSteps(int pattern) {
    std::fill(std::begin(patterns_[pattern]), std::end(patterns_[pattern]), 0u);
}

void CDrumSeq::CopySteps(int source, int target) {
    std::copy(std::begin(patterns_[source]), std::end(patterns_[source]), std::begin(patterns_[target]));
}

// --- rows and steps ------------------------------------------------------------------------

void CDrumSeq::SelectRow(int row) {
    // The clamp keeps the later shifts by selected_row_ within the 17 row bits: -1 becomes 0 and
    // 20 becomes 16.
    selected_row_ = std::clamp(row, 0, row_count - 1);
    MarkDocumentModified();
    RefreshPatternDisplay();
    SendPatternToDsp();
}

bool CDrumSeq::GetStep(int step) const {
    if (!HasPattern() || step < 0 || step >= max_steps) return false;
    // The shift binds before the mask: word 0x6 gives true for row 2 (6 >> 2 is 1) and false for
    // row 3.
    return (patterns_[CurrentPattern()][step] >> selected_row_ & 1u) != 0;
}

void CDrumSeq::SetStep(int step, bool on) {
    if (!HasPattern() || step < 0 || step >= max_steps) return;
    uint32_t& word = patterns_[CurrentPattern()][step];
    const uint32_t bit = 1u << selected_row_;
    word = on ? word | bit : word & ~bit;
    SendPatternToDsp();
    MarkDocumentModified();
}

void CDrumSeq::RefreshPatternDisplay() {
    CPattSeq::RefreshPatternDisplay();
    for (parameter_sequencer* p : steps_) p->NotifyValueChanged();
    for (parameter_sequencer* p : rows_) p->NotifyValueChanged();
}

void CDrumSeq::OnPatternSelected(bool editability_changed) {
    CPattSeq::OnPatternSelected(editability_changed);
    // Selecting the same row again refreshes the widgets and sends the newly current pattern to
    // the engine.
    SelectRow(selected_row_);
}

void CDrumSeq::GetPatternEvents(int pattern, std::vector<MidiEvent>& events, int32_t& length) const {
    using namespace sequencer_records;
    // Set before the early return, so that a pattern without steps still reports a bar length.
    length = pattern_snapshot::empty_bar_ticks;
    const int count = StepCountOf(pattern);
    if (count < 1) return;
    bar_writer out(events);
    for (int i = 0; i < count; ++i) {
        const uint32_t w = patterns_[pattern][i];
        const int t = ticks_per_step * i;
        // The accent only raises the velocity: word 0x7 plays notes 35 and 38 at 110, word 0x6
        // plays them at 90, and word 0x1 alone plays nothing.
        const int v = (w & 1u << accent_row) ? accent_velocity : velocity;
        // Two passes keep the events in time order: every note-on at t comes before the note-offs
        // at t + 1. Both start at row 1, because the accent row has no note.
        for (int r = 1; r < row_count; ++r)
            if (w >> r & 1u) out.add(t, note_on(RowNote(r), v));
        for (int r = 1; r < row_count; ++r)
            if (w >> r & 1u) out.add(t + 1, note_off(RowNote(r), v));
    }
    length = ticks_per_step * count;
}

void CDrumSeq::Serialize(CArchive& ar) {
    using namespace sequencer_records;
    CPattSeq::Serialize(ar);
    for (int p = 0; p < pattern_count; ++p) {
        const int32_t n = read_count(ar, 4);
        SetStoredStepCount(p, held_step_count(n));
        // Runs to the stored count, not the held one, so the next pattern's count is read from the
        // right place: of 40 words, 32 are kept and 8 only consumed.
        for (int32_t i = 0; i < n; ++i) {
            const int32_t word = read_int(ar);
            if (i < max_steps) patterns_[p][i] = static_cast<uint32_t>(word); // the rest is read past
        }
    }
    TakeTypeIfNone("Drum Sequencer");
}
