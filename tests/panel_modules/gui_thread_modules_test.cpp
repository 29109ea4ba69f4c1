// How values travel between GUI-thread modules in the panel-module kit:
// equal writes end there, a module's guard ends the echo of its own write,
// new modules hold their initial values while read ones keep what they
// stored, bindings the connection rules refuse (but a file may hold) carry
// nothing, an output drives the end of its first wire only, and a loop of
// modules that never settles stops at the depth guard.
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "document/CLine2.h"
#include "engine/ModuleRegistry.h"
#include "engine/module_binding.h"
#include "framework/diagnostic_log.h"
#include "panel_modules/CUG_ui.h"
#include "panel_modules/ui_param_enum_in.h"
#include "panel_modules/ui_param_float_in2.h"
#include "panel_modules/ui_param_float_out.h"
#include "panel_modules/ui_param_float_out2.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/json.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace panel_module_test;

namespace {

// A guardless module of the kit: "Out" := "In" + 1, whenever "In" changes.
class ui_test_step : public CUG_ui {
public:
    explicit ui_test_step(Module_Info* type = nullptr) : CUG_ui(type) {}
    bool GetFeature(int index, feature_description& d) override {
        if (index == 0) d.SetVariable("In", DT_FLOAT, &in);
        else if (index == 1) d.SetControl("Out", DT_FLOAT, &out);
        else return false;
        return true;
    }
    void OnFeatureChanged(generic_variable* v) override {
        CUG_ui::OnFeatureChanged(v);
        if (v == &in) out.SetValue(in.GetValue() + 1.0f);
    }
    variable_addin<float, MetaData_float> in{this};
    control_addin<float, MetaData_float> out{this};
};

constexpr const char* step_type = "Ui Test Step";

void register_step_type() {
    static const bool once = [] {
        ModuleRegistry::Instance().RegisterModule(new Module_Info(
            step_type, "", 0, 0, &make_doc_object<ui_test_step>, nullptr, MT_STRUCTURE_VIEW, "", -1));
        return true;
    }();
    (void)once;
}

class GuiThreadModules : public gui_module_rig {
protected:
    void SetUp() override {
        gui_module_rig::SetUp();
        register_step_type();
    }
};

// A patch the patch tool would refuse: the wire from one module's plug to
// another's, redirected in the written document to a third plug.
std::vector<uint8_t> with_wire_redirected(const std::string& description, const char* module, const char* plug,
                                          const char* to_module, const char* to_plug) {
    qv::json::value d = qv::patch::build_description(description);
    qv::json::value* from = find_plug_node(d, module, plug);
    qv::json::value* to = find_plug_node(d, to_module, to_plug);
    if (!from || !to) throw std::runtime_error("no such plugs in the description");
    // The plug's wire now ends on the other plug.
    qv::json::value& wires = member(*from, "wires");
    if (wires.as_array().empty()) throw std::runtime_error("the plug has no wire");
    const std::string wire_id = member(wires.as_array().front(), "ref").as_string();
    qv::json::value* wire = find_node(d, [&](const qv::json::value& n) {
        const qv::json::value* id = n.find("id");
        return id && id->is_string() && id->as_string() == wire_id && n.find("destination");
    });
    const std::string to_id = member(*to, "id").as_string();
    qv::json::value* old_end = find_node(d, [&](const qv::json::value& n) {
        const qv::json::value* id = n.find("id");
        return id && id->is_string() && id->as_string() == member(*wire, "destination").find("ref")->as_string();
    });
    member(*old_end, "wires").as_array().clear();
    member(member(*wire, "destination"), "ref") = qv::json::value::make_string(to_id, *wire);
    member(*to, "wires").as_array().push_back(wires.as_array().front());
    return qv::patch::write_patch(d);
}

// Out's float output wired to the end given.
std::string refused_patch(const char* to) {
    return std::string(R"({"patch": {"modules": [{"id": "box", "type": "Container", "modules": [
        {"id": "out", "type": "PatchMemFloatOutB", "title": "Out"},
        {"id": "list", "type": "PatchMemListIn_B", "title": "List"},
        {"id": "in", "type": "PatchMemFloatIn", "title": "In", "values": {"Value": "4"}},
        {"id": "pick", "type": "List Entry2", "title": "Pick"}],
        "wires": [{"from": ["list", "List Out"], "to": ["pick", "Style"]},
                  {"from": ["out", "Value Out"], "to": )") +
           to + "}]}]}}";
}

} // namespace

TEST_F(GuiThreadModules, AnEqualWriteNotifiesNobodyAndWritesNoOutput) {
    auto* m = add_as<ui_param_float_in2>("PatchMemFloatIn");
    ASSERT_NE(m, nullptr);
    m->Value().SetValue(5.0f);
    counting_control<float, MetaData_float> value, position;
    value.bind(m->Value());
    position.bind(m->Position());
    m->Value().SetValue(5.0f);
    m->Position().SetValue(0.5f);
    EXPECT_EQ(value.heard, 0);
    EXPECT_EQ(position.heard, 0);
}

TEST_F(GuiThreadModules, TheBridgesOwnPositionWriteComesBackAndWritesNoValue) {
    auto* m = add_as<ui_param_float_in2>("PatchMemFloatIn");
    set_plug(m, "Max Value", "13");
    counting_control<float, MetaData_float> value;
    value.bind(m->Value());
    // 7 / 13 and back is 7.0000005 in floats: an echo would be seen.
    m->Value().SetValue(7.0f);
    EXPECT_FLOAT_EQ(m->Position().GetValue(), 7.0f / 13.0f);
    EXPECT_EQ(m->Value().GetValue(), 7.0f);
    EXPECT_EQ(value.heard, 1);
}

TEST_F(GuiThreadModules, NewModulesHoldTheirInitialValuesAndReadOnesWhatTheyStored) {
    auto* fresh = add_as<ui_param_float_in2>("PatchMemFloatIn");
    EXPECT_EQ(float_of(fresh, "Max Value"), 10.0f);
    EXPECT_EQ(float_of(fresh, "Min Value"), 0.0f);
    EXPECT_FLOAT_EQ(fresh->Value().GetMaximum(), 10.0f) << "the value's range is Min..Max";
    auto* level = add_as<ui_param_float_out>("Patch Parameter - Level Out");
    EXPECT_EQ(float_of(level, "Hi Value"), 10.0f);

    load(R"({"patch": {"modules": [{"id": "box", "type": "Container", "modules": [
        {"id": "plain", "type": "PatchMemFloatIn", "title": "Plain"},
        {"id": "set", "type": "PatchMemFloatIn", "title": "Set",
         "values": {"Min Value": "2", "Max Value": "4", "Value": "3"}},
        {"id": "lo", "type": "Patch Parameter - Level Out", "title": "Lo",
         "values": {"Hi Value": "20", "Lo Value": "-20", "Scale": "1"}}]}]}})");
    auto* plain = dynamic_cast<ui_param_float_in2*>(module_titled("Plain"));
    auto* set = dynamic_cast<ui_param_float_in2*>(module_titled("Set"));
    ASSERT_TRUE(plain && set);
    EXPECT_EQ(float_of(plain, "Max Value"), 10.0f) << "the initial value was stored";
    EXPECT_EQ(float_of(set, "Min Value"), 2.0f);
    EXPECT_EQ(float_of(set, "Max Value"), 4.0f);
    EXPECT_EQ(set->Value().GetValue(), 3.0f);
    EXPECT_FLOAT_EQ(set->Position().GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(set->Value().GetMinimum(), 2.0f);
    CUG* lo = module_titled("Lo");
    EXPECT_EQ(float_of(lo, "Hi Value"), 20.0f);
    EXPECT_EQ(float_of(lo, "Lo Value"), -20.0f);
    EXPECT_EQ(lo->FindPlugByName("Scale")->GetValueText(), "1");
}

