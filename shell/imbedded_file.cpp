/*
 * Holds a named file's bytes in memory, filled either from disk by the constructor or from an
 * archive by Serialize, and writes them out through extract. The stored name may contain a path,
 * so writing uses just its last component and then checks the extension against a fixed list.
 */
#include "shell/imbedded_file.h"

#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/replacing_file.h"
#include "shell/app_paths.h"

QV_IMPLEMENT_SERIAL(imbedded_file, CObject, 1)

imbedded_file::imbedded_file(const CString& name) : name_(name) {
    CFile f;
    if (!f.Open(make_full_path(name, "*"), CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone)) {
        qv::message_box(CString::Formatted("Can't find/open imbeded file: %s", name.c_str()), "Corvalune",
                        qv::MB_OK);
        // name_ is already set at this point, so a failed open leaves a named object without data.
        return;
    }
    try {
        data_.resize(static_cast<size_t>(f.GetLength()));
        // A short read counts as failure, so part of a file is not kept.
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
    for (int i = 0; i < name.GetLength(); ++i) {
        // Unsigned, so bytes from 0x80 up are not mistaken for negative values below 0x20.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return CString();
        if (c == '\\' || c == '/') cut = i;
    }
    // For "a/b.txt" cut is 1 and Mid(2) gives "b.txt"; without a separator cut stays -1 and the
    // whole name is taken.
    CString last = name.Mid(cut + 1);
    // Dot names: ".", ".." and hidden files.
    if (last.IsEmpty() || last[0] == '.') return CString();
    return last;
}

// Expects the extension without its dot.
bool imbedded_file::IsWrittenExtension(const CString& extension) {
    static const char* const written[] = {"qvm", "qvp", "so", "dll", "qv1", "fxb", "fxp", "bmp", "png", "txt"};
    for (const char* w : written)
        if (extension == w) return true;
    return false;
}

CString imbedded_file::extract(const CString& folder, CString* why) const {
    const CString file_name = GetFileName();
    // A refusal leaves why untouched, unlike a failed write.
    if (file_name.IsEmpty() || !IsWrittenExtension(file_extension(file_name))) return CString();
    const CString target = combine_path(folder, file_name);
    if (qv::file_holds(target, data_.data(), data_.size())) return target;
    // Never rewritten in place: a library mapped from the old copy keeps it.
    const CString failed = qv::replace_file(target, data_.data(), data_.size());
    // Also assigned on success, when it becomes empty.
    if (why) *why = failed;
    return failed.IsEmpty() ? target : CString();
}
