#pragma once
// Labels driven by features alone: the text, its font category (by
// number), one or several lines, and whether a click edits the text in
// place. The inline editor is a class of its own, made through a maker its
// class installs; without one a click edits nothing. CMyTextLabel3 is the
// same label sized for a short number. UI thread only.

#include "document/control.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "panel/CPaintObject.h"

#include <cstdint>

class CMyTextLabel2;

// What an inline editor over a label is made from: its rect in the
// coordinates of the parent that will adopt it, and the features it edits
// (the label's Text, Style and Multiline ends are bound to them; any may be
// a placeholder). The editor made is one-shot: it writes its text back when
// it loses the focus, only when changed, and then deletes itself.
struct inline_edit_request {
    CRect rect;
    generic_feature* text = nullptr;
    generic_feature* style = nullptr;
    generic_feature* multiline = nullptr;
};
using inline_editor_maker = CVisualOb* (*)(const inline_edit_request& request);
// Answers the previous maker.
inline_editor_maker set_inline_editor_maker(inline_editor_maker maker);

class CMyTextLabel2 : public CPaintObject, public has_features {
public:
    enum : short { mode_normal = 0, mode_read_only = 1 };

    CMyTextLabel2();
    ~CMyTextLabel2() override;

    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

    bool AcceptsMouse() override { return true; }
    void Paint(CDC* dc) override;
    // Panel objects give it its rect in the panel view.
    CSize GetPreferredSize() override;
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void OnPaintLButtonUp(unsigned flags, int x, int y) override;

    control_addin<short, MetaData_enum>& Style() { return style_; }
    control_addin<CString, MetaData_filename>& Text() { return text_; }
    control_addin<bool, MetaData_none>& Multiline() { return multiline_; }
    control_std<short, MetaData_enum>& Mode() { return mode_; }

protected:
    // The extent of "8888.8" in the style's font.
    CSize number_extent();
    // The text drawn as the label draws its own.
    void paint_text(CDC* dc, const CString& text);

private:
    void start_inline_edit();

    control_addin<short, MetaData_enum> style_{this};
    control_addin<CString, MetaData_filename> text_{this};
    control_addin<bool, MetaData_none> multiline_{this};
    control_std<short, MetaData_enum> mode_;
};

class CMyTextLabel3 : public CMyTextLabel2 {
public:
    CMyTextLabel3();
    CSize GetPreferredSize() override;
};
