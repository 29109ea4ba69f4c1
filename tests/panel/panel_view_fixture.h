#pragma once
// A container on a panel for the view's tests: children whose visuals are
// logging dummies, a skins folder with a background image, and a root
// window of the panel kind.

#include "document/CContainer.h"
#include "panel/SkinRegistry.h"
#include "tests/panel/visual_fixture.h"
#include "tests/shell/shell_fixture.h"

#include <memory>
#include <string>

namespace panel_view_test {

using visual_test::event_log;

struct face_visual : visual_test::dummy {
    using dummy::dummy;
    void Open() override;
};

// A child of the container with a panel rect; its visual is a dummy that
// shows it, numbered by how many it made.
struct face_doc : CDocOb {
    explicit face_doc(std::string name_, event_log* log_ = nullptr) : name(std::move(name_)), log(log_) {}
    CRect GetRect(int kind) override { return kind == VIEW_PANEL ? panel : CRect(); }
    void SetRect(int kind, const CRect& r) override;
    CVisualOb* CreateVisual(int kind) override;
    CString GetTitle() const override { return name.c_str(); }

    std::string name;
    event_log* log;
    CRect panel{0, 0, 20, 10};
    int made = 0;
    bool no_visual = false;
};

std::unique_ptr<CContainer> make_container();

// A skins folder holding "default" with a background image of w x h whose
// pixel (x, y) is background_colour(x, y); tiled when asked.
struct background_skin {
    background_skin(int w, int h, bool tiled);
    static COLORREF background_colour(int x, int y);
    SkinInfo* skin() { return reg.FindSkin("default"); }

    scratch_folder folder;
    SkinRegistry reg;
};

} // namespace panel_view_test
