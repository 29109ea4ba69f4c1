/*
 * Shows a bitmap button whose press asks the application's file services for a name and writes the
 * answer to the watched parameter. The parameter supplies the file kind when it is attached and
 * the starting name whenever its value changes. The answer arrives through a callback that may
 * outlive the button, so it checks a lifetime token first.
 */
#include "panel/CMyBrowseButton.h"

#include "document/CUG_with_patches.h"
#include "document/document_services.h"
#include "document/generic_parameter.h"
#include "framework/resources.h"

namespace {
const unsigned char face_png[] = {
#include "browse_button.png.inc"
};
const qv::resource_registration face("BITMAP", CMyBrowseButton::IDB_BROWSE_BTNU, face_png, sizeof face_png);

constexpr DWORD button_style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
} // namespace

CMyBrowseButton::CMyBrowseButton() = default;

CMyBrowseButton::~CMyBrowseButton() { Close(); }

void CMyBrowseButton::Watch(generic_parameter* p) {
    ParamWatcher::Watch(p);
    // Without a parameter the last file kind stays, "wav" at first.
    if (p) file_type_ = p->GetFileFilter();
}

void CMyBrowseButton::OnValueChanged() {
    if (generic_parameter* p = GetWatched()) file_name_ = p->GetValueText();
}

void CMyBrowseButton::Open() {
    CWnd* parent = parent_window();
    if (!parent || !Create("", button_style, GetRectInWindow(), parent, control_id)) return;
    LoadBitmaps(IDB_BROWSE_BTNU);
    CVisualOb::Open();
    OnValueChanged();
}

void CMyBrowseButton::OnLButtonDown(UINT, CPoint) {
    handler_guard keep(this);
    activate();
    // Activating can doom the button, so the dialog is asked for only if it survived.
    if (!IsDoomed()) browse();
}

void CMyBrowseButton::browse() {
    document_services* doc = GetDocument();
    application_services* app = doc ? doc->GetApplication() : nullptr;
    fx_file_services* files = app ? app->GetFileServices() : nullptr;
    if (!files) return;
    // The token expires with the button, so the callback can tell before it touches any member.
    std::weak_ptr<char> alive = alive_;
    files->BrowseForFile(true, file_type_, file_name_, [this, alive](bool chosen, const CString& path) {
        if (!chosen || alive.expired()) return;
        if (generic_parameter* p = GetWatched()) p->SetValueText(path);
    });
}
