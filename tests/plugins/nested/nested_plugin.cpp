// A plug-in for the host side of nested plug-ins, written straight against
// the effect record. One source, built in several forms (QV_NESTED_*), each
// with one fault or quirk a host meets; the plain form has parameter names
// that test the host's cuts (23 plain characters; a byte above 127 after
// five; 200 bytes written).
//
// Every form leaves "<its path>.loaded" when the library is loaded (so a
// test sees whether a refused library ever was), logs each dispatcher call
// (written to "<its path>.ops" on effClose) and answers effVendorSpecific
// queries (index: a code below) about what it saw. It answers canDo
// "qvRecordsEditorCalls", so a host may hand it a made-up editor window;
// asked to paint, its editor is a window of one colour inside the host's
// (editor_window.h).
//
// The programs forms (QV_NESTED_PROGRAMS = their program count) keep two
// parameters per program, copy programs and add parameter 0 to their
// outputs, so a rendered level shows its value; the automated form does
// that with one parameter a host may set from any thread. The outputs forms
// (QV_NESTED_OUTPUTS = their output count, maybe out of any bound) are
// instruments without inputs that write every output they declare. The
// resume forms open with 1 input and 2 outputs and, at every resume, declare
// QV_NESTED_RESUME_INPUTS inputs and QV_NESTED_RESUME_OUTPUTS outputs (each
// as at open unless given) and tell the host with audioMasterIOChanged.

#include "editor_window.h"
#include "framework/vst2/vst2_entry.h"
#include "library_path.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

#ifdef QV_NESTED_PROGRAMS
constexpr int program_count = QV_NESTED_PROGRAMS;
#else
constexpr int program_count = 3;
#endif

enum query : VstInt32 {
    q_op_count = vst_fourcc('O', 'p', 's', '#'),     // dispatcher calls logged
    q_op_code = vst_fourcc('O', 'p', 'C', '@'),      // value k: the k-th call's opcode
    q_op_value = vst_fourcc('O', 'p', 'V', '@'),     // value k: its value argument
    q_version = vst_fourcc('V', 'e', 'r', 's'),      // audioMasterVersion in the entry point
    q_directory = vst_fourcc('D', 'i', 'r', ' '),    // 1: the directory answered there was ours
    q_idle_calls = vst_fourcc('I', 'd', 'l', '#'),   // effIdle calls
    q_need_idle = vst_fourcc('N', 'e', 'e', 'd'),    // sends audioMasterNeedIdle now
    q_automate = vst_fourcc('A', 'u', 't', 'o'),     // value k: sends audioMasterAutomate(k) now
    q_set_rect = vst_fourcc('R', 'e', 'c', 't'),     // ptr: the ERect effEditGetRect gives from now on
    q_thread_calls = vst_fourcc('T', 'h', 'r', '#'), // host calls made by the own thread
    q_thread_wrong = vst_fourcc('T', 'h', 'r', 'X'), // of those, answered as another's
    q_send_events = vst_fourcc('S', 'e', 'n', 'd'),  // ptr: VstEvents sent in the next process call
    q_time = vst_fourcc('T', 'i', 'm', 'e'),         // the time answer of the last process call
    q_calls = vst_fourcc('C', 'a', 'l', '#'),        // process calls
    q_call = vst_fourcc('C', 'a', 'l', '@'),        // value k: the k-th call's frames, +1e6 when accumulating
    q_midi_count = vst_fourcc('M', 'i', 'd', '#'),  // MIDI events received
    q_midi = vst_fourcc('M', 'i', 'd', '@'),        // value k: the k-th (see midi_seen)
    q_paint = vst_fourcc('P', 'a', 'n', 't'),       // value: the colour (0xRRGGBB) the editor paints
    q_parent = vst_fourcc('P', 'r', 'n', 't'),      // the window effEditOpen was given
    q_editor_open = vst_fourcc('E', 'd', 'O', 'p'), // 1 while the editor is open
    q_open_rect =
        vst_fourcc('R', 'O', 'p', 'n'), // ptr: the ERect effEditGetRect gives once the editor opened
    // ptr: the text audioMasterOpenFileSelector fills; value 1: asked from
    // a thread of its own. The host's answer.
    q_choose_file = vst_fourcc('F', 'i', 'l', 'e'),
};

__attribute__((constructor)) void leave_load_mark() {
    if (std::FILE* f = std::fopen((own_path() + ".loaded").c_str(), "w")) std::fclose(f);
}

[[noreturn, maybe_unused]] void never_return() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void copy_text(void* to, const char* text) {
    std::strcpy(static_cast<char*>(to), text);
}

