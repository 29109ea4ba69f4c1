// The patch-memory bridges' panel side in the panel-module kit: where
// "PatchMemFloatIn" puts its position for a value between its bounds (and
// back), "PatchMemListIn2" following the list it drives, "Patch Mem - Text
// in" asking for a file of the kind it drives, and "Name" standing for the
// per-program parameter's name.
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "document/CPatchManager.h"
#include "document/CUG_with_patches.h"
#include "document/PatchParameter.h"
#include "engine/ModuleRegistry.h"
#include "panel_modules/ui_param_enum_in.h"
#include "panel_modules/ui_param_float_in2.h"
#include "panel_modules/ui_param_float_out2.h"
#include "panel_modules/ui_param_text_in.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// A file dialog that answers when the test says.
struct scripted_dialog : fx_file_services {
    // The callback is kept unanswered, so a test can check the request first and reply later, even
    // after the module that asked has been deleted.
    struct request {
        std::string kind, start;
        answer done;
    };
    std::vector<request> asked;
    void BrowseForFile(bool, const CString& kind, const CString& start, answer done) override {
        asked.push_back({kind.c_str(), start.c_str(), std::move(done)});
    }
    // Returns the path unchanged, so the tests can compare file names exactly as they were set.
    CString MakeFullPath(const CString& path, const CString&) override { return path; }
};

class PatchMemPanel : public gui_module_rig {
protected:
    // Null when the module has no patch manager, otherwise whatever the manager finds for the
    // plug. A test that is not sure of the result asserts it before use.
    PatchParameter_base* parameter_of(CUG* m, const char* plug) {
        CPatchManager* manager = m->GetPatchManager();
        return manager ? manager->FindByPlug(m->FindPlugByName(plug)) : nullptr;
    }
};

// Serves both as an input and as the answer of stored_float when there is no number parameter. It
// equals nothing, itself included, so a failed lookup can't pass a comparison by chance.
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// The current program's value of a number parameter.
float stored_float(PatchParameter_base* p) {
    // The cast gives null for a null pointer as well as for a parameter of another type, so both
    // end in the not-a-number answer.
    auto* f = dynamic_cast<PatchParameter<float, MetaData_float>*>(p);
    return f ? f->ActiveValue() : not_a_number;
}

} // namespace

TEST_F(PatchMemPanel, TheFloatBridgesPositionForAValueBetweenItsBounds) {
    // The position is (value - min) / (max - min), with values under the smaller bound raised to
    // it first. For 0..10, 15 gives 1.5, while -5 counts as 0 and gives 0. For 10..0, 15 gives 5 /
    // -10 = -0.5, while -5 counts as 0 and gives 1. Not-a-number lands on the smaller bound as
    // well, hence 0 for the rising range and 1 for the falling one. Equal bounds can't be divided
    // by: a value below them gives 0, any other number 1.
    const struct {
        float min, max, value, position;
    } rows[] = {
        {0, 10, 5, 0.5f},   {0, 10, 15, 1.5f},  {0, 10, -5, 0},   // no bound above a rising range
        {10, 0, 0, 1},      {10, 0, -5, 1},     {10, 0, 15, -0.5f}, // none below a falling one
        {3, 3, 2, 0},       {3, 3, 3, 1},       {3, 3, 4, 1},     // equal bounds
        {0, 10, not_a_number, 0},    {10, 0, not_a_number, 1},
    };
    auto* in = add_as<ui_param_float_in2>("PatchMemFloatIn");
    auto* out = add_as<ui_param_float_out2>("PatchMemFloatOut");
    ASSERT_TRUE(in && out);
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.min) + ".." + std::to_string(r.max) + " at " + std::to_string(r.value));
        // Both directions of the bridge have to follow the same rule, so each row runs through the
        // two modules.
        for (CUG* m : {static_cast<CUG*>(in), static_cast<CUG*>(out)}) {
            set_plug(m, "Min Value", std::to_string(r.min).c_str());
            set_plug(m, "Max Value", std::to_string(r.max).c_str());
        }
        // Set after the bounds, so the position read next belongs to this row's range and not to
        // that of the row before.
        in->Value().SetValue(r.value);
        out->Value().SetValue(r.value);
        EXPECT_FLOAT_EQ(in->Position().GetValue(), r.position);
        EXPECT_FLOAT_EQ(out->Position().GetValue(), r.position);
    }
}

TEST_F(PatchMemPanel, APositionSetsTheValueOnceButNotWhileAPatchIsRead) {
    auto* m = add_as<ui_param_float_in2>("PatchMemFloatIn");
    counting_control<float, MetaData_float> value, position;
    // Bound before the first change, so the counters hear everything that the position sets off.
    value.bind(m->Value());
    position.bind(m->Position());
    m->Position().SetValue(0.25f);
    // The test sets no bounds, so this is the module's own range of 0 to 10: 0.25 * 10 = 2.5.
    EXPECT_FLOAT_EQ(m->Value().GetValue(), 2.5f);
    EXPECT_EQ(value.heard, 1);
    EXPECT_EQ(position.heard, 1) << "no echo wrote the position again";
    EXPECT_EQ(stored_float(parameter_of(m, "Value")), 2.5f) << "kept for the program";

    // Stands for a document still being read. The new position would otherwise turn the value into
    // 7.5 and overwrite what the patch had restored.
    doc.loaded = false;
    m->Position().SetValue(0.75f);
    EXPECT_FLOAT_EQ(m->Value().GetValue(), 2.5f) << "a restored position leaves the restored value";
    doc.loaded = true;

    // The out bridge only shows what the engine delivers.
    auto* out = add_as<ui_param_float_out2>("PatchMemFloatOut");
    out->Position().SetValue(0.9f);
    EXPECT_EQ(out->Value().GetValue(), 0.0f);
}

