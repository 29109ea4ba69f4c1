#include "shell/imbedded_file.h"

#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "shell/app_paths.h"

QV_IMPLEMENT_SERIAL(imbedded_file, CObject, 1)

imbedded_file::imbedded_file(const CString& name) : name_(name) {
    CFile f;
    if (!f.Open(make_full_path(name, "*"), CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone)) {
        qv::message_box(CString::Formatted("Can't find/open imbeded file: %s", name.c_str()), "Corvalune",
                        qv::MB_OK);
        return;
    }
    try {
        data_.resize(static_cast<size_t>(f.GetLength()));
        if (f.Read(data_.data(), data_.size()) != data_.size()) data_.clear();
    } catch (const CFileException&) {
        data_.clear();
    }
}

void imbedded_file::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::writeOnly, "embedded files are only read");
    uint32_t size = 0;
    ar >> name_ >> size;
    ar.EnsureAvailable(size);
    data_.resize(size);
    if (size) ar.Read(data_.data(), size);
}

CString imbedded_file::SafeFileName(const CString& name) {
    int cut = -1;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] == '\\' || name[i] == '/') cut = i;
    CString last = name.Mid(cut + 1);
    if (last == "." || last == "..") return CString();
    return last;
}

CString imbedded_file::extract(const CString& folder, int64_t reference_time) const {
    const CString file_name = GetFileName();
    if (file_name.IsEmpty()) return CString();
    const CString target = combine_path(folder, file_name);
    if (qv::file_write_time(target) >= reference_time) return target;

    const CString temporary =
        target + CString::Formatted(".%llu.tmp", static_cast<unsigned long long>(qv::current_thread_id()));
    CFile f;
    if (!f.Open(temporary, CFile::modeWrite | CFile::modeCreate | CFile::typeBinary)) return CString();
    try {
        if (!data_.empty()) f.Write(data_.data(), data_.size());
        f.Close();
    } catch (const CFileException&) {
        qv::remove_file(temporary);
        return CString();
    }
    if (!qv::rename_file(temporary, target)) {
        qv::remove_file(temporary);
        return CString();
    }
    return target;
}
