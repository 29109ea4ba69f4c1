// The host callback a library's engine instance calls (ug_plugin::dispatcher).
#include "hosting/ug_plugin.h"

#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/helpers.h"
#include "engine/midi_io.h"
#include "framework/os.h"
#include "hosting/sdk_message.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The longest UTF-16 file name read from a module (opcode 23).
constexpr int uph_max_name_units = 4096;
// Opcode 11's buffer, its terminator included.
constexpr intptr_t uph_vendor_bytes = 50;

// Needs a size of at least 1, which the callers see to. With size 50 and a text of 60 bytes, 49
// are copied and the terminator lands at index 49.
void uph_copy_terminated(char* to, intptr_t size, const CString& text) {
    const auto n = static_cast<size_t>(std::min<intptr_t>(text.GetLength(), size - 1));
    std::memcpy(to, text.c_str(), n);
    to[n] = 0;
}

// Kinds a module may post to itself: its pointer word stays the module's.
// A state change, a suspension, MIDI, a pin value and a call carry the
// engine's own objects there, which a module cannot name.
bool uph_postable_kind(intptr_t kind) {
    // A list of what is allowed: a kind not named here is refused, so a new event kind stays
    // closed to modules until it is added.
    switch (kind) {
    case UET_RUN_FUNCTION:
    case UET_IO_FUNC:
    case UET_UI_NOTIFY:
    case UET_PROG_CHANGE:
    case UET_NOTE_ON:
    case UET_NOTE_OFF:
    case UET_HARD_STOP:
    case UET_PITCH_BEND:
    case UET_AFTERTOUCH:
    case UET_PITCH_GLIDE:
    case UET_DRUM_GATE:
    case UET_CONTROLLER:
    case UET_FEEDBACK_STATE:
        return true;
    default:
        return false;
    }
}

} // namespace

// The library may be built with another compiler or runtime, so an exception must not unwind
// through its frames. A request that throws looks to the module like one answered 0.
intptr_t ug_plugin::host_call(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    try {
        return dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

intptr_t ug_plugin::dispatcher(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    // For the opcodes listed here index is a plug number, and plug_at turns one out of range into
    // null. The others use index in their own way, even as an address, so it must not be checked
    // as a plug for them.
    switch (opcode) {
    case QVM_HOST_SET_STATE:
    case QVM_HOST_HAS_ACTIVE_SOURCE:
    case QVM_HOST_SET_TEXT:
    case QVM_HOST_SEND_MIDI:
    case QVM_HOST_SAMPLES:
    case QVM_HOST_FULL_PATH:
    case QVM_HOST_SET_TEXT_STATIC:
        return plug_request(opcode, plug_at(index), value, ptr);
    default:
        return engine_request(opcode, index, value, ptr, opt);
    }
}

intptr_t ug_plugin::plug_request(int32_t opcode, UPlug* p, intptr_t value, void* ptr) {
    if (!p) return 0;
    // Only the state and MIDI opcodes carry a time in the pointer argument. For the text and path
    // opcodes the same word is a real pointer, and time goes unused.
    const auto time = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr));
    switch (opcode) {
    case QVM_HOST_SET_STATE:
        // Times before the clock are gone already.
        if (p->direction != DR_OUT || value < ST_STOP || value > ST_RUN || time_before(time, clock)) return 0;
        p->TransmitState(time, static_cast<state_type>(value));
        return 0;
    case QVM_HOST_HAS_ACTIVE_SOURCE:
        // An output plug is answered 0, whatever it is connected to.
        return (p->direction == DR_IN || p->direction == DR_PARAMETER) && p->HasActiveSource() ? 1 : 0;
    case QVM_HOST_SET_TEXT:
        // Here the text arrives in value, while QVM_HOST_SET_TEXT_STATIC brings it in ptr and also
        // announces the change.
        return set_text(p, reinterpret_cast<const char*>(value), false);
    case QVM_HOST_SEND_MIDI:
        if (p->datatype != DT_MIDI || p->direction != DR_OUT || !p->data) return 0;
        static_cast<const midi_output*>(p->data)->send({time, static_cast<int32_t>(value)});
        return 0;
    case QVM_HOST_SAMPLES:
        return p->datatype == DT_AUDIO ? reinterpret_cast<intptr_t>(p->GetSamplePtr()) : 0;
    case QVM_HOST_FULL_PATH:
        return copy_full_path(p, value, static_cast<char*>(ptr));
    case QVM_HOST_SET_TEXT_STATIC:
        return set_text(p, static_cast<const char*>(ptr), true);
    default:
        return 0;
    }
}

