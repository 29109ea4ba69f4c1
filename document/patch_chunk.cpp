/*
 * Turns a container's programs into one block of memory and back by running the patch manager's
 * stream over a memory file. Get writes and keeps the block; Set and Check share read_block and
 * differ only in whether the values read are applied. Standard exceptions end in a message box and
 * a failure answer.
 */
#include "document/patch_chunk.h"

#include "document/CPatchManager.h"
#include "engine/byte_order.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"

#include <cstdlib>
#include <exception>

namespace {
constexpr unsigned chunk_growth = 1024;
constexpr size_t archive_buffer = 4096;
} // namespace

void patch_chunk::Release() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

size_t patch_chunk::Get(CPatchManager& manager, patch_program_container* container, bool preset,
                        const uint8_t** data) {
    // From here the pointer of an earlier Get is dead, even if this write fails.
    Release();
    if (data) *data = nullptr;
    try {
        CMemFile file(chunk_growth);
        {
            CArchive ar(&file, CArchive::store, archive_buffer);
            manager.WritePatchMemory(container, ar, preset);
            if (!preset) manager.WriteChunkBlocks(ar);
            // Closing flushes the archive's buffer into the file; before that the length taken
            // below could fall short.
            ar.Close();
        }
        size_ = static_cast<size_t>(file.GetLength());
        // The block now belongs to this object, and Release frees it.
        data_ = file.Detach();
    } catch (const std::exception& e) {
        Release();
        qv::message_box(CString::Formatted("The program data could not be saved: %s", e.what()), "Corvalune",
                        qv::MB_OK);
        return 0;
    }
    if (data) *data = data_;
    return size_;
}

namespace {
bool read_block(CPatchManager& manager, patch_program_container* container, const void* data, size_t size,
                bool preset, bool apply) {
    if (!data && size != 0) return false;
    try {
        CMemFile file(static_cast<const uint8_t*>(data), size);
        CArchive ar(&file, CArchive::load, archive_buffer);
        const bool ok = manager.ReadPatchMemory(container, ar, preset, apply);
        // A true answer is not enough, as an unknown tag gives it too, so HasBlocks checks the
        // tag. The blocks start where ReadPatchMemory stopped in the same archive, hence the
        // order.
        if (ok && apply && patch_chunk::HasBlocks(data, size)) manager.ReadChunkBlocks(ar);
        file.Detach();
        return ok;
    } catch (const std::exception& e) {
        qv::message_box(CString::Formatted("The program data could not be loaded: %s", e.what()), "Corvalune",
                        qv::MB_OK);
        return false;
    }
}
} // namespace

bool patch_chunk::HasBlocks(const void* data, size_t size) {
    // The size test comes before the read, which needs four bytes.
    return data && size >= 4 &&
           static_cast<int32_t>(read_le32(static_cast<const uint8_t*>(data))) == CPatchManager::stream_tag;
}

bool patch_chunk::Set(CPatchManager& manager, patch_program_container* container, const void* data,
                      size_t size, bool preset) {
    return read_block(manager, container, data, size, preset, true);
}

bool patch_chunk::Check(CPatchManager& manager, patch_program_container* container, const void* data,
                        size_t size, bool preset) {
    // With apply false the reader returns after matching parameters and testing their numbers.
    return read_block(manager, container, data, size, preset, false);
}
