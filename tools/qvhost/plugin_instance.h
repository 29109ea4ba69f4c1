#pragma once
// One VST 2 effect loaded from its library, as a host drives it: loading
// through the entry point, the dispatcher calls a host makes, and the
// library's unloading. UI thread, except where a call says otherwise.

#include "framework/vst2/vst2_abi.h"
#include "tools/qvhost/host_context.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

class plugin_instance {
public:
    // Loads the library (RTLD_NOW | RTLD_LOCAL), finds VSTPluginMain, else
    // main (or only the entry named), and calls it with the host callback.
    // Throws host_error: no_library, no_entry, refused (no effect, or not a
    // VST 2 effect).
    plugin_instance(const std::string& library_path, host_context& host, const char* entry_name = nullptr);
    // Suspends a resumed effect, closes it and unloads the library.
    ~plugin_instance();
    // From now on the destructor neither closes the effect nor unloads the
    // library, as with an instance a host never closes.
    void abandon();
    plugin_instance(const plugin_instance&) = delete;
    plugin_instance& operator=(const plugin_instance&) = delete;

    AEffect* effect() const { return effect_; }
    host_context& host() const { return host_; }
    const std::string& path() const { return path_; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;

    void open(); // effOpen, once
    bool is_open() const { return opened_; }
    void set_sample_rate(double rate); // also tells the host context
    void set_block_size(VstInt32 frames);
    void resume();  // effMainsChanged 1
    void suspend(); // effMainsChanged 0
    bool is_resumed() const { return resumed_; }

    // Idle calls as a host's idle timer makes them: effEditIdle when the
    // effect has an editor, effIdle once it asked for idle calls.
    void idle();

    std::string effect_name() const;
    std::string vendor() const;
    std::string product() const;
    VstInt32 vendor_version() const;
    VstInt32 vst_version() const;
    VstInt32 category() const;
    VstInt32 can_do(const char* text) const;

    VstInt32 program() const;
    void set_program(VstInt32 program);
    // The name of program i: effGetProgramNameIndexed, or for effects that
    // do not answer it, selecting the program and asking its name (the
    // current program is selected again afterwards).
    std::string program_name(VstInt32 program);

    void set_program_name(const std::string& name);

    // State chunks (effGetChunk, effSetChunk): preset true for the current
    // program, false for the whole bank. get_chunk copies the effect's
    // bytes (none when it gives none); set_chunk answers the effect's answer.
    std::vector<uint8_t> get_chunk(bool preset) const;
    VstIntPtr set_chunk(const std::vector<uint8_t>& chunk, bool preset);

    std::string parameter_name(VstInt32 index) const;
    std::string parameter_display(VstInt32 index) const;
    std::string parameter_label(VstInt32 index) const;
    float parameter(VstInt32 index) const;
    void set_parameter(VstInt32 index, float value); // any thread

private:
    std::string text_call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const;

    std::string path_;
    host_context& host_;
    void* library_ = nullptr;
    AEffect* effect_ = nullptr;
    bool opened_ = false, resumed_ = false, abandoned_ = false;
};

} // namespace qvhost
