#pragma once
// The document half of the pattern sequencers ("Step Sequencer",
// CStepSeq2; "Drum Sequencer", CDrumSeq): 32 patterns' step counts, a song
// of 100 bars, the current pattern and bar, the tempo, the mode and the
// beat lamp, shown as parameters (parameter_sequencer) on its panel face
// (ctl_step_seq). A stored plain CPattSeq has no steps: it plays empty
// bars.
//
// The engine half (ug_step_sequencer) never reads the document: every edit
// that changes what it plays hands it a whole copy (SendPatternToDsp, see
// engine/pattern_snapshot.h), which it takes at its next bar start, and
// its tempo, which it takes at its next tick. Copying patterns sends
// nothing: the engine plays what it had until the next edit.
//
// UI thread only.

#include "document/CControl.h"
#include "engine/Notifier.h"
#include "engine/pattern_snapshot.h"
#include "panel/pattern_commands.h"
#include "panel/pattern_copy_target.h"

#include <cstdint>
#include <vector>

class CArchive;
class CVisualOb;
class parameter_sequencer;

class CPattSeq : public CControl, public pattern_source, public pattern_commands, public pattern_copy_target {
    QV_DECLARE_SERIAL(CPattSeq)

public:
    static constexpr int pattern_count = 32;
    static constexpr int max_steps = 32;
    static constexpr int song_length = pattern_snapshot::song_length;
    static constexpr int last_pattern = pattern_count - 1;
    static constexpr int last_bar = song_length - 1;
    static constexpr int default_step_count = 16;
    static constexpr int ticks_per_step = 6;
    static constexpr float default_tempo = 120.0f;

    explicit CPattSeq(Module_Info* type = nullptr, bool drum_mode = false);
    ~CPattSeq() override;

    // --- state ---------------------------------------------------------------
    bool IsDrumMode() const { return drum_mode_; }
    float GetTempo() const { return tempo_; }
    int GetBar() const { return bar_; }
    bool IsSongMode() const { return song_mode_; }
    // -1 for none.
    int CurrentPattern() const { return current_pattern_; }
    bool HasPattern() const { return current_pattern_ >= 0; }
    // The current pattern's step count; 0 without one.
    int GetStepCount() const { return StepCountOf(current_pattern_); }
    // 0 for a number outside the patterns.
    int StepCountOf(int pattern) const;
    // -1 for an empty entry or a bar outside the song.
    int GetSongEntry(int bar) const;
    // 1 while the engine's beat lamp is lit.
    float GetBeat() const { return beat_; }
    // The setting's parameter (parameter_sequencer::setting_t); none for a
    // number the class has none of.
    parameter_sequencer* GetSetting(int number) const;

    // --- operations ------------------------------------------------------------
    // A tempo that is not a number is ignored.
    void SetTempo(double bpm);
    // Above 31 gives 31, negative no pattern. In song mode it becomes the
    // current bar's song entry.
    void SetPattern(int pattern);
    // Held within 0..99; the bar's song entry becomes the pattern.
    void SetBar(int bar);
    void SetSongMode(bool on);
    // The current pattern's, held within 1..32.
    virtual void SetStepCount(int count);
    // The parameters that show the pattern tell their widgets.
    virtual void RefreshPatternDisplay();
    virtual void OnPatternSelected(bool editability_changed);
    // The engine's copy: every pattern's events, the song, the mode, the
    // current pattern and the tempo; the tempo to each engine object too.
    // The argument is not used.
    void SendPatternToDsp(int pattern = 0);
    // The pattern's bar: its events (appended) and length in ticks. A
    // number below 0 or without steps is an empty bar of 6 ticks.
    virtual void GetPatternEvents(int pattern, std::vector<MidiEvent>& events, int32_t& length) const;
    virtual void SelectRow(int) {}

    // --- pattern_commands, pattern_copy_target -----------------------------------
    // With a current pattern: 16 steps of the defaults; refresh (non-zero)
    // tells the widgets.
    void ClearPattern(int refresh) override;
    // The copy dialog over the panel's window, proposing the current
    // pattern into the next.
    void CopyPatternDialog(CWnd* owner) override;
    int GetCurrentPattern() override { return current_pattern_; }
    // Patterns first..last of 0..31 take the source's step count and steps;
    // a source outside 0..31 copies nothing. The engine is not told.
    void CopyPattern(int source, int first, int last) override;
    Notifier* GetCopyTargetNotifier() override { return &going_; }

    // --- pattern_source --------------------------------------------------------------
    int MaxBarEvents() const override { return 0; }
    pattern_snapshot_exchange& GetPatternSnapshots() override { return snapshots_; }
    pattern_source* GetPatternSource() override { return this; }

    // --- CControl, CUG ---------------------------------------------------------------
    // Loading only: the control's record, then (below version 18, 16 bytes
    // skipped) a skipped word, the tempo, the mode, the counted song, from
    // version 25 the current pattern; the subclasses' patterns follow.
    void Serialize(CArchive& ar) override;
    // Kind 128: the sequencer panel.
    CVisualOb* CreateVisual(int view_kind) override;
    void PopulateVisual(CVisualOb* visual) override;
    // A song rewinds to bar 0, then the engine gets its copy.
    ug_base* CreateDspObject() override;
    // The engine's beat lamp; in song mode the bar follows its position.
    void Refresh() override;

protected:
    // Parameters in creation order (owned through the module's list).
    parameter_sequencer* AddSetting(parameter_sequencer* p);
    void NotifySetting(int number) const;
    void NotifySettingEditable(int number) const;
    // The class's patterns (subclasses): cleared to their defaults, copied.
    virtual void ClearSteps(int) {}
    virtual void CopySteps(int, int) {}
    // The step counts, for the subclasses' readers.
    void SetStoredStepCount(int pattern, int count) { step_counts_[pattern] = count; }
    // An old document's sequencer state, taken without telling anyone.
    void TakeOldState(const int (&song)[song_length], float tempo, bool song_mode, int current_pattern);
    // While constructing: edits publish nothing until the object is whole.
    void PublishNothing(bool on) { quiet_ = on; }
    // The module type of classes stored without one.
    void TakeTypeIfNone(const char* type_id);

private:
    void read_sequencer_part(CArchive& ar);
    // Engine objects of this document (the DSP object and its clones).
    void set_engine_tempo();

    int bar_ = 0;
    bool song_mode_ = false;
    float tempo_ = default_tempo;
    int song_[song_length];
    int step_counts_[pattern_count] = {};
    int current_pattern_ = 1;
    bool drum_mode_;
    float beat_ = 0.0f;
    std::vector<parameter_sequencer*> settings_; // by setting number; not owned
    pattern_snapshot_exchange snapshots_;
    std::vector<MidiEvent> scratch_; // one bar while a copy is built
    bool quiet_ = false;
    Notifier2 going_;              // tells an open copy dialog when this goes
};
