#pragma once
// A parameter of a pattern sequencer document: one of its settings (tempo,
// step, step count, bar, pattern, the edited step's note, velocity,
// modulation and slide, the mode, the beat lamp), one drum step of the
// selected row ("DB") or one drum row ("BB"). The values live in the
// sequencer; the parameter reads them and hands edits to its operations.
// None of them is per program or stored in patch memory. UI thread only.

#include "document/generic_parameter.h"

class CDrumSeq;
class CPattSeq;
class CStepSeq2;

class parameter_sequencer : public generic_parameter {
public:
    enum form_t : int { drum_step = 0, drum_row = 1, setting = 2 };
    // The settings, in their numbering.
    enum setting_t : int {
        bpm = 0,
        step_num = 1,
        step_count = 2,
        bar = 3,
        pattern = 4,
        note = 5,
        velocity = 6,
        modulation = 7,
        mode = 8,
        beat = 9,
        slide = 10,
    };
    // The drum row buttons' colour while their row is selected.
    static constexpr uint32_t selected_row_colour = 0x1E1EFF; // RGB(255, 30, 30)

    // A drum step (index 0..15) or a drum row (0..16).
    parameter_sequencer(CDrumSeq* drum, int form, int index);
    // A setting of the sequencer.
    parameter_sequencer(CPattSeq* sequencer, int setting_number);

    int GetForm() const { return form_; }
    int GetIndex() const { return index_; }

    CString GetName() const override;
    void SetName(const CString&) override {}
    int GetDatatype() const override;
    // Settings 1 to 4 their ranges, "Velocity" and "Modulation" 0..127,
    // "Mode" its two entries; the others none.
    CString GetEnumList() const override;
    CString GetValueText() const override;
    // The value text itself: notes are names, not entries of a list.
    CString GetDisplayText() const override;
    // The text is read as a number (a note name for "Note"); the drum
    // parameters ignore it. Always ends by telling the listeners.
    void SetValueText(const CString& text) override;
    float GetValueNormalised() const override;
    void SetValueNormalised(float x) override;
    // The step parameters need a current pattern, "Bar" song mode.
    bool IsEditable() const override;
    CVisualOb* CreateDefaultControl() override;

    bool IsPerProgram() const override { return false; }
    bool HasOwnName() const override { return false; }
    CString GetHint() const override { return GetName(); }
    CString GetUnits() const override { return CString(); }
    CString GetFileFilter() const override { return CString(); }
    bool IsFileName() const override { return false; }
    void Randomise(gp_array*) override {}
    gp_array* CreateValueArray(int) override { return nullptr; }

private:
    CStepSeq2* step_sequencer() const;
    void set_setting_text(const CString& text);

    int form_;
    CDrumSeq* drum_ = nullptr;     // forms 0 and 1; not owned
    CPattSeq* sequencer_ = nullptr; // form 2; not owned
    int index_;
};