TEST_F(PatchMemPanel, TheListBridgeTakesTheListAndValueOfThePlugItDrives) {
    auto* m = add_as<ui_param_enum_in2>("PatchMemListIn2");
    CUG* lists = add(face_lists_type);
    ASSERT_TRUE(m && lists);
    // Given its value before the wire exists, so the 2 read from the bridge below can only have
    // come from this plug.
    lists->FindPlugByName("List 4")->SetValueText("2");
    ASSERT_TRUE(wire(m, "List Out", lists, "List 4"));
    EXPECT_EQ(m->Value().GetEnumList(), "A,B,C,D");
    EXPECT_EQ(m->Value().GetValue(), 2);

    // Its value changed there (query 47).
    CPlug2* driven = lists->FindPlugByName("List 4");
    driven->SetValueText("3");
    // Announces the change to what is connected to the plug; the bridge takes over the new value
    // in answer to it.
    driven->Query(driven, QUERY_VALUE_CHANGED);
    EXPECT_EQ(m->Value().GetValue(), 3);
    // Values count from 0, so 3 is the fourth entry of "A,B,C,D".
    EXPECT_EQ(parameter_of(m, "Value")->GetValueText(), "D");

    // Another list there (query 27): list and value in one step.
    m->FindPlugByName("List Out")->RemoveAllLines();
    // 9 does not fit the old list of four entries. It is valid only together with the new list,
    // where it is the tenth entry, "Oct".
    lists->FindPlugByName("List 12")->SetValueText("9");
    ASSERT_TRUE(wire(m, "List Out", lists, "List 12"));
    EXPECT_EQ(m->Value().GetEnumList(), lists->FindPlugByName("List 12")->GetEnumList());
    EXPECT_EQ(m->Value().GetValue(), 9);
    EXPECT_EQ(parameter_of(m, "Value")->GetValueText(), "Oct");
}

TEST_F(PatchMemPanel, TheTextBridgeAsksForAFileOfTheKindItDrivesWhenTheDialogPlugIsReleased) {
    scripted_dialog dialog;
    // The application keeps a plain pointer to this local object, so it is set back to null before
    // the test ends.
    doc.app.file_dialog = &dialog;
    auto* m = add_as<ui_param_text_in>("Patch Mem - Text in");
    ASSERT_NE(m, nullptr);
    CPlug2* press = m->FindPlugByName("File Dialog");
    EXPECT_EQ(m->FileKind(), "") << "unconnected: every file";
    ASSERT_TRUE(wire(m, "Text Out", add(face_lists_type), "Wave File"));
    EXPECT_EQ(m->FileKind(), "wav");

    m->Value().SetValue("loops\\kick.wav");
    press->SetValueText("1");
    EXPECT_TRUE(dialog.asked.empty()) << "pressing opens nothing";
    // The dialog opens on the change from 1 to 0, once for each release.
    press->SetValueText("0");
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].kind, "wav");
    // The dialog starts from the file the module holds at present.
    EXPECT_EQ(dialog.asked[0].start, "loops\\kick.wav");
    // False means that nothing was chosen, and the empty path passed with it must not replace the
    // value.
    dialog.asked[0].done(false, CString());
    EXPECT_EQ(m->Value().GetValue(), "loops\\kick.wav") << "cancelled";

    press->SetValueText("1");
    press->SetValueText("0");
    ASSERT_EQ(dialog.asked.size(), 2u);
    dialog.asked[1].done(true, "loops\\snare.wav");
    EXPECT_EQ(m->Value().GetValue(), "loops\\snare.wav");
    EXPECT_EQ(parameter_of(m, "Value")->GetValueText(), "loops\\snare.wav");

    // An answer for a module gone meanwhile reaches nothing.
    press->SetValueText("1");
    press->SetValueText("0");
    ASSERT_EQ(dialog.asked.size(), 3u);
    // The request is still open here, so the callback outlives the module it was made for and must
    // do nothing when it is answered.
    m->Delete();
    dialog.asked[2].done(true, "loops\\late.wav");
    doc.app.file_dialog = nullptr;
}

TEST_F(PatchMemPanel, NameIsTheParametersNameAndWithoutOneItIsEmpty) {
    auto* m = add_as<ui_param_float_in2>("PatchMemFloatIn");
    CPlug2* name = m->FindPlugByName("Name");
    PatchParameter_base* p = parameter_of(m, "Value");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(name->GetValueText(), p->GetName());
    // The name goes both ways: text set on the plug renames the parameter, and renaming the
    // parameter shows in the plug.
    name->SetValueText("Gain");
    EXPECT_EQ(p->GetName(), "Gain");
    p->SetName("Volume");
    EXPECT_EQ(name->GetValueText(), "Volume");

    // The out bridges' parameter plugs are found by position.
    auto* out = add_as<ui_param_float_out_b>("PatchMemFloatOutB");
    out->FindPlugByName("Name")->SetValueText("Level");
    EXPECT_EQ(parameter_of(out, "V")->GetName(), "Level");

    // Outside a container there is no parameter to name.
    std::unique_ptr<CDocOb> alone(ModuleRegistry::Instance().CreateDocObject("PatchMemFloatIn"));
    auto* lone = dynamic_cast<ui_param_float_in2*>(alone.get());
    ASSERT_NE(lone, nullptr);
    lone->Setup(false);
    lone->FindPlugByName("Name")->SetValueText("Nobody");
    EXPECT_EQ(lone->FindPlugByName("Name")->GetValueText(), "");
}
