// Feeds arbitrary bytes to the parameter-form bank and program reader (the
// first byte says which) of a nested plug-in with three programs of two
// values. Nothing may crash or read out of bounds; a file it refuses must
// change nothing, and whatever it takes is a value from 0 to 1 and a name
// of at most 28 bytes.
#include "framework/message_box.h"
#include "hosting/fx_plain_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

struct fake_plugin final : fx_plain_target {
    int program = 1;
    std::string names[3] = {"One", "Two", "Three"};
    std::map<int, float> values[3];
    int32_t GetFxId() override { return 0x51764e73; }
    int GetProgramCount() override { return 3; }
    int GetCurrentProgram() override { return program; }
    void SetCurrentProgram(int p) override {
        if (p < 0 || p >= 3) std::abort();
        program = p;
    }
    CString GetCurrentProgramName() override { return names[program].c_str(); }
    void SetCurrentProgramName(const CString& n) override {
        if (n.GetLength() > 28) std::abort();
        names[program] = n.c_str();
    }
    int GetValueCount() override { return 2; }
    float GetValue(int i) override { return values[program][i]; }
    void SetValue(int i, float v) override {
        if (i < 0 || !(v >= 0.0f && v <= 1.0f)) std::abort();
        values[program][i] = v;
    }
    std::string state() const {
        std::string s = std::to_string(program);
        for (int p = 0; p < 3; ++p) {
            s += "|" + names[p];
            for (const auto& [i, v] : values[p]) s += " " + std::to_string(i) + "=" + std::to_string(v);
        }
        return s;
    }
};

struct fx_plain_quiet_sink : qv::message_sink {
    int show(const CString&, const CString&, unsigned flags) override { return qv::default_button(flags); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fx_plain_quiet_sink sink;
    static const bool installed = (qv::set_message_sink(&sink), true);
    (void)installed;
    if (size == 0) return 0;
    const bool program = (data[0] & 1) != 0;
    fake_plugin plugin;
    const std::string before = plugin.state();
    const bool changed = fx_plain::read(plugin, data + 1, size - 1, program);
    if (!changed && plugin.state() != before) std::abort();
    if (plugin.program != 1) std::abort(); // the current program is selected again
    return 0;
}
