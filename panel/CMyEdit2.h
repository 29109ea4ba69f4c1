#pragma once
// A window text box whose text and font category are features: the inline
// editor of feature-driven labels, and a text field of panel objects. The
// text goes to the bound variable when the box loses the focus, only when
// it was typed in, and whole. A one-shot editor deletes itself after that
// commit. UI thread only.

#include "document/control.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "framework/gui/CEdit.h"
#include "panel/CWidgetWnd.h"

#include <memory>

class CFont;

class CMyEdit2 : public CWidgetWnd<CEdit>, public has_features {
public:
    static constexpr UINT control_id = 1;

    CMyEdit2();
    ~CMyEdit2() override;

    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

    // Style and line mode are read here; changes wait for the next Open.
    void Open() override;
    // Characters of the Style category (6 unless set), plus 2 pixels.
    CSize GetPreferredSize() override;
    CString GetToolTipText() override { return CString(); }

    void SetWidthInChars(int n) { width_chars_ = n; }
    void SetOneShot(bool on) { one_shot_ = on; }
    bool IsModified() const { return modified_; }
    CString GetText() const;

    control_addin<CString, MetaData_filename>& Text() { return text_; }
    control_addin<short, MetaData_enum>& Style() { return style_; }
    control_addin<bool, MetaData_none>& LineMode() { return line_mode_; }

protected:
    void OnChar(unsigned key, unsigned repeat, unsigned flags) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    bool OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    void show_text();

    control_addin<CString, MetaData_filename> text_{this};
    control_addin<short, MetaData_enum> style_{this};
    control_addin<bool, MetaData_none> line_mode_{this};
    int width_chars_ = -1;
    bool modified_ = false;
    bool one_shot_ = false;
    std::shared_ptr<CFont> font_;
};

struct inline_edit_request;
// The inline editor of a feature-driven label: one-shot, bound to the
// label's features.
CVisualOb* make_inline_editor(const inline_edit_request& request);
