#pragma once
// A bench for per-program parameters and their DSP twins: an engine with a
// program container (its automation sender records what the twins forward),
// a DSP module whose three parameter inputs (float, enum, bool) are fed by a
// source module as hidden sources would be, a container double for the UI
// side, and helpers that read the rings.

#include "document/patch_program_container.h"
#include "engine/QvAudioMaster.h"
#include "engine/automation_sender.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "tests/engine/ug_doubles_fixture.h"

#include <cstdint>
#include <vector>

class CPatchManager;
class dsp_patch_manager;
class dsp_patch_parameter_base;
class generic_parameter;

namespace patch_test {

// Parameter inputs 0 "F" (float), 1 "E" (enum), 2 "B" (bool); records every
// value announced to them.
class param_sink : public ug_base {
public:
    ug_base* create_instance() override { return new param_sink; }
    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    struct seen {
        uint32_t time;
        int plug;
        float f;
        int16_t e;
        bool b;
    };
    std::vector<seen> values;
    float f = 0;
    int16_t e = 0;
    bool b = false;
};

// Outputs 0 float, 1 enum, 2 bool: what the hidden sources of the sink's
// parameter inputs are.
class param_source : public ug_base {
public:
    ug_base* create_instance() override { return new param_source; }
    void list_interface(InterfaceObjectArray& pins) override;
    float f = 0;
    int16_t e = 0;
    bool b = false;
};

struct recording_sender : automation_sender {
    struct change {
        float value;
        int32_t id;
        int32_t program_change;
    };
    std::vector<change> changes;
    void send_automation(uint32_t, int32_t, int32_t, float) override {}
    void on_parameter_change(float value, int32_t id, int32_t program_change) override {
        changes.push_back({value, id, program_change});
    }
};

// The container side of a patch manager.
struct program_box : patch_program_container {
    QvAudioMaster* engine = nullptr;
    CPatchManager* manager = nullptr;
    std::vector<generic_parameter*> list;
    std::vector<int> selected; // programs asked for
    void SetCurrentPatch(int program) override;
    CString GetPatchName(int program) override;
    void CollectSortedParameters(std::vector<generic_parameter*>& out) override { out = list; }
    QvAudioMaster* GetPatchEngine() override { return engine; }
};

// Every published byte of the ring, read out.
std::vector<uint8_t> take_bytes(lock_free_fifo& ring);
// Little-endian bytes of a message header and of 32-bit words.
void put32(std::vector<uint8_t>& b, uint32_t v);
void put_float(std::vector<uint8_t>& b, float v);

// Delivers every message in the DSP-to-UI ring to its UI target (as the
// application's pump does) and answers their ids in order.
std::vector<int32_t> pump_to_ui(lock_free_fifo& ring);

struct twin_rig {
    static constexpr qv::msg_handle manager_handle = 0x7000;
    static constexpr qv::msg_handle sink_handle = 0x7100;

    twin_rig();
    ~twin_rig();

    // Sends "init" for a twin of the DSP type on the sink's parameter plug
    // at position (-1: none) and answers the twin. value_bytes and
    // meta_bytes are the value and metadata in the wire encoding.
    dsp_patch_parameter_base* init(int dsp_type, qv::msg_handle handle, int position, int32_t midi_id,
                                   const std::vector<uint8_t>& value_bytes,
                                   const std::vector<uint8_t>& meta_bytes);
    // One message from the UI side to a DSP target.
    void send(qv::msg_handle to, int32_t id, const std::vector<uint8_t>& payload);
    void run(int samples = 64) { engine.RunBlock(samples); }

    test_application app;
    QvAudioMaster engine{&app};
    recording_sender sender;
    ug_container programs;
    param_sink sink;
    param_source source;
    dsp_patch_manager* manager = nullptr; // owned by programs
};

} // namespace patch_test
