/*
 * Keeps info and the inherited states in step as wires are attached and removed. Entries are found
 * by their source's data pointer, so two wires from one source have equal keys and removal takes
 * the earlier one.
 */
#include "modules/signal/InputArray_Float.h"

#include "engine/USampBlock.h"
#include "engine/UPlug.h"
#include "engine/connector.h"

#include <stdexcept>

const void* InputArray_Float::key(int i) const {
    if (i < 0 || i >= count()) throw std::out_of_range("InputArray_Float::key: no such input");
    return info[static_cast<size_t>(i)].key;
}

void InputArray_Float::remove_input(connector* c) {
    const void* k = c->source->data;
    for (size_t i = 0; i < info.size(); ++i) {
        if (info[i].key != k) continue;
        info.erase(info.begin() + static_cast<std::ptrdiff_t>(i));
        // The same index goes from both lists, so later entries keep their own state.
        if (i < states.size()) states.erase(states.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void InputArray_Float::add_input(UPlug* source) {
    info.push_back({source->data, 0.0f});
    add_state();
}

const float* InputArray_Float::buffer(int i) const {
    // key() does the range check, so a bad index throws here too.
    const auto* block = static_cast<const USampBlock*>(key(i));
    return block ? block->GetBuffer() : nullptr;
}
