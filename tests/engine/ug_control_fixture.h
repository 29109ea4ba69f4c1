#pragma once
// A list selector in an engine, as a document would build it: its document
// control (with atomic per-program slots), a source feeding its "MIDI
// Controller ID", a sink on its "Choice" output, and its program container
// with an automation sender that records what it is given.

#include "ug_doubles_fixture.h"

#include "engine/Module_Info.h"
#include "engine/automation_sender.h"
#include "engine/dsp_control_slots.h"
#include "engine/ug_combobox.h"
#include "engine/ug_container.h"

#include <atomic>
#include <vector>

struct control_document : test_document, dsp_control_slots {
    std::atomic<int32_t> slots[128] = {};
    std::atomic<int32_t> current{0};

    dsp_control_slots* GetControlSlots() override { return this; }
    int32_t GetSlotInt(int32_t slot) const override;
    double GetSlotDouble(int32_t slot) const override { return GetSlotInt(slot); }
    CString GetSlotText(int32_t) const override { return CString(); }
};

struct sender_double : automation_sender {
    struct sent {
        uint32_t time;
        int32_t id, nrpn;
        float value;
    };
    std::vector<sent> automation;
    void send_automation(uint32_t time, int32_t id, int32_t nrpn, float value) override {
        automation.push_back({time, id, nrpn, value});
    }
};

// One DT_ENUM output (or input) for driving and watching enum plugs.
class enum_port : public ug_base {
public:
    explicit enum_port(int32_t direction) : direction_(direction) {}
    ug_base* create_instance() override { return new enum_port(direction_); }
    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    // Output side: a new value announced at time.
    void send(uint32_t time, int16_t v);

    int16_t value = 0;
    struct seen {
        uint32_t time;
        state_type state;
        int16_t value;
    };
    std::vector<seen> states; // input side

private:
    int32_t direction_;
};

class ControlRig {
public:
    // With_programs false: the control has no program container.
    explicit ControlRig(const CString& list_text = "A,B,C", int16_t controller_id = -1,
                        bool with_programs = true);
    ~ControlRig();

    test_application app;
    QvAudioMaster engine{&app};
    Module_Info type{"List Entry under test", "", 0, 0, nullptr, nullptr, 0, "", -1};
    control_document doc;
    sender_double sender;
    ug_container programs;
    ug_combobox box;
    enum_port id_source{DR_OUT};
    enum_port choice{DR_IN};
};