intptr_t ug_plugin::engine_request(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    QvAudioMaster* e = get_engine();
    switch (opcode) {
    case QVM_HOST_CLOCK:
        return clock;
    case QVM_HOST_AUDIO_INPUTS:
        return audio_inputs;
    case QVM_HOST_AUDIO_OUTPUTS:
        return audio_outputs;
    case QVM_HOST_SUB_BLOCK_START:
        return e ? e->sub_block_start() : 0;
    case QVM_HOST_TIME_INFO:
        // Outside run the module gets 0, which it must take as a null pointer.
        return in_run_ && e ? reinterpret_cast<intptr_t>(e->GetTimeInfo(static_cast<int32_t>(value))) : 0;
    case QVM_HOST_SLEEP:
        // With events queued or while waiting the module is not put to sleep, yet the answer is 1
        // all the same, so it does not tell the module whether it sleeps.
        if (e && !has_events() && !waiting) sleep_until_event();
        return 1;
    case QVM_HOST_VENDOR:
        if (!ptr) return 0;
        uph_copy_terminated(static_cast<char*>(ptr), uph_vendor_bytes, vendor_);
        return 1;
    case QVM_HOST_ORIGINAL:
        return instance_of(get_original(), ptr);
    case QVM_HOST_NEXT_CLONE:
        return instance_of(next_clone, ptr);
    case QVM_HOST_PLUG_COUNT:
        return plug_count();
    case QVM_HOST_CALL_HOST: {
        const auto* c = static_cast<const qvm_host_call*>(ptr);
        // Refused outside run, like the time info, since the outer host may be asked only from
        // within its process call.
        if (!in_run_ || !e || !c) return 0;
        return e->CallHost(static_cast<int32_t>(c->opcode), static_cast<int32_t>(c->index), c->value, c->ptr,
                           c->opt);
    }
    case QVM_HOST_SDK_MESSAGE:
        return send_to_document(index, value, ptr);
    case QVM_HOST_HANDLE:
        return get_handle();
    case QVM_HOST_ADD_EVENT:
        return post_module_event(static_cast<const qvm_event_request*>(ptr));
    case QVM_HOST_SHARED_TABLE:
        // index is the address that receives the table's pointer, value the element count, ptr the
        // name and opt the rate.
        return share_table(reinterpret_cast<float**>(index), value, static_cast<const char*>(ptr), opt);
    case QVM_HOST_REREAD_PROCESS:
        reread_process();
        return 0;
    case QVM_HOST_FULL_PATH_UTF16:
        return copy_full_path_utf16(reinterpret_cast<const char16_t*>(index), value,
                                    static_cast<char16_t*>(ptr));
    case QVM_HOST_VERSION:
        return interface_version;
    default:
        return 0;
    }
}

// A null text empties the plug. The plug's own string must change before refresh_text, which
// copies from it. Only an output announces the change, and only when transmit is set; on an input
// just the text and the module's variable change.
intptr_t ug_plugin::set_text(UPlug* p, const char* text, bool transmit) {
    if (p->datatype != DT_TEXT || !p->data) return 0;
    *static_cast<CString*>(p->data) = text ? CString(text) : CString();
    refresh_text(*p);
    if (transmit && p->direction == DR_OUT) p->TransmitState(clock, ST_STATIC);
    return 0;
}

