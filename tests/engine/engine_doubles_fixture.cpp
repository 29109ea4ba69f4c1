#include "engine_doubles_fixture.h"

#include "engine/InterfaceObject.h"
#include "engine/connector.h"

test_module::~test_module() {
    // The module owns its plugs. They are deleted in the destructor body, while arrays, which
    // multi-inputs point into, still exists.
    for (auto it = plugs.rbegin(); it != plugs.rend(); ++it) delete *it;
}

void test_module::post_state_event(uint32_t t, connector* c, state_type s) {
    state_posts.push_back({t, c, s});
    const bool asleep = flags & UGF_SLEEP;
    if (asleep) drop_stale_state_events(c);
    add_event(new_event(t, UET_STAT_CHANGE, s, 0, reinterpret_cast<intptr_t>(c)), !asleep);
}

void test_module::post_midi_event(uint32_t t, int32_t message, UPlug* input) {
    midi_posts.push_back({t, message, input});
    add_event(new_event(t, UET_MIDI, message, 0, reinterpret_cast<intptr_t>(input)), true);
}

UPlug* test_module::add(int32_t direction, int32_t datatype, uint32_t f) {
    auto* p = new UPlug(this, direction, datatype);
    p->flags |= f;
    plugs.push_back(p);
    if ((f & PF_MULTI_INPUT) && datatype != DT_MIDI) {
        arrays.push_back(std::make_unique<test_input_array>());
        p->data = arrays.back().get();
    } else {
        p->AllocateData();
    }
    return p;
}

void test_input_array::remove_input(connector* c) {
    // One entry goes per call: two wires from one source give equal keys, and the other wire's
    // entry has to stay. keys and states are erased at the same index so that they keep matching.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == c->source->data) {
            keys.erase(keys.begin() + static_cast<long>(i));
            states.erase(states.begin() + static_cast<long>(i));
            return;
        }
}

void test_input_array::add_input(UPlug* source) {
    keys.push_back(source->data);
    add_state();
}

plug_owner* test_container::create_adder(int32_t datatype) {
    adder_types.push_back(datatype);
    auto m = std::make_unique<test_module>(engine, this);
    m->add(DR_OUT, datatype);
    m->add(DR_IN, datatype, PF_MULTI_INPUT);
    adders.push_back(std::move(m));
    return adders.back().get();
}