struct nested_effect {
    AEffect effect{};
    audioMasterCallback host = nullptr;
    std::string path = own_path();
    static constexpr int max_log = 1 << 16;
    // Hosts call the dispatcher from their audio thread too: each call takes
    // a slot of its own, and no call is ordered after another by the log.
    std::atomic<int> ops[max_log][2];
    std::atomic<int> op_count{0};
    VstIntPtr version_in_entry = 0;
    bool directory_in_entry = false;
    int program = 0;
    float unheard = 0.0f; // inputs without an output of their own, so each one is read
    char names[program_count][32] = {"One", "Two", "Three"};
    float values[40] = {};
    std::atomic<float> automated{0.0f}; // the automated form's one parameter
    float program_values[program_count][40] = {};
    std::atomic<int> idle_calls{0};
    ERect rect{10, 20, 210, 320};
    uintptr_t parent_window = 0;
    ERect open_rect{};
    bool has_open_rect = false;
    long paint_colour = -1; // none: the editor makes no window
    editor_window editor;
    std::thread own;
    std::atomic<bool> stop{false};
    std::atomic<int> thread_calls{0}, thread_wrong{0};
    VstEvents* events_to_send = nullptr;
    std::atomic<VstIntPtr> time_answer{0};
    static constexpr int max_calls = 1 << 14;
    int calls[max_calls] = {};
    int call_count = 0;
    // Each MIDI event received: its bytes in bits 0-23, deltaFrames in
    // 24-39 and the index of the process call it came before from bit 40.
    // 64 bits wherever built; a 32-bit build answers the low half.
    int64_t midi_seen[max_calls] = {};
    int midi_count = 0;

    void log_call(VstInt32 frames, bool accumulating) {
        if (call_count < max_calls) calls[call_count] = frames + (accumulating ? 1000000 : 0);
        ++call_count;
    }

    void take_midi(const VstEvents* events) {
        for (VstInt32 i = 0; i < events->numEvents && midi_count < max_calls; ++i) {
            const VstEvent* e = events->events[i];
            if (!e || e->type != kVstMidiType) continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            const auto bytes = static_cast<int64_t>(static_cast<uint8_t>(m->midiData[0]) |
                                                    static_cast<uint8_t>(m->midiData[1]) << 8 |
                                                    static_cast<uint8_t>(m->midiData[2]) << 16);
            midi_seen[midi_count++] = bytes | static_cast<int64_t>(m->deltaFrames & 0xFFFF) << 24 |
                                      static_cast<int64_t>(call_count) << 40;
        }
    }

    // Inside each process call: the time, and the events it was given.
    void in_process() {
        time_answer = host(&effect, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0);
        if (events_to_send) host(&effect, audioMasterProcessEvents, 0, 0, events_to_send, 0);
        events_to_send = nullptr;
    }

    void log(VstInt32 opcode, VstIntPtr value) {
        const int slot = op_count.fetch_add(1, std::memory_order_relaxed);
        if (slot >= max_log) return;
        ops[slot][0].store(opcode, std::memory_order_relaxed);
        ops[slot][1].store(static_cast<int>(value), std::memory_order_relaxed);
    }

    int logged() const { return std::min(op_count.load(std::memory_order_relaxed), max_log); }

    void write_log() const {
        if (std::FILE* f = std::fopen((path + ".ops").c_str(), "w")) {
            for (int i = 0; i < logged(); ++i) std::fprintf(f, "%d %d\n", ops[i][0].load(), ops[i][1].load());
            std::fclose(f);
        }
    }

    // Keeps calling the host from a thread of its own: with its effect it
    // must reach its own wrapper, without one nobody's.
    void run_own_thread() {
        while (!stop.load()) {
            const auto* dir =
                reinterpret_cast<const char*>(host(&effect, audioMasterGetDirectory, 0, 0, nullptr, 0));
            const VstIntPtr nobody = host(nullptr, audioMasterGetDirectory, 0, 0, nullptr, 0);
            host(&effect, audioMasterAutomate, 0, 0, nullptr, 0.5f);
            thread_calls += 3;
            if (!dir || path != dir) ++thread_wrong;
            if (nobody) ++thread_wrong;
            std::this_thread::yield();
        }
    }

    VstIntPtr choose_file(bool own_thread, void* text) {
        if (!own_thread) return host(&effect, audioMasterOpenFileSelector, 0, 0, text, 0);
        VstIntPtr answer = -1;
        std::thread asking([&] { answer = host(&effect, audioMasterOpenFileSelector, 0, 0, text, 0); });
        asking.join();
        return answer;
    }

