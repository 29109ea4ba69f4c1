// The envelope editor: its text, the segment arrays its engine half plays,
// the mouse, keys, menu and edit boxes that change it, and its face.
#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/window_constants.h"
#include "modules/signal/ug_envelope_ms.h"
#include "panel/CMyEdit.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel/CPaintObject.h"
#include "panel_modules/Ctl_Env_Edit.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// Each test starts with a fresh editor holding the default envelope and no engine half; tests that
// look at sent segments call build_env() first.
class EnvEdit : public engine_panel_rig {
protected:
    void SetUp() override {
        engine_panel_rig::SetUp();
        env = add_as<Ctl_Env_Edit>("Multistage Env");
        ASSERT_NE(env, nullptr);
        // With the default span of 3 s, this size makes a pixel 0.03 s wide and 0.04 of level
        // high, with level 1 at y = 0 and -1 at y = 50. The mouse points in the tests follow from
        // that: (0.4 s, 0.8) is at x = 13.3, y = 5.
        widget.SetRect(CRect(0, 0, 100, 50));
    }
    // The kit deletes the documents before the engine; an application
    // deletes the engine first, so its envelopes let go of the editor's
    // arrays before the editor goes.
    void TearDown() override {
        // dsp stays null in tests that never call build_env().
        if (dsp) dsp->forget_segments();
        engine_panel_rig::TearDown();
    }
    ug_envelope_ms* build_env() {
        // The pointer is kept for TearDown(), which needs it to make the engine half drop the
        // arrays.
        dsp = dynamic_cast<ug_envelope_ms*>(build(env));
        return dsp;
    }
    // The newest array handed to the engine half.
    std::vector<env_segment> sent() {
        std::vector<env_segment> out;
        // Null means that no array is waiting, and callers then see an empty vector.
        ug_env_seg_pointer* p = env->GetEnvelopeSegments()->take_newest();
        if (!p) return out;
        // The segments are copied out before release(), after which the array must not be read.
        out.assign(p->segments.get(), p->segments.get() + p->segment_count);
        env_segment_list::release(p);
        return out;
    }
    // Slot -1 is the slot of the current program, so after a program change these two helpers work
    // on another text.
    void set_text(const char* text) { env->SetSlotText(-1, text); }
    std::string text() const { return env->GetSlotText(-1).str(); }
    // Presses on the widget at a point, moves through the others, lets go.
    void drag(std::vector<CPoint> path) {
        // The path needs at least one point. With exactly one, this is a press and a release
        // without a move.
        env->OnLButtonDown(&widget, 0, path.front().x, path.front().y);
        for (size_t i = 1; i < path.size(); ++i) env->OnMouseMove(&widget, 0, path[i].x, path[i].y);
        env->OnLButtonUp(&widget, 0, path.back().x, path.back().y);
    }
    CBitmap paint(int w, int h) {
        CBitmap picture;
        EXPECT_TRUE(picture.CreateSection(w, h));
        CDC dc;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&picture);
        // A known background keeps pixels that Paint() leaves alone the same from run to run.
        dc.FillSolidRect(CRect(0, 0, w, h), RGB(0, 0, 0));
        CPaintObject face;
        face.SetRect(CRect(0, 0, w, h));
        env->Paint(&face, &dc);
        // The bitmap leaves the DC before it is returned, as the DC is destroyed at the end of
        // this function.
        dc.SelectObject(static_cast<CBitmap*>(nullptr));
        return picture;
    }
    // Callers use the result at once, so the name has to be one of the editor's own parameters.
    generic_parameter* parameter(const char* name) {
        for (generic_parameter* p : env->GetOwnParameters())
            if (p->GetName() == name) return p;
        return nullptr;
    }

    Ctl_Env_Edit* env = nullptr;
    ug_envelope_ms* dsp = nullptr;
    CPaintObject widget; // a 100 x 50 face for the handlers
};

void expect_segments(const std::vector<env_segment>& got, const std::vector<env_segment>& want) {
    // This leaves only the helper on a mismatch, which keeps the loop inside both arrays; the
    // calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].level, want[i].level, 1e-4);
        // The expected rates are written to four decimals, such as 0.6667, hence a tolerance
        // instead of equality.
        EXPECT_NEAR(got[i].rate, want[i].rate, 1e-4);
        EXPECT_EQ(got[i].kind, want[i].kind);
    }
}

} // namespace

