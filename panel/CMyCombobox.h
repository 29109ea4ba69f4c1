#pragma once
// Drop-down lists. CMyCombobox shows an enumeration parameter: its items
// are the list's entries with their values as item data, and a choice
// writes the value's decimal text. CMyComboBox2 is bound through features
// ("List", "Style") instead; a pop-up one can be set to go when the focus
// leaves it. The window is made 100 pixels taller for the dropped list.
// UI thread only.

#include "document/ParamWatcher.h"
#include "document/control.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "framework/gui/CComboBox.h"
#include "panel/CWidgetWnd.h"

#include <memory>

class CFont;

// What both lists share.
class combo_widget : public CWidgetWnd<CComboBox> {
public:
    static constexpr UINT control_id = 33;
    static constexpr int list_height = 100;
    // As many entries as a 14-bit range has; a longer list (a "range" from
    // a patch can be huge) shows its first ones.
    static constexpr int max_items = 16384;

    ~combo_widget() override;
    void SetWidthInChars(int n) { width_chars_ = n; }
    // The item whose data is the value; the first when none is.
    void SelectByValue(int value);
    // Every entry of an enumeration list text, its value as item data, up
    // to max_items (said in the log once per fill).
    void Fill(const CString& list);
    // The data of the selected item; 0 with none.
    int SelectedValue() const;
    void SetRect(const CRect& r) override;

protected:
    // The window with the font given; false when it cannot be made.
    bool create_window(std::shared_ptr<CFont> font);
    void OnLButtonDown(UINT flags, CPoint p) override;
    int width_chars_ = 3;

private:
    std::shared_ptr<CFont> font_;
};

class CMyCombobox : public combo_widget, public ParamWatcher {
public:
    explicit CMyCombobox(const CRect& rect = CRect());

    void OnValueChanged() override;
    void OnChoicesChanged() override;
    void Open() override;
    CString GetToolTipText() override;
    CSize GetPreferredSize() override;

protected:
    bool OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
};

class CMyComboBox2 : public combo_widget, public has_features {
public:
    CMyComboBox2();
    ~CMyComboBox2() override;

    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;
    void OnControlMetadataChanged(generic_control* c) override;

    void Open() override;
    CString GetToolTipText() override { return CString(); }
    CSize GetPreferredSize() override;
    void SetCloseOnFocusLoss(bool on) { close_on_focus_loss_ = on; }

    control_addin<short, MetaData_enum>& List() { return list_; }
    control_addin<short, MetaData_enum>& Style() { return style_; }

protected:
    bool OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnKillFocus(CWnd* next) override;

private:
    void fill_from_list();

    control_addin<short, MetaData_enum> list_{this};
    control_addin<short, MetaData_enum> style_{this};
    bool close_on_focus_loss_ = false;
};