    VstIntPtr vendor_query(VstInt32 code, VstIntPtr value, void* ptr) {
        switch (code) {
        case q_op_count:
            return logged();
        case q_op_code:
            return value >= 0 && value < logged() ? ops[value][0].load() : -1;
        case q_op_value:
            return value >= 0 && value < logged() ? ops[value][1].load() : -1;
        case q_version:
            return version_in_entry;
        case q_directory:
            return directory_in_entry;
        case q_idle_calls:
            return idle_calls.load();
        case q_need_idle:
            return host(&effect, audioMasterNeedIdle, 0, 0, nullptr, 0);
        case q_automate:
            return host(&effect, audioMasterAutomate, static_cast<VstInt32>(value), 0, nullptr, 0.25f);
        case q_set_rect:
            if (ptr) rect = *static_cast<ERect*>(ptr);
            return 1;
        case q_thread_calls:
            return thread_calls.load();
        case q_thread_wrong:
            return thread_wrong.load();
        case q_send_events:
            events_to_send = static_cast<VstEvents*>(ptr);
            return 1;
        case q_time:
            return time_answer.load();
        case q_calls:
            return call_count;
        case q_call:
            return value >= 0 && value < call_count && value < max_calls ? calls[value] : -1;
        case q_midi_count:
            return midi_count;
        case q_midi:
            return value >= 0 && value < midi_count ? static_cast<VstIntPtr>(midi_seen[value]) : -1;
        case q_paint:
            paint_colour = static_cast<long>(value);
            return 1;
        case q_parent:
            return static_cast<VstIntPtr>(parent_window);
        case q_editor_open:
            return editor.open();
        case q_choose_file:
            return choose_file(value != 0, ptr);
        case q_open_rect:
            if (ptr) {
                open_rect = *static_cast<ERect*>(ptr);
                has_open_rect = true;
            }
            return 1;
        default:
            return 0;
        }
    }

    // A plug-in may change its channels while it is loaded; resuming is
    // where VST 2 plug-ins do.
    void change_channels_at_resume() {
#if defined(QV_NESTED_RESUME_INPUTS) || defined(QV_NESTED_RESUME_OUTPUTS)
#ifdef QV_NESTED_RESUME_INPUTS
        effect.numInputs = QV_NESTED_RESUME_INPUTS;
#endif
#ifdef QV_NESTED_RESUME_OUTPUTS
        effect.numOutputs = QV_NESTED_RESUME_OUTPUTS;
#endif
        host(&effect, audioMasterIOChanged, 0, 0, nullptr, 0);
#endif
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
        if (opcode == effVendorSpecific) return vendor_query(index, value, ptr);
        log(opcode, value);
        switch (opcode) {
        case effMainsChanged:
            if (value == 1) change_channels_at_resume();
            return 0;
        case effOpen:
#ifdef QV_NESTED_HANG_OPEN
            never_return();
#endif
#ifdef QV_NESTED_THREADED
            own = std::thread([this] { run_own_thread(); });
#endif
            return 0;
        case effClose:
            if (own.joinable()) {
                stop = true;
                own.join();
            }
            write_log();
            delete this;
            return 0;
        case effSetProgram:
            if (value >= 0 && value < program_count) program = static_cast<int>(value);
            return 0;
        case effGetProgram:
            return program;
        case effSetProgramName:
            std::snprintf(names[program], sizeof names[program], "%s", static_cast<const char*>(ptr));
            return 0;
        case effGetProgramName:
            copy_text(ptr, names[program]);
            return 0;
        case effGetProgramNameIndexed:
#ifdef QV_NESTED_NO_INDEXED
            return 0;
#else
            if (index < 0 || index >= program_count) return 0;
            copy_text(ptr, names[index]);
            return 1;
#endif
        case effGetParamName:
#ifdef QV_NESTED_VALUES
            // Named but for 35 to 39.
            if (index >= 0 && index < 35)
                std::snprintf(static_cast<char*>(ptr), 8, "P%d", static_cast<int>(index));
            return 0;
#endif
            if (index == 0) copy_text(ptr, "ABCDEFGHIJKLMNOPQRSTUVW");
            if (index == 1) copy_text(ptr, "Level\xE9xyz");
            if (index == 2) {
                std::memset(ptr, 'n', 199);
                static_cast<char*>(ptr)[199] = 0;
            }
            return 0;
        case effGetParamDisplay:
            copy_text(ptr, "0.5");
            return 0;
        case effGetParamLabel:
            copy_text(ptr, "dB");
            return 0;
        case effGetVstVersion:
#ifdef QV_NESTED_VST1
            return 1;
#else
            return 2400;
#endif
        case effGetEffectName:
#ifdef QV_NESTED_NAME
            copy_text(ptr, QV_NESTED_NAME);
#else
            copy_text(ptr, "Nested Test");
#endif
            return 1;
        case effCanDo:
#ifndef QV_NESTED_FOREIGN_EDITOR
            if (std::strcmp(static_cast<const char*>(ptr), "qvRecordsEditorCalls") == 0) return 1;
#endif
            return std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : -1;
        case effIdle:
            ++idle_calls;
            return 0;
        case effProcessEvents:
            if (ptr) take_midi(static_cast<const VstEvents*>(ptr));
            return 1;
        case effEditGetRect:
#ifndef QV_NESTED_EDITOR_NO_RECT
            *static_cast<ERect**>(ptr) = &rect;
#endif
            return 1;
        case effEditOpen:
            parent_window = reinterpret_cast<uintptr_t>(ptr);
            if (has_open_rect) rect = open_rect;
            if (paint_colour >= 0)
                editor.open(parent_window, rect.right - rect.left, rect.bottom - rect.top,
                            static_cast<unsigned long>(paint_colour));
            return 1;
        case effEditClose:
            editor.close();
            return 0;
#if defined(QV_NESTED_PROGRAMS) && !defined(QV_NESTED_VST1)
        case effCopyProgram:
            if (index < 0 || index >= program_count) return 0;
            std::memcpy(program_values[index], program_values[program], sizeof program_values[index]);
            std::memcpy(names[index], names[program], sizeof names[index]);
            return 1;
#endif
        default:
            return 0;
        }
    }
};

