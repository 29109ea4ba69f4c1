#include "shell/CCorvaluneDocVST.h"

#include "engine/helpers.h"
#include "engine/patch_origin.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/file_digest_cache.h"
#include "framework/input_bounds.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "framework/sha256.h"
#include "framework/trusted_patches.h"
#include "shell/CCorvaluneAppBase.h"

#include <vector>

namespace {
CString library_title(const CString& library_path) {
    CString p = library_path;
    p.Replace('/', '\\');
    return strip_extension(file_name_from_path(p));
}

void cannot_read(const CString& library_path, const qv::file_refusal& why) {
    qv::message_box(CString::Formatted("%s: Can't read the plugin data file. (%s)",
                                       library_title(library_path).c_str(), why.text().c_str()),
                    "Corvalune", qv::MB_ICONWARNING);
}

// False when the file could not be read to its end.
bool read_whole(CFile& f, std::vector<uint8_t>& into) {
    try {
        into.resize(static_cast<size_t>(f.GetLength()));
        size_t got = 0;
        while (got < into.size()) {
            const size_t n = f.Read(into.data() + got, into.size() - got);
            if (n == 0) break;
            got += n;
        }
        into.resize(got);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

void CCorvaluneDocVST::UnpackResource(uint8_t*, size_t) {}

bool CCorvaluneDocVST::Clear() {
    set_root(nullptr);
    return false;
}

CString CCorvaluneDocVST::DataFilePath(const CString& library_path) {
    return strip_extension(library_path) + ".dat";
}

bool CCorvaluneDocVST::LoadEmbeddedPatch(const CString& library_path) {
    Clear();
    std::vector<uint8_t> buffer;
    CMemFile memory;
    patch_origin* origin = GetApp() ? GetApp()->GetPatchOrigin() : nullptr;
    if (const qv::resource_view r = qv::find_resource(resource_type, resource_id)) {
        buffer.assign(r.data, r.data + r.size);
        UnpackResource(buffer.data(), buffer.size());
        if (origin) origin->set_built_in();
    } else {
        const CString data_file = DataFilePath(library_path);
        CFile disk;
        CFileException error(CFileException::none, CString());
        if (!disk.Open(data_file, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone, &error)) {
            const qv::file_refusal why = error.refusal();
            if (why.why == qv::file_refusal::missing)
                qv::message_box(CString::Formatted("%s: Can't find plugin data file. (%s)",
                                                   library_title(library_path).c_str(), data_file.c_str()),
                                "Corvalune", qv::MB_ICONWARNING);
            else
                cannot_read(library_path, why);
            return false;
        }
        // Bounded before anything is read: the host waits for this.
        uint64_t size = 0;
        try {
            size = disk.GetLength();
        } catch (const std::exception&) {
            cannot_read(library_path, {qv::file_refusal::unreadable, data_file, {}});
            return false;
        }
        if (size > qv::max_patch_file_bytes) {
            cannot_read(library_path, qv::file_refusal::too_large_file(data_file, size, qv::max_patch_file_bytes));
            return false;
        }
        // Read whole, so the bytes whose digest decides the trust are the
        // bytes that are loaded. The file's identity around the reading
        // spares later instances the hashing while the file stays as it was.
        file_identity before, after;
        const bool known = disk.GetIdentity(before);
        if (!read_whole(disk, buffer)) {
            cannot_read(library_path, {qv::file_refusal::unreadable, data_file, {}});
            return false;
        }
        if (origin) {
            const CString digest = known && disk.GetIdentity(after)
                                       ? qv::file_digest(before, after, buffer.data(), buffer.size())
                                       : qv::sha256::hex_of(buffer.data(), buffer.size());
            origin->set_file(data_file, digest, qv::is_patch_trusted(digest));
        }
    }
    memory.Attach(buffer.data(), buffer.size());

    try {
        CArchive ar(&memory, CArchive::load, 4096);
        LoadFromArchive(ar, true);
    } catch (const std::exception& e) {
        set_root(nullptr);
        qv::message_box(CString::Formatted("%s: Can't read the patch, the plugin data is damaged. (%s)",
                                           library_title(library_path).c_str(), e.what()),
                        "Corvalune", qv::MB_ICONWARNING);
    } catch (...) {
        set_root(nullptr);
        qv::message_box(CString::Formatted("%s: Can't read the patch, the plugin data is damaged.",
                                           library_title(library_path).c_str()),
                        "Corvalune", qv::MB_ICONWARNING);
    }
    memory.Detach();
    return GetRootContainer() != nullptr;
}
