/*
 * Moves a module's state between memory and fxp (one program) or fxb (bank) files. Menu commands
 * arrive without a path, so LoadBankOrProgram and SaveBankOrProgram ask the file dialog, whose
 * answer calls them again with the chosen path. ProgramsAreChunks then picks the chunk form
 * written here or the plain form left to derived classes. Saving takes the block from GetChunk and
 * puts a header before it; loading checks id, size and CheckChunk before SetProgramName and
 * SetChunk change the module.
 */
#include "document/CUG_with_patches.h"

#include "document/document_services.h"
#include "engine/helpers.h"
#include "engine/notification_codes.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "framework/os.h"

#include <algorithm>
#include <cstring>
#include <exception>

QV_IMPLEMENT_SERIAL(CUG_with_patches, CUG, 1)

namespace {

constexpr int32_t chunk_magic = fourcc("CcnK");
constexpr int32_t program_magic = fourcc("FPCh");
constexpr int32_t bank_magic = fourcc("FBCh");
constexpr int header_words = 7;
// Both size fields end their header: bytes 56 to 59 of the 60 in a program file, 156 to 159 of the
// 160 in a bank.
constexpr int fxp_size_word = 14; // offset 56
constexpr int fxb_size_offset = 156;

// Shifting gives the same bytes on a host of either byte order: 160 (0xA0) is written as 00 00 00
// A0.
void to_big_endian(uint8_t* out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    out[0] = static_cast<uint8_t>(u >> 24);
    out[1] = static_cast<uint8_t>(u >> 16);
    out[2] = static_cast<uint8_t>(u >> 8);
    out[3] = static_cast<uint8_t>(u);
}

int32_t from_big_endian(const uint8_t* in) {
    // Each byte is widened to unsigned first, because a byte of 0x80 or more shifted by 24 as a
    // signed int would reach the sign bit.
    return static_cast<int32_t>((static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
                                (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]));
}

void show(const char* text) {
    qv::message_box(text, "Corvalune", qv::MB_OK);
}

// Reads exactly count bytes; false at the end of the file.
bool read_all(CFile& f, void* out, size_t count) {
    return f.Read(out, count) == count;
}

} // namespace

CUG_with_patches::CUG_with_patches(Module_Info* type) : CUG(type) {}

CUG_with_patches::~CUG_with_patches() = default;

void CUG_with_patches::OpenPanelView() {
    if (document_services* doc = GetDocument()) doc->OpenView(this, VIEW_PANEL, GetTitle());
}

void CUG_with_patches::DoCommand(CVisualOb* source, int command_id) {
    switch (command_id) {
    case CMD_LOAD_BANK:
        LoadBankOrProgram(false, CString());
        return;
    case CMD_SAVE_BANK:
        SaveBankOrProgram(false, CString());
        return;
    case CMD_LOAD_PROGRAM:
        LoadBankOrProgram(true, CString());
        return;
    case CMD_SAVE_PROGRAM:
        SaveBankOrProgram(true, CString());
        return;
    default:
        CUG::DoCommand(source, command_id);
    }
}

void CUG_with_patches::NotifyProgramsChanged() {
    Notify(NOTIFY_CONTENTS_CHANGED);
}

fx_file_services* CUG_with_patches::FileServices() {
    if (services_) return services_;
    application_services* app = GetApplication();
    return app ? app->GetFileServices() : nullptr;
}

// The header must have room for at least seven words (28 bytes), since header[6] is written
// whatever size_bytes says.
void CUG_with_patches::InitFxHeader(int32_t* header, int size_bytes, int32_t fx_magic) const {
    std::memset(header, 0, static_cast<size_t>(size_bytes));
    header[0] = chunk_magic;
    header[2] = fx_magic;
    header[3] = 1;
    header[4] = GetUniqueId();
    header[5] = GetFxVersion();
    header[6] = 1;
}

