// The bridges test plug-in's patch (tests/plugins/corvalune/bridge_patch.json)
// in this process, with "Gain" stored with equal bounds: its position has
// no finite value, yet the patch loads, plays and shows the knob at 0.
#include "tests/framework/effect_call_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "framework/message_box.h"
#include "framework/vst2/AudioEffect.h"
#include "panel/CMyBmpCtrl2.h"
#include "panel/CMyView.h"
#include "shell/CCorvaluneViewVST.h"
#include "shell/corvalune_main.h"
#include "shell/qv_vst_editor.h"
#include "tools/patchbuilder/patch_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Answers the version query with 2400 and everything else with 0, so the plug-in runs with a host
// that offers nothing more.
VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A file that can't be opened gives an empty text, which the search for the bounds then catches.
std::string bridges_description() {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune/bridge_patch.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Visits each child before that child's own children. The view passed in isn't visited itself, and
// each level owns its iterator.
void walk(CVisualOb* v, const std::function<void(CVisualOb*)>& visit) {
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        visit(it->CurrentItem());
        walk(it->CurrentItem(), visit);
    }
}

} // namespace

class EditorBridges : public qv::gui::test::gui_test {};

TEST_F(EditorBridges, AGainStoredWithEqualBoundsLoadsPlaysAndShowsItsKnobAt0) {
    std::string d = bridges_description();
    // Must match the patch file letter for letter, spaces included. If the file is laid out
    // differently, the test stops at the next line instead of running with the old bounds.
    const std::string bounds = R"("Min Value": "0", "Max Value": "10")";
    ASSERT_NE(d.find(bounds), std::string::npos);
    // Value 5 below the bounds of 10 and 10.
    d.replace(d.find(bounds), bounds.size(), R"("Min Value": "10", "Max Value": "10")");
    scratch_folder folder;
    // The data file takes its name from the library path given below. The library itself needn't
    // exist, as its entry point is called directly.
    write_file(folder.file("Bridges.dat"),
               qv::patch::build_patch(d, std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune"));
    qv::scoped_capture boxes;
    AEffect* e = corvalune_main_for(&host_callback, folder.file("Bridges.so").c_str());
    ASSERT_NE(e, nullptr);
    call(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(e, effSetBlockSize, 0, 256);
    call(e, effMainsChanged, 0, 1);
    std::vector<float> left(256), right(256);
    float* out[] = {left.data(), right.data()};
    float peak = 0;
    // Eight blocks of 256 make 2048 frames, about 46 ms at 44100 Hz. The peak is taken from the
    // left channel only.
    for (int i = 0; i < 8; ++i) {
        e->processReplacing(e, nullptr, out, 256);
        for (float x : left) peak = std::max(peak, std::fabs(x));
    }
    EXPECT_NEAR(peak, 0.25f, 0.01f) << "the stored 5 plays";

    const native_window host = hl->make_host_window(CRect(50, 40, 250, 120));
    ASSERT_EQ(call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(host)), 1);
    // The cast relies on this plug-in's editor being a qv_vst_editor. The view is walked after the
    // editor has been opened in the host window.
    auto* editor = static_cast<qv_vst_editor*>(AudioEffect::fromAeffect(e)->getEditor());
    std::vector<CMyBmpCtrl2*> knobs;
    walk(editor->GetView(), [&](CVisualOb* v) {
        if (auto* k = dynamic_cast<CMyBmpCtrl2*>(v)) knobs.push_back(k);
    });
    ASSERT_EQ(knobs.size(), 2u);
    // "Gain"'s is the left one.
    auto left_of = [](CVisualOb* v) { return v->ClientToScreen(CPoint(0, 0)).x; };
    // Compared by screen position, so the choice doesn't depend on the order in which the views
    // are walked.
    CMyBmpCtrl2* gain = left_of(knobs[0]) < left_of(knobs[1]) ? knobs[0] : knobs[1];
    ASSERT_NE(gain->GetImage(), nullptr);
    // Scaled between its bounds, the value would be (5 - 10) / (10 - 10), a division by zero. The
    // knob must show 0 and the first frame instead.
    EXPECT_EQ(gain->GetPosition(), 0.0f);
    EXPECT_EQ(gain->GetFrameOffset(), 0);
    EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text();
    // The editor is closed before the effect, and e must not be used after effClose.
    call(e, effEditClose);
    call(e, effClose);
}
