// Per-program parameters on the UI side: what they send to their twins,
// what they take back, and how they keep one value per program.

#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/PatchParameter.h"
#include "document/dsp_patch_manager.h"
#include "document/outside_value.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "tests/document/patch_rig_fixture.h"
#include "tests/document/plugs_fixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace patch_test;

namespace {

using float_var = variable_base<float, MetaData_float>;

// Records, for every change of the watched variable, whether the parameter
// was quiet towards the host at that moment.
struct host_watch : control_std<float, MetaData_float> {
    PatchParameter_base* param = nullptr;
    std::vector<bool> quiet;
    void OnValueChanged() override {
        if (param) quiet.push_back(param->IsHostQuiet());
    }
};

struct ui_rig {
    ui_rig() {
        box.engine = &dsp.engine;
        box.manager = &manager;
        module = doc.add("Plug Test");
        plug = plug_test::plugs_of_pin(module, plug_test::PATCH_IN)[0];
        plug->SetValueText("0.5");
        param = dynamic_cast<PatchParameterFloat*>(manager.GetPatchParameter(plug));
        watch.param = param;
        watch.Connect(param->GetValueVariable());
        watch.quiet.clear();
    }
    float_var* plug_variable() { return dynamic_cast<float_var*>(plug->GetFeatureVariable()); }
    std::vector<uint8_t> ppc_bytes(uint8_t flag, float v) const {
        std::vector<uint8_t> b;
        put32(b, param->get_handle());
        put32(b, static_cast<uint32_t>(fourcc("ppc")));
        b.push_back(flag);
        put_float(b, v);
        return b;
    }
    // "ppv": the engine's copy of programs first on.
    std::vector<uint8_t> ppv_bytes(int32_t first, std::vector<float> values) const {
        std::vector<uint8_t> b;
        put32(b, param->get_handle());
        put32(b, static_cast<uint32_t>(fourcc("ppv")));
        put32(b, static_cast<uint32_t>(first));
        put32(b, static_cast<uint32_t>(values.size()));
        for (float v : values) put_float(b, v);
        return b;
    }
    // "pcur" and then what follows it.
    std::vector<uint8_t> pcur_then(int32_t program, int32_t selections, std::vector<uint8_t> rest) const {
        std::vector<uint8_t> b;
        put32(b, manager.get_handle());
        put32(b, static_cast<uint32_t>(fourcc("pcur")));
        put32(b, static_cast<uint32_t>(program));
        put32(b, static_cast<uint32_t>(selections));
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    }
    // A "ppc" from the DSP side, delivered by the UI pump.
    void from_dsp(uint8_t flag, float v) {
        my_msg_que_output_stream s(dsp.app.to_ui, param->get_handle(), fourcc("ppc"));
        s.write(&flag, 1);
        s.write(&v, 4);
        s.send();
        pump_to_ui(dsp.app.to_ui);
    }

    twin_rig dsp;
    program_box box;
    CPatchManager manager{&box};
    plug_test::test_container doc;
    CUG* module = nullptr;
    CPlug2* plug = nullptr;
    PatchParameterFloat* param = nullptr;
    host_watch watch;
};

} // namespace

TEST(PatchParam, PlugBecomesParameterWithItsValueAndTitle) {
    ui_rig r;
    ASSERT_NE(r.param, nullptr);
    EXPECT_EQ(r.param->GetName(), "Plug Test");
    EXPECT_EQ(r.param->GetPlug(), r.plug);
    for (int p : {0, 64, 127}) EXPECT_EQ(r.param->GetProgramValue(p), 0.5f);
    EXPECT_EQ(r.manager.GetPatchParameter(r.plug), r.param); // made once
    EXPECT_EQ(r.manager.GetParameterCount(), 1);
    // Plugs of types without a parameter class get none.
    CPlug2* audio = plug_test::plugs_of_pin(r.module, plug_test::AUDIO_IN)[0];
    EXPECT_EQ(r.manager.GetPatchParameter(audio), nullptr);
    EXPECT_EQ(r.manager.GetParameterCount(), 1);
}

