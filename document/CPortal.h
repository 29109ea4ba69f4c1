#pragma once
// A sub-panel: a rectangle on a container's panel that shows the panel of
// another module of the same container (a sibling container or a hosted
// plug-in), chosen by title. It has a panel face only and no DSP object.
// UI thread only.

#include "document/CDocOb.h"
#include "framework/CString.h"
#include "framework/geometry.h"

#include <vector>

class CContainer;
class CUG;

class CPortal : public CDocOb {
    QV_DECLARE_SERIAL(CPortal)

public:
    enum : int { SCROLL_AUTO = 0, SCROLL_NONE = 1, SCROLL_ENABLE = 2, SCROLL_FIT = 3 };

    // The "Sub Panel" type's factory passes the type, the archive none.
    explicit CPortal(Module_Info* type = nullptr);
    // With a parent, listeners hear code 16 until they detach.
    ~CPortal() override;

    // Loading only: the document-object part, the source name, the panel
    // rectangle and from version 68 the scroll-bars mode (3 before).
    void Serialize(CArchive& ar) override;
    CVisualOb* CreateVisual(int view_kind) override;
    CRect GetRect(int view_kind) override;
    void SetRect(int view_kind, const CRect& r) override;
    CString GetTitle() const override { return source_; }
    // "Sub Panel", then "Scroll Bars".
    GenericIterator<generic_parameter>* CreateParameterIterator() override;

    int GetScrollBarsMode() const { return scroll_mode_; }
    const CString& GetSourceName() const { return source_; }
    // The title of the module to show, whether or not one has it yet.
    void SetSourceName(const CString& title);
    // The first module of the parent container, in child order, that can
    // show a panel (a container or a hosted plug-in) and has the source
    // name as title; none for an empty name or no match.
    CUG* FindSubPanelSource() const;

    // The "Sub Panel" parameter: its list ("<none>" and the titles of the
    // modules that can be shown, in child order, valued 0, 1, 2 ...), its
    // value and a new value (an index without an entry changes nothing).
    // Titles are listed with "," and "=" replaced by blanks, so a title
    // cannot change the entries' values; entries are matched by position.
    CString GetSubPanelList() const;
    int GetSubPanelIndex() const;
    void SetSubPanelIndex(int index);
    // The "Scroll Bars" parameter: "Auto,None,Enable".
    void SetScrollBarsMode(int mode);

private:
    std::vector<CUG*> Sources() const;
    void NotifyChanged();

    CString source_;
    CRect panel_rect_{0, 0, 200, 150};
    int32_t scroll_mode_ = SCROLL_AUTO;
    std::vector<generic_parameter*> params_; // owned
};