nested_effect* of(AEffect* e) {
    return static_cast<nested_effect*>(e->object);
}

// What output c plays besides its input: the instrument forms' output c
// holds (c + 1) / 10000, the resume forms' (c + 1) / 10, so a sum of
// outputs shows which ones arrived.
float own_level([[maybe_unused]] int c) {
#if defined(QV_NESTED_OUTPUTS)
    return static_cast<float>(c + 1) * 1e-4f;
#elif defined(QV_NESTED_RESUME_INPUTS) || defined(QV_NESTED_RESUME_OUTPUTS)
    return static_cast<float>(c + 1) * 0.1f;
#else
    return 0.0f;
#endif
}

// Inputs past the outputs are read too.
void hear_the_rest(AEffect* e, float** inputs, VstInt32 frames) {
    float sum = 0.0f;
    for (int c = std::max(e->numOutputs, 0); c < e->numInputs; ++c)
        for (VstInt32 i = 0; i < frames; ++i) sum += inputs[c][i];
    of(e)->unheard += sum;
}

// Every channel the effect declares is read and written, as plug-ins do:
// input c goes to output c. The counts are read afresh in each call, as
// they may have changed.
void process(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    of(e)->in_process();
    of(e)->log_call(frames, true);
    hear_the_rest(e, inputs, frames);
    const int ins = e->numInputs, outs = e->numOutputs;
    for (int c = 0; c < outs; ++c)
        for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] += (c < ins ? inputs[c][i] : 0.0f) + own_level(c);
}

void process_replacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    of(e)->in_process();
    of(e)->log_call(frames, false);
    hear_the_rest(e, inputs, frames);
    const int ins = e->numInputs, outs = e->numOutputs;
#ifdef QV_NESTED_LAZY
    // Claims to replace, yet only adds to what the outputs held.
    for (int c = 0; c < outs; ++c)
        for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] += c < ins ? inputs[c][i] : 0.0f;
    return;
#endif
#if defined(QV_NESTED_PROGRAMS)
    const float offset = of(e)->program_values[of(e)->program][0];
#elif defined(QV_NESTED_AUTOMATED)
    const float offset = of(e)->automated.load();
#else
    const float offset = 0.0f;
#endif
    for (int c = 0; c < outs; ++c)
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[c][i] = (c < ins ? inputs[c][i] : 0.0f) + offset + own_level(c);
}

float get_parameter(AEffect* e, VstInt32 index) {
#if defined(QV_NESTED_AUTOMATED)
    return index == 0 ? of(e)->automated.load() : 0.0f;
#elif defined(QV_NESTED_PROGRAMS)
    return index >= 0 && index < 40 ? of(e)->program_values[of(e)->program][index] : 0.0f;
#elif defined(QV_NESTED_VALUES)
    return index >= 0 && index < 40 ? of(e)->values[index] : 0.0f;
#else
    (void)e;
    return 0.125f * static_cast<float>(index);
#endif
}

