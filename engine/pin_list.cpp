/*
 * Builds a module's pin array: each typed call goes through append(), which adds one object and
 * returns a handle whose chained calls fill in its texts and flags. Two thread-local settings,
 * installed by scope objects, decide whether texts are stored and whether a finder watches the
 * names. The pin_list constructor samples both, so a scope must be open before the list is made.
 */
#include "engine/pin_list.h"

#include <cstring>

namespace {
thread_local bool texts_skipped = false;
thread_local pin_name_finder* name_finder = nullptr;
} // namespace

// Compares in whichever form the text is held, without building a CString.
bool pin_text::equals(const char* s) const {
    return string_ ? *string_ == s : std::strcmp(chars_, s) == 0;
}

// The earlier value is kept so that scopes can nest; they must end in reverse order of creation.
pin_texts_skipped::pin_texts_skipped() : was_(texts_skipped) {
    texts_skipped = true;
}

pin_texts_skipped::~pin_texts_skipped() {
    texts_skipped = was_;
}

pin_name_finder::pin_name_finder(const char* const* names, int* pins, int n)
    : names_(names), pins_(pins), count_(n), was_(name_finder) {
    // see() fills only negative entries, so this reset is needed for names to be found, and -1
    // remains for those that never appear.
    for (int j = 0; j < n; ++j) pins_[j] = -1;
    name_finder = this;
}

pin_name_finder::~pin_name_finder() {
    name_finder = was_;
}

// The first pin of a name wins. In a list that began empty, pins In, Out, In with the wanted names
// In and Gain give 0 and -1. There is no early exit, so a name wanted twice gets both entries
// filled.
void pin_name_finder::see(const pin_text& name, int pin) {
    ++seen_;
    for (int j = 0; j < count_; ++j)
        if (pins_[j] < 0 && name.equals(names_[j])) pins_[j] = pin;
}

pin_list::pin_list(InterfaceObjectArray& pins) : pins_(pins), texts_(!texts_skipped), finder_(name_finder) {
    pins_.reserve(pins_.size() + 16);
}

// The variable loses its C++ type here, so datatype must match what it points to; the typed calls
// below keep the two in step.
pin_list::pin pin_list::append(pin_text name, int32_t direction, int32_t datatype, void* variable,
                               float** buffer) {
    // Runs before the new pin is added, while size() is still the index it will get. It uses the
    // name passed in, so finding works even when texts are skipped.
    if (finder_) finder_->see(name, static_cast<int>(pins_.size()));
    pins_.emplace_back(variable, pin_value_type::none, texts_ ? name.get() : CString(), direction, datatype,
                       CString(), CString(), 0, CString(), buffer);
    // The handle gets the array and an index, which stay right when the array grows and moves its
    // elements.
    return pin(pins_, pins_.size() - 1, texts_);
}

pin_list::pin& pin_list::pin::default_text(pin_text text) {
    // When texts are skipped, get() is not called either, so no string is made just to be dropped.
    if (texts_) object().default_ = text.get();
    return *this;
}

pin_list::pin& pin_list::pin::range(pin_text text) {
    if (texts_) object().range_text_ = text.get();
    return *this;
}

pin_list::pin& pin_list::pin::list(pin_text text) {
    // Shares its field with range(), so the later of the two calls wins.
    if (texts_) object().range_text_ = text.get();
    return *this;
}

pin_list::pin& pin_list::pin::hint(pin_text text) {
    if (texts_) object().hint_ = text.get();
    return *this;
}

pin_list::pin& pin_list::pin::flags(int32_t bits) {
    InterfaceObject& o = object();
    // Replaces all the bits, so pass them together in one call. The audio rule runs after the new
    // bits are in place.
    o.flags_ = bits;
    o.apply_audio_input_rule();
    return *this;
}

pin_list::pin pin_list::audio_in(pin_text name, float** buffer) {
    return append(name, DR_IN, DT_AUDIO, nullptr, buffer);
}

pin_list::pin pin_list::audio_out(pin_text name, float** buffer) {
    return append(name, DR_OUT, DT_AUDIO, nullptr, buffer);
}

pin_list::pin pin_list::audio_in(pin_text name, BaseInputArray* inputs) {
    // Here the input array takes the variable's place and there is no buffer, the reverse of the
    // overload above.
    return append(name, DR_IN, DT_AUDIO, inputs, nullptr);
}

pin_list::pin pin_list::enum_in(pin_text name, int16_t* value) {
    return append(name, DR_IN, DT_ENUM, value, nullptr);
}

pin_list::pin pin_list::enum_out(pin_text name, int16_t* value) {
    return append(name, DR_OUT, DT_ENUM, value, nullptr);
}

pin_list::pin pin_list::enum_param(pin_text name, int16_t* value) {
    return append(name, DR_PARAMETER, DT_ENUM, value, nullptr);
}

pin_list::pin pin_list::bool_in(pin_text name, bool* value) {
    return append(name, DR_IN, DT_BOOL, value, nullptr);
}

pin_list::pin pin_list::bool_out(pin_text name, bool* value) {
    return append(name, DR_OUT, DT_BOOL, value, nullptr);
}

pin_list::pin pin_list::bool_param(pin_text name, bool* value) {
    return append(name, DR_PARAMETER, DT_BOOL, value, nullptr);
}

pin_list::pin pin_list::float_in(pin_text name, float* value) {
    return append(name, DR_IN, DT_FLOAT, value, nullptr);
}

pin_list::pin pin_list::float_out(pin_text name, float* value) {
    return append(name, DR_OUT, DT_FLOAT, value, nullptr);
}

pin_list::pin pin_list::float_param(pin_text name, float* value) {
    return append(name, DR_PARAMETER, DT_FLOAT, value, nullptr);
}

pin_list::pin pin_list::double_param(pin_text name, double* value) {
    return append(name, DR_PARAMETER, DT_DOUBLE, value, nullptr);
}

pin_list::pin pin_list::text_in(pin_text name, CString* value) {
    return append(name, DR_IN, DT_TEXT, value, nullptr);
}

pin_list::pin pin_list::text_out(pin_text name, CString* value) {
    return append(name, DR_OUT, DT_TEXT, value, nullptr);
}

pin_list::pin pin_list::text_param(pin_text name, CString* value) {
    return append(name, DR_PARAMETER, DT_TEXT, value, nullptr);
}

pin_list::pin pin_list::midi_in(pin_text name, midi_input* value) {
    return append(name, DR_IN, DT_MIDI, value, nullptr);
}

pin_list::pin pin_list::midi_out(pin_text name, midi_output* value) {
    return append(name, DR_OUT, DT_MIDI, value, nullptr);
}

pin_list::pin pin_list::container_io(pin_text name) {
    return append(name, DR_CONTAINER_IO, DT_AUDIO, nullptr, nullptr);
}

pin_list::pin pin_list::unbound(pin_text name, int32_t direction, int32_t datatype) {
    // Stores no address at all, so the caller states direction and datatype itself.
    return append(name, direction, datatype, nullptr, nullptr);
}