CString CUG_with_patches::CompleteFxPath(const CString& path, const CString& extension) {
    fx_file_services* services = FileServices();
    // Without services, or when empty, the path comes back unchanged.
    return services && !path.IsEmpty() ? services->MakeFullPath(path, extension) : path;
}

bool CUG_with_patches::OpenFxFile(CFile& file, const CString& extension, bool reading, CString& path) {
    fx_file_services* services = FileServices();
    if (path.IsEmpty()) return false;
    // The caller's path is replaced by the completed one, also when the open below fails.
    if (services) path = services->MakeFullPath(path, extension);
    const unsigned flags = reading ? CFile::modeRead | CFile::typeBinary
                                   : CFile::modeCreate | CFile::modeWrite | CFile::typeBinary;
    if (!file.Open(path, flags)) {
        show("Couldn't open file.\n");
        return false;
    }
    return true;
}

bool CUG_with_patches::SaveFxFile(bool program, const CString& given_path) {
    const CString extension = program ? "fxp" : "fxb";
    CString path = given_path;
    fx_file_services* services = FileServices();
    if (path.IsEmpty()) return false;
    if (services) path = services->MakeFullPath(path, extension);

    const uint8_t* chunk = nullptr;
    // The block belongs to the module and lasts only until the next GetChunk, so nothing before
    // the write below may call it again.
    const size_t n = GetChunk(&chunk, program);
    if (n == 0 || !chunk) {
        // The module gives nothing to save: the file is still created, empty.
        CFile empty;
        if (!empty.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
            show("Couldn't open file.\n");
            return false;
        }
        show("Save Disabled by plugin");
        return false;
    }
    // The header holds the size as a signed 32-bit word, so a larger chunk could not be described.
    if (n > 0x7FFFFFFF) {
        show("Couldn't write file.\n");
        return false;
    }

    // Only 15 words are prepared, enough for a program header; the rest of a bank header stays
    // zero from the array's initialisation, apart from its size field.
    int32_t words[fxp_header_bytes / 4];
    InitFxHeader(words, fxp_header_bytes, program ? program_magic : bank_magic);
    uint8_t header[fxb_header_bytes] = {};
    if (program) {
        words[fxp_size_word] = static_cast<int32_t>(n);
        const CString name = GetProgramName();
        // A 25-character name keeps its first 20. The other 8 bytes of the 28-byte field stay zero
        // and so terminate it.
        std::memcpy(header + 28, name.c_str(),
                    std::min<size_t>(static_cast<size_t>(name.GetLength()), fx_written_name_chars));
    } else {
        // A bank replaces the program count of 1 set by InitFxHeader with the module's own count.
        words[6] = GetProgramCount();
        to_big_endian(header + fxb_size_offset, static_cast<int32_t>(n));
    }
    // Only the first seven words are converted here; going further would overwrite the name
    // already copied to byte 28.
    for (int i = 0; i < header_words; ++i) to_big_endian(header + 4 * i, words[i]);
    if (program) to_big_endian(header + 4 * fxp_size_word, words[fxp_size_word]);
    const size_t header_size = program ? fxp_header_bytes : fxb_header_bytes;

    const CString temp = path + ".tmp";
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        show("Couldn't open file.\n");
        return false;
    }
    try {
        file.Write(header, header_size);
        file.Write(chunk, n);
        // Closing inside the try means an exception from it also removes the temporary file, and
        // the rename below only sees a closed file.
        file.Close();
    } catch (const std::exception&) {
        qv::remove_file(temp);
        show("Couldn't write file.\n");
        return false;
    }
    if (!qv::rename_file(temp, path)) {
        qv::remove_file(temp);
        show("Couldn't write file.\n");
        return false;
    }
    return true;
}

bool CUG_with_patches::AcceptsFxId(int32_t fx_id) const {
    const int32_t own = GetUniqueId();
    // A module whose own id is own_product_id accepts a file with whatever id; others accept their
    // own id, the blank one or own_product_id.
    return fx_id == own || fx_id == blank_product_id || fx_id == own_product_id || own == own_product_id;
}

