// The GUI instance's host callback: the table of opcodes, and those that
// reach past the module (the engine object, the outer host, files).
#include "hosting/CPlugin2.h"

#include "document/CUG_with_patches.h"
#include "document/document_services.h"
#include "engine/QvAudioMaster.h"
#include "engine/engine_application.h"
#include "framework/os.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/sdk_message.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A UTF-16 text into a buffer of that many units, cut and terminated.
void cp2_put_utf16(const std::u16string& text, intptr_t units, void* buffer) {
    if (units <= 0 || !buffer) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(units - 1));
    auto* out = static_cast<char16_t*>(buffer);
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = 0;
}

// A UTF-16 text of at most that many units, ending at its first zero.
std::u16string cp2_get_utf16(intptr_t units, const void* buffer) {
    if (units <= 0 || !buffer) return {};
    const auto* in = static_cast<const char16_t*>(buffer);
    size_t n = 0;
    while (n < static_cast<size_t>(units) && in[n] != 0) ++n;
    return std::u16string(in, n);
}

} // namespace

// One line an opcode: the table reads as the interface does.
// clang-format off
intptr_t CPlugin2::dispatcher(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
    case 0: Notify(NOTIFY_CONTENTS_CHANGED); return 0;
    case 1: return static_cast<intptr_t>(get_handle());
    case 2: return send_to_engine(index, value, ptr);
    case 3: set_face_size(index, value); return 0;
    case 4: face_flags_ = index >= 1 ? face_flags_ | face_marks_visual : face_flags_ & ~face_marks_visual; return 0;
    case 5: return GetPlugCount();
    case 6: return set_plug_text(index, ptr);
    case 7: return plug_value_text(index);
    case 8: return add_gui_pin(index, value, ptr);
    case 9: return make_patch_parameter(index);
    case 10: return font_of(index, value, ptr);
    case 11: face_byte_ = index != 0; return 0;
    case 12: return window_handle(index, false);
    case 13: face_flags_ = static_cast<int32_t>(index); return 0;
    case 14: return plug_number(index, ptr);
    case 15: return set_plug_number(index, value, opt);
    case 16: return set_plug_list(index, ptr);
    case 17: return plug_list_utf16(index, value, ptr);
    case 18:
    case 19:
    case 20: return capture(opcode, ptr);
    case 21: return call_outer_host(ptr);
    case 22: index != 0 ? RequestIdleCalls() : CancelIdleCalls(); return 0;
    case 23: return library_path_utf16(value, ptr);
    case 24: return full_path_utf16(value, ptr);
    case 25: return 2;
    case 26: return remove_plug(index);
    case 27: return window_handle(index, true);
    case 28: return map_point(index, value, ptr);
    case 29: return point_to_screen(index, ptr);
    case 30: return repaint(index, ptr);
    case 31: return IsDocumentLoaded() ? 1 : 0;
    case QVM_GUI_HOST_DRAW_TEXT: return draw_text(ptr);
    default: return 0;
    }
}
// clang-format on

// "sdk" to the engine object (its opcode 12), whole or not at all.
intptr_t CPlugin2::send_to_engine(intptr_t count, intptr_t value, const void* bytes) {
    QvAudioMaster* engine = GetEngine();
    if (!GetDspObject() || !engine || engine->IsStopRequested()) return 0;
    send_sdk_message(engine->GetUiQueue(), get_handle(), static_cast<int32_t>(value), count, bytes);
    return 0;
}

// The outer host, with the plug-in's own effect record.
intptr_t CPlugin2::call_outer_host(const void* call) {
    const auto* c = static_cast<const qvm_host_call*>(call);
    auto* app = dynamic_cast<engine_application*>(GetApplication());
    audioMasterCallback host = app ? app->GetHostCallback() : nullptr;
    if (!c || !host) return 0;
    return host(app->GetEffect(), static_cast<VstInt32>(c->opcode), static_cast<VstInt32>(c->index), c->value,
                c->ptr, c->opt);
}

intptr_t CPlugin2::library_path_utf16(intptr_t units, void* buffer) {
    Module_Info_Plugin* type = GetPluginType();
    if (type) cp2_put_utf16(qv::native_path(type->GetLibraryPath()).to_utf16(), units, buffer);
    return 0;
}

// The name in the buffer made a full path in the module folder, in place.
intptr_t CPlugin2::full_path_utf16(intptr_t units, void* buffer) {
    const std::u16string name = cp2_get_utf16(units, buffer);
    application_services* app = GetApplication();
    fx_file_services* files = app ? app->GetFileServices() : nullptr;
    if (name.empty() || !files) return 0;
    const CString given = CString::from_utf16(name);
    CString full = files->MakeFullPath(given, CString());
    // No default extension: a name without one is the file itself.
    if (file_extension(given).IsEmpty() && full.GetLength() > 0 && full[full.GetLength() - 1] == '.')
        full = full.Left(full.GetLength() - 1);
    cp2_put_utf16(qv::native_path(full).to_utf16(), units, buffer);
    return 0;
}
