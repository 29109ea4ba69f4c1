/*
 * Shows a text in a small modeless box that holds its own copy of it. open creates the window,
 * OnInitDialog adds the controls and fills in the text, and once made the box deletes itself on
 * closing. show_about_box feeds it the document's text.
 */
#include "shell/dlg_vst_about.h"

#include "framework/gui/window_manager.h"
#include "shell/CCorvaluneDocBase.h"
#include "framework/message_box.h"
#include "shell/dialog_units.h"

using dialog_units::rect;

namespace {

constexpr int width_units = 186, height_units = 167;

} // namespace

dlg_vst_about* dlg_vst_about::open(const CString& text, CWnd* owner) {
    if (text.IsEmpty() || !qv::gui::started()) return nullptr;
    auto* box = new dlg_vst_about(text);
    // Holds back the delete in PostNcDestroy, so a box whose creation fails is still valid for the
    // test and the delete below.
    box->creating_ = true;
    const bool made = box->CreateModeless("", dialog_units::centred_over(owner, width_units, height_units, CPoint(40, 40)), owner, WS_POPUP | WS_BORDER | WS_VISIBLE);
    box->creating_ = false;
    if (made) return box;
    if (box->GetSafeHwnd()) box->DestroyWindow();
    delete box;
    return nullptr;
}

bool dlg_vst_about::OnInitDialog() {
    dialog_units::make_font(font_);
    const bool made =
        field_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                          ES_AUTOVSCROLL,
                      rect(7, 7, 172, 139), this, text_id) &&
        ok_.Create("OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, rect(129, 149, 50, 14), this, qv::IDOK) &&
        line_.Create(interface_line, WS_CHILD | WS_VISIBLE | SS_LEFT, rect(7, 152, 118, 9), this);
    if (!made) {
        DestroyWindow();
        return false;
    }
    for (CWnd* w : {static_cast<CWnd*>(&field_), static_cast<CWnd*>(&ok_), static_cast<CWnd*>(&line_)})
        w->SetFont(&font_, false);
    field_.SetWindowText(text_.c_str());
    ok_.SetFocus();
    // By the usual dialog convention, false says the focus has been set here, so it stays on OK
    // instead of going to the text field, the first tab stop.
    return false;
}

void show_about_box(document_services* document, CWnd* owner) {
    // A null document or one of another class gives null here, and no box opens.
    auto* doc = dynamic_cast<CCorvaluneDocBase*>(document);
    if (doc) dlg_vst_about::open(doc->GetAboutText(), owner);
}
