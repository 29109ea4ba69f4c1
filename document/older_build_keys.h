#pragma once
// Keys of per-program parameters in chunks of older builds. Those builds
// drew a key that the document did not store from the process's one 15-bit
// generator (started at 1), in the order the parameters were made, so the
// first instance of a process took the first draws, the next instance the
// draws after them. Such a chunk holds none of the keys this build gives
// (they come from the document, CPatchManager::KeySeed); its keys are found
// again by playing the generator from its start.

#include <cstdint>
#include <map>
#include <vector>

class PatchParameter_base;

// How many draws from the generator's start a run of keys may begin at.
constexpr int older_build_first_draws = 4096;

// The parameter each stored key was drawn for: drawn holds the manager's
// parameters whose key was drawn, in the order they were made; held is every
// key the manager holds. Empty unless the stored keys are a chunk of an
// older build for exactly these parameters: none of them held here, as many
// as drawn, and in the order drawn the keys that older builds' rule (up to
// key_draws draws past keys already taken) gives from one place in the
// generator's first older_build_first_draws draws.
std::map<int32_t, PatchParameter_base*> older_build_keys(const std::vector<int32_t>& stored,
                                                          const std::vector<PatchParameter_base*>& drawn,
                                                          const std::map<int32_t, PatchParameter_base*>& held,
                                                          int key_draws);
