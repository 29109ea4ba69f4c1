#pragma once
// Panel controls for the document tests: control kinds of each slot type
// (stored under class names of their own, as real control kinds are), a
// module type with the DSP control's pins and two outputs, a target module
// type with a plain input, a setting input and a MIDI input, a DSP control
// that reports what it read, and a container that has a current program.

#include "document/CControl.h"
#include "document/current_program_source.h"
#include "engine/ug_control.h"

#include "tests/document/plugs_fixture.h"

#include <vector>

namespace control_test {

// "Control Test" pins: the DSP control's six, then two outputs.
enum : int {
    CHANNEL,
    MIDI_IN,
    MIDI_OUT,
    CONTROLLER_ID,
    IGNORE_PROGRAM_CHANGE,
    NRPN,
    VALUE_OUT, // float out
    TEXT_OUT,  // text out
    CONTROL_PIN_COUNT
};
// "Control Target" pins.
enum : int {
    CUTOFF_IN, // float in, "3"
    MODE_IN,   // float in, "5", not per-program (0x2)
    TARGET_MIDI_IN,
    NAME_IN, // text in, "", file filter "*.wav" (0x10)
    TARGET_PIN_COUNT
};

// Registers the types and the control classes once. "Control Test" makes
// control_dsp objects, "Control Test Live" live_control_dsp objects;
// "Control Test Fixed" has only a float output (no
// "Ignore Program Change").
void register_control_types();
Module_Info* control_type(const char* id = "Control Test");

class CTestControlDouble : public CControl {
    QV_DECLARE_SERIAL(CTestControlDouble)
public:
    explicit CTestControlDouble(Module_Info* t = nullptr) : CControl(t) { SetDataType(SLOT_DOUBLE); }
};
class CTestControlText : public CControl {
    QV_DECLARE_SERIAL(CTestControlText)
public:
    explicit CTestControlText(Module_Info* t = nullptr) : CControl(t) { SetDataType(SLOT_TEXT); }
};
class CTestControlInt : public CControl {
    QV_DECLARE_SERIAL(CTestControlInt)
public:
    explicit CTestControlInt(Module_Info* t = nullptr) : CControl(t) { SetDataType(SLOT_INT); }
};
// A display control: one slot.
class CTestLamp : public CControl {
    QV_DECLARE_SERIAL(CTestLamp)
public:
    explicit CTestLamp(Module_Info* t = nullptr) : CControl(t) {
        SetSlotCapacity(1);
        SetDataType(SLOT_DOUBLE);
    }
};
// Any slot type, for the cases no control kind uses.
class any_control : public CControl {
public:
    any_control(Module_Info* t, int slot_type) : CControl(t) { SetDataType(slot_type); }
};

// The DSP twin: records the commands it is sent; restore_value reads the
// document control's slots the way the audio thread does.
class control_dsp : public ug_control {
public:
    ug_base* create_instance() override { return new control_dsp; }
    void list_interface(InterfaceObjectArray& pins) override;
    void queue_command(int32_t command, int32_t argument) override {
        commands.emplace_back(command, argument);
    }
    void restore_value(int32_t program, bool send) override;
    CString get_value_text() const override { return value_text; }

    std::vector<std::pair<int32_t, int32_t>> commands;
    std::vector<double> read;
    CString value_text;

private:
    float value_ = 0;
    CString text_;
};

// The same, with the engine's own command road ("noti").
class live_control_dsp : public control_dsp {
public:
    ug_base* create_instance() override { return new live_control_dsp; }
    void queue_command(int32_t command, int32_t argument) override {
        ug_base::queue_command(command, argument);
    }
};

// A container with a selected program.
class program_box : public plug_test::test_container, public current_program_source {
public:
    explicit program_box(plug_test::test_doc* doc = nullptr)
        : plug_test::test_container(plug_test::type("Plug Test Box"), doc) {}
    int GetCurrentPatch() override { return program; }
    // Selects a program the way the container does: children follow.
    void select(int p);
    template <class T> T* add_control(const char* type_id = "Control Test") {
        return static_cast<T*>(adopt(new T(control_type(type_id))));
    }
    int program = 0;
};

// The control's plug for a pin of "Control Test".
CPlug2* plug(CUG* m, int pin);

} // namespace control_test
