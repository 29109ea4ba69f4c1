#pragma once
// The state chunk of one container's programs: the patch-memory stream
// (CPatchManager::WritePatchMemory / ReadPatchMemory) in a block of memory,
// a bank's followed by the manager's tagged blocks (chunk_blocks.h). The
// host's getChunk and setChunk and the bank and program files carry exactly
// these bytes. A bank chunk holds all 128 programs, a preset chunk
// the current program alone. UI thread only.

#include <cstddef>
#include <cstdint>

class CPatchManager;
class patch_program_container;

// Keeps the block of the last Get until the next Get or its destruction,
// as a host expects of the pointer getChunk hands out.
class patch_chunk {
public:
    patch_chunk() = default;
    patch_chunk(const patch_chunk&) = delete;
    patch_chunk& operator=(const patch_chunk&) = delete;
    ~patch_chunk() { Release(); }

    // Writes the stream of the container's parameters and the manager's
    // (preset: the current program only) and answers its length; *data
    // points at the block. Frees the previous block first. Never throws:
    // when writing fails the answer is 0 and *data none.
    size_t Get(CPatchManager& manager, patch_program_container* container, bool preset, const uint8_t** data);
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    void Release();

    // Reads a block the caller keeps. Never throws: a damaged or cut chunk
    // changes nothing, is reported in a message box and answers false; an
    // unknown tag changes nothing and answers true.
    static bool Set(CPatchManager& manager, patch_program_container* container, const void* data, size_t size,
                    bool preset);
    // Whether blocks may follow the chunk's stream: only the stream this
    // build writes carries them (CPatchManager::WriteChunkBlocks, written
    // after a bank's stream).
    static bool HasBlocks(const void* data, size_t size);
    // Whether Set would take the block, changing nothing; a refusal is
    // reported as Set reports it.
    static bool Check(CPatchManager& manager, patch_program_container* container, const void* data,
                      size_t size, bool preset);

private:
    uint8_t* data_ = nullptr; // std::malloc'd by the memory file
    size_t size_ = 0;
};