TEST_F(GuiThreadModules, AFloatOutputOnAListInputCarriesNothingAndTheRestOfTheFileStays) {
    // The tool refuses the wire, naming where it stands.
    try {
        qv::patch::build_patch(refused_patch(R"(["list", "Value"])"));
        ADD_FAILURE() << "the wire was not refused";
    } catch (const qv::json::error& e) {
        EXPECT_NE(std::string(e.what()).find("Can't connect different plug types"), std::string::npos) << e.what();
        EXPECT_EQ(e.line, 7);
        EXPECT_EQ(e.column, 19);
    }
    // A file holding it reads, binds nothing and keeps everything else.
    load_patch(with_wire_redirected(refused_patch(R"(["in", "Min Value"])"), "Out", "Value Out", "List", "Value"));
    auto* out = dynamic_cast<ui_param_float_out_b*>(module_titled("Out"));
    auto* in = dynamic_cast<ui_param_float_in2*>(module_titled("In"));
    CUG* list = module_titled("List");
    ASSERT_TRUE(out && in && list);
    EXPECT_EQ(out->FindPlugByName("Value Out")->GetConnectedPlug(), list->FindPlugByName("Value"));
    EXPECT_FALSE(out->FindPlugByName("Value Out")->GetFeatureControl()->IsConnected());
    const CString before = list->FindPlugByName("Value")->GetValueText();
    out->V().SetValue(3.0f);
    EXPECT_EQ(list->FindPlugByName("Value")->GetValueText(), before);
    EXPECT_EQ(in->Value().GetValue(), 4.0f);
    EXPECT_TRUE(list->FindPlugByName("List Out")->GetFeatureControl()->IsConnected());
}

