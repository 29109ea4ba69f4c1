#pragma once
// The panel of a hosted plug-in without an editor: a table with a header
// row ("Name", "Value", "Units") and a row for each of the plug-in's
// parameters: its name (through a name map), its default control (ids from
// 0) and its units text. The program pseudo-parameters get no row.
// UI thread only.

#include "panel/CGroup.h"

class Ctl_VST_Plugin;

class CControlClient_vst1 : public CGroup {
public:
    explicit CControlClient_vst1(Ctl_VST_Plugin* module);
    // Repaints the area it covered, then the children go.
    ~CControlClient_vst1() override;

    // The system window colour under the group's painting.
    void Paint(CDC* dc) override;

private:
    void add_label(const CString& text, int row, int column);
};
