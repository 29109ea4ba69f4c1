// The old "Button" read from a stored patch: a panel control with nothing
// of its own, so its face on the panel is a panel control's, the title.
#include "panel/CGroup.h"
#include "panel/CUGWndTitle.h"
#include "panel/Ctl_Wnd.h"
#include "panel_modules/Ctl_PushButton.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

using namespace panel_module_test;

namespace {
class PushButtonFace : public panel_rig {};
} // namespace

TEST_F(PushButtonFace, AStoredButtonShowsThePanelControlsFace) {
    load(R"({"patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top",
       "modules": [{"id": "go", "type": "Button", "title": "Go", "value": "1"}]}
    ]}})");
    auto* button = dynamic_cast<Ctl_PushButton*>(module_titled("Go"));
    ASSERT_NE(button, nullptr);
    EXPECT_DOUBLE_EQ(button->GetSlotDouble(5), 1.0);
    open_panel(60, 30);
    auto* face = dynamic_cast<Ctl_Wnd*>(face_of(button));
    ASSERT_NE(face, nullptr);
    std::vector<CVisualOb*> shown;
    std::unique_ptr<it_visual_ob> it(face->GetGrid()->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) shown.push_back(it->CurrentItem());
    ASSERT_EQ(shown.size(), 1u);
    auto* title = dynamic_cast<CUGWndTitle*>(shown[0]);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Go");
    qv::gui::test::expect_golden(snapshot(), "push_button_face");
}
