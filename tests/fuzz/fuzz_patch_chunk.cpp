// Feeds arbitrary bytes to the state-chunk reader, as a bank or a preset
// (the first byte says which), against a container with a slot parameter
// and a plain one and a manager with one parameter of every type. Nothing
// may crash, leak or read out of bounds, and a chunk the reader refuses
// must leave every value as it was.
#include "document/CPatchManager.h"
#include "document/PatchParameter.h"
#include "document/patch_chunk.h"
#include "document/patch_program_container.h"
#include "framework/message_box.h"
#include "tests/document/fake_parameter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct slot_parameter : fake_parameter, program_slot_texts {
    std::array<CString, 128> slots;
    int GetParameterId() const override { return 11; }
    CString GetSlotText(int program) const override { return slots[static_cast<size_t>(program)]; }
    void SetSlotText(int program, const CString& t) override { slots[static_cast<size_t>(program)] = t; }
};

struct box : patch_program_container {
    std::vector<generic_parameter*> list;
    void SetCurrentPatch(int) override {}
    CString GetPatchName(int) override { return CString(); }
    void CollectSortedParameters(std::vector<generic_parameter*>& out) override { out = list; }
    QvAudioMaster* GetPatchEngine() override { return nullptr; }
};

struct quiet_sink : qv::message_sink {
    int show(const CString&, const CString&, unsigned flags) override { return qv::default_button(flags); }
};

struct params {
    PatchParameterFloat* f = new PatchParameterFloat(0.5f);
    PatchParameterInt* i = new PatchParameterInt(3);
    PatchParameterEnum* e = new PatchParameterEnum(1);
    PatchParameterBool* b = new PatchParameterBool(true);
    PatchParameterText* t = new PatchParameterText(CString("t"));
};

// Everything a chunk can change, as raw bytes (no number formatting: the
// fuzzer runs this twice per input).
std::string state(const CPatchManager& m, const slot_parameter& s, const fake_parameter& p, const params& q) {
    std::string out(p.GetValueText().c_str());
    for (int i = 0; i < 128; ++i) {
        out += m.HasProgramName(i) ? m.GetProgramName(i).c_str() : "-";
        out += s.slots[static_cast<size_t>(i)].c_str();
        const float f = q.f->GetProgramValue(i);
        const int n = q.i->GetProgramValue(i);
        const short e = q.e->GetProgramValue(i);
        out.append(reinterpret_cast<const char*>(&f), 4);
        out.append(reinterpret_cast<const char*>(&n), 4);
        out.append(reinterpret_cast<const char*>(&e), 2);
        out += q.b->GetProgramValue(i) ? '1' : '0';
        out += q.t->GetProgramValue(i).c_str();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static quiet_sink sink;
    static const bool installed = (qv::set_message_sink(&sink), true);
    (void)installed;
    if (size == 0) return 0;
    const bool preset = (data[0] & 1) != 0;

    box container;
    slot_parameter slots;
    fake_parameter plain{DT_TEXT, "v"};
    container.list = {&slots, &plain};
    CPatchManager manager(&container);
    params q;
    PatchParameter_base* all[] = {q.f, q.i, q.e, q.b, q.t};
    for (int i = 0; i < 5; ++i) {
        all[i]->SetKey(i + 1);
        manager.AddParameter(all[i]);
    }
    manager.SetCurrentProgram(data[0] >> 1);

    const std::string before = state(manager, slots, plain, q);
    if (!patch_chunk::Set(manager, &container, data + 1, size - 1, preset) &&
        state(manager, slots, plain, q) != before)
        std::abort();
    return 0;
}
