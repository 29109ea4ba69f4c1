/*
 * Builds pin descriptions, either from explicit arguments or from a UTF-16 record, and answers
 * questions about pin types and ranges. Both constructors end with the same flag rule, so a pin's
 * flags can differ from those passed in. The range is kept as text and parsed again on each
 * ParseRange call.
 */
#include "engine/InterfaceObject.h"

#include "framework/message_box.h"
#include "framework/number_text.h"

#include <cctype>

namespace {
// Null gives an empty text; other input must end in a zero unit, as the count runs until it finds
// one.
CString from_record_text(const char16_t* s) {
    if (!s) return {};
    int n = 0;
    while (s[n]) ++n;
    return CString::from_utf16(s, n);
}
} // namespace

InterfaceObject::InterfaceObject(void* variable, pin_value_type, const CString& name, int32_t direction,
                                 int32_t datatype, const CString& default_text, const CString& range_text,
                                 int32_t flags, const CString& hint, float** buffer_pointer)
    : buffer_pointer_(buffer_pointer), direction_(direction), hint_(hint), name_(name),
      default_(default_text), range_text_(range_text), flags_(flags), datatype_(datatype),
      variable_(variable) {
    apply_audio_input_rule();
}

InterfaceObject::InterfaceObject(const PinDescription& r)
    : direction_(r.direction), name_(from_record_text(r.name)), default_(from_record_text(r.default_text)),
      range_text_(from_record_text(r.range_text)), flags_(r.flags), datatype_(r.datatype) {
    apply_audio_input_rule();
}

// Marks an incoming audio pin with IO_AUDIO_INPUT unless IO_NO_VOICE_MARKING is set. It reads
// direction, datatype and flags, so it must run after all three have their values.
void InterfaceObject::apply_audio_input_rule() {
    if (direction_ == DR_IN && datatype_ == DT_AUDIO &&
        (flags_ & (IO_AUDIO_INPUT | IO_NO_VOICE_MARKING)) == 0)
        flags_ |= IO_AUDIO_INPUT;
}

const InterfaceObject& fallback_pin_description()
{
    // Built once on first use and shared by all callers. The flags passed as 0 come out as
    // IO_AUDIO_INPUT, and the range "-1" is a single item, so ParseRange answers a default
    // pin_range.
    static const InterfaceObject fallback(nullptr, pin_value_type::none, "?", DR_IN, DT_AUDIO, "", "-1", 0, "",
                                          nullptr);
    return fallback;
}

pin_range InterfaceObject::ParseRange() const {
    return parse_pin_range(range_text_);
}

// Needs exactly four items, in the order first, second, top, bottom: "10,0,8,2" gives 10, 0, 8 and
// 2. Any other count gives the default range, never a partly filled one.
pin_range parse_pin_range(const CString& text) {
    pin_range r;
    const char* s = text.c_str();
    const int n = text.GetLength();
    if (n == 0) return r;
    // Items end at the first blank or comma; white space after a separator
    // is skipped, so "1, 2" is two items but "1 ,2" holds an empty one.
    CString items[4];
    int count = 0, start = 0;
    for (int i = 0;; ++i) {
        if (i == n || s[i] == ' ' || s[i] == ',') {
            // Items past the fourth are counted but not stored, so "1,2,3,4," counts five because
            // of its empty tail and gives the default range.
            if (count < 4) items[count] = CString(s + start, i - start);
            ++count;
            if (i == n) break;
            // The cast matters because isspace is undefined for negative char values.
            int j = i + 1;
            while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            start = j;
            // The loop's own increment then lands on start.
            i = j - 1;
        }
    }
    if (count != 4) return r;
    r.first = qv::parse_double(items[0].c_str());
    r.second = qv::parse_double(items[1].c_str());
    r.top = qv::parse_double(items[2].c_str());
    r.bottom = qv::parse_double(items[3].c_str());
    return r;
}

// Returns string literals, so the caller frees nothing; a value with no case gives "unknown".
const char* pin_value_type_name(pin_value_type t) {
    switch (t) {
    case pin_value_type::none:
        return "none";
    case pin_value_type::sample_block_ptr:
        return "USampBlock*";
    case pin_value_type::sample_block:
        return "USampBlock";
    case pin_value_type::int16:
        return "short";
    case pin_value_type::uint16:
        return "unsigned short";
    case pin_value_type::int32:
        return "int";
    case pin_value_type::float32:
        return "float";
    case pin_value_type::float32_ptr:
        return "float*";
    case pin_value_type::float64:
        return "double";
    case pin_value_type::float64_ptr:
        return "double*";
    case pin_value_type::text:
        return "CString";
    case pin_value_type::text_ptr:
        return "CString*";
    case pin_value_type::midi_buffer:
        return "midi_buffer";
    case pin_value_type::midi_buffer_ptr:
        return "midi_buffer*";
    case pin_value_type::midi_input:
        return "midi_input";
    case pin_value_type::midi_output:
        return "midi_output";
    case pin_value_type::float_input_array:
        return "float_input_array";
    case pin_value_type::boolean:
        return "bool";
    case pin_value_type::boolean_ptr:
        return "bool*";
    }
    return "unknown";
}

// Gives false for just the five pointer types listed; sample_block_ptr falls under default and
// gives true.
bool is_value_type(pin_value_type t) {
    switch (t) {
    case pin_value_type::float32_ptr:
    case pin_value_type::float64_ptr:
    case pin_value_type::text_ptr:
    case pin_value_type::midi_buffer_ptr:
    case pin_value_type::boolean_ptr:
        return false;
    default:
        return true;
    }
}

// Judges t alone and reads no field of the object. Types outside the list, among them none, int32
// and float32_ptr, bring up a message box with the type's name and give false.
bool InterfaceObject::checkpointer(pin_value_type t) {
    switch (t) {
    case pin_value_type::sample_block_ptr:
    case pin_value_type::sample_block:
    case pin_value_type::int16:
    case pin_value_type::uint16:
    case pin_value_type::float32:
    case pin_value_type::float64:
    case pin_value_type::float64_ptr:
    case pin_value_type::text:
    case pin_value_type::text_ptr:
    case pin_value_type::midi_buffer:
    case pin_value_type::midi_input:
    case pin_value_type::midi_output:
    case pin_value_type::float_input_array:
    case pin_value_type::boolean:
        return true;
    default:
        break;
    }
    qv::message_box(CString("ERROR InterfaceObject::checkpointer Unknown plug type!! ") +
                        pin_value_type_name(t),
                    "Corvalune", qv::MB_OK);
    return false;
}
