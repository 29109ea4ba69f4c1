#pragma once
// A small bitmap button beside a file-name field: a press opens the
// application's file dialog for the watched parameter's file kind, starting
// at the current name; the chosen name becomes the parameter's value. The
// dialog answers later; an answer that finds the button gone is dropped.
// UI thread only.

#include "document/ParamWatcher.h"
#include "framework/gui/CBitmapButton.h"
#include "panel/CWidgetWnd.h"

#include <memory>

class CMyBrowseButton : public CWidgetWnd<CBitmapButton>, public ParamWatcher {
public:
    // The face's id in the library's resource table.
    static constexpr int IDB_BROWSE_BTNU = 0x1B01;
    static constexpr UINT control_id = 1;

    CMyBrowseButton();
    ~CMyBrowseButton() override;

    // Also takes the parameter's file kind.
    void Watch(generic_parameter* p) override;
    void OnValueChanged() override;
    void Open() override;
    CSize GetPreferredSize() override { return {20, 20}; }

    const CString& GetFileType() const { return file_type_; }
    const CString& GetFileName() const { return file_name_; }

protected:
    void OnLButtonDown(UINT flags, CPoint p) override;

private:
    void browse();

    CString file_type_ = "wav";
    CString file_name_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
