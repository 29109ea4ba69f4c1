#pragma once
// Up and down arrows beside an edit box (its buddy, not owned) that show
// and step a list parameter: the range is the list's first and last value
// (1..128 without a parameter), each step writes the buddy's new number
// through the buddy. Enabled exactly while the parameter is editable.
// UI thread only.

#include "document/ParamWatcher.h"
#include "framework/gui/CSpinButtonCtrl.h"
#include "panel/CWidgetWnd.h"

class CMyEdit;

class CMySpinButtonCtrl : public CWidgetWnd<CSpinButtonCtrl>, public ParamWatcher {
public:
    static constexpr UINT control_id = 1023;

    CMySpinButtonCtrl() = default;
    ~CMySpinButtonCtrl() override;

    // Set before the spin opens.
    void SetBuddyEdit(CMyEdit* buddy) { buddy_ = buddy; }
    CMyEdit* GetBuddyEdit() const { return buddy_; }

    void OnValueChanged() override;
    void OnEditableChanged() override;
    void Open() override;
    CSize GetPreferredSize() override;

protected:
    bool OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
    void OnLButtonDown(UINT flags, CPoint p) override;

private:
    CMyEdit* buddy_ = nullptr;
};