bool CUG_with_patches::LoadFxFile(bool program, const CString& given_path) {
    CString path = given_path;
    CFile file;
    if (!OpenFxFile(file, program ? "fxp" : "fxb", true, path)) return false;

    uint8_t header[fxb_header_bytes] = {};
    const size_t header_size = program ? fxp_header_bytes : fxb_header_bytes;
    const uint64_t file_length = file.GetLength();
    // The first 60 bytes are enough to find the id at byte 16 in either kind of file. A bank's
    // remaining 100 bytes are read only once the id is accepted.
    if (!read_all(file, header, fxp_header_bytes)) {
        show("Couldn't read file: it is too short.\n");
        return false;
    }
    const int32_t fx_id = from_big_endian(header + 16);
    if (!AcceptsFxId(fx_id)) {
        qv::message_box("This file not compatible - " + int_to_fourcc(fx_id), "Corvalune", qv::MB_OK);
        return false;
    }
    if (!program && !read_all(file, header + fxp_header_bytes, fxb_header_bytes - fxp_header_bytes)) {
        show("Couldn't read file: it is too short.\n");
        return false;
    }
    const int32_t n = from_big_endian(header + (program ? 4 * fxp_size_word : fxb_size_offset));
    // The subtraction cannot wrap, as header_size bytes were already read. A 200-byte program file
    // allows a chunk of up to 140 bytes; a smaller size passes and the bytes after it are ignored.
    // Checking first keeps a damaged size from causing a huge allocation.
    if (n < 0 || static_cast<uint64_t>(n) > file_length - header_size) {
        show("Couldn't read file: its chunk size does not match its length.\n");
        return false;
    }
    std::vector<uint8_t> chunk(static_cast<size_t>(n));
    // A chunk of size 0 skips the read but still goes through CheckChunk and SetChunk.
    if (n > 0 && !read_all(file, chunk.data(), chunk.size())) {
        show("Couldn't read file: it is too short.\n");
        return false;
    }
    // Nothing changes unless the module takes the chunk whole.
    if (!CheckChunk(chunk.data(), chunk.size(), program)) return false;
    if (program) {
        // The name field need not hold a terminator.
        const char* name = reinterpret_cast<const char*>(header + 28);
        SetProgramName(CString(name, static_cast<int>(strnlen(name, fx_name_bytes))));
    }
    SetChunk(chunk.data(), chunk.size(), program);
    return true;
}

void CUG_with_patches::AskForFxFile(bool program, bool reading) {
    // Without a dialog there is nobody to ask: as a cancel.
    fx_file_services* services = FileServices();
    if (!services) return;
    // The callback holds a weak reference, so a waiting dialog does not keep the token alive after
    // the module is destroyed.
    std::weak_ptr<char> alive = alive_;
    services->BrowseForFile(reading, program ? "fxp" : "fxb", CString(),
                            [this, alive, program, reading](bool chosen, const CString& path) {
                                // The expiry test must come before any use of the captured module
                                // pointer, which may dangle by the time the answer arrives.
                                if (!chosen || path.IsEmpty() || alive.expired()) return;
                                if (reading) LoadBankOrProgram(program, path);
                                else SaveBankOrProgram(program, path);
                            });
}

void CUG_with_patches::LoadBankOrProgram(bool program, const CString& path) {
    if (path.IsEmpty()) {
        AskForFxFile(program, true);
        return;
    }
    if (ProgramsAreChunks())
        LoadFxFile(program, path);
    else
        LoadPlainFxFile(program, path);
    // Runs after a refused or failed load too, since the result above is not looked at, but not
    // when the call only opened the dialog.
    OnProgramListChanged();
}

void CUG_with_patches::SaveBankOrProgram(bool program, const CString& path) {
    if (path.IsEmpty()) {
        AskForFxFile(program, false);
        return;
    }
    // The save result is dropped here; SaveFxFile has already shown its own message, and no
    // program list notice follows.
    if (ProgramsAreChunks())
        SaveFxFile(program, path);
    else
        SavePlainFxFile(program, path);
}
