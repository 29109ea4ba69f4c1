#pragma once
// An edit box bound to a parameter. The text goes to the parameter when the
// user leaves the field (focus lost, or Tab and Enter), and only when it was
// typed in; the whole text goes, however long. Flag 0x40 and the window's
// read-only state change together. UI thread only.

#include "document/ParamWatcher.h"
#include "framework/gui/CEdit.h"
#include "panel/CWidgetWnd.h"

#include <memory>

class CFont;

class CMyEdit : public CWidgetWnd<CEdit>, public ParamWatcher {
public:
    static constexpr UINT control_id = 1;

    // Style 1 (text) fills its cell's width; other styles centre in it.
    explicit CMyEdit(int style);
    CMyEdit(const CRect& rect, int style);
    ~CMyEdit() override;

    // Sets 0x4000 and takes the parameter's data type as the value kind.
    void Watch(generic_parameter* p) override;
    void OnValueChanged() override;
    void OnEditableChanged() override;

    void Open() override;
    CString GetToolTipText() override;
    // Characters of "control_edit": the width set, else 6 for text and 4
    // for others; plus 2 pixels of margin.
    CSize GetPreferredSize() override;

    void SetWidthInChars(int n) { width_chars_ = n; }
    int GetValueKind() const { return value_kind_; }
    // Both clear the modified mark.
    void SetText(const CString& text);
    void SetInt(int value);
    CString GetText() const;
    int GetInt() const;
    void SetReadOnly(bool read_only);
    void SetEditable(bool editable) { SetReadOnly(!editable); }
    bool IsModified() const { return modified_; }
    // The current text to the watched parameter, modified or not.
    void CommitText();

protected:
    void OnChar(unsigned key, unsigned repeat, unsigned flags) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    bool OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    void show_value();

    int width_chars_ = -1;
    int value_kind_;
    bool modified_ = false;
    std::shared_ptr<CFont> font_;
};
