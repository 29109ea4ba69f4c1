#pragma once
// Declares a module's pins by what they are. list_interface wraps its array
// and appends one pin per call, in pin order:
//
//     void ug_gain::list_interface(InterfaceObjectArray& list) {
//         pin_list pins(list);
//         pins.audio_in("Signal In", &in_).flags(IO_NO_VOICE_MARKING);
//         pins.audio_in("Gain", &gain_).default_text("5").range("100, 0, 10, 0").hint("0 to 10 V");
//         pins.audio_out("Signal Out", &out_);
//         pins.enum_param("Curve", &curve_).default_text("0").list("Linear,Exponential");
//     }
//
// The member a pin binds fixes its data type: enum pins take an int16_t,
// bool pins a bool, text pins a CString and so on, so binding the wrong
// member does not compile. Each call makes exactly the InterfaceObject the
// ten-argument constructor makes (the audio-input rule included); the
// setters change the pin just appended and are used in the same statement.

#include "engine/InterfaceObject.h"

#include <cstddef>
#include <cstdint>

class BaseInputArray;
struct midi_input;
struct midi_output;

class pin_list {
public:
    // The pin just appended.
    class pin {
    public:
        pin& default_text(const CString& text);
        // The four-number range of an audio pin (the range of a wired
        // slider), or a text pin's file extension.
        pin& range(const CString& text);
        // An enum pin's list: entries, "range L,H", or "{AUTO}".
        pin& list(const CString& text);
        pin& hint(const CString& text);
        // Replaces the flag bits; the audio-input rule applies to them as
        // the constructor applies it (an audio input declared without
        // flags has IO_AUDIO_INPUT).
        pin& flags(int32_t bits);

    private:
        friend class pin_list;
        pin(InterfaceObjectArray& pins, size_t index) : pins_(pins), index_(index) {}
        InterfaceObject& object() const { return pins_[index_]; }

        InterfaceObjectArray& pins_;
        size_t index_;
    };

    explicit pin_list(InterfaceObjectArray& pins) : pins_(pins) {}

    // Audio streams; the float* member is pointed at the pin's block when
    // the module opens. Without one the plug keeps its own.
    pin audio_in(const CString& name, float** buffer = nullptr);
    pin audio_out(const CString& name, float** buffer = nullptr);
    // An audio input whose wires an input array keeps; its flags hold
    // IO_MULTI_INPUT.
    pin audio_in(const CString& name, BaseInputArray* inputs);

    pin enum_in(const CString& name, int16_t* value);
    pin enum_out(const CString& name, int16_t* value);
    pin enum_param(const CString& name, int16_t* value);

    pin bool_in(const CString& name, bool* value);
    pin bool_out(const CString& name, bool* value);
    pin bool_param(const CString& name, bool* value);

    pin float_in(const CString& name, float* value);
    pin float_out(const CString& name, float* value);
    pin float_param(const CString& name, float* value);

    pin double_param(const CString& name, double* value);

    pin text_in(const CString& name, CString* value);
    pin text_out(const CString& name, CString* value);
    pin text_param(const CString& name, CString* value);

    pin midi_in(const CString& name, midi_input* value);
    pin midi_out(const CString& name, midi_output* value);

    // A wall plug of a container or I/O module: it mirrors what it is wired
    // to, so it binds nothing.
    pin container_io(const CString& name);

    // A pin of no value of its own in the module (spare plugs, document-side
    // features): direction and data type as given.
    pin unbound(const CString& name, int32_t direction, int32_t datatype);

private:
    pin append(const CString& name, int32_t direction, int32_t datatype, void* variable, float** buffer);

    InterfaceObjectArray& pins_;
};
