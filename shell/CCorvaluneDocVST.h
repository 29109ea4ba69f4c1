#pragma once
// The plug-in's document: loads the patch the library carries, from its
// resource ("QV1", 165) or else from the ".dat" file named after the library
// (the last component's extension replaced: Organ.so reads Organ.dat). A
// library that carries the resource never reads a ".dat".

#include "framework/byte_buffer.h"
#include "shell/CCorvaluneDocBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class patch_origin;

class CCorvaluneDocVST : public CCorvaluneDocBase {
public:
    static constexpr const char* resource_type = "QV1";
    static constexpr int resource_id = 165;

    using CCorvaluneDocBase::CCorvaluneDocBase;

    // Whether a root container exists afterwards. Every failure (no patch,
    // a refused version, a damaged archive) is reported once through the
    // message sink and leaves no root container. The application's patch
    // origin is set first: the resource is built in; a ".dat" file may run
    // code only when the SHA-256 of its bytes is on the user's trusted list.
    bool LoadEmbeddedPatch(const CString& library_path);
    // Turns the resource's stored form into the plain archive in place. The
    // build stores the archive plain, so nothing changes.
    static void UnpackResource(uint8_t* buffer, size_t size);
    // Deletes the root container; false.
    bool Clear() override;

    // The data file that goes with a library file.
    static CString DataFilePath(const CString& library_path);

private:
    std::shared_ptr<const qv::byte_buffer> read_data_file(const CString& library_path, patch_origin* origin);
};
