// The gain module's face: a frame and the gain its engine object last sent
// (two decimals, "-" before the first), or, when a test asks, its whole
// buffer in one colour. A click asks the engine object for the gain
// ("sdk"); the answer repaints the face. Every call is noted in the
// instance's probe (face_probe.h).
#include "tests/plugins/module_library/face_probe.h"
#include "tests/plugins/module_library/gain_module_face.h"

#include <cstdio>
#include <cstring>
#include <list>

namespace {

struct face_record {
    qvm_gui_instance head;
    qvm_face_probe probe;
    int32_t visual = 0; // the widget of the last face opened
    bool ended = false;
};

// Kept until the library goes: a test may read an ended instance's probe.
std::list<face_record>& face_records() {
    static std::list<face_record> records;
    return records;
}

qvm_face_settings face_settings{};

constexpr uint32_t face_background = 0x00202830, face_frame = 0x00E0E070;
constexpr intptr_t face_text = 0x0070E0E0; // the frame's colour, red in the lowest byte

intptr_t face_host(face_record* r, int32_t opcode, intptr_t index = 0, intptr_t value = 0,
                   void* ptr = nullptr) {
    return r->probe.host(r, opcode, index, value, ptr, 0);
}

void face_note(qvm_face_probe& p, int32_t opcode, intptr_t index, intptr_t value, float opt,
               const void* ptr) {
    qvm_probe_call& c = p.calls[p.count % QVM_PROBE_CALLS];
    c = qvm_probe_call{opcode, index, value, opt, {0, 0, 0}};
    const bool face_record_given = opcode == 3 || opcode == 4 || opcode == 5 || opcode == 8 || opcode == 9;
    if (face_record_given && ptr) std::memcpy(c.face, ptr, sizeof c.face);
    ++p.count;
}

// The gain with two decimals, without the C library's locale.
void face_gain_text(float gain, char* out, size_t size) {
    const long hundredths = static_cast<long>(gain * 100.0f + (gain < 0 ? -0.5f : 0.5f));
    const long whole = hundredths / 100, part = hundredths < 0 ? -(hundredths % 100) : hundredths % 100;
    std::snprintf(out, size, "%s%ld.%02ld", hundredths < 0 && whole == 0 ? "-" : "", whole, part);
}

void face_paint(face_record* r, qvm_paint* p) {
    if (!p) return;
    qvm_face_probe& probe = r->probe;
    ++probe.paints;
    probe.dirty[0] = static_cast<int32_t>(p->dirty_left);
    probe.dirty[1] = static_cast<int32_t>(p->dirty_top);
    probe.dirty[2] = static_cast<int32_t>(p->dirty_right);
    probe.dirty[3] = static_cast<int32_t>(p->dirty_bottom);
    for (intptr_t y = 0; y < p->height; ++y)
        for (intptr_t x = 0; x < p->width; ++x) {
            const bool edge = x == 0 || y == 0 || x == p->width - 1 || y == p->height - 1;
            p->pixels[y * p->stride + x] = probe.fill ? probe.fill : edge ? face_frame : face_background;
        }
    if (probe.fill) return;
    int32_t font[5] = {};
    const intptr_t handle = face_host(r, 10, r->visual, reinterpret_cast<intptr_t>("Control_Label"), font);
    char text[32] = "-";
    if (probe.has_gain) face_gain_text(probe.gain, text, sizeof text);
    qvm_text t{p, handle, p->width / 2, (p->height - font[4]) / 2, text, face_text, QVM_TEXT_CENTRE};
    face_host(r, QVM_GUI_HOST_DRAW_TEXT, 0, 0, &t);
}

void face_take_message(face_record* r, intptr_t bytes, intptr_t value, const void* ptr) {
    qvm_face_probe& probe = r->probe;
    ++probe.messages;
    probe.message_value = value;
    probe.message_bytes = static_cast<int32_t>(bytes);
    if (ptr && bytes > 0)
        std::memcpy(probe.message, ptr,
                    static_cast<size_t>(bytes) < sizeof probe.message ? bytes : sizeof probe.message);
    if (value == gain_face_answer && bytes == sizeof(float) && ptr) {
        std::memcpy(&probe.gain, ptr, sizeof(float));
        probe.has_gain = 1;
        face_host(r, 0); // the faces repaint
    }
}

intptr_t face_dispatcher(void* instance, int32_t opcode, intptr_t index, intptr_t value, void* ptr,
                         float opt) {
    auto* r = static_cast<face_record*>(instance);
    if (!r || r->ended) return 0;
    face_note(r->probe, opcode, index, value, opt, ptr);
    switch (opcode) {
    case 0:
        if (!face_settings.no_size) face_host(r, 3, gain_face_width, gain_face_height);
        return 1;
    case 1:
        r->ended = true;
        return 0;
    case 2:
        face_paint(r, static_cast<qvm_paint*>(ptr));
        return 0;
    case 3:
        face_host(r, 2, 0, gain_face_ask, nullptr);
        return 0;
    case 6:
        face_take_message(r, index, value, ptr);
        return 0;
    case 8:
        if (ptr) std::memcpy(&r->visual, static_cast<const int32_t*>(ptr) + 2, sizeof r->visual);
        return 0;
    default:
        return 0;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) qvm_face_settings* gain_module_face_settings() {
    return &face_settings;
}

extern "C" void* gain_module_make_face(qvm_dispatcher host, void* host_object) {
    face_record& r = face_records().emplace_back();
    r.probe.host = host;
    r.probe.host_object = host_object;
    r.head =
        qvm_gui_instance{QVM_GUI_MARK, reinterpret_cast<intptr_t>(&r.probe), &face_dispatcher, host_object};
    return &r.head;
}
