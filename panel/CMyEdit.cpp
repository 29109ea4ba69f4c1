/*
 * Edits a parameter's value as text in a single-line window. The parameter's value is shown on
 * opening and on each change, and typed text is written back when the focus leaves, but only if it
 * was modified. That flag is set by typing and by change notifications, and cleared whenever the
 * code itself sets the text.
 */
#include "panel/CMyEdit.h"

#include "document/generic_parameter.h"
#include "engine/InterfaceObject.h"
#include "engine/helpers.h"
#include "panel/SkinFontInfo.h"
#include "panel/skin_text.h"

namespace {
constexpr DWORD edit_style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
} // namespace

CMyEdit::CMyEdit(int style) : value_kind_(style) {
    // Text fields stretch with their cell; other kinds keep their width and are centred.
    SetFlags(VF_ACCEPTS_FOCUS | (style == DT_TEXT ? uint32_t(VF_FILL_CELL_WIDTH) : VF_CENTRE_IN_CELL), true);
}

CMyEdit::CMyEdit(const CRect& rect, int style) : CMyEdit(style) { SetRect(rect); }

CMyEdit::~CMyEdit() { Close(); }

void CMyEdit::Watch(generic_parameter* p) {
    SetFlags(VF_TOOL_TIP, true);
    ParamWatcher::Watch(p);
    // The parameter's type replaces the one given at construction and so sets the default width.
    if (p) value_kind_ = p->GetDatatype();
}

void CMyEdit::show_value() {
    if (generic_parameter* p = GetWatched(); p && HasWindow()) SetWindowText(p->GetValueText().c_str());
    // Setting the text raises EN_CHANGE, which marks the field as modified, so the flag must be
    // cleared after it.
    modified_ = false;
}

void CMyEdit::OnValueChanged() { show_value(); }

void CMyEdit::OnEditableChanged() {
    if (generic_parameter* p = GetWatched()) SetReadOnly(!p->IsEditable());
}

void CMyEdit::Open() {
    CWnd* parent = parent_window();
    if (!parent) return;
    const DWORD style = edit_style | (TestFlags(VF_READ_ONLY) ? ES_READONLY : 0);
    if (!Create(style, GetRectInWindow(), parent, control_id)) return;
    font_ = skin_category_font(GetSkin(), "control_edit");
    SetFont(font_.get());
    SetMargins(1, 1);
    CVisualOb::Open();
    // Needs the window: a parameter's editable state overrides the style chosen above.
    OnEditableChanged();
    show_value();
    EnableToolTips(true);
}

CString CMyEdit::GetToolTipText() {
    generic_parameter* p = GetWatched();
    return p ? p->GetHint() : CString();
}

CSize CMyEdit::GetPreferredSize() {
    const CSize c = skin_category(GetSkin(), "control_edit").GetCharSize();
    // -1 means that the kind decides: at 7 pixels a character, text gets 6 * 7 + 2 = 44.
    const int n = width_chars_ != -1 ? width_chars_ : value_kind_ == DT_TEXT ? 6 : 4;
    return {n * c.cx + 2, c.cy};
}

void CMyEdit::SetText(const CString& text) {
    if (HasWindow()) SetWindowText(text.c_str());
    modified_ = false;
}

void CMyEdit::SetInt(int value) { SetText(int_to_text(value)); }

CString CMyEdit::GetText() const {
    CString t;
    // Without a window the text is empty.
    if (HasWindow()) GetWindowText(t);
    return t;
}

int CMyEdit::GetInt() const { return text_to_int(GetText(), 10); }

void CMyEdit::SetReadOnly(bool read_only) {
    SetFlags(VF_READ_ONLY, read_only);
    if (HasWindow()) CEdit::SetReadOnly(read_only);
}

void CMyEdit::CommitText() {
    if (generic_parameter* p = GetWatched()) p->SetValueText(GetText());
}

void CMyEdit::OnChar(unsigned key, unsigned repeat, unsigned flags) {
    // A key that moves the focus is used up here and neither enters the text nor marks it
    // modified.
    if (move_focus_on(key)) return;
    CEdit::OnChar(key, repeat, flags);
    modified_ = true;
}

void CMyEdit::OnSetFocus(CWnd* old) {
    take_visual_focus();
    CEdit::OnSetFocus(old);
    // Selects everything, so typing replaces the old value.
    SetSel(0, -1);
    ScrollCaret();
}

void CMyEdit::OnKillFocus(CWnd* next) {
    handler_guard keep(this);
    CEdit::OnKillFocus(next);
    KillFocus();
    if (!modified_) return;
    // Cleared before the write, so a further loss of focus during it does not commit the text
    // again.
    modified_ = false;
    CommitText();
}

void CMyEdit::OnLButtonDown(UINT flags, CPoint p) {
    handler_guard keep(this);
    CEdit::OnLButtonDown(flags, p);
    // Comes last, since activating may remove the field; the guard keeps the object until the
    // handler returns.
    activate();
}

bool CMyEdit::OnChildNotify(UINT message, WPARAM w, LPARAM, LRESULT*) {
    // Also catches changes that send no character, such as a paste from the menu. Returning false
    // leaves the message for others to handle.
    if (message == WM_COMMAND && HIWORD(w) == EN_CHANGE) modified_ = true;
    return false;
}
