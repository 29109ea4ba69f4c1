#pragma once
// A timed event for one DSP module: it takes effect at an absolute sample
// time on the engine's clock. Events come from the engine's event_pool
// (EventProcessor::new_event) and go back to it once handled; only pool
// events may be queued.

#include <cstdint>

// Event kinds. Handlers ignore kinds they do not know. External module
// libraries may post the kinds whose pointer word stays theirs to their own
// module; those whose pointer is one of the engine's objects (state change,
// suspend, MIDI, pin value, call) are the engine's alone.
enum ug_event_type : int32_t {
    UET_STAT_CHANGE = 0,     // parm1 state, pointer connector*, parm2 source value word
    UET_SUSPEND = 1,         // pointer Voice*
    UET_MIDI = 2,            // parm1 packed message, pointer receiving UPlug*
    UET_RUN_FUNCTION = 3,    // unused
    UET_IO_FUNC = 4,         // unused
    UET_UI_NOTIFY = 5,       // parm1 command, parm2 argument
    UET_PROG_CHANGE = 6,     // parm1 program
    UET_NOTE_ON = 7,         // parm1 channel, pointer velocity, parm2 note
    UET_NOTE_OFF = 8,        // parm1 channel, parm2 note
    UET_HARD_STOP = 9,       // parm1 channel, pointer velocity, parm2 note
    UET_PITCH_BEND = 10,     // parm1 -8192..8191
    UET_AFTERTOUCH = 11,     // parm1 0..127
    UET_PITCH_GLIDE = 12,    // parm1 start pitch, parm2 target pitch (float bits)
    UET_DRUM_GATE = 14,      // parm1 drum slot, parm2 1 on / 0 off
    UET_CONTROLLER = 15,     // parm1 controller, parm2 value
    UET_FEEDBACK_STATE = 19, // parm1 state
    // The target plug rides in pointer, since parm1 cannot hold an address
    // on this build; parm2 value bits; extra the text of a text pin.
    UET_SET_PIN = 20,
    UET_CALL = 21, // pointer a routine of the receiving module
};

struct ug_event {
    uint32_t timestamp = 0; // absolute engine sample time
    int32_t kind = 0;       // ug_event_type
    int32_t parm1 = 0;
    int32_t parm2 = 0;
    intptr_t pointer = 0; // object reference or small integer, per kind
    // Zero-terminated UTF-16 text owned by the event (new char16_t[]),
    // freed with it; null for every kind but UET_SET_PIN.
    char16_t* extra = nullptr;

    ug_event() = default;
    ug_event(uint32_t t, int32_t k, int32_t p1, int32_t p2, intptr_t ptr, char16_t* x)
        : timestamp(t), kind(k), parm1(p1), parm2(p2), pointer(ptr), extra(x) {}

    template <class T> T* pointer_as() const { return reinterpret_cast<T*>(pointer); }
};

// The sample clock wraps at 2^32 (a day at 48 kHz): times compare by their
// signed 32-bit difference, never by magnitude.
constexpr bool time_before(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}
