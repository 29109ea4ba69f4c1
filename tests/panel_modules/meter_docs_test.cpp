// The LED, peak meter and volt meter on the panel over their engine
// halves: the reading each shows after a refresh, the faces that follow
// it, clicks that change nothing, and a module without an engine half.
#include "document/CPlug2.h"
#include "document/visual_flags.h"
#include "engine/Notifier.h"
#include "modules/meters/ug_led.h"
#include "modules/meters/ug_volt_meter.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyTextLabel.h"
#include "panel_modules/Ctl_LED.h"
#include "panel_modules/Ctl_VoltMeter.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// Counts the value notices of a parameter.
struct value_notices : Notifiable {
    void OnNotify(Notifier*, int code, intptr_t) override { count += code == NOTIFY_VALUE_CHANGED; }
    int count = 0;
};

class Meters : public engine_panel_rig {
protected:
    // A meter of that type on a still input of `volts`, its engine half
    // built ("Mode": nullptr keeps the default, "" removes the plug).
    CControl* meter(const char* type, const char* volts, const char* mode = nullptr) {
        auto* m = dynamic_cast<CControl*>(add(type, 4 + 60 * placed++, 4));
        if (!m) return nullptr;
        m->FindPlugByName("Signal in")->SetValueText(volts);
        if (CPlug2* p = mode ? m->FindPlugByName("Mode") : nullptr) {
            if (*mode)
                p->SetValueText(mode);
            else
                m->RemovePlug(p);
        }
        return build(m) ? m : nullptr;
    }
    // The engine plays, then the UI takes what it sent.
    void play(double seconds = 1.0) {
        run(static_cast<int>(44100 * seconds));
        pump();
    }
    int placed = 0;
};

} // namespace

TEST_F(Meters, VoltMeterTextsFollowTheModeAndTheSize) {
    struct {
        const char* volts;
        const char* mode;
        const char* shown;
        CControl* m = nullptr;
    } cases[] = {
        {"7.0710678", "1", "7.07"}, // AC RMS: a mean square of 0.5
        {"0.123", "0", "0.123"},
        {"123.4", "0", "123.4"},
        {"-5", "0", "-5.000"},
        {"-2", "", "-2.000"}, // no "Mode": DC
    };
    for (auto& c : cases) {
        c.m = meter("Volt Meter", c.volts, c.mode);
        ASSERT_NE(c.m, nullptr) << c.volts;
        EXPECT_EQ(c.m->GetValueText(), "0.000") << "before any audio";
    }
    start();
    play(2.0);
    for (const auto& c : cases) {
        EXPECT_EQ(c.m->GetValueText(), c.shown) << c.volts;
        EXPECT_TRUE(c.m->IsHostOutput());
        EXPECT_FALSE(c.m->CanBeAutomated());
    }
}

TEST_F(Meters, ANegativeMeanSquareReadsZero) {
    auto* m = meter("Volt Meter", "-2", "0");
    ASSERT_NE(m, nullptr);
    start();
    play();
    // The document half says AC RMS while its engine half still shows a
    // negative DC value.
    m->FindPlugByName("Mode")->SetValueText("1");
    static_cast<CUG*>(m)->Refresh();
    EXPECT_EQ(m->GetValueText(), "0.000");
}

