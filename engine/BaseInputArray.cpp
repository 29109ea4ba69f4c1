/*
 * Matches inputs by data pointer, not by connector, so inputs sharing one block all change state
 * together.
 */
#include "engine/BaseInputArray.h"

#include "engine/UPlug.h"
#include "engine/connector.h"

void BaseInputArray::set_input_state(const connector* c, state_type s) {
    const void* k = c->source->data;
    for (int i = 0; i < static_cast<int>(states.size()); ++i)
        if (key(i) == k) states[static_cast<size_t>(i)] = s;
}
