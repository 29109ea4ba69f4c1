// Feeds arbitrary bytes to the host chunk's block of nested plug-ins'
// state, against a top container holding a module at place (0) and one at
// (1, 0) inside a sub-container. Nothing may crash or read out of bounds,
// and every byte handed to a module must lie inside the block.
#include "document/CContainer.h"
#include "document/CUG_with_patches.h"
#include "document/nested_state_block.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct fuzzed_state_module : CUG_with_patches {
    unsigned sum = 0;
    void SetHostedState(const uint8_t* data, size_t size) override {
        for (size_t i = 0; i < size; ++i) sum += data[i];
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CContainer top;
    auto* sub = new CContainer;
    top.InsertChild(new fuzzed_state_module);
    top.InsertChild(sub);
    sub->InsertChild(new fuzzed_state_module);
    read_nested_state_block(top, {chunk_block{nested_state_tag, std::vector<uint8_t>(data, data + size)}});
    return 0;
}