TEST_F(EnvEdit, ANewModuleHoldsTheDefaultEnvelopeAndHandsItsSegmentsToTheEngine) {
    // The text puts time before level, while env_point puts level first. The S marks the
    // breakpoint after it as the sustain, here index 1.
    EXPECT_EQ(text(), "(0.1,1.0)S(0.4,0.8)(1.0,0.0)");
    ASSERT_EQ(env->GetPoints().size(), 3u);
    EXPECT_EQ(env->GetSustain(), 1);
    EXPECT_EQ(env->GetSize(), CSize(100, 50));
    EXPECT_TRUE(sent().empty()) << "nothing sent before there is an engine half";
    ASSERT_NE(build_env(), nullptr);
    // Each entry is level, rate and kind, the rate being the change of level per second: 1.0 / 0.1
    // = 10, then 0.2 / 0.3 = 0.6667, then 0.8 / 0.6 = 1.3333. Kind 1 marks the sustain and 2 the
    // last breakpoint. A closing segment to level 0 at rate 10 follows the last one.
    expect_segments(sent(), {{1.0f, 10.0f, 0}, {0.8f, 0.6667f, 1}, {0.0f, 1.3333f, 2}, {0.0f, 10.0f, 2}});
    // An emptied slot takes the default back.
    set_text("(0.5,0.5)");
    set_text("");
    EXPECT_EQ(text(), "(0.1,1.0)S(0.4,0.8)(1.0,0.0)");
    EXPECT_EQ(env->GetPoints().size(), 3u);
}

