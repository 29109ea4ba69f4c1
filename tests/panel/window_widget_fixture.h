#pragma once
// Panel widgets in a root window of the headless display: the root keeps
// its children, answers a small skin and a view kind, and can paint a
// pattern behind them so that transparency shows.

#include "panel/CPaintObject.h"
#include "panel/CVisualWnd.h"
#include "panel/SkinInfo.h"
#include "tests/framework/gui/gui_fixture.h"

#include <memory>

namespace window_widget_test {

// Categories: "control_label" blue-green text, "control_edit", "normal"
// (left), "heading 1" centred on a grey background.
std::unique_ptr<SkinInfo> make_skin();
constexpr COLORREF label_colour = 0x00A0C0, normal_colour = 0x800000;

struct widget_root : CVisualWnd {
    explicit widget_root(int view_kind = 128) : CVisualWnd(view_kind) {}
    ~widget_root() override {
        Close();
        DeleteOwnedChildren();
    }
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children); }
    SkinInfo* GetSkin() override { return skin; }
    // Adopted, placed, and opened when the root is.
    template <class T> T* add(T* child, const CRect& r) {
        AdoptChild(child, true); // the newest on top
        child->SetRect(r);
        if (IsOpen()) child->Open();
        return child;
    }
    visual_ob_list children;
    SkinInfo* skin = nullptr;
};

// A windowless stripe pattern (4-pixel stripes, two colours).
struct stripes : CPaintObject {
    void Paint(CDC* dc) override;
    static constexpr COLORREF a = 0x204060, b = 0x80FF80;
};

class widget_window : public qv::gui::test::gui_test {
protected:
    void SetUp() override;
    void TearDown() override;
    void open_root(int view_kind = 128);
    // A client point of the root on the screen.
    static CPoint at(int x, int y) { return {100 + x, 100 + y}; }
    COLORREF pixel(int x, int y);

    std::unique_ptr<SkinInfo> skin = make_skin();
    std::unique_ptr<widget_root> root;
};

} // namespace window_widget_test
