#pragma once
// What the bitmap widget and mapper tests share: a skin the test makes
// (images written into a scratch skins folder), roots that hand it to their
// widgets, a parameter that counts its writes and notifies real changes
// only, and a module with parameters that logs its commands.

#include "document/CDocOb.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/SkinRegistry.h"
#include "panel/control_mapper.h"
#include "tests/document/fake_parameter.h"
#include "tests/panel/visual_fixture.h"
#include "tests/shell/shell_fixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace widget_test {

struct test_skin {
    test_skin();
    ~test_skin();
    // Colour pixels T<<24 | R<<16 | G<<8 | B, rows top first, and the
    // image's metadata text.
    void image(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels,
               const std::string& metadata);
    void grey_image(const std::string& name, int width, int height, const std::vector<uint8_t>& bytes,
                    const std::string& metadata);
    // A vertical strip of frames, each filled by colour(frame, x, y).
    void strip(const std::string& name, int width, int frame_height, int frames, const std::string& metadata,
               const std::function<uint32_t(int, int, int)>& colour);

    scratch_folder folder;
    SkinRegistry registry;
    std::unique_ptr<SkinInfo> skin;
};

// A windowless root with the skin, recording what it is asked to repaint.
struct skin_root : visual_test::recording_root {
    explicit skin_root(SkinInfo* s) : skin(s) {}
    ~skin_root() override {
        Close();
        DeleteOwnedChildren();
    }
    SkinInfo* GetSkin() override { return skin; }
    void FitToContent(CVisualOb* child) override { fitted.push_back(child); }
    // Adopts, places and opens the widget.
    template <class W> W* host(W* w, const CRect& r) {
        AdoptChild(w, false);
        w->SetRect(r);
        w->Open();
        return w;
    }
    SkinInfo* skin;
    std::vector<CVisualOb*> fitted;
};

// A root window with the skin.
struct skin_window : visual_test::root_window {
    SkinInfo* skin = nullptr;
    SkinInfo* GetSkin() override { return skin; }
    template <class W> W* host(W* w, const CRect& r) {
        AdoptChild(w, false);
        w->SetRect(r);
        w->Open();
        return w;
    }
};

// Values 0..10 (normalised 0..1) as text; writes of the same value, or all
// writes when refusing, change nothing and notify nobody.
struct counting_parameter : fake_parameter {
    explicit counting_parameter(int dt = DT_DOUBLE, const CString& v = "0", const CString& l = CString())
        : fake_parameter(dt, v, l) {}
    void SetValueText(const CString& t) override;
    float GetValueNormalised() const override;
    void SetValueNormalised(float x) override;
    int writes = 0;
    int notices = 0;
    bool refuse = false;
};

// What a mapper shows on a widget that is no real one.
struct shown_widget : mapped_widget {
    void ShowPosition(float p) override { shown.push_back(p); }
    CVisualOb* GetMappedVisual() override { return visual; }
    std::vector<float> shown;
    CVisualOb* visual = nullptr;
};

// A module with parameters that logs its commands and which visual sent them.
struct module_double : CDocOb {
    GenericIterator<generic_parameter>* CreateParameterIterator() override;
    void DoCommand(CVisualOb* source, int id) override {
        commands.push_back(id);
        sources.push_back(source);
    }
    std::vector<generic_parameter*> parameters;
    std::vector<int> commands;
    std::vector<CVisualOb*> sources;
};

} // namespace widget_test
