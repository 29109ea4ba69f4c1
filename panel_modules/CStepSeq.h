#pragma once
// The step sequencer of early documents: patterns in an older layout with
// no pattern interface, so no engine could play it. It is only read: once
// its container is set up it becomes a "Step Sequencer" (CStepSeq2) with
// its step counts, steps (no slides), song, tempo and mode, and its title,
// wires, values and rectangles (ToStepSequencer, bound as the containers'
// old-module converter). UI thread only.

#include "document/CUG.h"
#include "panel_modules/CStepSeq2.h"

#include <cstdint>

class CStepSeq : public CUG {
    QV_DECLARE_SERIAL(CStepSeq)

public:
    explicit CStepSeq(Module_Info* type = nullptr);

    // Loading only: the module's record, the panel rect, the counted
    // patterns (each its counted steps: note, velocity, modulation, the
    // reserved word, at version 14 one more word), the mode and the
    // counted song. Patterns and steps past the tables are read past.
    void Serialize(CArchive& ar) override;
    CRect GetRect(int view_kind) override;
    void SetRect(int view_kind, const CRect& r) override;

    int StepCount(int pattern) const { return counts_[pattern]; }
    const step_record& Step(int pattern, int step) const { return steps_[pattern][step]; }

    // A new "Step Sequencer" holding this one's patterns, song, tempo and
    // mode; none for any other object (or when the type cannot be made).
    static CDocOb* ToStepSequencer(CDocOb* old);

private:
    static constexpr int patterns = CPattSeq::pattern_count, steps = CPattSeq::max_steps;
    bool song_mode_ = false;
    float tempo_ = CPattSeq::default_tempo;
    step_record steps_[patterns][steps];
    int song_[CPattSeq::song_length];
    int32_t counts_[patterns] = {8};
    CRect panel_rect_{10, 10, 100, 100};
};
