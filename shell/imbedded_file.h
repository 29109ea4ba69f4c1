#pragma once
// A file carried inside a patch: MIDI files, WAV files and SoundFont banks
// that its modules play, external module libraries, anything else. Read from
// the document header (stored form: name, 32-bit size, then the bytes); the
// plug-in never writes one into an archive. UI thread (the loading thread).

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/byte_buffer.h"

#include <cstdint>
#include <vector>

class imbedded_file : public CObject {
    QV_DECLARE_SERIAL(imbedded_file)

public:
    // Empty, as the archive's factory makes it.
    imbedded_file() = default;
    // The whole file at make_full_path(name, "*"); when it cannot be read the
    // object stays empty and "Can't find/open imbeded file: %s" is shown.
    explicit imbedded_file(const CString& name);

    // Loading only. A size larger than the bytes left in the archive is
    // refused before anything is allocated (end of file).
    void Serialize(CArchive& ar) override;

    // The name's last component (after the last "\" or "/"); empty when
    // that is empty or starts with "." (".", ".." and hidden names) or when
    // the name holds a control character: such files are never written.
    static CString SafeFileName(const CString& name);
    // The kinds written into the module folder (lower-case extensions);
    // every other file stays in memory.
    static bool IsWrittenExtension(const CString& extension);

    // Writes the file into the folder unless the copy there holds the same
    // bytes. A new copy goes to a new file that is renamed over the target,
    // so the old copy is never changed under its readers and a link there is
    // replaced, not followed. Answers the target's path, also when the copy
    // was up to date; empty for a refused name or kind or a failed write,
    // with the system's reason in why for a failed write.
    CString extract(const CString& folder, CString* why = nullptr) const;

    const CString& GetName() const { return name_; }
    // The name used to match and to write: the last path component.
    CString GetFileName() const { return SafeFileName(name_); }
    uint32_t GetSize() const { return static_cast<uint32_t>(data_.size()); }
    const uint8_t* GetData() const { return data_.data(); }

private:
    CString name_;
    qv::byte_buffer data_; // filled whole by the reader before anyone reads it
};
