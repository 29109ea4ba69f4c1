// DSP-side controls: controller filing, controller values over the list,
// program changes, the panel's commands, pins and the registry binding.

#include "ug_control_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

void post_controller(ug_base& m, uint32_t time, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    m.add_event(m.new_event(time, UET_CONTROLLER, 7, bits), true);
}

// The real program container's lists: filed at the first run after opening,
// refiled at every change of "MIDI Controller ID".
TEST(Controls, FiledInTheProgramContainerUnderEachNewControllerId) {
    ControlRig rig("A,B,C", -1);
    EXPECT_EQ(rig.box.filed_in(), nullptr); // -1: not filed
    struct {
        int16_t id;
        int32_t list;
    } steps[] = {{7, 7}, {99, 6}, {101, 6}, {-1, -1}, {127, 127}, {0, 0}};
    for (const auto& step : steps) {
        rig.id_source.send(rig.engine.now() + 5, step.id);
        rig.engine.RunBlock(64);
        EXPECT_EQ(rig.box.get_controller_id(), step.id);
        EXPECT_EQ(rig.box.filed_under(), step.list) << step.id;
        if (step.list < 0) continue;
        EXPECT_EQ(rig.box.filed_in(), &rig.programs);
        ASSERT_EQ(rig.programs.filed_count(step.list), 1);
        EXPECT_EQ(rig.programs.filed_control(step.list, 0), &rig.box);
    }
    EXPECT_EQ(rig.programs.filed_count(7), 0); // left its earlier lists

    // Without a program container the id changes and nothing is filed.
    ControlRig alone("A,B,C", 7, false);
    alone.id_source.send(alone.engine.now(), 10);
    alone.engine.RunBlock(64);
    EXPECT_EQ(alone.box.get_controller_id(), 10);
    EXPECT_EQ(alone.box.filed_in(), nullptr);
}

TEST(Controls, DispatchedControllersReachTheFiledListSelector) {
    ControlRig rig("A,B,C,D", 7);
    const uint32_t t = rig.engine.now() + 9;
    rig.programs.dispatch_controller(t, 7, -1, -1, 0.6f);
    rig.engine.RunBlock(64);
    EXPECT_EQ(rig.box.get_value(), 2);       // floor(4 x 0.6)
    ASSERT_EQ(rig.choice.states.size(), 2u); // the open announcement, then the change
    EXPECT_EQ(rig.choice.states[1].time, t);

    // An NRPN control (99) takes data entry (6) only for its own number.
    ControlRig nrpn("A,B,C,D", 99);
    *static_cast<int16_t*>(nrpn.box.get_plug(ug_combobox::pn_nrpn)->data) = 12;
    nrpn.programs.dispatch_controller(nrpn.engine.now(), 6, -1, 11, 1.0f);
    nrpn.engine.RunBlock(64);
    EXPECT_EQ(nrpn.box.get_value(), 0);
    nrpn.programs.dispatch_controller(nrpn.engine.now(), 6, -1, 12, 1.0f);
    nrpn.engine.RunBlock(64);
    EXPECT_EQ(nrpn.box.get_value(), 3);
}

TEST(Controls, ControllerValueSelectsTheEntryAtItsNormalisedPosition) {
    struct {
        const char* list;
        float value;
        int16_t want;
    } cases[] = {
        {"A,B,C", 0.5f, 1},                // floor(3 x 0.5) = 1
        {"A,B,C", 0.0f, 0},                //
        {"A,B,C", 1.0f, 2},                // the top stays on the last entry
        {"Off=0,Low=5,High=10", 0.34f, 5}, // the entry's value, not its position
        {"Off=0,Low=5,High=10", 0.99f, 10},
        {"range 0,16255", 0.5f, 8128}, // 16256 entries
    };
    for (const auto& c : cases) {
        ControlRig rig(c.list);
        rig.choice.states.clear();
        rig.app.take_messages();
        rig.doc.refresh_pending = false;

        const uint32_t t = rig.engine.now() + 3;
        post_controller(rig.box, t, c.value);
        rig.engine.RunBlock(64);
        EXPECT_EQ(rig.box.get_value(), c.want) << c.list << " " << c.value;
        if (c.want == 0) {
            EXPECT_TRUE(rig.choice.states.empty()) << "no change, no announcement";
            continue;
        }
        ASSERT_EQ(rig.choice.states.size(), 1u) << c.list;
        EXPECT_EQ(rig.choice.states[0].time, t);
        EXPECT_EQ(rig.choice.states[0].value, c.want);
        const auto sent = rig.app.take_messages();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, fourcc("refr"));
        EXPECT_EQ(sent[0].handle, rig.doc.handle);
        // The same value again changes nothing.
        EXPECT_FALSE(rig.box.set_controller_value(c.value));
    }
}

TEST(Controls, ValueAsFloatAndTextFollowTheList) {
    ControlRig rig("Off=0,Low=5,High=10");
    rig.doc.slots[0] = 5;
    rig.box.restore_value(-1, false);
    EXPECT_FLOAT_EQ(rig.box.get_value_as_float(), 0.5f);
    EXPECT_EQ(rig.box.get_value_text(), "5");
    rig.doc.slots[0] = -3; // not in the list: still shown as stored
    rig.box.restore_value(0, false);
    EXPECT_EQ(rig.box.get_value_text(), "-3");
}

