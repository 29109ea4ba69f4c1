/*
 * Finds the plug-in's patch and loads it through CCorvaluneDocBase. LoadEmbeddedPatch clears the
 * old root, takes the bytes from the library's resource or else from read_data_file, records their
 * origin with the application, and runs the archive over them in memory. Origin and trust are set
 * before the first object is read. Failures end in a message box and no root container, so the
 * root's presence is the result.
 */
#include "shell/CCorvaluneDocVST.h"

#include "engine/helpers.h"
#include "engine/patch_origin.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/byte_buffer.h"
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
    // Leaves one kind of separator for the file name to be cut at: "/usr/lib/Organ.so" gives the
    // title "Organ".
    p.Replace('/', '\\');
    return strip_extension(file_name_from_path(p));
}

void cannot_read(const CString& library_path, const qv::file_refusal& why) {
    qv::message_box(CString::Formatted("%s: Can't read the plugin data file. (%s)",
                                       library_title(library_path).c_str(), why.text().c_str()),
                    "Corvalune", qv::MB_ICONWARNING);
}

// False when the file could not be read to its end.
bool read_whole(CFile& f, qv::byte_buffer& into) {
    try {
        into.resize(static_cast<size_t>(f.GetLength()));
        size_t got = 0;
        while (got < into.size()) {
            // A read may return fewer bytes than asked for, so it repeats until the buffer is full
            // or a read returns 0.
            const size_t n = f.Read(into.data() + got, into.size() - got);
            if (n == 0) break;
            got += n;
        }
        // If the file turned out shorter than its reported length, the unread tail is cut off so
        // that it does not pass for patch data.
        into.resize(got);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

void CCorvaluneDocVST::UnpackResource(uint8_t*, size_t) {}

bool CCorvaluneDocVST::Clear() {
    // Only the root goes; the settings read from a header stay.
    set_root(nullptr);
    return false;
}

CString CCorvaluneDocVST::DataFilePath(const CString& library_path) {
    return strip_extension(library_path) + ".dat";
}

// The data file beside the library, read whole (so the bytes whose digest
// decides the trust are the bytes that are loaded) and bounded before
// anything is read: the host waits for this. Its trust is given to origin.
// None when it cannot be read, said once.
std::shared_ptr<const qv::byte_buffer> CCorvaluneDocVST::read_data_file(const CString& library_path,
                                                                        patch_origin* origin) {
    const CString data_file = DataFilePath(library_path);
    CFile disk;
    CFileException error(CFileException::none, CString());
    if (!disk.Open(data_file, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone, &error)) {
        const qv::file_refusal why = error.refusal();
        // A missing file gets its own message with the full path looked for; other refusals give
        // their reason.
        if (why.why == qv::file_refusal::missing)
            qv::message_box(CString::Formatted("%s: Can't find plugin data file. (%s)",
                                               library_title(library_path).c_str(), data_file.c_str()),
                            "Corvalune", qv::MB_ICONWARNING);
        else
            cannot_read(library_path, why);
        return nullptr;
    }
    // The file as an earlier instance read it: neither read nor hashed again.
    file_identity before, after;
    // Without an identity the file can be neither looked up nor kept, and is simply read and
    // hashed.
    const bool known = disk.GetIdentity(before);
    qv::kept_file kept = known ? qv::find_kept_file(before) : qv::kept_file{};
    if (kept.bytes) {
        // The digest is reused but the trust is asked for again, so a change to the trusted list
        // counts even for bytes already in memory.
        if (origin) origin->set_file(data_file, kept.digest, qv::is_patch_trusted(kept.digest));
        return kept.bytes;
    }
    uint64_t size = 0;
    try {
        size = disk.GetLength();
    } catch (const std::exception&) {
        cannot_read(library_path, {qv::file_refusal::unreadable, data_file, {}});
        return nullptr;
    }
    // Checked before the buffer is allocated, so an oversized file costs neither memory nor
    // reading time.
    if (size > qv::max_patch_file_bytes) {
        cannot_read(library_path, qv::file_refusal::too_large_file(data_file, size, qv::max_patch_file_bytes));
        return nullptr;
    }
    auto read = std::make_shared<qv::byte_buffer>();
    if (!read_whole(disk, *read)) {
        cannot_read(library_path, {qv::file_refusal::unreadable, data_file, {}});
        return nullptr;
    }
    if (origin) {
        // The identity is taken again after reading, so keep_file gets the file's state from both
        // sides of the read. With no origin nothing is hashed or kept.
        const CString digest = known && disk.GetIdentity(after) ? qv::keep_file(before, after, read)
                                                                : qv::sha256::hex_of(read->data(), read->size());
        origin->set_file(data_file, digest, qv::is_patch_trusted(digest));
    }
    return read;
}

bool CCorvaluneDocVST::LoadEmbeddedPatch(const CString& library_path) {
    // Done before the search, so a failed load does not leave the previous patch in place.
    Clear();
    // The whole patch, read in before anything reads it; shared with the
    // process's other instances while the file stays as it was.
    std::shared_ptr<const qv::byte_buffer> bytes;
    // Declared after bytes and therefore destroyed first; the buffer outlives the file object
    // attached to it.
    CMemFile memory;
    patch_origin* origin = GetApp() ? GetApp()->GetPatchOrigin() : nullptr;
    if (const qv::resource_view r = qv::find_resource(resource_type, resource_id)) {
        // UnpackResource works in place, so it gets a copy and not the resource's own memory.
        auto unpacked = std::make_shared<qv::byte_buffer>(r.data, r.data + r.size);
        UnpackResource(unpacked->data(), unpacked->size());
        bytes = std::move(unpacked);
        if (origin) origin->set_built_in();
    } else {
        bytes = read_data_file(library_path, origin);
        if (!bytes) return false;
    }
    memory.AttachReadOnly(bytes->data(), bytes->size());

    try {
        CArchive ar(&memory, CArchive::load, 4096);
        // With keep set, texts 1, 2 and 5, the product text, the option byte and the host flag
        // hold their present values. The result can be ignored: a refused version has shown its
        // message and leaves the root null after Clear.
        LoadFromArchive(ar, true);
    } catch (const std::exception& e) {
        // The new root may already be in place when its set-up throws, so it is removed here and
        // the function answers false.
        set_root(nullptr);
        qv::message_box(CString::Formatted("%s: Can't read the patch, the plugin data is damaged. (%s)",
                                           library_title(library_path).c_str(), e.what()),
                        "Corvalune", qv::MB_ICONWARNING);
    } catch (...) {
        // Catches what is not a std::exception and so has no text to show; nothing thrown by the
        // load gets out to the host.
        set_root(nullptr);
        qv::message_box(CString::Formatted("%s: Can't read the patch, the plugin data is damaged.",
                                           library_title(library_path).c_str()),
                        "Corvalune", qv::MB_ICONWARNING);
    }
    memory.Detach();
    return GetRootContainer() != nullptr;
}
