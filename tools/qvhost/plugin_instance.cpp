/*
 * Loads a VST 2 library, creates its effect and wraps the effect's function pointers in typed
 * calls. Most methods pack their arguments into dispatch, while parameter values go through
 * getParameter and setParameter. The constructor only creates the effect; open must follow before
 * it is used, and resume before audio is processed. The host_context is held by reference,
 * supplies the callback's answers and must outlive the instance.
 */
#include "tools/qvhost/plugin_instance.h"
#include "framework/native_library.h"
#include "framework/os.h"
#include "framework/utf8_path.h"
#include "tools/qvhost/host_error.h"

#include <filesystem>
#include <system_error>

namespace qvhost {

// A constructor that throws runs no destructor, so each failure after the library is loaded closes
// it by hand first.
plugin_instance::plugin_instance(const std::string& library_path, host_context& host, const char* entry_name)
    : host_(host) {
    std::error_code ec;
    // dlopen searches the library path for names without a slash; the user
    // means the file they named.
    std::filesystem::path p = std::filesystem::absolute(qv::utf8_path(library_path), ec);
    path_ = ec ? library_path : qv::utf8_text(p);
    if (!std::filesystem::is_regular_file(qv::utf8_path(path_), ec))
        throw host_error(exit_code::no_library, "no plug-in library at '" + library_path + "'");
    CString why;
    library_ = qv::native_library::open(path_.c_str(), &why);
    if (!library_)
        throw host_error(exit_code::no_library,
                         "cannot load plug-in library '" + library_path + "': " + why.str());

    auto find = [&](const char* name) {
        return reinterpret_cast<VstPluginMainProc>(qv::native_library::symbol(library_, name));
    };
    // A name given by the caller is the only one tried; the fallback to main applies only when
    // none was given.
    VstPluginMainProc entry = entry_name ? find(entry_name) : find("VSTPluginMain");
    if (!entry && !entry_name) entry = find("main");
    if (!entry) {
        qv::native_library::close(library_);
        throw host_error(exit_code::no_entry,
                         entry_name ? "'" + library_path + "' has no entry point named " + entry_name
                                    : "'" + library_path +
                                          "' has no VST 2 entry point (neither VSTPluginMain nor main)");
    }
    // The effect may call the host from within its entry point, before its pointer has been
    // returned. Those calls reach host_ through the loading slot.
    host_.begin_loading();
    effect_ = entry(&host_context::callback);
    host_.end_loading();
    // The magic number is tested before any other member is used, since a library's main may be
    // something other than a VST 2 entry and return an arbitrary value.
    if (!effect_ || effect_->magic != kEffectMagic) {
        const bool none = !effect_;
        effect_ = nullptr;
        qv::native_library::close(library_);
        throw host_error(exit_code::refused, none ? "the effect in '" + library_path + "' refused to open"
                                                  : "'" + library_path +
                                                        "' answered something that is not a "
                                                        "VST 2 effect");
    }
    host_.attach(effect_);
}

plugin_instance::~plugin_instance() {
    // After abandon nothing is torn down: the effect gets no effClose, its route stays in place
    // and the library stays loaded.
    if (abandoned_) return;
    if (effect_) {
        // The order matters: the effect is suspended before it is closed, stays attached so its
        // callbacks during effClose are still answered, and its code is unloaded last.
        if (resumed_) suspend();
        dispatch(effClose);
        host_.detach(effect_);
    }
    if (library_) qv::native_library::close(library_);
}

void plugin_instance::abandon() {
    abandoned_ = true;
}

VstIntPtr plugin_instance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void plugin_instance::open() {
    if (opened_) return;
    dispatch(effOpen);
    opened_ = true;
}

void plugin_instance::set_sample_rate(double rate) {
    // The host's setting changes first, so an effect that asks for the sample rate while handling
    // the call below is told the new one. set_block_size keeps the same order.
    host_.sample_rate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void plugin_instance::set_block_size(VstInt32 frames) {
    host_.block_size = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void plugin_instance::resume() {
    dispatch(effMainsChanged, 0, 1);
    // Remembered so that the destructor can suspend an effect that is still running.
    resumed_ = true;
}

void plugin_instance::suspend() {
    dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

void plugin_instance::idle() {
    if (effect_->flags & effFlagsHasEditor) dispatch(effEditIdle);
    // Sent only once the effect has asked for it through audioMasterNeedIdle. That request is
    // never withdrawn, so every later idle call sends it too.
    if (host_.wants_idle()) dispatch(effIdle);
}

std::string plugin_instance::text_call(VstInt32 opcode, VstInt32 index, VstIntPtr value) const {
    // Effects write past the sizes the interface names; give them room.
    char buf[512] = {};
    dispatch(opcode, index, value, buf);
    // Guarantees an end to the string even when the effect fills the whole buffer without a zero.
    buf[sizeof buf - 1] = 0;
    return buf;
}

std::string plugin_instance::effect_name() const {
    return text_call(effGetEffectName);
}

std::string plugin_instance::vendor() const {
    return text_call(effGetVendorString);
}

std::string plugin_instance::product() const {
    return text_call(effGetProductString);
}

VstInt32 plugin_instance::vendor_version() const {
    return static_cast<VstInt32>(dispatch(effGetVendorVersion));
}

VstInt32 plugin_instance::vst_version() const {
    return static_cast<VstInt32>(dispatch(effGetVstVersion));
}

VstInt32 plugin_instance::category() const {
    return static_cast<VstInt32>(dispatch(effGetPlugCategory));
}

VstInt32 plugin_instance::can_do(const char* text) const {
    return static_cast<VstInt32>(dispatch(effCanDo, 0, 0, const_cast<char*>(text)));
}

VstInt32 plugin_instance::program() const {
    return static_cast<VstInt32>(dispatch(effGetProgram));
}

void plugin_instance::set_program(VstInt32 program) {
    dispatch(effSetProgram, 0, program);
}

std::string plugin_instance::program_name(VstInt32 program) {
    char buf[512] = {};
    // The indexed query reads a name without switching programs; only an answer of exactly 1 is
    // taken as success.
    if (vst_version() >= 2 && dispatch(effGetProgramNameIndexed, program, -1, buf) == 1) {
        buf[sizeof buf - 1] = 0;
        return buf;
    }
    // Otherwise the effect is switched to the program, asked for its current name and switched
    // back. The effect sees two program changes, even when the wanted program is already the
    // current one.
    VstInt32 current = this->program();
    set_program(program);
    std::string name = text_call(effGetProgramName);
    set_program(current);
    return name;
}

void plugin_instance::set_program_name(const std::string& name) {
    char buf[kVstMaxProgNameLen] = {};
    // Names are cut to leave room for the zero that the buffer's initialisation provides.
    name.copy(buf, sizeof buf - 1);
    dispatch(effSetProgramName, 0, 0, buf);
}

std::vector<uint8_t> plugin_instance::get_chunk(bool preset) const {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    const auto* p = static_cast<const uint8_t*>(data);
    // The memory belongs to the effect and may be reused at its next call, so the bytes are copied
    // out at once.
    return std::vector<uint8_t>(p, p + size);
}

VstIntPtr plugin_instance::set_chunk(const std::vector<uint8_t>& chunk, bool preset) {
    // An empty chunk still comes with a pointer, as hosts pass one.
    uint8_t none = 0;
    // The cast only satisfies the dispatcher's signature; the effect is expected to read the
    // bytes, not to write them.
    void* data = chunk.empty() ? &none : const_cast<uint8_t*>(chunk.data());
    return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(chunk.size()), data);
}

std::string plugin_instance::parameter_name(VstInt32 index) const {
    return text_call(effGetParamName, index);
}

std::string plugin_instance::parameter_display(VstInt32 index) const {
    return text_call(effGetParamDisplay, index);
}

std::string plugin_instance::parameter_label(VstInt32 index) const {
    return text_call(effGetParamLabel, index);
}

float plugin_instance::parameter(VstInt32 index) const {
    return effect_->getParameter(effect_, index);
}

void plugin_instance::set_parameter(VstInt32 index, float value) {
    effect_->setParameter(effect_, index, value);
}

} // namespace qvhost
