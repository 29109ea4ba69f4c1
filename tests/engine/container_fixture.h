#pragma once
// A root container on an engine, with helpers to add modules, sub-containers
// and wall plugs, build the engine the way a document does (flatten, sort,
// voices, start) and run it. Audio sources and captures are the module
// rig's (rig_source, rig_capture).

#include "tests/engine/ug_doubles_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/ug_container.h"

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
