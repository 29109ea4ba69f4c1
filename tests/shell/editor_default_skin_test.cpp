// The built-in faces on the default skin, through the entry point
// (tests/plugins/corvalune/default_skin_patch.json, a patch without a skin
// of its own): every label in a colour that shows on the white panel or on
// its face's black, none clipped, and the skin's pictures (lamps, latches,
// knobs, sliders, meter, frame) where the faces ask for them.
#include "tests/framework/gui/gui_fixture.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <string>

using namespace qvhost;

TEST(EditorDefaultSkin, TheBuiltInFacesShowEveryLabelAndPicture) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_DEFAULT_SKIN, host);
    p.open();
    editor_display display(p);
    ASSERT_TRUE(display.start(620, 545, pinned_fonts_file()));
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    p.idle();
    const std::string png = ::testing::TempDir() + "default_skin_faces.png";
    ASSERT_TRUE(display.write_png(png));
    const CBitmap picture = qv::gui::test::read_picture(png);
    ASSERT_EQ(picture.GetSize(), CSize(620, 545));
    using qv::gui::test::picture_part;
    // The step sequencer: its labels dark on the panel, the beat lamp and
    // the slide latch.
    qv::gui::test::expect_golden(picture_part(picture, CRect(0, 0, 260, 130)), "step_sequencer_default_skin");
    // The drum sequencer: the same controls, the rows and the step latches.
    qv::gui::test::expect_golden(picture_part(picture, CRect(0, 132, 260, 277)), "drum_sequencer_default_skin");
    // The envelope editor at its default height: the level labels whole
    // and clear of the axis, the time labels clear of them.
    qv::gui::test::expect_golden(picture_part(picture, CRect(314, 0, 474, 84)), "env_edit_default_skin");
    // All of them with the other faces.
    qv::gui::test::expect_golden(picture, "default_skin_faces");
    p.dispatch(effEditClose);
}
