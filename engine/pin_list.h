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

// A pin's name or text as its lister gives it, a literal or a CString; made a
// CString only when the listing keeps texts.
class pin_text {
public:
    pin_text(const char* s) : chars_(s) {}
    pin_text(const CString& s) : string_(&s) {}
    CString get() const { return string_ ? *string_ : CString(chars_); }
    bool equals(const char* s) const;

private:
    const char* chars_ = nullptr;
    const CString* string_ = nullptr;
};

// While one lives, listings made on this thread keep each pin's variable and
// kind but no texts: a voice clone needs no more, and each text allocates.
class pin_texts_skipped {
public:
    pin_texts_skipped();
    ~pin_texts_skipped();
    pin_texts_skipped(const pin_texts_skipped&) = delete;
    pin_texts_skipped& operator=(const pin_texts_skipped&) = delete;

private:
    bool was_;
};

// While one lives, listings made through pin_list on this thread note the
// pin index at which each of the given names first appears (-1 where none
// does), and keep no texts: finding a few pins by name then allocates no
// text at all.
class pin_name_finder {
public:
    // pins[j] for names[j]; both arrays outlive the finder.
    pin_name_finder(const char* const* names, int* pins, int n);
    ~pin_name_finder();
    pin_name_finder(const pin_name_finder&) = delete;
    pin_name_finder& operator=(const pin_name_finder&) = delete;

    void see(const pin_text& name, int pin);
    // Pins listed through pin_list while it lived: a listing that appends
    // some of its pins by other means lists more than this.
    int seen() const { return seen_; }

private:
    const char* const* names_;
    int* pins_;
    int count_;
    int seen_ = 0;
    pin_name_finder* was_;
    pin_texts_skipped no_texts_;
};

class pin_list {
public:
    // The pin just appended.
    class pin {
    public:
        pin& default_text(pin_text text);
        // The four-number range of an audio pin (the range of a wired
        // slider), or a text pin's file extension.
        pin& range(pin_text text);
        // An enum pin's list: entries, "range L,H", or "{AUTO}".
        pin& list(pin_text text);
        pin& hint(pin_text text);
        // Replaces the flag bits; the audio-input rule applies to them as
        // the constructor applies it (an audio input declared without
        // flags has IO_AUDIO_INPUT).
        pin& flags(int32_t bits);

    private:
        friend class pin_list;
        pin(InterfaceObjectArray& pins, size_t index, bool texts) : pins_(pins), index_(index), texts_(texts) {}
        InterfaceObject& object() const { return pins_[index_]; }

        InterfaceObjectArray& pins_;
        size_t index_;
        bool texts_;
    };

    explicit pin_list(InterfaceObjectArray& pins);

    // Audio streams; the float* member is pointed at the pin's block when
    // the module opens. Without one the plug keeps its own.
    pin audio_in(pin_text name, float** buffer = nullptr);
    pin audio_out(pin_text name, float** buffer = nullptr);
    // An audio input whose wires an input array keeps; its flags hold
    // IO_MULTI_INPUT.
    pin audio_in(pin_text name, BaseInputArray* inputs);

    pin enum_in(pin_text name, int16_t* value);
    pin enum_out(pin_text name, int16_t* value);
    pin enum_param(pin_text name, int16_t* value);

    pin bool_in(pin_text name, bool* value);
    pin bool_out(pin_text name, bool* value);
    pin bool_param(pin_text name, bool* value);

    pin float_in(pin_text name, float* value);
    pin float_out(pin_text name, float* value);
    pin float_param(pin_text name, float* value);

    pin double_param(pin_text name, double* value);

    pin text_in(pin_text name, CString* value);
    pin text_out(pin_text name, CString* value);
    pin text_param(pin_text name, CString* value);

    pin midi_in(pin_text name, midi_input* value);
    pin midi_out(pin_text name, midi_output* value);

    // A wall plug of a container or I/O module: it mirrors what it is wired
    // to, so it binds nothing.
    pin container_io(pin_text name);

    // A pin of no value of its own in the module (spare plugs, document-side
    // features): direction and data type as given.
    pin unbound(pin_text name, int32_t direction, int32_t datatype);

private:
    pin append(pin_text name, int32_t direction, int32_t datatype, void* variable, float** buffer);

    InterfaceObjectArray& pins_;
    bool texts_;
    pin_name_finder* finder_;
};