// Writes null through ptr when there is no such module or it is not a ug_plugin, and still answers
// 1. A module walking the clones therefore has to stop at the null it finds there, not at the
// answer.
intptr_t ug_plugin::instance_of(ug_base* module, void* ptr) const {
    if (!ptr) return 0;
    const auto* m = dynamic_cast<const ug_plugin*>(module);
    *static_cast<void**>(ptr) = m ? m->instance().record : nullptr;
    return 1;
}

intptr_t ug_plugin::send_to_document(intptr_t count, intptr_t value, const void* bytes) {
    // Checked here as well as in send_sdk_message, so that a false from there can only mean the
    // ring dropped the message. A count of 5000 or a missing buffer thus never raises
    // dropped_messages_.
    if (!sdk_count_fits(count) || (count > 0 && !bytes)) return 0;
    const QvAudioMaster* e = get_engine();
    lock_free_fifo* ring = e ? e->GetDspToUiQueue() : nullptr;
    if (!ring) return 0;
    if (!send_sdk_message(*ring, get_handle(), static_cast<int32_t>(value), count, bytes))
        ++dropped_messages_;
    return 0;
}

intptr_t ug_plugin::post_module_event(const qvm_event_request* request) {
    if (!request || !uph_postable_kind(request->kind)) return 0;
    auto time = static_cast<uint32_t>(request->time);
    // A late time is moved up, not refused as for a state change: with the clock at 1000, a
    // request for 900 is queued at 1000.
    if (time_before(time, clock)) time = clock;
    // The pointer word is passed through unread; the module gets back what it put in.
    add_event(new_event(time, static_cast<int32_t>(request->kind), static_cast<int32_t>(request->parm1),
                        static_cast<int32_t>(request->parm2), reinterpret_cast<intptr_t>(request->pointer)),
              true);
    return 0;
}

// Paths are made on the calling thread; modules ask for them when a file
// name changes, not per block.
intptr_t ug_plugin::copy_full_path(UPlug* p, intptr_t size, char* buffer) const {
    // A size of 0 would leave no room even for the terminator. On these refusals the buffer is
    // left untouched.
    if (p->datatype != DT_TEXT || !p->data || size <= 0 || !buffer) return 0;
    // A plug without a record passes an empty file kind.
    const text_pin* r = text_record(p->GetIndex());
    const QvAudioMaster* e = get_engine();
    CString path =
        e ? e->MakeFullPath(*static_cast<const CString*>(p->data), r ? r->file_kind : CString()) : CString();
    // The module opens the file itself.
    if (!path.IsEmpty()) path = qv::native_path(path);
    // Without an engine the path is empty, and the buffer still gets its terminator, so the module
    // never reads an old name.
    uph_copy_terminated(buffer, size, path);
    return 0;
}

intptr_t ug_plugin::copy_full_path_utf16(const char16_t* name, intptr_t size, char16_t* buffer) const {
    if (!name || size <= 0 || !buffer) return 0;
    // The bound ends the scan of a name that lacks its terminator; a longer name is cut at 4096
    // units.
    int n = 0;
    while (n < uph_max_name_units && name[n]) ++n;
    const CString text = CString::from_utf16(name, n);
    // The name brings its own extension as the file kind, where copy_full_path takes the one
    // recorded for the pin.
    const CString kind = file_extension(text);
    const QvAudioMaster* e = get_engine();
    CString path = e ? e->MakeFullPath(text, kind) : CString();
    // A name without an extension keeps none.
    if (kind.IsEmpty() && path.Right(1) == "." && text.Right(1) != ".")
        path = path.Left(path.GetLength() - 1);
    if (!path.IsEmpty()) path = qv::native_path(path);
    const std::u16string wide = path.to_utf16();
    // size counts UTF-16 units, not bytes, and one is kept for the terminator: a size of 260 holds
    // at most 259 units of path.
    const auto units = static_cast<size_t>(std::min<intptr_t>(static_cast<intptr_t>(wide.size()), size - 1));
    std::copy_n(wide.data(), units, buffer);
    buffer[units] = 0;
    return 0;
}