TEST(Controls, ProgramChangeReloadsThatProgramsValueUnlessIgnored) {
    ControlRig rig;
    rig.doc.slots[3] = 2;
    rig.choice.states.clear();
    rig.box.post_program_change(rig.engine.now() + 1, 3);
    rig.engine.RunBlock(64);
    EXPECT_EQ(rig.box.get_value(), 2);
    ASSERT_EQ(rig.choice.states.size(), 1u);
    EXPECT_EQ(rig.choice.states[0].value, 2);
    EXPECT_TRUE(rig.sender.automation.empty()); // a program change is not sent out as automation

    *static_cast<bool*>(rig.box.get_plug(ug_combobox::pn_ignore_program_change)->data) = true;
    rig.doc.slots[4] = 1;
    rig.box.post_program_change(rig.engine.now(), 4);
    rig.engine.RunBlock(64);
    EXPECT_EQ(rig.box.get_value(), 2);
}

TEST(Controls, CommandOneReloadsAndSendsAutomationCommandTwoOnlyReloads) {
    ControlRig rig("A,B,C", 7);
    rig.engine.RunBlock(64);
    *static_cast<int16_t*>(rig.box.get_plug(ug_combobox::pn_nrpn)->data) = 12;
    rig.doc.current = 9;
    rig.doc.slots[9] = 2;
    rig.choice.states.clear();

    rig.box.queue_command(1, 0); // the engine is not running: handled at once
    EXPECT_EQ(rig.box.get_value(), 2);
    ASSERT_EQ(rig.sender.automation.size(), 1u);
    EXPECT_EQ(rig.sender.automation[0].time, rig.box.clock);
    EXPECT_EQ(rig.sender.automation[0].id, 7);
    EXPECT_EQ(rig.sender.automation[0].nrpn, 12);
    EXPECT_EQ(rig.sender.automation[0].value, 1.0f); // the last of three entries

    rig.doc.slots[9] = 1;
    rig.box.queue_command(2, 0);
    EXPECT_EQ(rig.box.get_value(), 1);
    EXPECT_EQ(rig.sender.automation.size(), 1u);
    rig.engine.RunBlock(64);
    ASSERT_EQ(rig.choice.states.size(), 1u); // both at one time: the newest stays
    EXPECT_EQ(rig.choice.states[0].value, 1);

    // Without a program container the value is still reloaded.
    ControlRig alone("A,B,C", 7, false);
    alone.doc.slots[0] = 2;
    alone.box.queue_command(1, 0);
    EXPECT_EQ(alone.box.get_value(), 2);
}

TEST(Controls, ListSelectorLeavesTheRunListWhenIdleAndNeverSleeps) {
    ControlRig rig;
    rig.engine.RunBlock(64);
    EXPECT_FALSE(rig.engine.IsLinked(&rig.box));
    rig.box.sleep(); // never sleeps: no UGF_SLEEP
    EXPECT_FALSE(rig.box.flags & UGF_SLEEP);
    post_controller(rig.box, rig.engine.now() + 2, 1.0f); // an event brings it back
    EXPECT_TRUE(rig.engine.IsLinked(&rig.box));
    rig.engine.RunBlock(64);
    EXPECT_EQ(rig.box.get_value(), 2);
}

TEST(Controls, VoiceClonesKeepTheListAndTheProgramContainer) {
    ControlRig rig("Off=0,Low=5,High=10");
    struct : clone_lookup {
        ug_base* find_clone(const ug_base*) const override { return nullptr; }
    } none;
    std::unique_ptr<ug_base> made(rig.box.clone(none));
    auto* copy = dynamic_cast<ug_combobox*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_list_text(), "Off=0,Low=5,High=10");
    EXPECT_EQ(copy->get_program_container(), &rig.programs);
    EXPECT_TRUE(copy->set_controller_value(0.5f));
    EXPECT_EQ(copy->get_value(), 5);
    for (int i = 0; i < copy->plug_count(); ++i) copy->get_plug(i)->DeleteConnectors();
}

// Every item of the controller list stands for the number it starts with.
TEST(Controls, ControllerListValuesAreTheControllerNumbers) {
    it_enum_list it(controller_id_list);
    int n = 0;
    for (it.First(); !it.IsDone(); it.Next(), ++n) {
        const enum_entry& e = *it.CurrentItem();
        if (n == 0) {
            EXPECT_EQ(e.text, "<none>");
            EXPECT_EQ(e.value, -1);
            continue;
        }
        std::string text = e.text.str();
        const size_t slash = text.find('/'); // "98/99 - NRPN" stands for 99
        if (slash != std::string::npos && slash < 4) text = text.substr(slash + 1);
        EXPECT_EQ(e.value, std::stoi(text)) << e.text.c_str();
    }
    EXPECT_EQ(n, 127); // <none>, 0 to 127 without 98 and 100
}

TEST(Controls, ListEntryTypeMakesAListSelectorWithItsPinsInOrder) {
    Module_Info* type = ModuleRegistry::Instance().LookupModule("List Entry");
    ASSERT_NE(type, nullptr);
    std::unique_ptr<ug_base> made(type->CreateDspObject());
    ASSERT_NE(dynamic_cast<ug_combobox*>(made.get()), nullptr);
    const char* names[] = {
        "Channel",   "MIDI In", "MIDI Out",   "MIDI Controller ID", "Ignore Program Change",
        "MIDI NRPN", "Choice",  "Appearance", "Show Title On Panel"};
    const InterfaceObjectArray& pins = type->GetPinList();
    ASSERT_EQ(pins.size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(pins[i].GetName(), names[i]) << i;
}

} // namespace
