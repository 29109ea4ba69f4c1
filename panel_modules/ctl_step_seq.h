#pragma once
// The face of a pattern sequencer (CPattSeq) on the panel: a grid that,
// when it opens, lays out its parameters' default widgets with labels and
// the "Clear" and "Copy" buttons, one layout for the step sequencer and
// one for the drum sequencer (row buttons, and the 16 step buttons
// overlapping by two pixels). It draws nothing itself; the widgets watch
// the parameters. Its rect is the document's panel rect. UI thread only.

#include "panel/CGroup.h"

class CPattSeq;

class ctl_step_seq : public CGroup {
public:
    static constexpr uint32_t face_flags = 0x700; // owned, drag-movable, repaints on notices
    static constexpr int step_button_gap = -2;

    ctl_step_seq(CPattSeq* sequencer, bool drum_mode);
    ~ctl_step_seq() override;

    // The layout, sized to it at the document's panel place, then opens.
    void Open() override;
    // Also stores the rect in the document.
    void SetRect(const CRect& r) override;

private:
    CGroup* make_group(CGroup* in, int row, int column, int tab_order);
    void add(CGroup* group, CVisualOb* child, int row, int column, int tab_order = -1);
    void add_label(CGroup* group, const char* text, int row, int column);
    void add_setting(CGroup* group, int setting, int row, int column, int tab_order = -1);
    void fill_controls(CGroup* controls);
    void fill_steps(CGroup* steps);
    void fill_drums(CGroup* rows, CGroup* buttons);

    CPattSeq* sequencer_; // not owned; also the shown object, so it goes first
    bool drum_mode_;
};
