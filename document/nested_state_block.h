#pragma once
// The block after a host's bank chunk's stream (chunk_blocks.h) that holds
// the state of modules whose state the patch memory does not: nested
// plug-ins changed after the patch was read. Each module is keyed by its
// place in the patch, the child indexes from the chunk's container down.
//
// Tag "nsts": int32 count, then per module int32 depth, depth x int32 child
// index, int32 length and the module's bytes (CUG_with_patches::
// GetHostedState). Nothing is written when no module has state, so such a
// chunk is what it was without the block. UI thread.

#include "document/chunk_blocks.h"
#include "engine/helpers.h"

#include <cstdint>
#include <vector>

class CArchive;
class CContainer;

constexpr int32_t nested_state_tag = fourcc("nsts");

void write_nested_state_block(CContainer& container, CArchive& ar);
// Each entry of the block goes to the module at its place, when that is a
// module with hosted state; a damaged block is ignored from where it breaks.
void read_nested_state_block(CContainer& container, const std::vector<chunk_block>& blocks);