TEST(PatchParam, EditSendsPpcFlagZeroAndProgramChangeFlagOne) {
    ui_rig r;
    r.dsp.engine.SetDirectDrainAllowed(false); // keep the bytes in the ring
    r.plug_variable()->SetValue(0.75f);
    EXPECT_EQ(take_bytes(r.dsp.engine.GetUiQueue()), r.ppc_bytes(0, 0.75f));
    EXPECT_EQ(r.param->GetProgramValue(0), 0.75f);
    EXPECT_EQ(r.watch.quiet, std::vector<bool>{false}); // the host hears a panel edit

    // The same value again sends nothing.
    r.plug_variable()->SetValue(0.75f);
    EXPECT_TRUE(take_bytes(r.dsp.engine.GetUiQueue()).empty());

    // Not current: straight into its slot, and into the engine's copy.
    r.param->SetProgramValue(3, 0.25f);
    EXPECT_EQ(take_bytes(r.dsp.engine.GetUiQueue()), r.ppv_bytes(3, {0.25f}));
    r.watch.quiet.clear();
    r.manager.SetCurrentProgram(3);
    EXPECT_EQ(take_bytes(r.dsp.engine.GetUiQueue()), r.pcur_then(3, 1, r.ppc_bytes(1, 0.25f)));
    EXPECT_EQ(r.plug_variable()->GetValue(), 0.25f);
    EXPECT_EQ(r.watch.quiet, std::vector<bool>{true}); // not host automation
    // Selecting the current program tells nobody.
    r.manager.SetCurrentProgram(3);
    EXPECT_TRUE(take_bytes(r.dsp.engine.GetUiQueue()).empty());
}

TEST(PatchParam, DspValueIsStoredNotSentBackAndReportedOnlyForFlagZero) {
    ui_rig r;
    r.dsp.engine.SetDirectDrainAllowed(false);
    r.from_dsp(0, 0.6f); // a MIDI controller: the host is told
    EXPECT_EQ(r.param->GetProgramValue(0), 0.6f);
    EXPECT_EQ(r.plug_variable()->GetValue(), 0.6f);
    r.from_dsp(1, 0.2f); // host automation from another thread: not told again
    EXPECT_EQ(r.param->GetProgramValue(0), 0.2f);
    EXPECT_EQ(r.watch.quiet, (std::vector<bool>{false, true}));
    EXPECT_FALSE(r.param->IsHostQuiet());
    EXPECT_TRUE(take_bytes(r.dsp.engine.GetUiQueue()).empty());
}

TEST(PatchParam, LearnRoundTripThroughBothSides) {
    ui_rig r;
    r.manager.InitDsp(&r.dsp.programs);
    dsp_patch_manager* dsp = r.dsp.programs.get_patch_manager();
    ASSERT_NE(dsp, nullptr);
    ASSERT_EQ(dsp->GetParameters().size(), 1u);
    EXPECT_EQ(r.dsp.engine.FindMsgTarget(r.manager.get_handle()), dsp);
    r.param->SetControllerId(-2); // "CCID" -2
    EXPECT_EQ(dsp->GetLearnTarget(), dsp->GetParameters()[0].get());
    dsp->OnMidiController(0, 0x2000001, 0.5f);
    EXPECT_EQ(pump_to_ui(r.dsp.app.to_ui), (std::vector<int32_t>{fourcc("lern"), fourcc("ppc")}));
    EXPECT_EQ(r.param->GetControllerId(), 0x2000001);
    EXPECT_EQ(dsp->MappedCount(0x2000001), 1); // the "CCID" that came back
    EXPECT_EQ(r.param->GetProgramValue(0), 0.5f);
}

TEST(PatchParam, UnboundParameterStillStoresCurrentProgramValue) {
    PatchParameterFloat p(1.0f);
    p.SetProgramValue(0, 3.0f);
    EXPECT_EQ(p.GetProgramValue(0), 3.0f);
    EXPECT_EQ(p.GetValue().GetValue(), 3.0f);
    p.SetProgramValue(128, 9.0f); // outside the bank: ignored
    p.SetProgramValue(-1, 9.0f);
    EXPECT_EQ(p.GetProgramValue(127), 1.0f);
}

TEST(PatchParam, IgnoringProgramChangesUsesSlotZeroEverywhere) {
    ui_rig r;
    r.param->SetIgnoreProgramChange(true);
    r.manager.SetCurrentProgram(5);
    r.plug_variable()->SetValue(0.9f);
    EXPECT_EQ(r.param->GetProgramValue(0), 0.9f);
    EXPECT_EQ(r.param->GetProgramValue(5), 0.5f);
    r.dsp.engine.SetDirectDrainAllowed(false);
    r.manager.SetCurrentProgram(6);
    EXPECT_EQ(take_bytes(r.dsp.engine.GetUiQueue()), r.pcur_then(6, 2, r.ppc_bytes(1, 0.9f)));
}

