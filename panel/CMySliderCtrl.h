#pragma once
// A parameter on a standard vertical track bar: positions 0..100 with the
// top at 1.0, so a thumb at position p stands for (100 - p) / 100. Any
// movement of the thumb writes the parameter. UI thread only.

#include "document/ParamWatcher.h"
#include "framework/gui/CSliderCtrl.h"
#include "panel/CWidgetWnd.h"

class CMySliderCtrl : public CWidgetWnd<CSliderCtrl>, public ParamWatcher {
public:
    static constexpr UINT control_id = 33;

    CMySliderCtrl();
    ~CMySliderCtrl() override;

    void OnValueChanged() override;
    void Open() override;
    CSize GetPreferredSize() override { return {30, 56}; }

protected:
    bool OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
    void OnSetFocus(CWnd* old) override;
};
