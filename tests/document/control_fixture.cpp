/*
 * Sets up the module types, DSP objects and helpers that the control tests run on. control_type
 * goes through register_control_types before its lookup, so a test that asks for a type needs no
 * set-up call. The registered factories make the DSP twins, whose restore_value records the slot
 * value it reads, so a test can compare the document side with what the engine side saw.
 * program_box stands in as the container that controls ask for the current program.
 */
#include "tests/document/control_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/dsp_control_slots.h"
#include "engine/module_binding.h"

#include <mutex>

namespace control_test {

QV_IMPLEMENT_SERIAL(CTestControlDouble, CControl, 1)
QV_IMPLEMENT_SERIAL(CTestControlText, CControl, 1)
QV_IMPLEMENT_SERIAL(CTestControlInt, CControl, 1)
QV_IMPLEMENT_SERIAL(CTestLamp, CControl, 1)

namespace {

// The DSP control's pins as its list_interface gives them, then two outputs.
const PinDescription control_pins[] = {
    {u"Channel", DR_IN, DT_ENUM, u"-1", u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 0x103},
    {u"MIDI In", DR_IN, DT_MIDI, u"0", u"", 0x100},
    {u"MIDI Out", DR_OUT, DT_MIDI, u"", u"", 0x100},
    {u"MIDI Controller ID", DR_PARAMETER, DT_ENUM, u"-1", u"<none>=-1,0,1,2,3,4,5,6,7", 0x01},
    {u"Ignore Program Change", DR_PARAMETER, DT_BOOL, u"0", u"", 0},
    {u"MIDI NRPN", DR_PARAMETER, DT_ENUM, u"0", u"range 0,16255", 0},
    {u"Value", DR_OUT, DT_FLOAT, u"0", u"", 0},
    {u"Text Out", DR_OUT, DT_TEXT, u"", u"", 0},
};
// The enumerators in the header index this table, so a row or name added on one side alone stops
// the build. Only the count is checked; the order has to be kept by hand.
static_assert(sizeof(control_pins) / sizeof(control_pins[0]) == CONTROL_PIN_COUNT);

const PinDescription fixed_pins[] = {
    {u"Value", DR_OUT, DT_FLOAT, u"0", u"", 0},
};

// A control wired to one of these inputs takes over its default: 3 from Cutoff, 5 from Mode, and
// nothing from the empty Name.
const PinDescription target_pins[] = {
    {u"Cutoff", DR_IN, DT_FLOAT, u"3", u"", 0},
    {u"Mode", DR_IN, DT_FLOAT, u"5", u"", IO_SETTING},
    {u"MIDI In", DR_IN, DT_MIDI, u"", u"", 0},
    {u"Name", DR_IN, DT_TEXT, u"", u"*.wav", IO_FILENAME},
};
static_assert(sizeof(target_pins) / sizeof(target_pins[0]) == TARGET_PIN_COUNT);

} // namespace

// The base pins have to come first so that these two land at VALUE_OUT and TEXT_OUT, in the order
// of control_pins.
void control_dsp::list_interface(InterfaceObjectArray& pins) {
    ug_control::list_interface(pins);
    pins.emplace_back(&value_, pin_value_type::float32, "Value", DR_OUT, DT_FLOAT, "0", "", 0, "", nullptr);
    pins.emplace_back(&text_, pin_value_type::text, "Text Out", DR_OUT, DT_TEXT, "", "", 0, "", nullptr);
}

// Program -1 asks for the current program's slot. Without a document control there are no slots
// and nothing is recorded.
void control_dsp::restore_value(int32_t program, bool) {
    if (const dsp_control_slots* slots = get_control_slots()) read.push_back(slots->GetSlotDouble(program));
}

void register_control_types() {
    static std::once_flag once;
    std::call_once(once, [] {
        plug_test::register_test_types();
        ModuleRegistry& r = ModuleRegistry::Instance();
        r.RegisterDescription(
            {0, "Control Test", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, control_pins, CONTROL_PIN_COUNT});
        r.RegisterDescription(
            {0, "Control Test Live", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, control_pins, CONTROL_PIN_COUNT});
        r.RegisterDescription(
            {0, "Control Test Fixed", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, fixed_pins, 1});
        r.RegisterDescription(
            {0, "Control Target", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, target_pins, TARGET_PIN_COUNT});
        r.BindDspFactory("Control Test", &make_dsp_object<control_dsp>);
        r.BindDspFactory("Control Test Live", &make_dsp_object<live_control_dsp>);
        for (const CRuntimeClass* c :
             {QV_RUNTIME_CLASS(CTestControlDouble), QV_RUNTIME_CLASS(CTestControlText),
              QV_RUNTIME_CLASS(CTestControlInt), QV_RUNTIME_CLASS(CTestLamp)})
            CRuntimeClass::Register(c);
    });
}

Module_Info* control_type(const char* id) {
    register_control_types();
    return ModuleRegistry::Instance().LookupModule(id);
}

void program_box::select(int p) {
    // Stored before the children are told, so a child that asks GetCurrentPatch while handling the
    // change gets the new program.
    program = p;
    for (CDocOb* child : children)
        if (auto* m = dynamic_cast<CUG*>(child)) m->OnPatchChange(p);
}

CPlug2* plug(CUG* m, int pin) {
    return plug_test::plugs_of_pin(m, pin).at(0);
}

} // namespace control_test