TEST(PatchParam, BindingTakesTheStoredValueOverThePlugs) {
    PatchParameterFloat p(2.0f);
    variable<float, MetaData_float> v(7.0f);
    EXPECT_TRUE(p.BindControl(&v));
    EXPECT_EQ(v.GetValue(), 2.0f);
    variable<float, MetaData_float> other(1.0f);
    EXPECT_FALSE(p.BindControl(&other)); // once only
    EXPECT_EQ(other.GetValue(), 1.0f);
}

TEST(PatchParam, EnumValueOutsideTheListReadsAsTheFirstEntry) {
    PatchParameterEnum p(7);
    variable<short, MetaData_enum> v;
    v.SetEnumList("A=2,B=4");
    p.BindControl(&v);
    EXPECT_EQ(p.ActiveValue(), 2);
    EXPECT_EQ(p.GetValueText(), "A");
    p.OnProgramChange(0); // what the panel is shown
    EXPECT_EQ(v.GetValue(), 2);
}

TEST(PatchParam, NormalisedValuesAndTexts) {
    PatchParameterFloat f(0.0f);
    variable<float, MetaData_float> fv;
    fv.SetRange(-10.0f, 10.0f);
    f.BindControl(&fv);
    f.SetNormalised(0.75f);
    EXPECT_EQ(fv.GetValue(), 5.0f);
    EXPECT_FLOAT_EQ(f.GetNormalised(), 0.75f);
    f.SetNormalised(2.0f); // kept to the range
    EXPECT_EQ(fv.GetValue(), 10.0f);
    fv.SetRange(3.0f, 3.0f); // no span: 0, never a division by zero
    EXPECT_EQ(f.GetNormalised(), 0.0f);

    PatchParameterBool b(false);
    EXPECT_EQ(b.GetValueText(), "false");
    b.SetNormalised(0.5f);
    EXPECT_EQ(b.GetValueText(), "true");
    PatchParameterInt i(4);
    i.SetNormalised(1.0f); // ints do not move
    EXPECT_EQ(i.GetProgramValue(0), 4);
    EXPECT_EQ(i.GetValueText(), "4");
}

TEST(PatchParam, NormalisedValuesFromOutsideAreNumbersKeptTo0To1) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct row {
        float in;
        bool taken;
        float out;
    } rows[] = {{nan, false, 0}, {inf, false, 0}, {-inf, false, 0},
                {-0.5f, true, 0}, {1.5f, true, 1}, {0.25f, true, 0.25f}};
    for (const row& r : rows) {
        float n = r.in;
        EXPECT_EQ(take_outside_normalised(n), r.taken) << r.in;
        if (r.taken) {
            EXPECT_EQ(n, r.out) << r.in;
        }
    }

    // A value that is not a number leaves every kind as it was.
    PatchParameterFloat f(0.0f);
    variable<float, MetaData_float> fv;
    fv.SetRange(-10.0f, 10.0f);
    f.BindControl(&fv);
    f.SetNormalised(0.75f);
    f.SetNormalised(nan);
    EXPECT_EQ(fv.GetValue(), 5.0f);
    PatchParameterBool b(true);
    b.SetNormalised(nan);
    EXPECT_EQ(b.GetProgramValue(0), true);
    PatchParameterEnum e(2);
    variable<short, MetaData_enum> ev;
    ev.SetEnumList("A=1,B=2,C=3");
    e.BindControl(&ev);
    e.SetNormalised(-inf);
    EXPECT_EQ(ev.GetValue(), 2);
}

TEST(PatchParam, CopyValueRespectsItsRange) {
    PatchParameterInt p(0);
    p.SetProgramValue(2, 9);
    p.CopyValue(2, 5, 4); // last before first: nothing
    EXPECT_EQ(p.GetProgramValue(4), 0);
    EXPECT_EQ(p.GetProgramValue(5), 0);
    p.CopyValue(2, 126, 200); // beyond the bank: cut at 127
    EXPECT_EQ(p.GetProgramValue(126), 9);
    EXPECT_EQ(p.GetProgramValue(127), 9);
}
