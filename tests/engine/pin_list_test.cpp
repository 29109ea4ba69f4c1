/*
 * Compares pins built through the chained pin_list calls with pins built by the InterfaceObject
 * constructor. Each call on a pin_list adds a pin to the array it was given, and the chained
 * setters then edit that pin. Further tests pin down how flags set late combine with the automatic
 * audio input bit, and how an input array is bound. The static assertions at the end check at
 * compile time that a variable of the wrong type is rejected.
 */
#include "engine/pin_list.h"

#include "engine/BaseInputArray.h"
#include "engine/midi_io.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Flattens a pin into one string, so a mismatch prints both pins in full. Addresses are compared
// as integers, which shows that the very same variable was bound. The value type is not part of
// the string, so the expected rows can pass vt::none whatever type the builder stored.
std::string describe(const InterfaceObject& o) {
    return std::to_string(o.GetDirection()) + "/" + std::to_string(o.GetDatatype()) + "/" +
           std::to_string(o.GetFlags()) + " [" + o.GetName().c_str() + "] [" + o.GetDefault().c_str() +
           "] [" + o.GetRangeText().c_str() + "] [" + o.GetHint().c_str() + "] " +
           std::to_string(reinterpret_cast<uintptr_t>(o.GetVariable())) + " " +
           std::to_string(reinterpret_cast<uintptr_t>(o.GetBufferPointer()));
}

// Storage for the pins to point at. The test compares only the addresses of these members and
// never reads their values.
struct members {
    float* block = nullptr;
    int16_t choice = 0;
    bool on = false;
    float level = 0;
    double amount = 0;
    CString text;
    midi_input in;
    midi_output out;
};

} // namespace

