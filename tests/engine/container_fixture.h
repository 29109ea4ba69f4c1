#pragma once
// A root container on an engine, with helpers to add modules, sub-containers
// and wall plugs, build the engine the way a document does (flatten, sort,
// voices, start) and run it; an audio source and an audio probe.

#include "tests/engine/ug_doubles_fixture.h"

#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/ug_container.h"

#include <vector>

struct container_rig {
    explicit container_rig(int sub_block_size = 16);

    // A module with plugs from its pins and their storage, in c (the root by
    // default).
    template <class T> T* add(ug_container* c = nullptr) {
        auto* m = new T;
        make_plugs(*m, engine);
        (c ? c : &root)->add_module(m);
        return m;
    }
    ug_container* add_container(ug_container* parent = nullptr);
    // A plug in the wall of c: the outside plug (direction as seen from
    // outside), linked to a new plug of c's I/O module facing inside.
    UPlug* add_wall(ug_container& c, int32_t direction, int32_t datatype);

    // flatten, sort_modules, SetupVoices, then the engine starts.
    void build();
    void run(int samples) { engine.RunBlock(samples); }

    test_application app;
    QvAudioMaster engine{&app};
    ug_container root;
};

// "Out" (audio): value, plus slope per sample while streaming. Changes
// between blocks take effect at the module's clock.
class audio_source : public ug_base {
public:
    audio_source() { set_process(&audio_source::process); }
    ug_base* create_instance() override { return new audio_source; }
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    void set_static(float v);
    void set_ramp(float v, float per_sample);

    float value = 0.0f;
    float slope = 0.0f;
    bool streaming = false;

private:
    void process(int offset, int count);
    float* out_ = nullptr;
};

// "In" (audio): records every sample it reads and every state change.
class audio_probe : public ug_base {
public:
    struct change {
        uint32_t time;
        state_type state;
    };

    audio_probe() { set_process(&audio_probe::process); }
    ug_base* create_instance() override { return new audio_probe; }
    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector*, state_type s) override {
        changes.push_back({time, s});
    }

    std::vector<float> samples;
    std::vector<change> changes;

private:
    void process(int offset, int count);
    float* in_ = nullptr;
};
