#pragma once
// The plug-in's about box: the patch's about text in a read-only field,
// "OK", and the line naming the plug-in interface along the bottom. It is
// a modeless dialog of the window layer, owned by the panel's window (so it
// closes with the editor), and keeps its own copy of the text. Several may
// be open at once. UI thread only.

#include "framework/gui/CButton.h"
#include "framework/gui/CDialog.h"
#include "framework/gui/CEdit.h"
#include "framework/gui/CFont.h"
#include "framework/gui/CStatic.h"

class document_services;

class dlg_vst_about : public CDialog {
public:
    static constexpr int text_id = 1055;
    static constexpr const char* interface_line = "VST Plugin Technology by Steinberg";

    // Opens a box with the text over the owner (may be none); none for an
    // empty text or a window the layer refuses. The box deletes itself when
    // it closes.
    static dlg_vst_about* open(const CString& text, CWnd* owner);

    const CString& GetText() const { return text_; }

protected:
    bool OnInitDialog() override;
    // A box that fails while it is made is deleted by its maker.
    void PostNcDestroy() override {
        if (!creating_) delete this;
    }

private:
    explicit dlg_vst_about(const CString& text) : text_(text) {}

    CString text_;
    bool creating_ = false;
    CFont font_;
    CEdit field_;
    CButton ok_;
    CStatic line_;
};

// The panel's "About...": the document's about text in a new box over the
// panel's window; nothing when the text is empty.
void show_about_box(document_services* document, CWnd* owner);
