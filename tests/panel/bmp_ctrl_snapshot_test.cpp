// Every image type of both bitmap widget generations drawn through the
// shared tile, with a skin the test makes, against a golden picture.
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyBmpCtrl2.h"
#include "panel/CMyBmpCtrlTinted.h"
#include "panel/MyBmpCtrl_Joystick.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/widget_fixture.h"

#include "framework/gui/window_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace widget_test;

namespace {

// The top byte is transparency, not opacity: 0xFF lets everything through and 0 covers what is
// behind.
constexpr uint32_t invisible = 0xFF000000;

// A disc of 20 x 20 with a soft rim and a marker that turns with the frame.
uint32_t knob_pixel(int frame, int x, int y) {
    // Distances run from 9.5, the middle of pixels 0 to 19, which keeps the disc symmetrical.
    const double dx = x - 9.5, dy = y - 9.5, r = std::sqrt(dx * dx + dy * dy);
    if (r > 9.5) return invisible;
    // The marker turns 0.6 radians a frame, from -2.2 at frame 0 to 0.2 at frame 4, so a wrong
    // frame shows in the picture.
    const double a = frame * 0.6 - 2.2;
    const double along = dx * std::cos(a) + dy * std::sin(a), across = -dx * std::sin(a) + dy * std::cos(a);
    // The limit on along keeps one side of the line through the centre, making a pointer rather
    // than a full diameter.
    if (along > 1 && std::abs(across) < 1.5) return 0x00F0E040;
    const uint32_t t = r > 8 ? 0x80u : 0u; // the rim lets half through
    return t << 24 | uint32_t(0x30 + 8 * y) << 8 | 0x00A00000u | uint32_t(0x40 + 6 * x);
}

// Frame (track) above, handle below: the handle's columns are told apart.
uint32_t track_or_handle(int frame, int x, int y) {
    if (frame == 0) return y == 5 || y == 6 ? 0x00202020u : 0x40C0C0C0u;
    // Red rises with the column, so a pixel tells which part of the handle it came from: column 4
    // is 0x20 * 5 = 0xA0.
    return x < 8 ? 0x00200000u * uint32_t(x + 1) | 0x000000FFu : invisible;
}

uint32_t bar_pixel(int frame, int x, int y) {
    // A dark line after each five rows makes segments of 6 rows, matching the metadata: 5 segments
    // fill the 30 rows.
    if (y % 6 == 5 || x == 0 || x == 9) return 0x00101010;
    return frame == 0 ? 0x0020E040u : 0x60204020u;
}

class BitmapWidgetSnapshot : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        w.skin = skins.skin.get();
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 340, 190), WS_POPUP | WS_VISIBLE));
        w.Open();
        // A plain opaque ground under everything, so that half-transparent pixels blend with a
        // known colour.
        visual_test::dummy* back = w.add("back", CRect(0, 0, 240, 90));
        back->face = visual_test::dummy::look::opaque;
        back->colour = RGB(60, 70, 90);
        skins.strip("knob", 20, 20, 5, "type knob\n", knob_pixel);
        // The handle's rectangle lies in the second frame, rows 12 to 24 of the strip. Its range
        // ends at 52 because 60 columns less a handle of 8 leave that much travel.
        skins.strip("hslider", 60, 12, 2, "type slider\norientation horizontal\nhandle_rect 0 12 8 24\nhandle_range 0 52\n",
                    track_or_handle);
        skins.strip("hslider_over", 60, 12, 2,
                    "type slider\norientation horizontal\nhandle_rect 0 12 8 24\nhandle_range -4 52\n", track_or_handle);
        skins.strip("bar", 10, 30, 2, "type bargraph\nsegment_count 5\nsegment 0 6\n", bar_pixel);
        skins.strip("button", 10, 10, 2, "type button\nmouse_response click\n", bar_pixel);
        std::vector<uint8_t> disc(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double r = std::hypot(x - 7.5, y - 7.5);
                // Full strength is reached about 2.8 pixels inside the rim (255 / 90), which gives
                // the disc a soft edge.
                disc[size_t(y * 16 + x)] = uint8_t(r > 7.5 ? 0 : std::min(255.0, (7.5 - r) * 90));
            }
        skins.grey_image("disc", 16, 16, disc, "type knob\n");
    }
    void TearDown() override {
        w.Close();
        gui_test::TearDown();
    }
    // Positions run from 0 to 100 here, while the second generation's bound values run from 0 to
    // 1.
    CMyBmpCtrl* first(const char* image, float position, const CRect& r) {
        CMyBmpCtrl* c = w.host(new CMyBmpCtrl(image, nullptr), r);
        c->BringToFront();
        c->SetPosition(position);
        return c;
    }
    template <class W> W* second(W* c, const char* image, const CRect& r) {
        // Held by pointer because the feature keeps the variable's address, which must not move
        // when the vector grows.
        names.emplace_back(std::make_unique<variable<CString, MetaData_filename>>(image));
        c->FindFeature("Filename")->Connect(names.back().get());
        // Hosted after the name is connected, so the image is there when the widget opens.
        w.host(c, r)->BringToFront();
        return c;
    }
    void bind(has_features* c, const char* feature, float v) {
        floats.emplace_back(std::make_unique<variable<float, MetaData_float>>(v));
        c->FindFeature(feature)->Connect(floats.back().get());
    }
    test_skin skins;
    skin_window w;
    std::vector<std::unique_ptr<variable<CString, MetaData_filename>>> names;
    std::vector<std::unique_ptr<variable<float, MetaData_float>>> floats;
};

} // namespace

TEST_F(BitmapWidgetSnapshot, EveryImageTypeOfBothGenerations) {
    first("knob", 50, CRect(5, 5, 25, 25));
    first("hslider", 25, CRect(30, 5, 90, 29));
    first("hslider_over", 0, CRect(30, 35, 90, 59));
    first("bar", 60, CRect(95, 5, 105, 35));
    first("button", 100, CRect(110, 5, 120, 15));

    bind(second(new CMyBmpCtrl2, "knob", CRect(5, 60, 25, 80)), "Animation Position", 0.75f);
    bind(second(new CMyBmpCtrl2, "bar", CRect(95, 50, 105, 80)), "Animation Position", 0.3f);
    second(new CMyBmpCtrl2, "", CRect(125, 5, 149, 29)); // the placeholder
    auto* tinted = second(new CMyBmpCtrlTinted, "disc", CRect(155, 5, 171, 21));
    bind(tinted, "Hue", 0.6f);
    bind(tinted, "Saturation", 0.8f);
    bind(tinted, "Brightness", 0.9f);
    auto* stick = second(new MyBmpCtrl_Joystick, "knob", CRect(180, 5, 230, 55));
    bind(stick, "Position X", 0.25f);
    bind(stick, "Position Y", 0.75f);
    // Lets the pending paints run first, otherwise the picture could miss the latest values.
    qv::gui::pump();
    const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
    qv::gui::test::expect_golden(shot, "bitmap_widgets");

    // The slider whose range starts before its track loses the handle's
    // first four columns.
    EXPECT_EQ(shot.GetPixel(30, 35 + 13), qv::gui::pixel_from_colour(RGB(0xA0, 0, 0xFF))) << "column 4 first";
    // The widgets must go before the fixture's variables they are connected to: names and floats
    // are declared after w and so destroyed before it.
    w.DeleteOwnedChildren();
}