[[maybe_unused]] void set_parameter(AEffect* e, VstInt32 index, float value) {
#if defined(QV_NESTED_AUTOMATED)
    if (index == 0) of(e)->automated.store(value);
#elif defined(QV_NESTED_PROGRAMS)
    // Indexes past the two exposed ones are kept too, so a test sees them.
    if (index >= 0 && index < 40) of(e)->program_values[of(e)->program][index] = value;
#else
    if (index >= 0 && index < 40) of(e)->values[index] = value;
#endif
}

AEffect* create_nested(audioMasterCallback host) {
#ifdef QV_NESTED_HANG_ENTRY
    never_return();
#endif
#ifdef QV_NESTED_BAD_MAGIC
    // Never closed by a host, so nothing of it is on the heap.
    static AEffect foreign{};
    foreign.magic = vst_fourcc('N', 'o', 'p', 'e');
    host(nullptr, audioMasterVersion, 0, 0, nullptr, 0);
    return &foreign;
#endif
#ifdef QV_NESTED_NO_DISPATCHER
    // The right magic and process routines, but nothing to dispatch to:
    // never closed either.
    static AEffect bare{};
    bare.magic = kEffectMagic;
    bare.process = process;
    bare.processReplacing = process_replacing;
    bare.numInputs = bare.numOutputs = 2;
    bare.flags = effFlagsCanReplacing;
    return &bare;
#endif
    auto* n = new nested_effect;
    n->host = host;
    n->version_in_entry = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0);
    const auto* dir = reinterpret_cast<const char*>(host(nullptr, audioMasterGetDirectory, 0, 0, nullptr, 0));
    n->directory_in_entry = dir && n->path == dir;
    AEffect& e = n->effect;
    e.magic = kEffectMagic;
    e.object = n;
    e.dispatcher = [](AEffect* a, VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        return of(a)->dispatch(op, index, value, ptr, opt);
    };
    e.process = process;
    e.getParameter = get_parameter;
    e.numPrograms = 3;
    e.numParams = 3;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing;
    e.processReplacing = process_replacing;
    e.uniqueID = vst_fourcc('Q', 'v', 'N', 's');
#ifdef QV_NESTED_ACCUMULATE
    e.flags = 0;
    e.processReplacing = nullptr;
#endif
#if defined(QV_NESTED_EDITOR) || defined(QV_NESTED_EDITOR_NO_RECT) || defined(QV_NESTED_FOREIGN_EDITOR)
    e.flags |= effFlagsHasEditor;
#endif
#ifdef QV_NESTED_HUGE_COUNTS
    e.numPrograms = INT_MAX;
    e.numParams = 1000000;
    e.numInputs = 100000;
    e.numOutputs = 65;
#endif
#ifdef QV_NESTED_HUGE_PROGRAMS
    e.numPrograms = INT_MAX;
    e.numParams = 1000000;
    e.numOutputs = 65;
#endif
#ifdef QV_NESTED_NEGATIVE_COUNTS
    e.numPrograms = e.numParams = -7;
#endif
#ifdef QV_NESTED_OUTPUTS
    // An instrument: no inputs, every output plays its own level.
    e.numInputs = 0;
    e.numOutputs = QV_NESTED_OUTPUTS;
    e.flags |= effFlagsIsSynth;
#endif
#if defined(QV_NESTED_RESUME_INPUTS) || defined(QV_NESTED_RESUME_OUTPUTS)
    e.numInputs = 1;
    e.numOutputs = 2;
#endif
#ifdef QV_NESTED_NO_PROCESS
    e.process = nullptr;
    e.processReplacing = nullptr;
#endif
#ifdef QV_NESTED_VALUES
    // Forty parameters that keep their values.
    e.numParams = 40;
    e.setParameter = set_parameter;
#endif
#ifdef QV_NESTED_PROGRAMS
    e.numPrograms = program_count;
    e.numParams = 2;
    e.setParameter = set_parameter;
    e.version = 3;
#endif
#ifdef QV_NESTED_AUTOMATED
    e.numParams = 1;
    e.setParameter = set_parameter;
#endif
#ifdef QV_NESTED_RNBW
    e.uniqueID = vst_fourcc('R', 'N', 'B', 'W');
#endif
#ifdef QV_NESTED_NO_INDEXED
    n->program = 1;
#endif
    return &e;
}

} // namespace

QV_VST2_ENTRY(create_nested)
