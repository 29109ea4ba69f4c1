// Parameter aspects shown as parameters: the four kinds over a panel control
// (which carries its own controller assignment) and a plain parameter, the
// notices that reach a watching widget, and maps and watchers that outlive
// what they show. (Re-watching is covered with the watcher's own tests.)
#include "document/ParamMsgMap.h"
#include "document/ParamWatcher.h"
#include "engine/helpers.h"
#include "engine/ug_control.h"

#include "tests/document/control_fixture.h"
#include "tests/document/fake_parameter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace control_test;

namespace {

struct widget : ParamWatcher {
    int values = 0;
    void OnValueChanged() override { ++values; }
};

} // namespace

TEST(DocParamMsgMap, ControllerAndNrpnMapsFollowTheirTargetsAssignment) {
    program_box box;
    auto* c = box.add_control<CTestControlDouble>();
    c->SetMidiControllerId(7);
    ParamMsgMap controller(c, MAP_CONTROLLER);
    ParamMsgMap nrpn(c, MAP_NRPN);
    widget w;
    w.Watch(&controller);
    EXPECT_EQ(w.values, 1);

    EXPECT_EQ(controller.GetValueText(), "7");
    EXPECT_EQ(controller.GetControllerChoice().GetValue(), 7) << "taken once, at construction";
    EXPECT_EQ(controller.GetControllerChoice().GetEnumList(), controller_id_list);
    EXPECT_EQ(controller.GetListStyle().GetValue(), controller_list_style);
    EXPECT_EQ(controller.GetEnumList(), controller_id_list);
    EXPECT_EQ(controller.GetDatatype(), DT_ENUM);
    EXPECT_EQ(controller.GetHint(), "Controller");
    feature_description d;
    ASSERT_TRUE(controller.GetFeature(0, d));
    EXPECT_EQ(d.name, "AUTO_ID");
    EXPECT_EQ(d.variable, &controller.GetControllerChoice());
    EXPECT_FALSE(controller.GetFeature(1, d));

    // An edit through the map reaches the target, whose notice comes back
    // as a value change of the map; a change of the target's value does not.
    controller.SetValueText("11");
    EXPECT_EQ(c->GetMidiControllerId(), 11);
    const int after_edit = w.values;
    EXPECT_GE(after_edit, 2);
    c->SetValueText("0.5");
    EXPECT_EQ(w.values, after_edit);

    // The NRPN map's range list and its clamp.
    EXPECT_EQ(nrpn.GetEnumList(), "range 0,16383");
    EXPECT_EQ(nrpn.GetEnumLowValue(), 0);
    EXPECT_EQ(nrpn.GetEnumHighValue(), 16383);
    for (auto [text, kept] : {std::pair{"16383", 16383}, {"300", 300}, {"99999", 16383}, {"-4", 0}}) {
        nrpn.SetValueText(text);
        EXPECT_EQ(c->GetNrpn(), kept) << text;
        EXPECT_EQ(nrpn.GetValueText(), int_to_text(kept));
    }
    EXPECT_EQ(nrpn.GetHint(), "Non Registered Parameter Number");
    EXPECT_TRUE(nrpn.IsEditable());

    // What every kind answers alike.
    for (ParamMsgMap* m : {&controller, &nrpn}) {
        EXPECT_EQ(m->GetName(), "err");
        EXPECT_EQ(m->GetFileFilter(), "err");
        EXPECT_EQ(m->GetValueNormalised(), 0.0f);
        EXPECT_FALSE(m->IsPerProgram());
        EXPECT_TRUE(m->TestFlags(VF_OWNED_BY_PARENT));
        EXPECT_EQ(m->GetClientRect(), CRect(-1, -1, -1, -1));
    }
    controller.SetValueNormalised(1.0f);
    EXPECT_EQ(c->GetMidiControllerId(), 11);
}

TEST(DocParamMsgMap, NameAndDisplayTextMaps) {
    fake_parameter p(DT_DOUBLE, "2.5");
    p.name = "Cutoff";
    p.hint = "Filter cutoff";
    ParamMsgMap name(&p, MAP_NAME), shown(&p, MAP_DISPLAY_TEXT);
    EXPECT_EQ(name.GetValueText(), "Cutoff");
    EXPECT_EQ(name.GetHint(), "Parameter Name");
    EXPECT_TRUE(name.IsEditable()) << "the target has a name of its own";
    name.SetValueText("Bright");
    EXPECT_EQ(p.name, "Bright");
    EXPECT_EQ(name.GetDatatype(), DT_TEXT);

    EXPECT_EQ(shown.GetValueText(), p.GetDisplayText());
    EXPECT_EQ(shown.GetHint(), "Filter cutoff");
    EXPECT_FALSE(shown.IsEditable());
    shown.SetValueText("9");
    EXPECT_EQ(p.value, "2.5");

    // The display map's kind is the value code: a value change of the
    // target is one of the map's.
    widget w;
    w.Watch(&shown);
    p.SetValueText("3");
    EXPECT_EQ(w.values, 2);
}

TEST(DocParamMsgMap, MapsAndWatchersOutliveWhatTheyShow) {
    widget w;
    auto target = std::make_unique<fake_parameter>(DT_TEXT, "a");
    auto map = std::make_unique<ParamMsgMap>(target.get(), MAP_NRPN);
    w.Watch(map.get());
    target.reset(); // the map forgets its target
    EXPECT_EQ(map->GetTarget(), nullptr);
    EXPECT_EQ(map->GetValueText(), "");
    map->SetValueText("5"); // goes nowhere
    map.reset();            // the watcher forgets the map
    EXPECT_EQ(w.GetWatched(), nullptr);
}
