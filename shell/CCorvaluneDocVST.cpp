#include "shell/CCorvaluneDocVST.h"

#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "framework/resources.h"

#include <vector>

namespace {
CString library_title(const CString& library_path) {
    CString p = library_path;
    p.Replace('/', '\\');
    return strip_extension(file_name_from_path(p));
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
    CFile disk;
    CFile* source = &memory;
    if (const qv::resource_view r = qv::find_resource(resource_type, resource_id)) {
        buffer.assign(r.data, r.data + r.size);
        UnpackResource(buffer.data(), buffer.size());
        memory.Attach(buffer.data(), buffer.size());
    } else {
        const CString data_file = DataFilePath(library_path);
        if (!disk.Open(data_file, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone)) {
            qv::message_box(CString::Formatted("%s: Can't find plugin data file. (%s)",
                                               library_title(library_path).c_str(), data_file.c_str()),
                            "Corvalune", qv::MB_ICONWARNING);
            return false;
        }
        source = &disk;
    }

    try {
        CArchive ar(source, CArchive::load, 4096);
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
