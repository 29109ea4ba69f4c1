#pragma once
// Panel-control DSP modules on a module rig, built from a document double
// the way the engine build makes them: the double keeps double and text
// slots per program and records the refresh requests the module claims.

#include "tests/modules/module_rig_fixture.h"

#include "engine/Module_Info.h"
#include "engine/dsp_control_slots.h"
#include "engine/ug_control.h"

#include <atomic>

struct slot_document : test_document, dsp_control_slots {
    std::atomic<double> values[128] = {};
    CString texts[128];
    int current = 0; // the slot a negative index reads

    dsp_control_slots* GetControlSlots() override { return this; }
    int32_t GetSlotInt(int32_t slot) const override { return static_cast<int32_t>(GetSlotDouble(slot)); }
    double GetSlotDouble(int32_t slot) const override { return values[index(slot)].load(); }
    CString GetSlotText(int32_t slot) const override { return texts[index(slot)]; }

private:
    int index(int32_t slot) const { return (slot < 0 ? current : slot) & 127; }
};

// A control of class T with its plugs made from doc (which the caller
// keeps), adopted by the rig.
struct control_bench {
    module_rig rig;
    Module_Info type{"Control under test", "", 0, 0, nullptr, nullptr, 0, "", -1};
    slot_document doc;

    explicit control_bench(int sub_block_size = 64) : rig(sub_block_size) {}
    template <class T> T& make() {
        auto* m = new T;
        setup(*m);
        return rig.adopt(m);
    }
    // UI thread's command, as the engine's drain delivers it.
    void command(ug_control& m, int32_t command) { m.on_command(command, 0); }

private:
    void setup(ug_control& m);
};
