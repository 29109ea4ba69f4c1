// "GenProg" in a patch the patch tool writes, played through the plug-in's
// entry point: a 1 kHz tone as both the original and the clone, measured
// one after the other into the face's two spectrograms; without a clone the
// module says so once and the rest of the patch plays.
#include "tests/shell/entry_player_fixture.h"

#include "panel_modules/Ctl_GenProg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string genprog_patch(bool with_clone) {
    std::string wires = R"({"from": ["tone", "Signal Out"], "to": ["gp", "Original"]},
                           {"from": ["tone", "Signal Out"], "to": ["io", "Out Left"]})";
    if (with_clone) wires += R"(, {"from": ["tone", "Signal Out"], "to": ["gp", "Clone"]})";
    return R"({"document": {"unique_id": "QvGp"}, "patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top", "modules": [
        {"id": "tone", "type": "1 KHz Tone", "title": "Tone"},
        {"id": "gp", "type": "GenProg", "title": "GP"},
        {"id": "gt", "type": "GenProg Trigger", "title": "GT"}],
       "wires": [)" +
           wires + "]}]}}";
}

// Rows of the matrix (0 working, 1 reference) with a band above 0.
int filled_rows(const Ctl_GenProg& gp, bool reference) {
    int rows = 0;
    for (int r = 0; r < Ctl_GenProg::rows; ++r) {
        float highest = 0;
        for (int b = 0; b < Ctl_GenProg::bands; ++b)
            highest = std::max(highest, reference ? gp.GetReference(r, b) : gp.GetWorking(r, b));
        rows += highest > 0.0f;
    }
    return rows;
}

// Boxes of the plug-in (not of the patch tool, whose checks build the
// engine too) with that text.
size_t boxes_saying(const entry_player& p, const char* text) {
    size_t n = 0;
    for (size_t i = p.boxes_of_patch_tool; i < p.boxes.sink.count(); ++i) n += p.boxes.sink.at(i).text == text;
    return n;
}

constexpr const char* genprog_needs_clone = "GenProg needs a synth connected to 'Clone' input";

} // namespace

TEST(CorvaluneGenProg, BothSpectrogramsFillInTwoAndAHalfSeconds) {
    entry_player p("GenProg", genprog_patch(true));
    auto* gp = dynamic_cast<Ctl_GenProg*>(p.module("GP"));
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(boxes_saying(p, genprog_needs_clone), 0u);
    EXPECT_NE(gp->GetDspObject(), nullptr);
    p.play(44100 / 2);
    p.idle();
    // The original is measured first, into the working matrix, then copied.
    EXPECT_EQ(filled_rows(*gp, true), 0);
    EXPECT_GT(filled_rows(*gp, false), 0);
    p.play(2 * 44100);
    p.idle();
    EXPECT_EQ(filled_rows(*gp, true), Ctl_GenProg::rows);
    EXPECT_EQ(filled_rows(*gp, false), Ctl_GenProg::rows);
    // One tone, so the two agree.
    EXPECT_NEAR(gp->GetWorking(50, 100), gp->GetReference(50, 100), 1e-3f);
    EXPECT_EQ(boxes_saying(p, "You need a 'GenProg Trigger unit' to trigger the two synths"), 0u);
}

TEST(CorvaluneGenProg, WithoutACloneItSaysSoOnceAndTheToneStillPlays) {
    entry_player p("GenProg", genprog_patch(false));
    auto* gp = dynamic_cast<Ctl_GenProg*>(p.module("GP"));
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->GetDspObject(), nullptr);
    p.play(44100);
    p.idle();
    EXPECT_EQ(boxes_saying(p, genprog_needs_clone), 1u);
    EXPECT_GT(*std::max_element(p.left.begin(), p.left.end()), 0.4f);
    EXPECT_EQ(filled_rows(*gp, true), 0);
}
