#pragma once
// The gain test module (gain_module.qvm, a makeModule library): "Signal
// Out" is "Signal In" times "Gain". The engine part is gain_module.cpp; a
// face lives in a source of its own (gain_module_*.cpp, built into the same
// library), which defines gain_module_make_face; gain_module_mark.cpp
// leaves a mark file when a test asks. Tests read an instance through its
// record.
#include "hosting/qv_module_abi.h"

#include <cstdint>

namespace gain_module {

constexpr const char* id = "test.gain";

// Pins in pin order; "Face" is the document's alone and has no engine plug.
enum pin : int {
    pn_signal_in,
    pn_signal_out,
    pn_gain,
    pn_face,
    pn_label,
    pn_sample_file,
    pn_midi_in,
    pin_count
};
// The engine's plugs.
enum plug : int { pl_signal_in, pl_signal_out, pl_gain, pl_label, pl_sample_file, pl_midi_in, plug_count };

constexpr int max_logged = 32;

struct engine_state {
    float* in = nullptr;
    float* out = nullptr;
    float gain = 0;
    const char* label = nullptr;
    const char* sample_file = nullptr;
    float sample_rate = 0;
    intptr_t block_size = 0;
    int events = 0;
    qvm_event event_log[max_logged] = {};
};

struct engine_instance {
    qvm_engine_instance head;
    qvm_dispatcher host;
    engine_state state;
};

} // namespace gain_module

// makeModule's mode 2: the face's GUI instance, or null (the engine part's
// default answers null).
extern "C" void* gain_module_make_face(qvm_dispatcher host, void* host_object);
