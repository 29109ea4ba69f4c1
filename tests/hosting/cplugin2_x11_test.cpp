// An external module's window handles on a real X display: a visual's own
// window (host call 12) and the framework window a visual is drawn in
// (host call 27) answer the X window of our editor, whose child windows are
// drawn inside it; a windowless visual has no window of its own, and a
// number never handed out or a window that is gone answer 0.
#include "framework/gui/window_manager.h"
#include "framework/gui/x11/editor_session.h"
#include "framework/gui/x11/x11_display.h"
#include "panel/CVisualWnd.h"
#include "tests/framework/gui/x11/xvfb_fixture.h"
#include "tests/hosting/external_face_fixture.h"
#include "tests/panel/visual_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace external_face_test {
namespace {

class CPlugin2X11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.start()) GTEST_SKIP() << "no Xvfb";
        host = std::make_unique<qv::gui::test::x_host>();
        ASSERT_TRUE(host->ok());
        qv::gui::editor_session::set_options(qv::gui::x11_options{});
        parent = host->make_window(0, 0, 300, 200);
        ASSERT_TRUE(session.open(parent));
        ASSERT_TRUE(root.CreateIn(native_window(parent), CRect(0, 0, 300, 200)));
        root.Open();
        qv::gui::pump();
        qv::gui::x11_sync();
    }
    void TearDown() override {
        if (!host) return;
        root.Close();
        root.DestroyWindow();
        session.close();
        if (qv::gui::started()) qv::gui::stop();
    }

    qv::gui::test::xvfb_server server;
    std::unique_ptr<qv::gui::test::x_host> host;
    qv::gui::editor_session session;
    unsigned long parent = 0;
    visual_test::root_window root;
};

} // namespace

TEST_F(CPlugin2X11, VisualsAnswerTheXWindowOfTheEditor) {
    gain_library gains;
    std::unique_ptr<CPlugin2> m(gains.make());
    ASSERT_NE(m, nullptr);
    CVisualWnd child;
    ASSERT_TRUE(child.CreateIn(&root, CRect(10, 10, 60, 40)));
    visual_test::dummy* windowless = root.add("windowless", CRect(70, 10, 90, 30));
    const unsigned long editor = qv::gui::x11_window_of(root.GetSafeHwnd());
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(host->window_exists(editor));
    const intptr_t root_number = m->VisualId(&root), child_number = m->VisualId(&child),
                   windowless_number = m->VisualId(windowless);
    const struct {
        int32_t opcode;
        intptr_t visual, answer;
    } cases[] = {
        {12, root_number, intptr_t(editor)},    {12, child_number, intptr_t(editor)},
        {12, windowless_number, 0},             {27, root_number, intptr_t(editor)},
        {27, child_number, intptr_t(editor)},   {27, windowless_number, intptr_t(editor)},
        {12, 0, 0},                             {27, 0, 0},
        {12, windowless_number + 100, 0},       {27, windowless_number + 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(face_call(*m, c.opcode, c.visual), c.answer) << c.opcode << " for " << c.visual;
    child.DestroyWindow();
    EXPECT_EQ(face_call(*m, 12, child_number), 0) << "its window is gone";
}

} // namespace external_face_test
