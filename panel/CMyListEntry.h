#pragma once
// A label showing the current entry of a list feature. A click opens a
// drop-down list over it, bound to the same variables, that writes the
// choice and goes when it loses the focus. UI thread only.

#include "panel/CMyTextLabel2.h"

class CMyListEntry : public CMyTextLabel2 {
public:
    CMyListEntry();
    ~CMyListEntry() override;

    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

    // The entry's text; empty for a value the list lacks.
    CString GetEntryText() const;
    void Paint(CDC* dc) override;
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void OnPaintLButtonUp(unsigned flags, int x, int y) override;

    control_addin<short, MetaData_enum>& List() { return list_; }

private:
    void open_list();

    control_addin<short, MetaData_enum> list_{this};
};