TEST_F(GuiThreadModules, AnOutputWithTwoWiresDrivesTheFirstOnly) {
    auto* out = add_as<ui_param_float_out_b>("PatchMemFloatOutB");
    auto* first = add_as<ui_param_float_in2>("PatchMemFloatIn");
    auto* second = add_as<ui_param_float_in2>("PatchMemFloatIn");
    CPlug2* from = out->FindPlugByName("Value Out");
    ASSERT_TRUE(wire(out, "Value Out", first, "Animation Position"));
    CString why;
    EXPECT_FALSE(from->CanConnect(second->FindPlugByName("Animation Position"), why)) << "the rules allow one";
    // A stored file may hold a second one.
    ASSERT_NE(box->CreateWire(from, second->FindPlugByName("Animation Position")), nullptr);
    out->V().SetValue(0.3f);
    EXPECT_FLOAT_EQ(first->Position().GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(first->Value().GetValue(), 3.0f);
    EXPECT_EQ(second->Position().GetValue(), 0.0f);
    EXPECT_EQ(second->Value().GetValue(), 0.0f);
}

TEST_F(GuiThreadModules, ALoopOfModulesThatNeverSettlesStopsAtTheDepthGuard) {
    auto* a = add_as<ui_test_step>(step_type);
    auto* b = add_as<ui_test_step>(step_type);
    ASSERT_TRUE(a && b);
    // Made new, each has a plug per feature, in feature order.
    ASSERT_EQ(a->GetPlugs().size(), 2u);
    EXPECT_EQ(a->GetPlugAt(0)->GetName(), "In");
    EXPECT_EQ(a->GetPlugAt(1)->GetDirection(), DR_OUT);
    ASSERT_TRUE(wire(a, "Out", b, "In"));
    ASSERT_TRUE(wire(b, "Out", a, "In"));
    qv::scoped_log_capture log;
    a->in.SetValue(1.0f);
    EXPECT_EQ(log.count(), 1u);
    // Round and round, one write deeper each time, to the guard.
    const float highest = std::max(a->in.GetValue(), b->in.GetValue());
    EXPECT_GE(highest, feature_write_scope::max_depth - 1.0f);
    EXPECT_LE(highest, feature_write_scope::max_depth + 1.0f);
    // The next change goes round afresh, and stops again.
    a->in.SetValue(-1000.0f);
    EXPECT_EQ(log.count(), 2u);
    EXPECT_GE(std::max(a->in.GetValue(), b->in.GetValue()), -1000.0f + feature_write_scope::max_depth - 2.0f);
}
