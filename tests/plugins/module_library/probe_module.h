#pragma once
// The probe test modules (probe_module.cpp, built three times): each
// instance logs what the host does to it, and makes the host calls a test
// hands it through two opcodes of its own. Tests read an instance's log
// through its record.
//
//   probe.qvm         makeModule: "probe.module" with the pins below, and
//                     three types the registry must refuse or mend:
//                     "probe.bad_type" (a pin of data type 9),
//                     "probe.bad_direction" (a pin of direction 7),
//                     "probe.flags" (pins whose flag words are all ones)
//   older_probe.qvm   main: "older.probe", the same pins, named by
//                     opcodes 5 and 4
//   tables.qvm        makeModule: "tables.small" and "tables.large", which
//                     ask at open for the shared table "Test Table" of 64
//                     and 128 entries and fill it when the answer is 0
#include "hosting/qv_module_abi.h"

namespace probe {

enum pin : int { pn_in, pn_out, pn_text, pn_midi_in, pn_midi_out, pn_choice, pn_text_out, pin_count };

// Opcodes of the probe's own: ptr a qvm_host_call made through the host
// callback now (the answer is the host's), or inside the next process call
// (its answer lands in the log).
enum : int32_t { op_call_now = 100, op_call_in_process = 101 };

constexpr int max_logged = 64;

struct log {
    float* in = nullptr;
    float* out = nullptr;
    const char* text = nullptr;
    const char* text_out = nullptr;
    int16_t choice = 0;

    float sample_rate = 0;
    intptr_t block_size = 0;
    int opened = 0, closed = 0;

    // Host-to-module opcodes in order, with their index.
    int opcodes = 0;
    int32_t opcode_log[max_logged] = {};
    intptr_t opcode_index[max_logged] = {};

    // Process calls: sample counts and offsets.
    int calls = 0;
    int32_t call_counts[max_logged] = {};
    int32_t call_offsets[max_logged] = {};

    // Events, each with the number of process calls made before it.
    int events = 0;
    qvm_event event_log[max_logged] = {};
    int32_t calls_before_event[max_logged] = {};

    // The last "sdk" message from the document object (opcode 12).
    int sdk_messages = 0;
    intptr_t sdk_value = 0;
    intptr_t sdk_count = 0;
    unsigned char sdk_bytes[max_logged] = {};

    bool pending = false;
    qvm_host_call pending_call = {};
    intptr_t pending_answer = 0;
    intptr_t idle_answer = 0; // opcode 10's answer

    // tables.qvm: the table asked for at open, the host's answer, and
    // whether this instance filled it.
    float* table = nullptr;
    intptr_t table_answer = -1;
    bool filled = false;
};

struct newer_instance {
    qvm_engine_instance head;
    qvm_dispatcher host;
    int module;
    probe::log log;
};

struct older_instance {
    qvm_main_instance head;
    qvm_dispatcher host;
    probe::log log;
};

constexpr const char* table_name = "Test Table";
constexpr intptr_t small_table = 64;
constexpr intptr_t large_table = 128;

} // namespace probe
