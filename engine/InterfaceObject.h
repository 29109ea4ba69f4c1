#pragma once
// Pin descriptions. A module type lists its pins as InterfaceObjects in pin
// order; stored documents refer to plugs by that order, so it never changes.
// Value objects with no shared state: any thread may use them.

#include "framework/CString.h"

#include <cstdint>
#include <vector>

// Data types: one code space for pins, DSP plugs, document plugs, features
// and parameters. Two plugs connect only when their codes are equal.
enum EPlugDataType : int32_t {
    DT_ENUM = 0,      // 16-bit signed value of an enum-list entry
    DT_TEXT = 1,      // CString; a file name with IO_FILENAME
    DT_MIDI = 2,      // MIDI stream
    DT_DOUBLE = 3,    // 64-bit float, parameter pins only
    DT_BOOL = 4,      // one byte; as text "1" or "0"
    DT_AUDIO = 5,     // float sample blocks, 1.0 = 10 V
    DT_FLOAT = 6,     // 32-bit float value
    DT_VST_PARAM = 7, // a hosted plug-in's parameter (parameters only)
    DT_INT = 8,       // 32-bit int (features and parameters only)
};
constexpr int DT_LAST = DT_INT;

enum EDirection : int32_t {
    DR_IN = 0,
    DR_OUT = 1,
    DR_CONTAINER_IO = 2, // mirrors the plug it is wired to
    DR_PARAMETER = 3,    // a setting; its plug shows only while wired
};

// Pin flag bits. No other bits are defined.
enum : int32_t {
    IO_AUDIO_INPUT = 0x1,           // added to every plain audio input by the constructor
    IO_SETTING = 0x2,               // not per-program: a wired panel control ignores program changes
    IO_RENAME = 0x4,                // the document plug takes the name of its first partner
    IO_AUTODUPLICATE = 0x8,         // "spare": gaining a wire adds another plug of this pin
    IO_FILENAME = 0x10,             // the range text is the file extension filter
    IO_OUTPUT_VALUE = 0x20,         // an output holding a value of its own
    IO_VARIABLE = 0x40,             // DSP plug follows the document plug's direction and type
    IO_MULTI_INPUT = 0x80,          // any number of wires
    IO_HIDE_PIN = 0x100,            // not shown while unconnected
    IO_NO_VOICE_MARKING = 0x200,    // polyphony is not propagated through this input
    IO_UI_FEATURE = 0x400,          // a document-side value, not a DSP signal
    IO_AUTO_ENUM = 0x800,           // enum list built automatically
    IO_SPARE_OPTION = 0x1000,       // shown only while the container shows spare plugs
    IO_MINIMISED = 0x2000,          // not shown while unconnected
    IO_ACCEPT_OTHER_ENUM = 0x4000,  // may join a source with a different enum list
    IO_PATCH_STORE = 0x8000,        // with IO_UI_FEATURE: a per-program parameter
    IO_PATCH_PARAM_INPUT = 0x10000, // input feature plug that is a per-program parameter
    IO_RESERVED_20000 = 0x20000,    // carried by two static pins; nothing acts on it
};

// The value type of a pin's variable, checked only for diagnostics.
enum class pin_value_type {
    none,
    sample_block_ptr,
    sample_block,
    int16,
    uint16,
    int32,
    float32,
    float32_ptr,
    float64,
    float64_ptr,
    text,
    text_ptr,
    midi_buffer,
    midi_buffer_ptr,
    midi_input,
    midi_output,
    float_input_array,
    boolean,
    boolean_ptr,
};
const char* pin_value_type_name(pin_value_type t);
// False for pointers to float, double, text, MIDI buffer or bool.
bool is_value_type(pin_value_type t);

// The compact pin record of statically described module types.
struct PinDescription {
    const char16_t* name;
    int32_t direction;
    int32_t datatype;
    const char16_t* default_text;
    const char16_t* range_text;
    int32_t flags;
};

// The four numbers of an audio pin's range text; a wired slider takes top
// and bottom as its "Hi Value" and "Lo Value".
struct pin_range {
    double first = 100;
    double second = 0;
    double top = 10;
    double bottom = 0;
};

class InterfaceObject {
public:
    InterfaceObject() = default;
    InterfaceObject(void* variable, pin_value_type value_type, const CString& name, int32_t direction,
                    int32_t datatype, const CString& default_text, const CString& range_text, int32_t flags,
                    const CString& hint, float** buffer_pointer);
    explicit InterfaceObject(const PinDescription& record);

    int32_t GetDirection() const { return direction_; }
    int32_t GetDatatype() const { return datatype_; }
    int32_t GetFlags() const { return flags_; }
    const CString& GetName() const { return name_; }
    const CString& GetDefault() const { return default_; }
    const CString& GetRangeText() const { return range_text_; }
    CString GetHint() const { return hint_; }
    void* GetVariable() const { return variable_; }
    float** GetBufferPointer() const { return buffer_pointer_; }

    bool TakesVoiceMarking() const { return (flags_ & IO_NO_VOICE_MARKING) == 0; }
    pin_range ParseRange() const;

    // Drops the addresses, which belong to the object that listed the pin.
    void ForgetAddresses() {
        variable_ = nullptr;
        buffer_pointer_ = nullptr;
    }

    // Diagnostic: false, with a message box, for a type no plug can hold.
    static bool checkpointer(pin_value_type t);

private:
    friend class pin_list; // declares pins field by field (engine/pin_list.h)
    void apply_audio_input_rule();

    float** buffer_pointer_ = nullptr;
    int32_t direction_ = DR_IN;
    CString hint_;
    CString name_;
    CString default_;
    CString range_text_;
    int32_t flags_ = 0;
    int32_t datatype_ = DT_ENUM;
    void* variable_ = nullptr;
};

// A module type's pins in pin order; ug_base::list_interface appends to it.
using InterfaceObjectArray = std::vector<InterfaceObject>;

// The description answered for a pin index beyond a type's pin list: "?",
// an audio input with range text "-1".
const InterfaceObject& fallback_pin_description();

// Parses a range text into the four numbers; defaults unless exactly four
// items (separated by a blank or a comma) are present.
pin_range parse_pin_range(const CString& range_text);
