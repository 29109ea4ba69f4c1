#pragma once
// A momentary push button: pressed (mouse or space bar) it writes 1.0 to
// its watched parameter, its press mapper and its "Position" feature, and
// 0.0 on release. Owns its mapper. UI thread only.

#include "document/ParamWatcher.h"
#include "document/control.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "framework/gui/CButton.h"
#include "panel/CWidgetWnd.h"

#include <memory>

class CFont;
class control_mapper_bmc;

class CMyButton : public CWidgetWnd<CButton>, public ParamWatcher, public has_features {
public:
    static constexpr UINT control_id = 1;

    CMyButton(const CString& caption, const CRect& rect, control_mapper_bmc* press_mapper);
    ~CMyButton() override;

    void OnValueChanged() override {}
    bool GetFeature(int index, feature_description& d) override;
    void Open() override;
    // The caption in "control_edit" and a margin; 20 x 15 without one.
    CSize GetPreferredSize() override;

    control_std<float, MetaData_float>& Position() { return position_; }
    const CString& GetCaption() const { return caption_; }

protected:
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) override;
    void OnSetFocus(CWnd* old) override;

private:
    void write(float position);

    CString caption_;
    std::unique_ptr<control_mapper_bmc> mapper_;
    control_std<float, MetaData_float> position_;
    std::shared_ptr<CFont> font_;
};
