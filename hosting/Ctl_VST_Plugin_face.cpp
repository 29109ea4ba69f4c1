// The module's face on the panel: the program selector while the plug-in is
// loaded, "LOAD ERROR" without it, and the time of the library's last
// rewrite once a file update reloaded it.
#include "hosting/Ctl_VST_Plugin.h"

#include "document/CVisualOb.h"
#include "engine/helpers.h"
#include "framework/gui/CDC.h"
#include "panel/SkinFontSelection.h"

namespace {

constexpr COLORREF vst_face_error_colour = RGB(255, 40, 0);
constexpr COLORREF vst_face_arrow_outline = RGB(0, 255, 0);
constexpr COLORREF vst_face_arrow_fill = RGB(0, 155, 0);
// The right edge doubles as the list arrow's right corner, so "EDIT" and the arrow line up on the
// same side.
constexpr int vst_face_edit_right = 126, vst_face_edit_top = 20;
// The list arrow's corners.
constexpr CPoint vst_face_arrow[] = {{118, 2}, {126, 2}, {122, 6}};

} // namespace

void Ctl_VST_Plugin::PopulateVisual(CVisualOb* visual) {
    CUG_with_patches::PopulateVisual(visual);
    CreateWidget(visual);
}

void Ctl_VST_Plugin::Paint(CVisualOb* widget, CDC* dc) {
    if (widget && dc) DrawProgramSelector(widget, dc);
}

void Ctl_VST_Plugin::OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) {
    (void)flags;
    OnSelectorClick(widget, x, y);
}

// The font chosen here serves both the error text and the time line; draw_selector_strip selects
// and restores its own in between.
void Ctl_VST_Plugin::DrawProgramSelector(CVisualOb* widget, CDC* dc) {
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    if (wrapper_.IsLoaded()) {
        draw_selector_strip(widget, dc);
    } else {
        // SetTextColor hands back the colour in use, which is put back below so that the "CREATED"
        // line isn't drawn in the error colour.
        const COLORREF text = dc->SetTextColor(vst_face_error_colour);
        dc->TextOut(0, 20, "LOAD ERROR");
        dc->SetTextColor(text);
    }
    // A negative minute means there is no time to show. Minutes are padded, so hour 9 and minute 5
    // give "CREATED 9:05".
    if (display_minute_ >= 0)
        dc->TextOut(2, 30, CString::Formatted("CREATED %d:%02d", display_hour_, display_minute_));
    font.Restore();
}

// The current program's number and name, "EDIT" (its box opens the panel)
// and the arrow of the program list.
void Ctl_VST_Plugin::draw_selector_strip(CVisualOb* widget, CDC* dc) {
    {
        SkinFontSelection font(widget->GetSkin(), dc, "tty");
        const int n = GetExposedParameterCount();
        // The last two exposed parameters describe the program: n - 2 its name, n - 1 its number
        // counted from 0. With n = 10 and a number text of "4", the name comes from exposed_[8]
        // and the line begins with "  5".
        if (n >= 2 && exposed_[static_cast<size_t>(n - 2)] && exposed_[static_cast<size_t>(n - 1)]) {
            const int program = text_to_int(exposed_[static_cast<size_t>(n - 1)]->GetValueText());
            const CString name = exposed_[static_cast<size_t>(n - 2)]->GetValueText();
            dc->TextOut(0, 0, CString::Formatted("%3d %s", program + 1, name.c_str()));
        }
        // Measured in the selected font so the word ends at x = 126 whatever its width: 24 wide,
        // it starts at 102. OnSelectorClick tests the box kept from this paint.
        const CSize edit = dc->GetTextExtent("EDIT");
        dc->TextOut(vst_face_edit_right - edit.cx, vst_face_edit_top, "EDIT");
        edit_box_ = CRect(vst_face_edit_right - edit.cx, vst_face_edit_top, vst_face_edit_right,
                          vst_face_edit_top + edit.cy);
        font.Restore();
    }
    CPen outline(PS_SOLID, 1, vst_face_arrow_outline);
    CBrush fill(vst_face_arrow_fill);
    CPen* old_pen = dc->SelectObject(&outline);
    CBrush* old_brush = dc->SelectObject(&fill);
    dc->Polygon(vst_face_arrow, 3);
    // The old brush and pen go back before fill and outline are destroyed at the end of the
    // method, as a GDI object must not be deleted while selected.
    dc->SelectObject(old_brush);
    dc->SelectObject(old_pen);
}

void Ctl_VST_Plugin::OnSelectorClick(CVisualOb* widget, int x, int y) {
    if (!wrapper_.IsLoaded()) return;
    if (edit_box_.PtInRect(CPoint(x, y))) OpenPanelView();
    // The hit area is the arrow's bounding rectangle, edges included, not the triangle itself. The
    // parameter count is tested because the list comes from the entry second from the end.
    if (x >= 118 && x <= 126 && y >= 2 && y <= 6 && widget && GetExposedParameterCount() >= 2) {
        const CPoint at = widget->ClientToScreen(CPoint(118, 6));
        widget->ShowListMenu(at.x, at.y, exposed_[static_cast<size_t>(GetExposedParameterCount() - 2)]);
    }
}

void Ctl_VST_Plugin::SetEditorTop(bool top) {
    if (top)
        wrapper_.EditorTop();
    else
        wrapper_.EditorSleep();
}