TEST(PinList, EachFormMakesTheConstructorsPin) {
    members m;
    InterfaceObjectArray made;
    pin_list pins(made);
    pins.audio_in("Pitch", &m.block).default_text("5").range("100, 0, 10, 0").hint("1 V per octave");
    // No variable is bound here, so the buffer pointer must come out null, as in the matching
    // expected row.
    pins.audio_in("Signal").flags(IO_NO_VOICE_MARKING);
    pins.audio_out("Out", &m.block).default_text("0");
    pins.audio_out("Spare Output").flags(IO_RENAME | IO_AUTODUPLICATE | IO_VARIABLE);
    pins.enum_in("Waveform", &m.choice).default_text("1").list("Sine, Saw").flags(IO_AUDIO_INPUT);
    pins.enum_out("Choice", &m.choice);
    pins.enum_param("Polyphony", &m.choice).default_text("6").list("range 1,128");
    pins.bool_in("Gate", &m.on);
    pins.bool_out("Busy", &m.on);
    pins.bool_param("Smooth", &m.on).default_text("1");
    pins.float_in("Value", &m.level);
    pins.float_out("Value Out", &m.level);
    pins.float_param("Time", &m.level).default_text("0.25");
    pins.double_param("Hi", &m.amount).default_text("5");
    pins.text_in("Command", &m.text).flags(IO_PATCH_STORE | IO_UI_FEATURE);
    pins.text_out("Text Out", &m.text);
    pins.text_param("Label", &m.text);
    pins.midi_in("MIDI In", &m.in).flags(IO_HIDE_PIN);
    pins.midi_out("MIDI Out", &m.out);
    pins.container_io("Spare").flags(IO_RENAME).hint("inside");
    pins.unbound("Name", DR_IN, DT_TEXT).flags(IO_UI_FEATURE);

    using vt = pin_value_type;
    // One row for each call above, in the same order. The flags column is what the constructor is
    // given, not the final bits: an audio input passed 0 still ends up with IO_AUDIO_INPUT on both
    // sides. The flags are written as numbers so that a changed constant shows up too; 0x8400, for
    // example, is IO_PATCH_STORE with IO_UI_FEATURE, the latter being the 0x400 of the last row.
    const InterfaceObject expected[] = {
        {nullptr, vt::none, "Pitch", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", 0, "1 V per octave", &m.block},
        {nullptr, vt::none, "Signal", DR_IN, DT_AUDIO, "", "", 0x200, "", nullptr},
        {nullptr, vt::none, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "", &m.block},
        {nullptr, vt::none, "Spare Output", DR_OUT, DT_AUDIO, "", "", 0x4C, "", nullptr},
        {&m.choice, vt::none, "Waveform", DR_IN, DT_ENUM, "1", "Sine, Saw", 0x1, "", nullptr},
        {&m.choice, vt::none, "Choice", DR_OUT, DT_ENUM, "", "", 0, "", nullptr},
        {&m.choice, vt::none, "Polyphony", DR_PARAMETER, DT_ENUM, "6", "range 1,128", 0, "", nullptr},
        {&m.on, vt::none, "Gate", DR_IN, DT_BOOL, "", "", 0, "", nullptr},
        {&m.on, vt::none, "Busy", DR_OUT, DT_BOOL, "", "", 0, "", nullptr},
        {&m.on, vt::none, "Smooth", DR_PARAMETER, DT_BOOL, "1", "", 0, "", nullptr},
        {&m.level, vt::none, "Value", DR_IN, DT_FLOAT, "", "", 0, "", nullptr},
        {&m.level, vt::none, "Value Out", DR_OUT, DT_FLOAT, "", "", 0, "", nullptr},
        {&m.level, vt::none, "Time", DR_PARAMETER, DT_FLOAT, "0.25", "", 0, "", nullptr},
        {&m.amount, vt::none, "Hi", DR_PARAMETER, DT_DOUBLE, "5", "", 0, "", nullptr},
        {&m.text, vt::none, "Command", DR_IN, DT_TEXT, "", "", 0x8400, "", nullptr},
        {&m.text, vt::none, "Text Out", DR_OUT, DT_TEXT, "", "", 0, "", nullptr},
        {&m.text, vt::none, "Label", DR_PARAMETER, DT_TEXT, "", "", 0, "", nullptr},
        {&m.in, vt::none, "MIDI In", DR_IN, DT_MIDI, "", "", 0x100, "", nullptr},
        {&m.out, vt::none, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "", nullptr},
        {nullptr, vt::none, "Spare", DR_CONTAINER_IO, DT_AUDIO, "", "", 0x4, "inside", nullptr},
        {nullptr, vt::none, "Name", DR_IN, DT_TEXT, "", "", 0x400, "", nullptr},
    };
    // Must stop the test on a mismatch, since the loop below indexes expected by the size of made.
    ASSERT_EQ(made.size(), std::size(expected));
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(describe(made[i]), describe(expected[i])) << "pin " << i;
}

TEST(PinList, FlagsFollowTheAudioInputRuleOfTheFinalBits) {
    InterfaceObjectArray made;
    pin_list pins(made);
    pins.audio_in("plain");
    pins.audio_in("declared").flags(IO_AUDIO_INPUT | IO_SETTING);
    // Set later, the bit that keeps the rule off still keeps it off.
    pins.audio_in("unmarked").flags(IO_NO_VOICE_MARKING);
    // A second flags() call replaces the first instead of adding to it: IO_SETTING is gone from
    // the result, while the automatic IO_AUDIO_INPUT is worked out again from the new bits.
    pins.audio_in("replaced").flags(IO_SETTING).flags(IO_HIDE_PIN);
    // The automatic bit belongs to audio inputs only, so an audio output keeps 0.
    pins.audio_out("output");
    EXPECT_EQ(made[0].GetFlags(), IO_AUDIO_INPUT);
    EXPECT_EQ(made[1].GetFlags(), IO_AUDIO_INPUT | IO_SETTING);
    EXPECT_EQ(made[2].GetFlags(), IO_NO_VOICE_MARKING);
    EXPECT_EQ(made[3].GetFlags(), IO_AUDIO_INPUT | IO_HIDE_PIN);
    EXPECT_EQ(made[4].GetFlags(), 0);
}

TEST(PinList, AnInputArrayBindsTheVariable) {
    struct no_inputs : BaseInputArray {
        const void* key(int) const override { return nullptr; }
        void remove_input(connector*) override {}
        void add_input(UPlug*) override {}
    } inputs;
    InterfaceObjectArray made;
    // The pin_list is a temporary, and the pin it made stays in the array after it is gone.
    pin_list(made).audio_in("In", &inputs).flags(IO_MULTI_INPUT | IO_NO_VOICE_MARKING);
    // An input array goes into the variable slot, whereas a float block pointer goes into the
    // buffer slot. The cast compares the address of the base part, which is the type the pin is
    // bound as.
    EXPECT_EQ(made[0].GetVariable(), static_cast<BaseInputArray*>(&inputs));
    EXPECT_EQ(made[0].GetBufferPointer(), nullptr);
    EXPECT_EQ(made[0].GetFlags(), IO_MULTI_INPUT | IO_NO_VOICE_MARKING);
}

// A member of the wrong type does not compile.
template <class T>
concept binds_enum = requires(pin_list p, T* v) {
    p.enum_in("x", v);
};
// The requires expression turns a call that does not compile into false, so a rejected type can be
// asserted instead of breaking the build.
template <class T>
concept binds_bool = requires(pin_list p, T* v) {
    p.bool_param("x", v);
};
// T is the type of the bound variable, and audio binds a pointer to a block. T = float* therefore
// passes a float** and is accepted, while T = float passes a plain float* and is refused.
template <class T>
concept binds_audio = requires(pin_list p, T* v) {
    p.audio_in("x", v);
};
template <class T>
concept binds_midi_out = requires(pin_list p, T* v) {
    p.midi_out("x", v);
};
// uint16_t has the same size as int16_t and is still refused, because pointers to the two do not
// convert into each other.
static_assert(binds_enum<int16_t> && !binds_enum<uint16_t> && !binds_enum<int> && !binds_enum<bool>);
static_assert(binds_bool<bool> && !binds_bool<int16_t> && !binds_bool<float>);
static_assert(binds_audio<float*> && !binds_audio<float> && !binds_audio<double*>);
static_assert(binds_midi_out<midi_output> && !binds_midi_out<midi_input>);