TEST_F(Meters, TheLedShowsItsLitAndDarkFramesAndAClickChangesNothing) {
    auto* lit = dynamic_cast<Ctl_LED*>(meter("LED Indicator", "5"));
    auto* dark = dynamic_cast<Ctl_LED*>(meter("LED Indicator", "0"));
    ASSERT_TRUE(lit && dark);
    open_panel();
    auto* lit_face = find_one<CMyBmpCtrl>(face_of(lit));
    auto* dark_face = find_one<CMyBmpCtrl>(face_of(dark));
    ASSERT_TRUE(lit_face && dark_face);
    EXPECT_EQ(lit_face->GetImageName(), "led");
    EXPECT_TRUE(lit_face->TestFlags(VF_READ_ONLY));
    EXPECT_EQ(lit_face->GetFrameOffset(), 0) << "dark before any audio";
    start();
    play();
    EXPECT_EQ(lit->GetReading(), 1.0f);
    EXPECT_EQ(lit->GetValueNormalised(), 1.0f);
    EXPECT_EQ(dark->GetReading(), 0.0f);
    EXPECT_EQ(lit_face->GetFrameOffset(), 10) << "the second frame";
    EXPECT_EQ(dark_face->GetFrameOffset(), 0);
    EXPECT_EQ(snapshot().GetPixel(in_window(lit_face).left + 4, in_window(lit_face).top + 4), 0x40F060u);

    value_notices heard;
    lit->generic_parameter::AddListener(&heard);
    click(lit_face);
    click(dark_face);
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(lit_face->GetFrameOffset(), 10);
    EXPECT_EQ(dark_face->GetFrameOffset(), 0);
    lit->generic_parameter::RemoveListener(&heard);

    // Switched off, it has no engine half: it keeps what it showed.
    lit->ForgetDspObject();
    static_cast<CUG*>(lit)->Refresh();
    EXPECT_EQ(lit->GetReading(), 1.0f);
    EXPECT_EQ(lit_face->GetFrameOffset(), 10);
}

TEST_F(Meters, ThePeakMetersBarFollowsItsReading) {
    auto* full = dynamic_cast<Ctl_LED*>(meter("Peak Meter", "5")); // a 5 V peak shows 90
    auto* quiet = dynamic_cast<Ctl_LED*>(meter("Peak Meter", "0"));
    ASSERT_TRUE(full && quiet);
    EXPECT_EQ(full->GetReading(), 0.0f) << "before any audio";
    open_panel();
    auto* bar = find_one<CMyBmpCtrl>(face_of(full));
    auto* empty_bar = find_one<CMyBmpCtrl>(face_of(quiet));
    ASSERT_TRUE(bar && empty_bar);
    EXPECT_EQ(bar->GetImageName(), "bar_graph1");
    start();
    play();
    EXPECT_FLOAT_EQ(full->GetReading(), 0.9f);
    EXPECT_EQ(quiet->GetReading(), -1.0f) << "decibels: silence is the floor";
    // 9 of 10 segments lit, from the bottom; the silent one lights none.
    const int lit = 9 * face_skin::bar_segment;
    EXPECT_EQ(bar->GetFrameOffset(), lit);
    EXPECT_EQ(empty_bar->GetFrameOffset(), 0);
    const CBitmap b = snapshot();
    const CRect r = in_window(bar);
    EXPECT_EQ(b.GetPixel(r.left + 2, r.top + face_skin::bar_height - 1), face_skin::bar_lit);
    EXPECT_EQ(b.GetPixel(r.left + 2, r.top + face_skin::bar_height - lit), face_skin::bar_lit);
    EXPECT_EQ(b.GetPixel(r.left + 2, r.top + face_skin::bar_height - lit - 1), face_skin::bar_dark);
    click(bar);
    EXPECT_FLOAT_EQ(full->GetReading(), 0.9f);
    EXPECT_EQ(bar->GetFrameOffset(), lit);
}

TEST_F(Meters, TheVoltMetersLabelShowsTheReadingOnBlack) {
    auto* m = meter("Volt Meter", "2.5", "0");
    ASSERT_NE(m, nullptr);
    open_panel();
    // After the title's label.
    const std::vector<CMyTextLabel*> labels = find<CMyTextLabel>(face_of(m));
    ASSERT_EQ(labels.size(), 2u);
    CMyTextLabel* label = labels.back();
    EXPECT_EQ(label->GetText(), "0.000");
    start();
    play();
    EXPECT_EQ(label->GetText(), "2.50");
    const CBitmap b = snapshot();
    const CRect r = in_window(label);
    EXPECT_EQ(b.GetPixel(r.right - 1, r.top), 0u) << "black behind the text";
}
