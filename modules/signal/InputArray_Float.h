#pragma once
// The inputs of a fan-in adder: one entry per attached wire, parallel to
// the stream states of BaseInputArray. An entry's key is its source's data
// pointer (the source's sample block), pointer-sized; its value is the
// source's present value while the source is not streaming.

#include "engine/BaseInputArray.h"

#include <vector>

class USampBlock;

struct adder_input_info {
    const void* key = nullptr;
    float value = 0.0f;
};

class InputArray_Float : public BaseInputArray {
public:
    // Throws std::out_of_range for an index outside the array.
    const void* key(int i) const override;
    // Removes the first entry keyed by c's source, with its state slot.
    void remove_input(connector* c) override;
    // A new entry keyed by the source's data, value 0.0, state ST_STOP.
    void add_input(UPlug* source) override;

    int count() const { return static_cast<int>(info.size()); }
    // The sample buffer of entry i's source.
    const float* buffer(int i) const;

    std::vector<adder_input_info> info;
};
