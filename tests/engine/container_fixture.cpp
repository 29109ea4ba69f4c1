/*
 * Builds small container graphs for the tests: modules and walls are added first, then build()
 * prepares the whole tree and starts the engine on it.
 */
#include "tests/engine/container_fixture.h"

container_rig::container_rig(int sub_block_size) {
    engine.SetSubBlockSize(sub_block_size);
    root.set_engine(&engine);
}

ug_container* container_rig::add_container(ug_container* parent) {
    auto* c = new ug_container;
    c->set_engine(&engine);
    (parent ? parent : &root)->add_module(c);
    return c;
}

UPlug* container_rig::add_wall(ug_container& c, int32_t direction, int32_t datatype) {
    auto* outside = new UPlug(&c, direction, datatype);
    c.add_plug(outside);
    outside->AllocateData();
    ug_base* io = c.get_io_module();
    // The partner faces the other way: a DR_IN wall is a DR_OUT source for the modules inside c.
    auto* inside = new UPlug(io, direction == DR_IN ? DR_OUT : DR_IN, datatype);
    io->add_plug(inside);
    inside->AllocateData();
    outside->linked_plug = inside;
    return outside;
}

void container_rig::build() {
    root.flatten();
    root.sort_modules();
    root.SetupVoices();
    engine.Start(&root);
}
