#pragma once
// The document half of "Drum Sequencer": 32 patterns of up to 32 steps,
// each a word whose bit r says that row r plays (row 0 is the accent: the
// step's notes at velocity 110 instead of 90). Each row plays one note
// (the drum table) for one tick. The panel edits one row at a time: 16
// "DB" step parameters show and set the selected row's bits, 17 "BB" row
// parameters select a row. UI thread only.

#include "panel_modules/CPattSeq.h"

#include <cstdint>
#include <vector>

class CDrumSeq : public CPattSeq {
    QV_DECLARE_SERIAL(CDrumSeq)

public:
    static constexpr int row_count = 17;
    static constexpr int step_buttons = 16;
    static constexpr int accent_row = 0;
    static constexpr int velocity = 90, accent_velocity = 110;
    // Every pattern starts as this groove of 16 steps: kick on 0 and 8,
    // kick and snare on 4 and 12, open hi-hat on 2, 6, 10 and 14.
    static const uint32_t default_groove[step_buttons];

    // The row's two-letter name and note (none, -1, for the accent).
    static const char* RowName(int row);
    static int RowNote(int row);

    // Every pattern the default groove, pattern 1 current, row 1 selected.
    explicit CDrumSeq(Module_Info* type = nullptr);
    ~CDrumSeq() override;

    // Every row's note-on and note-off on every step.
    static constexpr int max_bar_events = max_steps * 2 * (row_count - 1);
    int MaxBarEvents() const override { return max_bar_events; }

    int GetSelectedRow() const { return selected_row_; }
    // Held within the rows; the widgets show its steps.
    void SelectRow(int row) override;
    // The selected row at that step of the current pattern (false without
    // one); setting it sends the engine its copy.
    bool GetStep(int step) const;
    void SetStep(int step, bool on);
    uint32_t StepWord(int pattern, int step) const { return patterns_[pattern][step]; }
    void SetStepWord(int pattern, int step, uint32_t word) { patterns_[pattern][step] = word; }

    void RefreshPatternDisplay() override;
    void OnPatternSelected(bool editability_changed) override;
    void GetPatternEvents(int pattern, std::vector<MidiEvent>& events, int32_t& length) const override;
    // The sequencer part, then each pattern's counted step words.
    void Serialize(CArchive& ar) override;

    parameter_sequencer* GetStepParameter(int step) const;
    parameter_sequencer* GetRowParameter(int row) const;

protected:
    void ClearSteps(int pattern) override;
    void CopySteps(int source, int target) override;

private:
    uint32_t patterns_[pattern_count][max_steps] = {};
    int selected_row_ = 1;
    std::vector<parameter_sequencer*> steps_, rows_; // not owned
};
