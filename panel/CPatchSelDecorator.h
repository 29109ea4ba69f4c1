#pragma once
// A strip of program controls above a panel: previous and next program,
// the program's name with its list button, a MIDI channel selector, and
// "FILE" and " COPY" buttons for the bank and program menus, each only
// when the module has the parameter it works on. The strip wraps onto
// further 24-pixel rows when the panel is narrow; the panel sits below
// the last row. UI thread only.

#include "framework/gui/gui_types.h"
#include "panel/CPaintObject.h"

#include <vector>

class CPatchSelDecorator : public CPaintObject {
public:
    static constexpr int row_height = 24;
    static constexpr int name_width_chars = 15;
    static constexpr COLORREF button_text_colour = 0x6464;

    // Builds the strip from the module's "Program", "Program Name" and
    // "Channel" parameters.
    explicit CPatchSelDecorator(CDocOb* module);
    // Deletes the panel too, whose owned mark its wrapper cleared.
    ~CPatchSelDecorator() override;

    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children_); }
    // Hands the focus to the first strip control (the last with Shift).
    void SetFocus() override;
    // A new size lays the strip out again; a move only moves.
    void SetRect(const CRect& r) override;
    // The panel's preferred size with the strip's height on top; a
    // selector with no panel yet counts it as 0 x 0.
    CSize GetPreferredSize() override;
    void RemoveChild(CVisualOb* child) override;
    void Paint(CDC* dc) override;

    // Row 0 holds the strip controls in order, row 1 the panel.
    void AddItem(CVisualOb* child, int row, int column);
    void SetSpacing(int column_gap, int row_gap);
    // None until the creator added it.
    CVisualOb* GetPanel();

private:
    struct item {
        CVisualOb* child;
        int row, column;
    };
    // The strip controls' rects for a width, and the strip's height.
    std::vector<std::pair<CVisualOb*, CRect>> lay_out_strip(int width, int* height);
    void drop_departed_items();

    visual_ob_list children_;
    int row_gap_ = 0;
    int column_gap_ = 0;
    std::vector<item> items_;
};
