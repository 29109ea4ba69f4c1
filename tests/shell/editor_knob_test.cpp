// The editor test plug-in's patch (tests/plugins/corvalune/editor_patch.json)
// in this process, on the headless display: its panel shows the test knob's
// face, and a drag on the knob moves the host parameter, which the host
// hears of and the output follows.
#include "tests/framework/effect_call_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/test_knob_fixture.h"

#include "framework/gui/window_manager.h"
#include "framework/vst2/AudioEffect.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyEdit.h"
#include "panel/CMyTextLabel.h"
#include "panel/CMyView.h"
#include "shell/CCorvaluneViewVST.h"
#include "shell/corvalune_main.h"
#include "shell/qv_vst_editor.h"
#include "tools/patchbuilder/patch_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

struct automation {
    VstInt32 index;
    float value;
};
// The host callback is a plain function with no link to the fixture, so the running test's list is
// reached through this pointer. While it is null, automation is dropped.
std::vector<automation>* g_automation = nullptr;

VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterAutomate && g_automation) g_automation->push_back({index, opt});
    // 2400 tells the plug-in that the host speaks VST 2.4; other requests get 0.
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::string editor_description() {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune/editor_patch.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The caller owns the iterator, hence the unique_ptr. The visuals returned still belong to their
// parent.
std::vector<CVisualOb*> children_of(CVisualOb* v) {
    std::vector<CVisualOb*> out;
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) out.push_back(it->CurrentItem());
    return out;
}

// One child of a visual, by class.
template <class T> T* part_of(CVisualOb* v) {
    // Looks at direct children only and returns the first match, derived classes included, or
    // null.
    for (CVisualOb* c : children_of(v))
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// Builds the patch into a scratch folder, creates the effect in this process from that folder and
// makes a host window for its editor. The tests open the editor themselves, after setting the
// sample rate and block size.
class EditorKnob : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        register_test_knob();
        g_automation = &automated;
        // Only the .dat is written. The Editor.so passed below is a path with the same stem in the
        // same folder.
        write_file(folder.file("Editor.dat"),
                   qv::patch::build_patch(editor_description(), std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune"));
        e = corvalune_main_for(&host_callback, folder.file("Editor.so").c_str());
        ASSERT_NE(e, nullptr);
        host = hl->make_host_window(CRect(50, 40, 370, 240));
    }
    void TearDown() override {
        // The effect is null when SetUp failed early, as TearDown still runs then. It is closed
        // while the automation list and the display are still there for it to use.
        if (e) call(e, effClose);
        g_automation = nullptr;
        gui_test::TearDown();
    }
    // Call it only after effEditOpen, since the view is used without a null check. It returns the
    // panel's first child, or null if there is no panel or the panel is empty.
    CVisualOb* face() {
        auto* editor = static_cast<qv_vst_editor*>(AudioEffect::fromAeffect(e)->getEditor());
        auto* panel = dynamic_cast<CMyView*>(editor->GetView()->GetChild());
        if (!panel) return nullptr;
        const std::vector<CVisualOb*> faces = children_of(panel);
        return faces.empty() ? nullptr : faces.front();
    }
    // The left output's last sample after rendering that many blocks.
    float render(int blocks) {
        // Each buffer holds one block of 256 frames, the size the test sets with effSetBlockSize.
        // No inputs are passed, and zero blocks would return 0.
        std::vector<float> left(256), right(256);
        float* out[] = {left.data(), right.data()};
        for (int i = 0; i < blocks; ++i) e->processReplacing(e, nullptr, out, 256);
        return left.back();
    }

    scratch_folder folder;
    std::vector<automation> automated;
    AEffect* e = nullptr;
    native_window host = 0;
};

} // namespace

TEST_F(EditorKnob, TheFaceShowsTheKnobItsTitleValueAndListAndADragAutomatesTheParameter) {
    ASSERT_EQ(e->numParams, 1);
    call(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(e, effSetBlockSize, 0, 256);
    call(e, effMainsChanged, 0, 1);
    // The output is a tenth of the voltage, so 5 V reads as 0.5.
    EXPECT_NEAR(render(4), 0.5f, 1e-6f) << "the knob's 5 V";

    ASSERT_EQ(call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(host)), 1);
    CVisualOb* f = face();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetRect(), CRect(20, 24, 170, 88));
    auto* knob = part_of<CMyBmpCtrl>(f);
    auto* label = part_of<CMyTextLabel>(f);
    auto* edit = part_of<CMyEdit>(f);
    auto* list = part_of<CMyCombobox>(f);
    ASSERT_TRUE(knob && label && edit && list);
    EXPECT_EQ(label->GetText(), "Level");
    ASSERT_NE(knob->GetImage(), nullptr) << "the patch's skin gave the knob its image";
    // The same 5 V is position 50 of 100 on the knob and "5.00" in the edit box.
    EXPECT_FLOAT_EQ(knob->GetPosition(), 50.0f);
    EXPECT_EQ(edit->GetText(), "5.00");
    EXPECT_GT(list->GetCount(), 1);

    // Up 60 pixels on the knob (screen 50 + 20 + 16, 40 + 24 + 18 + 16): 30
    // of 100 positions more.
    const CPoint centre(86, 98);
    hl->drag(centre, centre + CPoint(0, -60), 6);
    // From 50 up by 30 is 80, which must then appear as 0.8 to the host, "8.00" in the edit box
    // and 0.8 at the output.
    EXPECT_FLOAT_EQ(knob->GetPosition(), 80.0f);
    ASSERT_FALSE(automated.empty());
    // A drag may report several values on its way, so only the last is checked.
    EXPECT_EQ(automated.back().index, 0);
    EXPECT_NEAR(automated.back().value, 0.8f, 1e-6f);
    EXPECT_NEAR(e->getParameter(e, 0), 0.8f, 1e-6f);
    EXPECT_EQ(edit->GetText(), "8.00");
    // 40 blocks are 10240 samples, about 0.23 s, enough for the glide to settle within the
    // tolerance.
    EXPECT_NEAR(render(40), 0.8f, 1e-6f) << "the output glided to the new value";
}
