// Feeds arbitrary bytes to the bank and program file loader (the first byte
// says which) of a module whose programs are a patch manager's. Nothing may
// crash, leak or read out of bounds; a file the loader refuses must leave
// the programs as they were.
#include "document/CPatchManager.h"
#include "document/CUG_with_patches.h"
#include "document/PatchParameter.h"
#include "document/patch_program_container.h"
#include "framework/message_box.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Stands in for a module and for its own patch container at once: the manager gets this object
// while it is still being constructed, and later the overrides pass program calls back to that
// manager.
struct program_module : CUG_with_patches, patch_program_container {
    CPatchManager manager{this};
    program_module() {
        auto* f = new PatchParameterFloat(0.5f);
        f->SetKey(1);
        manager.AddParameter(f);
        auto* t = new PatchParameterText(CString("t"));
        t->SetKey(2);
        manager.AddParameter(t);
    }
    void SetCurrentPatch(int p) override { manager.SetCurrentProgram(p); }
    CString GetPatchName(int p) override { return manager.GetProgramName(p); }
    // Adds nothing to the list, so the float and text parameters made in the constructor are the
    // only values a file can reach through this container.
    void CollectSortedParameters(std::vector<generic_parameter*>&) override {}
    QvAudioMaster* GetPatchEngine() override { return nullptr; }
    int32_t GetUniqueId() const override { return 0x51566474; }
    CString GetProgramName() const override { return manager.GetProgramName(); }
    void SetProgramName(const CString& n) override { manager.SetProgramName(n); }
    // Returns 0 whatever Set answers; CheckChunk is the one that hands its verdict to the caller.
    int SetChunk(const uint8_t* data, size_t size, bool program) override {
        patch_chunk::Set(manager, this, data, size, program);
        return 0;
    }
    bool CheckChunk(const uint8_t* data, size_t size, bool program) override {
        return patch_chunk::Check(manager, this, data, size, program);
    }
    // Joins the name and both parameter texts of all 128 programs into one string for comparing.
    // Which program is current is not part of it.
    std::string state() const {
        std::string s;
        for (int i = 0; i < 128; ++i) {
            s += manager.GetProgramName(i).c_str();
            for (const auto& e : manager.GetParameters()) s += e.second->GetSlotValueText(i).c_str();
        }
        return s;
    }
};

struct quiet_sink : qv::message_sink {
    int show(const CString&, const CString&, unsigned flags) override { return qv::default_button(flags); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static quiet_sink sink;
    // The comma expression installs the sink once, on the first input; the sink is static because
    // its pointer stays in use for later inputs.
    static const bool installed = (qv::set_message_sink(&sink), true);
    (void)installed;
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    static const std::string path = "/tmp/qv_fuzz_fx_" + std::to_string(getpid());
    if (size == 0) return 0;
    // Only the lowest bit counts: 3 loads a program, 2 a bank.
    const bool program = (data[0] & 1) != 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    // Closing flushes the buffered bytes, so the loader sees the full file; a one-byte input gives
    // an empty one.
    std::fclose(f);

    program_module m;
    const std::string before = m.state();
    // The second snapshot is taken only after a refusal, since an accepted file may change the
    // programs.
    if (!m.LoadFxFile(program, CString(path.c_str())) && m.state() != before) std::abort();
    std::remove(path.c_str());
    return 0;
}
