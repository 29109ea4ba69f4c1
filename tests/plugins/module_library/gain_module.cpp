// The gain test module's engine part (see gain_module.h).
#include "tests/plugins/module_library/gain_module.h"

#include <deque>

// Answers a host's calls for one gain module: getModuleProperties describes it, makeModule hands
// out an engine record, and the record's function pointers lead to dispatcher, process and event.
// Listing the pins gives the host the addresses of variables inside the record's state, and
// process later takes its buffers and gain from those same variables. Each record therefore has to
// stay at its address. Mode 2 goes to gain_module_make_face instead.
#define QVM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using gain_module::engine_instance;

struct gain_pin {
    const char* name;
    intptr_t direction, datatype;
    const char* default_text;
    const char* range_text;
    intptr_t flags;
};
// list_pin takes a row by its pin number, so the rows must follow the order of gain_module::pin.
constexpr gain_pin pins[gain_module::pin_count] = {
    {"Signal In", 0, 5, "0", nullptr, 0}, {"Signal Out", 1, 5, "0", nullptr, 0},
    {"Gain", 0, 6, "0.5", nullptr, 0},    {"Face", 0, 0, "0", "Plain,Bright", 0x400},
    {"Label", 0, 1, "Gain", nullptr, 0},  {"Sample File", 0, 1, "tone", "wav", 0x10},
    {"MIDI In", 0, 2, "", nullptr, 0},
};

void* pin_variable(gain_module::engine_state& s, intptr_t pin) {
    switch (pin) {
    case gain_module::pn_signal_in:
        return &s.in;
    case gain_module::pn_signal_out:
        return &s.out;
    case gain_module::pn_gain:
        return &s.gain;
    case gain_module::pn_label:
        return &s.label;
    case gain_module::pn_sample_file:
        return &s.sample_file;
    // Face and MIDI In end here: neither has a variable in the state.
    default:
        return nullptr;
    }
}

intptr_t list_pin(gain_module::engine_state& s, intptr_t index, qvm_pin* pin) {
    if (index < 0 || index >= gain_module::pin_count) return 0;
    const gain_pin& p = pins[index];
    pin->variable = pin_variable(s, index);
    pin->direction = p.direction;
    pin->datatype = p.datatype;
    pin->name = p.name;
    pin->default_text = p.default_text;
    pin->range_text = p.range_text;
    pin->flags = p.flags;
    return 1;
}

intptr_t dispatcher(void* instance, int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    auto& r = *static_cast<engine_instance*>(instance);
    switch (opcode) {
    case QVM_SET_SAMPLE_RATE:
        r.state.sample_rate = opt;
        return 0;
    case QVM_SET_BLOCK_SIZE:
        r.state.block_size = value;
        return 0;
    case QVM_GET_PIN:
        return list_pin(r.state, index, static_cast<qvm_pin*>(ptr));
    // An "sdk" message goes back to the document object, its value one up;
    // the face's question (1, no bytes) is answered with the gain.
    case QVM_SDK_MESSAGE:
        // index is the byte count. The answer carries value 2 and the gain's four bytes; any other
        // message, say value 5, goes back as 6 with its own bytes.
        if (value == 1 && index == 0)
            return r.host(instance, QVM_HOST_SDK_MESSAGE, sizeof r.state.gain, 2, &r.state.gain, 0);
        return r.host(instance, QVM_HOST_SDK_MESSAGE, index, value + 1, ptr, 0);
    default:
        return 0;
    }
}

void process(void* context, int32_t offset, int32_t count) {
    auto& s = static_cast<engine_instance*>(context)->state;
    // Both pointers are null until the host has set them through the pins' variables.
    if (!s.in || !s.out) return;
    // i counts from the start of the buffers: offset 32 and count 16 write samples 32 to 47.
    for (int32_t i = offset; i < offset + count; ++i) s.out[i] = s.in[i] * s.gain;
}

void event(void* context, qvm_event* e) {
    auto& r = *static_cast<engine_instance*>(context);
    // The log keeps the first 32 events; later ones are not stored but still handled below.
    if (r.state.events < gain_module::max_logged) r.state.event_log[r.state.events++] = *e;
    // The output streams as its input does.
    if (e->kind == 0 && e->pointer == gain_module::pl_signal_in)
        r.host(&r.head, QVM_HOST_SET_STATE, gain_module::pl_signal_out, e->parm1,
               reinterpret_cast<void*>(e->time), 0);
}

} // namespace

// Weak, so that a face source linked into the same library replaces it; without one, mode 2 yields
// null.
extern "C" __attribute__((weak)) void* gain_module_make_face(qvm_dispatcher, void*) {
    return nullptr;
}

QVM_EXPORT int32_t getModuleProperties(int32_t index, qvm_properties* p) {
    if (index != 0) return 0;
    p->name = "Test Gain";
    p->id = gain_module::id;
    p->text = "a gain for tests";
    p->type_flags = 0x80 | 0x100; // on the panel, where its face is, and the structure
    return 1;
}

QVM_EXPORT void* makeModule(int32_t index, int32_t mode, qvm_dispatcher host, void* host_object) {
    if (index != 0) return nullptr;
    if (mode == QVM_MODE_GUI) return gain_module_make_face(host, host_object);
    if (mode != QVM_MODE_ENGINE) return nullptr;
    // Records live as long as the library: the host never frees them.
    static std::deque<engine_instance> records;
    // Adding to the end of a deque does not move its elements, so pointers the host holds into
    // earlier records stay valid.
    engine_instance& r = records.emplace_back();
    r.head.host_object = host_object;
    // process and event cast their context back to engine_instance, so it must be the record
    // itself.
    r.head.context = &r;
    r.head.dispatcher = &dispatcher;
    r.head.process = &process;
    r.head.event = &event;
    r.host = host;
    return &r;
}
