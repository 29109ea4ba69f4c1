#pragma once
// Data of a multi-input plug: one stream state per attached wire, in order
// of attachment. The fan-in adder supplies the concrete array.

#include "engine/state_type.h"

#include <vector>

class UPlug;
struct connector;

class BaseInputArray {
public:
    virtual ~BaseInputArray() = default;
    // The key of input i: its source's data pointer (its sample block).
    virtual const void* key(int i) const = 0;
    virtual void remove_input(connector* c) = 0;
    virtual void add_input(UPlug* source) = 0;

    // A new input starts at ST_STOP.
    void add_state() { states.push_back(ST_STOP); }
    // Sets the state of every input whose key is the data of c's source.
    void set_input_state(const connector* c, state_type s);

    std::vector<state_type> states;
};
