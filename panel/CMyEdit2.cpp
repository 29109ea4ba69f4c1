/*
 * Runs a native edit window whose text, font category and line mode come from three control ends.
 * Open picks the window style and font from the ends and then loads the text, and a later change
 * of the text end reloads it. Typing only sets modified_; the loss of focus turns that mark into
 * one write to the text end. A one-shot box then has its parent delete it, and make_inline_editor
 * builds such boxes for labels.
 */
#include "panel/CMyEdit2.h"

#include "engine/InterfaceObject.h"
#include "panel/CMyTextLabel2.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/skin_text.h"

namespace {
constexpr DWORD window_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | WS_TABSTOP;
constexpr DWORD one_line_style = window_style | ES_AUTOHSCROLL;
constexpr DWORD lines_style = window_style | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
} // namespace

CMyEdit2::CMyEdit2() { SetFlags(uint32_t{VF_ACCEPTS_FOCUS} | uint32_t{VF_FILL_CELL_WIDTH}, true); }

CMyEdit2::~CMyEdit2() {
    Close();
    text_.Disconnect();
    style_.Disconnect();
    line_mode_.Disconnect();
}

bool CMyEdit2::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("Text", DT_TEXT, &text_);
        d.output = true;
        return true;
    case 1: d.SetControl("Style", DT_ENUM, &style_, GetFontCategoryList()); return true;
    default: return false;
    }
}

void CMyEdit2::show_text() {
    if (HasWindow()) SetWindowText(text_.GetValue().c_str());
    // Cleared after the window text is set, because a single-line edit answers SetWindowText with
    // EN_CHANGE, which sets the mark in OnChildNotify. Cleared earlier, a mere load would count as
    // typing.
    modified_ = false;
}

void CMyEdit2::OnControlChanged(generic_control* c) {
    if (c == &text_) show_text();
}

void CMyEdit2::Open() {
    CWnd* parent = parent_window();
    if (!parent) return;
    DWORD style = line_mode_.GetValue() ? lines_style : one_line_style;
    if (TestFlags(VF_READ_ONLY)) style |= ES_READONLY;
    if (!Create(style, GetRectInWindow(), parent, control_id)) return;
    // font_ holds the font for as long as the box may draw with it, since a window keeps only the
    // handle that SetFont gives it.
    font_ = skin_category(GetSkin(), int(style_.GetValue())).GetFont();
    SetFont(font_.get());
    SetMargins(1, 1);
    CVisualOb::Open();
    show_text();
    EnableToolTips(true);
}

CSize CMyEdit2::GetPreferredSize() {
    const CSize c = skin_category(GetSkin(), int(style_.GetValue())).GetCharSize();
    // With no width set and characters 7 pixels wide this gives 6 * 7 + 2 = 44 pixels.
    const int n = width_chars_ != -1 ? width_chars_ : 6;
    return {n * c.cx + 2, c.cy};
}

CString CMyEdit2::GetText() const {
    CString t;
    if (HasWindow()) GetWindowText(t);
    return t;
}

void CMyEdit2::OnChar(unsigned key, unsigned repeat, unsigned flags) {
    // Enter belongs to the text only in a multi-line box. Elsewhere it may move the focus, and a
    // key used that way neither reaches the edit nor sets the mark.
    const bool line_break = key == VK_RETURN && (GetStyle() & ES_MULTILINE);
    if (!line_break && move_focus_on(key)) return;
    CEdit::OnChar(key, repeat, flags);
    modified_ = true;
}

void CMyEdit2::OnSetFocus(CWnd* old) {
    take_visual_focus();
    CEdit::OnSetFocus(old);
    SetSel(0, -1);
    ScrollCaret();
}

void CMyEdit2::OnKillFocus(CWnd* next) {
    handler_guard keep(this); // a one-shot editor is freed once this returns
    CEdit::OnKillFocus(next);
    KillFocus();
    if (modified_) {
        // The mark is dropped before the write, so a further focus loss during SetValue finds
        // nothing left to commit.
        modified_ = false;
        const CString text = GetText();
        text_.SetValue(text);
    }
    if (one_shot_ && !IsDoomed())
        if (CVisualOb* parent = GetParent()) parent->DeleteChild(this);
}

void CMyEdit2::OnLButtonDown(UINT flags, CPoint p) {
    handler_guard keep(this);
    CEdit::OnLButtonDown(flags, p);
    activate();
}

bool CMyEdit2::OnChildNotify(UINT message, WPARAM w, LPARAM, LRESULT*) {
    // EN_CHANGE also catches edits that bring no character message, such as the Delete key or a
    // paste from the context menu.
    if (message == WM_COMMAND && HIWORD(w) == EN_CHANGE) modified_ = true;
    return false;
}

// Returns the editor unopened and without a parent. The caller has to give it one, because the
// one-shot deletion goes through GetParent().
CVisualOb* make_inline_editor(const inline_edit_request& request) {
    auto* editor = new CMyEdit2;
    editor->SetFlags(VF_OWNED_BY_PARENT, true);
    editor->SetRect(request.rect);
    editor->SetOneShot(true);
    if (request.text) editor->Text().Connect(request.text);
    if (request.style) editor->Style().Connect(request.style);
    if (request.multiline) editor->LineMode().Connect(request.multiline);
    return editor;
}
