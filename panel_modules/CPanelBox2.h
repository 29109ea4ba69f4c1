#pragma once
// "Panel Group": a titled frame drawn on the panel around a set of
// controls (CPanelBoxWnd). A document object without plugs or DSP side:
// its title, its "Title" parameter and its panel rectangle.
//
// UI thread only.

#include "document/CDocOb.h"
#include "framework/CString.h"
#include "framework/geometry.h"

#include <memory>

class CPanelBox2 : public CDocOb {
    QV_DECLARE_SERIAL(CPanelBox2)

public:
    explicit CPanelBox2(Module_Info* type = nullptr);
    ~CPanelBox2() override;

    // Loading only: the document-object part (from version 41; older
    // documents name no type, it is "Panel Group"), the title and the
    // panel rectangle.
    void Serialize(CArchive& ar) override;
    // The frame on the panel; nothing in other views.
    CVisualOb* CreateVisual(int view_kind) override;
    // The panel rectangle; an empty one for other views.
    CRect GetRect(int view_kind) override;
    // A changed panel rectangle is stored and heard as code 35 (0x80);
    // other views are ignored.
    void SetRect(int view_kind, const CRect& r) override;
    CString GetTitle() const override { return title_; }
    // Stored and heard as code 10.
    void SetTitle(const CString& title) override;
    // "Title", its only parameter.
    GenericIterator<generic_parameter>* CreateParameterIterator() override;

private:
    CString title_ = "Group";
    CRect panel_rect_{0, 0, 200, 150};
    std::unique_ptr<generic_parameter> title_parameter_;
};
