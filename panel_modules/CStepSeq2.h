#pragma once
// The document half of "Step Sequencer": 32 patterns of up to 32 steps,
// each a note (or a rest), a velocity, a modulation (controller 1) and a
// slide into the next step; one step at a time is edited through the
// "StepNum", "Note", "Velocity", "Modulation" and "Slide" parameters.
// A pattern plays 6 ticks a step: a note sounds 5 ticks, a sliding one is
// held into the next step (legato into a new note, on through the same
// note). UI thread only.

#include "panel_modules/CPattSeq.h"

#include <cstdint>

struct step_record {
    static constexpr int rest = -1;
    // A stored note above 127: kept as a note no engine plays.
    static constexpr int no_such_note = 128;
    int32_t note = 48;
    int32_t velocity = 100;
    int32_t reserved = 1; // stored, no other use
    int32_t modulation = 0;
    bool slide = false;

    // Stored values as the steps hold them.
    static int32_t held_note(int32_t stored);
    static int32_t held_level(int32_t stored); // velocity, modulation
};

class CStepSeq2 : public CPattSeq {
    QV_DECLARE_SERIAL(CStepSeq2)

public:
    // Every pattern 16 default steps, pattern 1 current.
    explicit CStepSeq2(Module_Info* type = nullptr);

    // Controller, note-on and two note-offs a step, one more after the last.
    static constexpr int max_bar_events = 4 * max_steps + 1;
    int MaxBarEvents() const override { return max_bar_events; }

    int GetStepNum() const { return current_step_; }
    // Held within the current pattern's steps.
    void SetStepNum(int step);
    // The edited step of the current pattern; none without one.
    const step_record* EditedStep() const;
    const step_record& StepAt(int pattern, int step) const { return patterns_[pattern][step]; }
    // With a current pattern: the edited step's field, then the engine's copy.
    void SetNote(int note);
    void SetVelocity(int velocity);
    void SetModulation(int modulation);
    void SetSlide(bool on);

    // Holds the edited step within the new count first.
    void SetStepCount(int count) override;
    void RefreshPatternDisplay() override;
    void OnPatternSelected(bool editability_changed) override;
    void GetPatternEvents(int pattern, std::vector<MidiEvent>& events, int32_t& length) const override;
    // The sequencer part, then each pattern's counted steps (note,
    // velocity, modulation, reserved word, from version 23 the slide, at
    // version 14 one more word).
    void Serialize(CArchive& ar) override;

    // Takes an old step sequencer's patterns (its slides off), song, tempo
    // and mode; pattern 0 becomes current.
    void TakeOldPatterns(const int32_t (&counts)[pattern_count], const step_record (&steps)[pattern_count][max_steps],
                         const int (&song)[song_length], float tempo, bool song_mode);

protected:
    void ClearSteps(int pattern) override;
    void CopySteps(int source, int target) override;

private:
    // The edited step, for changes (none without a current pattern).
    step_record* edited();
    void NotifyStepValues() const;

    step_record patterns_[pattern_count][max_steps];
    int current_step_ = 0;
};