TEST_F(EnvEdit, TextsReadUpToTheFirstBrokenBreakpoint) {
    const struct {
        const char* text;
        // Points are level first, so "(0.5,0.3)" reads as {0.3, 0.5}. Numbers that are not finite
        // become 0, and 1e40 counts as one because it overflows a float; finite levels are held to
        // -1..1. Times out of order are kept as written.
        std::vector<env_point> points;
        int sustain;
    } cases[] = {
        {"(0.5,0.3)", {{0.3f, 0.5f}}, -1},
        {"(0.1", {}, -1},
        {"(0.1 1.0)", {}, -1},
        {"(0.1,0.2)(0.3 0.4)(0.5,0.6)", {{0.2f, 0.1f}}, -1},
        {"(nan,2)", {{1.0f, 0.0f}}, -1},
        {"(inf,-5)S(2,1e40)", {{-1.0f, 0.0f}, {0.0f, 2.0f}}, 1},
        {")(0.1,0.2)", {{0.2f, 0.1f}}, -1},
        {"(0.2,0.5)(0.1,0.25)", {{0.5f, 0.2f}, {0.25f, 0.1f}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        set_text(c.text);
        // A broken first breakpoint leaves no points at all; the default envelope comes back only
        // for an empty text.
        ASSERT_EQ(env->GetPoints().size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_FLOAT_EQ(env->GetPoints()[i].level, c.points[i].level);
            EXPECT_FLOAT_EQ(env->GetPoints()[i].time, c.points[i].time);
        }
        EXPECT_EQ(env->GetSustain(), c.sustain);
    }
}

TEST_F(EnvEdit, OneBreakpointWithoutSustainIsTheLast) {
    build_env();
    set_text("(0.5,0.5)");
    // The rise from 0 to 0.5 in 0.5 s gives rate 1. As the last breakpoint it has kind 2 rather
    // than 0.
    expect_segments(sent(), {{0.5f, 1.0f, 2}, {0.0f, 10.0f, 2}});
    EXPECT_EQ(env->GetSustain(), -1);
}

TEST_F(EnvEdit, DragsStopAtTheNeighboursAndTheLastLevelStaysZero) {
    build_env();
    // The sustain breakpoint (0.4 s, 0.8) sits at (13, 5): dragged far left
    // and down it stops at the first one's time.
    drag({{13, 5}, {5, 10}, {2, 15}});
    // The breakpoint goes where the mouse is: x = 2 means 0.06 s, which is before the first one at
    // 0.1 s, so it stops there. y = 15 means 1 - 15 * 0.04 = 0.4.
    EXPECT_FLOAT_EQ(env->GetPoints()[1].time, 0.1f);
    EXPECT_NEAR(env->GetPoints()[1].level, 0.4f, 1e-5);
    EXPECT_FALSE(env->IsDragging());
    // An edit writes the whole text anew with six decimals, whereas a text set from outside keeps
    // its own spelling.
    EXPECT_EQ(text(), "(0.100000,1.000000)S(0.100000,0.400000)(1.000000,0.000000)");
    EXPECT_NEAR(sent()[1].level, 0.4f, 1e-5);
    // The last one, at (33, 25), moves in time only.
    drag({{33, 25}, {50, 5}});
    // x = 50 is 1.5 s. y = 5 would mean level 0.8, but the last level does not follow the mouse.
    EXPECT_FLOAT_EQ(env->GetPoints()[2].time, 1.5f);
    EXPECT_EQ(env->GetPoints()[2].level, 0.0f);
    EXPECT_EQ(env->GetCurrent(), 2);
}

TEST_F(EnvEdit, ADragBetweenNeighboursOutOfOrderStaysBetweenThem) {
    // The neighbours stand in reverse order, so the limits must be the smaller and the larger of
    // the two times, not the previous and the next.
    set_text("(0.9,0.5)(0.3,0.5)(0.6,0.0)");
    // Breakpoint 1 at (10, 13) lies between 0.6 s and 0.9 s.
    drag({{10, 13}, {0, 13}});
    EXPECT_FLOAT_EQ(env->GetPoints()[1].time, 0.6f);
    // The breakpoint now stands at 0.6 s, which is x = 20, so the second press has to start there.
    drag({{20, 13}, {99, 13}});
    EXPECT_FLOAT_EQ(env->GetPoints()[1].time, 0.9f);
}

TEST_F(EnvEdit, TheTimeScaleTicksAndLabels) {
    const struct {
        int w;
        float span, step;
        // In the first three rows labels come out 50 pixels apart: 15 ticks of 0.1 s are 1.5 s,
        // half of a 3 s span over 100 pixels. The same spacing in the last row would take 5e9
        // ticks, more than a 32-bit int holds, so 0 here asks only for a positive count.
        int every;
    } cases[] = {{100, 3.0f, 0.1f, 15}, {100, 0.2f, 0.01f, 10}, {100, 0.02f, 0.01f, 1}, {100, 1.0e9f, 0.1f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        const Ctl_Env_Edit::time_scale s = Ctl_Env_Edit::TimeScale(c.w, c.span);
        EXPECT_FLOAT_EQ(s.step, c.step);
        if (c.every) {
            EXPECT_EQ(s.label_every, c.every);
        } else {
            EXPECT_GT(s.label_every, 0);
        }
    }
}

TEST_F(EnvEdit, HeldZoomButtonsRepeatOnIdleCallsUntilReleased) {
    env->OnLButtonDown(&widget, 0, 80, 5); // the "+" magnifier
    EXPECT_EQ(env->GetRepeatMode(), Ctl_Env_Edit::repeat_zoom_in);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(env->OnIdle());
    // The press itself zooms once and the four idle calls once each, which makes five steps of 1 /
    // 1.1.
    EXPECT_NEAR(env->GetSpan(), 3.0 * std::pow(0.9090909, 5), 1e-5);
    env->OnLButtonUp(&widget, 0, 80, 5);
    EXPECT_FALSE(env->OnIdle());
    env->OnLButtonDown(&widget, 0, 95, 5); // the "-" one
    env->OnLButtonUp(&widget, 0, 95, 5);
    // Zooming out multiplies by 1.1, so a single step undoes one step in.
    EXPECT_NEAR(env->GetSpan(), 3.0 * std::pow(0.9090909, 5) * 1.1, 1e-5);
    // Below the buttons the press pans, by at most ten pixels right.
    drag({{50, 40}, {90, 40}});
    // The mouse moves 40 pixels, but only ten of them count.
    EXPECT_NEAR(env->GetScroll(), env->GetSpan() * 10 / 100, 1e-6);
}

TEST_F(EnvEdit, DraggingIntoAMarginKeepsMovingOnIdleCalls) {
    env->OnLButtonDown(&widget, 0, 33, 25); // the last breakpoint
    env->OnMouseMove(&widget, 0, 95, 25);
    EXPECT_EQ(env->GetRepeatMode(), Ctl_Env_Edit::repeat_drag_right);
    // Taken after the move, so the differences below belong to the single idle call.
    const float before = env->GetPoints()[2].time, scroll = env->GetScroll();
    EXPECT_TRUE(env->OnIdle());
    EXPECT_NEAR(env->GetPoints()[2].time - before, 3.0f * 5 / 100, 1e-5);
    // The view scrolls by the same five pixels' worth of time, 0.15 s, so the breakpoint stays
    // under the resting mouse.
    EXPECT_NEAR(env->GetScroll() - scroll, -3.0f * 5 / 100, 1e-5);
    env->OnLButtonUp(&widget, 0, 95, 25);
    EXPECT_FALSE(env->OnIdle());
    // The move put it at 95 * 0.03 = 2.85 s and the idle call added 0.15. The last breakpoint
    // takes 19 characters of the text.
    EXPECT_EQ(text().substr(text().size() - 19), "(3.000000,0.000000)") << text();
}

TEST_F(EnvEdit, TabMovesTheSelectionButNotPastTheLast) {
    // No segment is selected in a new editor, so the first Tab goes to 0.
    env->OnKeyDown(&widget, VK_TAB, 1, 0);
    EXPECT_EQ(env->GetCurrent(), 0);
    parameter("Cur Segment")->SetValueText("2");
    EXPECT_EQ(env->GetCurrent(), 2);
    env->OnKeyDown(&widget, VK_TAB, 1, 0);
    EXPECT_EQ(env->GetCurrent(), 2);
    parameter("Cur Segment")->SetValueText("7");
    EXPECT_EQ(env->GetCurrent(), 2) << "no such segment";
}

TEST_F(EnvEdit, EveryKindOfEditStoresTheTextAndSendsTheSegments) {
    build_env();
    const struct {
        const char* what;
        // Held as a function because each edit must run after the loop has reset the text and the
        // selection.
        std::function<void()> edit;
        // An arrow key moves by one pixel, 0.04 of level or 0.03 s. The rate box holds seconds
        // since the previous breakpoint, 0.1 + 0.5 = 0.6, and the level box holds tenths, so -3 is
        // -0.3. An insert lands halfway to the previous breakpoint, and the S stays with its own
        // breakpoint; deleting that one removes the S as well.
        const char* text;
    } cases[] = {
        {"arrow up", [this] { env->OnKeyDown(&widget, VK_UP, 1, 0); },
         "(0.100000,1.000000)S(0.400000,0.840000)(1.000000,0.000000)"},
        {"arrow right", [this] { env->OnKeyDown(&widget, VK_RIGHT, 1, 0); },
         "(0.100000,1.000000)S(0.430000,0.800000)(1.000000,0.000000)"},
        {"rate box", [this] { parameter("Segment Rate")->SetValueText("0.5"); },
         "(0.100000,1.000000)S(0.600000,0.800000)(1.000000,0.000000)"},
        {"level box", [this] { parameter("Segment Level")->SetValueText("-3"); },
         "(0.100000,1.000000)S(0.400000,-0.300000)(1.000000,0.000000)"},
        {"insert", [this] { env->DoCommand(nullptr, Ctl_Env_Edit::CMD_INS_SEGMENT); },
         "(0.100000,1.000000)(0.250000,0.900000)S(0.400000,0.800000)(1.000000,0.000000)"},
        {"delete", [this] { env->DoCommand(nullptr, Ctl_Env_Edit::CMD_DEL_SEGMENT); },
         "(0.100000,1.000000)(1.000000,0.000000)"},
        {"sustain off", [this] { env->DoCommand(nullptr, Ctl_Env_Edit::CMD_SUSTAIN_SEG); },
         "(0.100000,1.000000)(0.400000,0.800000)(1.000000,0.000000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_text("(0.1,1.0)S(0.4,0.8)(1.0,0.0)");
        // Selecting comes after the text is set, since the edits act on the current segment.
        parameter("Cur Segment")->SetValueText("1");
        c.edit();
        EXPECT_EQ(text(), c.text);
        // The engine plays what the text says.
        const std::vector<env_segment> s = sent();
        // One more than the breakpoints, for the closing segment.
        ASSERT_EQ(s.size(), env->GetPoints().size() + 1);
        for (size_t i = 0; i < env->GetPoints().size(); ++i) EXPECT_FLOAT_EQ(s[i].level, env->GetPoints()[i].level);
    }
    // The last breakpoint stays; its level box changes nothing.
    parameter("Cur Segment")->SetValueText("2");
    env->DoCommand(nullptr, Ctl_Env_Edit::CMD_DEL_SEGMENT);
    // On another breakpoint this would ask for level 0.5; the last one stays at 0.
    parameter("Segment Level")->SetValueText("5");
    EXPECT_EQ(env->GetPoints().size(), 3u);
    EXPECT_EQ(env->GetPoints()[2].level, 0.0f);
}

TEST_F(EnvEdit, TheMenuOffersDeleteExceptOnTheLastAndChecksTheSustain) {
    const struct {
        CPoint at;
        // Three entries on an ordinary breakpoint, two on the last, which has no delete, and none
        // away from any breakpoint.
        int items;
        bool checked;
    } cases[] = {{{13, 5}, 3, true}, {{33, 25}, 2, false}, {{70, 40}, 0, false}};
    for (const auto& c : cases) {
        CMenu menu;
        menu.CreatePopupMenu();
        env->FillContextMenu(&widget, &menu, c.at.x, c.at.y);
        EXPECT_EQ(menu.GetMenuItemCount(), c.items);
        // On Windows GetMenuState() answers -1 for a command that is not in the menu, and that has
        // the checked bit set, so an empty menu is not asked.
        if (c.items) {
            EXPECT_EQ(menu.GetMenuState(Ctl_Env_Edit::CMD_SUSTAIN_SEG, MF_BYCOMMAND) & MF_CHECKED,
                      c.checked ? MF_CHECKED : 0u);
        }
    }
}

TEST_F(EnvEdit, AProgramChangeShowsAndSendsItsEnvelope) {
    ASSERT_EQ(env->GetSlotCount(), 128);
    build_env();
    // Program 0 is current, so this writes a slot that is not on show.
    env->SetSlotText(1, "(0.2,0.5)(0.7,0.0)");
    EXPECT_EQ(env->GetPoints().size(), 3u) << "another program's slot";
    box->SetCurrentPatch(1);
    ASSERT_EQ(env->GetPoints().size(), 2u);
    // The rates are 0.5 / 0.2 = 2.5 and 0.5 / 0.5 = 1. With no S in the text, no segment has kind
    // 1.
    expect_segments(sent(), {{0.5f, 2.5f, 0}, {0.0f, 1.0f, 2}, {0.0f, 10.0f, 2}});
    box->SetCurrentPatch(2);
    EXPECT_EQ(text(), "(0.1,1.0)S(0.4,0.8)(1.0,0.0)") << "an empty slot gets the default";
}

TEST_F(EnvEdit, TheFaceDrawsScalesEnvelopeAndZoomButtons) {
    parameter("Cur Segment")->SetValueText("1");
    qv::gui::test::expect_golden(paint(160, 80), "env_edit_face");
}

TEST_F(EnvEdit, OnThePanelTheGraphHasTheSegmentEditBoxesBesideIt) {
    open_panel(220, 120);
    // The face exists only once the panel is open.
    CPaintObject* face = face_of(env);
    ASSERT_NE(face, nullptr);
    auto* graph = find_one<CMyOwnerDrawn>(face);
    ASSERT_NE(graph, nullptr);
    // Its height stays; it takes the width of the edit boxes' row.
    const CRect r = static_cast<CVisualOb*>(graph)->GetClientRect();
    EXPECT_EQ(r.Height(), 50);
    EXPECT_GE(r.Width(), 100);
    std::vector<CMyEdit*> boxes = find<CMyEdit>(face);
    ASSERT_EQ(boxes.size(), 3u);
    parameter("Cur Segment")->SetValueText("1");
    EXPECT_EQ(boxes[0]->GetText(), "1");
    // The boxes show the breakpoint relative to its neighbour and in tenths: 0.4 - 0.1 = 0.3 s,
    // and level 0.8 as 8.
    EXPECT_EQ(boxes[1]->GetText(), "0.3");
    EXPECT_EQ(boxes[2]->GetText(), "8");
    qv::gui::test::expect_golden(snapshot(), "env_edit_panel");
}

TEST_F(EnvEdit, AStoredPatchReadsEveryProgramsEnvelope) {
    load(R"j({"patch": {"modules": [{"id": "top", "type": "Container", "title": "Top",
      "modules": [{"id": "e", "type": "Multistage Env", "title": "Env", "value": "(0.2,0.5)S(0.5,0.0)",
                   "panel_rect": [4, 4, 140, 90]}]}]}})j");
    // Looked up by title, because env still points at the module that SetUp() added.
    auto* stored = dynamic_cast<Ctl_Env_Edit*>(module_titled("Env"));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetPoints().size(), 2u);
    EXPECT_EQ(stored->GetSustain(), 1);
    EXPECT_FLOAT_EQ(stored->GetPoints()[0].time, 0.2f);
    // One "value" in the patch fills the slots of the programs, up to the last of the 128.
    EXPECT_EQ(stored->GetSlotText(127), "(0.2,0.5)S(0.5,0.0)");
}
