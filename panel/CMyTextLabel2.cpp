/*
 * Draws a text in the font, alignment and background of a skin category picked by number, and lets
 * a click swap it for an inline editor. The drawn features are read afresh at each paint, so a
 * change in one of them needs no more than the repaint that OnControlChanged asks for. A click
 * takes two steps: the press captures the mouse, and the release that finds the capture builds a
 * request and passes it to the installed maker. The editor then becomes a child of the panel
 * ancestor, not of the label.
 */
#include "panel/CMyTextLabel2.h"

#include "engine/InterfaceObject.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_constants.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinFontSelection.h"
#include "panel/SkinInfo.h"
#include "panel/skin_text.h"

namespace {
inline_editor_maker g_maker = nullptr;
constexpr int panel_view = 128;
constexpr int inset = 3;
} // namespace

// Null turns inline editing off, and the answer lets a caller put the earlier maker back.
inline_editor_maker set_inline_editor_maker(inline_editor_maker maker) {
    inline_editor_maker old = g_maker;
    g_maker = maker;
    return old;
}

CMyTextLabel2::CMyTextLabel2() {
    // 0x80 as the panel builders expect it of text fields.
    SetFlags(uint32_t(VF_OWNED_BY_PARENT) | VF_FILL_CELL_WIDTH | VF_FILL_CELL_HEIGHT | VF_KEEPS_OWN_SIZE | 0x80u, true);
}

CMyTextLabel2::~CMyTextLabel2() {
    style_.Disconnect();
    text_.Disconnect();
    multiline_.Disconnect();
    mode_.Disconnect();
}

bool CMyTextLabel2::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("Text", DT_TEXT, &text_);
        d.output = true;
        return true;
    case 1: d.SetControl("Style", DT_ENUM, &style_, GetFontCategoryList()); return true;
    case 2: d.SetControl("Mode", DT_ENUM, &mode_, "Normal,Read-Only"); return true;
    case 3: d.SetControl("Multiline", DT_BOOL, &multiline_); return true;
    default: return false;
    }
}

void CMyTextLabel2::OnControlChanged(generic_control* c) {
    // The mode is left out because it alters only what a click does, not what is drawn.
    if (c == &style_ || c == &text_ || c == &multiline_) Repaint();
}

void CMyTextLabel2::Paint(CDC* dc) { paint_text(dc, text_.GetValue()); }

void CMyTextLabel2::paint_text(CDC* dc, const CString& text) {
    const int style = style_.GetValue();
    SkinFontSelection font(GetSkin(), dc, style);
    const SkinFontInfo& category = skin_category(GetSkin(), style);
    CRect r = GetClientRect();
    r.DeflateRect(inset, inset);
    // A negative background means no fill, so whatever was drawn behind the label stays visible.
    if (category.background >= 0) dc->FillSolidRect(r, static_cast<COLORREF>(category.background));
    UINT format = DT_WORDBREAK;
    if (category.flags & SkinFontInfo::flag_centre) format |= DT_CENTER;
    else if (category.flags & SkinFontInfo::flag_right) format |= DT_RIGHT;
    // DT_SINGLELINE overrides the word breaking asked for above, so line breaks count only when
    // Multiline is on.
    if (!multiline_.GetValue()) format |= DT_SINGLELINE;
    dc->DrawText(text, &r, format);
    font.Restore();
}

CSize CMyTextLabel2::number_extent() {
    return skin_text_extent(skin_category(GetSkin(), int(style_.GetValue())), "8888.8");
}

CSize CMyTextLabel2::GetPreferredSize() {
    if (GetViewKind() == panel_view) return {4, 4};
    return number_extent();
}

void CMyTextLabel2::OnPaintLButtonDown(unsigned flags, int x, int y) {
    // The capture doubles as the mark of an editable press. A read-only label takes none, so its
    // release goes to the base class.
    if (!TestFlags(VF_READ_ONLY) && mode_.GetValue() == mode_normal) SetCapture();
    CPaintObject::OnPaintLButtonDown(flags, x, y);
}

void CMyTextLabel2::OnPaintLButtonUp(unsigned flags, int x, int y) {
    if (GetCapture() != this) {
        CPaintObject::OnPaintLButtonUp(flags, x, y);
        return;
    }
    ReleaseCapture();
    start_inline_edit();
}

void CMyTextLabel2::start_inline_edit() {
    CVisualOb* host = FindPanelAncestor();
    if (!g_maker || !host) return;
    inline_edit_request req;
    // The scroll offset turns the mapped corner into a place in the host's scrolled content: a
    // corner at (40, 20) with an offset of (0, 100) gives (40, 120).
    const CPoint origin = MapPointTo(host, CPoint()) + host->GetScrollOffset();
    req.rect = CRect(origin, GetRect().Size());
    req.text = text_.GetFeature();
    req.style = style_.GetFeature();
    req.multiline = multiline_.GetFeature();
    CVisualOb* editor = g_maker(req);
    if (!editor) return;
    // The rect is in the host's coordinates, so the host has to be the parent before the editor
    // opens and is activated.
    host->AdoptChild(editor, true);
    editor->Open();
    host->OnChildActivated(editor, true);
}

// The base constructor has already set this flag. Clearing it here lets the label keep its own
// height.
CMyTextLabel3::CMyTextLabel3() { SetFlags(VF_FILL_CELL_HEIGHT, false); }

CSize CMyTextLabel3::GetPreferredSize() {
    const CSize s = number_extent();
    // The 6 makes up for the inset of 3 on both sides in paint_text: a 30 x 12 number asks for 36
    // x 18, which deflates back to 30 x 12.
    return {s.cx + 6, s.cy + 6};
}
