#pragma once
// A module that holds programs: named parameter states of which one is
// current. It defines the program operations the host shell, the program
// selector and the "Program" pseudo-parameters call (names, count, program
// copy, the state chunk out and in) and reads and writes bank ("fxb") and
// program ("fxp") files in their chunk form. Containers keep their programs
// in a patch manager and their chunk is the patch-memory stream (they use
// chunk_buffer_); the hosted plug-in module keeps the plug-in's own.
//
// File header integers are big-endian. Saving writes a temporary file and
// renames it over the target, so a failed save never destroys a file.
// UI thread only.

#include "document/CUG.h"
#include "document/patch_chunk.h"
#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CFile;

// The file dialog and path completion a module's file commands use; the
// application provides them (application_services::GetFileServices), tests
// give their own.
class fx_file_services {
public:
    // The answer to a file dialog: chosen with the path, or cancelled.
    using answer = std::function<void(bool chosen, const CString& path)>;
    // Asks for a path to open (reading) or to save, starting from start.
    // Returns at once: the answer comes later, once, on the UI thread; a
    // dialog never blocks the host.
    virtual void BrowseForFile(bool reading, const CString& extension, const CString& start, answer done) = 0;
    // The same dialog run to its answer before returning, as a modal dialog,
    // for an interface that wants the path at once: true with the path (in
    // the same form) when one was chosen. Without one: nothing chosen.
    virtual bool ChooseFile(bool /*reading*/, const CString& /*extension*/, const CString& /*start*/,
                            CString& path) {
        path.Empty();
        return false;
    }
    // The default extension appended to a name without one, the default
    // folder of that file kind prefixed to a relative path.
    virtual CString MakeFullPath(const CString& path, const CString& extension) = 0;

protected:
    ~fx_file_services() = default;
};

// Document commands of modules with programs.
enum : int {
    CMD_LOAD_BANK = 34909,
    CMD_SAVE_BANK = 34910,
    CMD_LOAD_PROGRAM = 34911,
    CMD_SAVE_PROGRAM = 34912,
};

// Stored as "CUG_with_patches", schema 1: the module's record alone.
class CUG_with_patches : public CUG {
    QV_DECLARE_SERIAL(CUG_with_patches)

public:
    static constexpr int fxp_header_bytes = 60;
    static constexpr int fxb_header_bytes = 160;
    static constexpr int fx_name_bytes = 28;
    static constexpr int fx_written_name_chars = 20;
    static constexpr int32_t own_product_id = 0x51566474; // "QVdt"
    static constexpr int32_t blank_product_id = 0x20202020;

    explicit CUG_with_patches(Module_Info* type = nullptr);
    ~CUG_with_patches() override;

    // --- program operations ------------------------------------------------
    virtual void OnProgramListChanged() {}
    // True: bank and program files carry an opaque chunk.
    virtual bool ProgramsAreChunks() const { return true; }
    // The document opens a panel view (kind 128) on the module.
    virtual void OpenPanelView();
    virtual void CopyCurrentProgram(int first, int last) { (void)first, (void)last; }
    // Modules whose programs are not chunks write and read files themselves.
    virtual void SavePlainFxFile(bool program, const CString& path) { (void)program, (void)path; }
    virtual void LoadPlainFxFile(bool program, const CString& path) { (void)program, (void)path; }
    // The fxID written to and expected in files, and the fxVersion written.
    virtual int32_t GetUniqueId() const { return 0; }
    virtual int32_t GetFxVersion() const { return 0; }
    // The current program's name.
    virtual void SetProgramName(const CString& name) { (void)name; }
    virtual CString GetProgramName() const { return CString(); }
    virtual int GetProgramCount() const { return 128; }
    // The state of all programs (program false) or of the current one:
    // answers the byte count and points *data at a block the module keeps
    // until the next GetChunk; 0 and none when it has no chunk.
    virtual size_t GetChunk(const uint8_t** data, bool program) {
        (void)program;
        if (data) *data = nullptr;
        return 0;
    }
    // Reads a block the caller keeps; answers 0.
    virtual int SetChunk(const uint8_t* data, size_t size, bool program) {
        (void)data, (void)size, (void)program;
        return 0;
    }
    // Whether SetChunk would take the block whole, changing nothing; a
    // refusal is reported. Modules whose chunk they cannot read answer true.
    virtual bool CheckChunk(const uint8_t* data, size_t size, bool program) {
        (void)data, (void)size, (void)program;
        return true;
    }
    virtual int GetPanelViewCode() const { return 128; }
    // State the patch memory does not hold (a nested plug-in's), which the
    // host's bank chunk carries after the stream (nested_state_block.h):
    // false when there is none. Set only after the stream was taken.
    virtual bool GetHostedState(std::vector<uint8_t>& state) {
        (void)state;
        return false;
    }
    virtual void SetHostedState(const uint8_t* data, size_t size) { (void)data, (void)size; }

    // --- CUG -----------------------------------------------------------------
    // 34909 load bank, 34910 save bank, 34911 load program, 34912 save
    // program: the file dialog asks for the path and the load or save runs
    // when it answers, unless the module is gone by then; others as CUG.
    void DoCommand(CVisualOb* source, int command_id) override;

    // Code 28 to the module's listeners.
    void NotifyProgramsChanged();

    // --- bank and program files -------------------------------------------------
    // The first size bytes zeroed, then "CcnK", the fx magic, format version
    // 1, fxID, fxVersion and program count 1, in host order.
    void InitFxHeader(int32_t* header, int size_bytes, int32_t fx_magic) const;
    // The path is completed; an empty one is as a cancel (false, silently).
    // Opens binary for reading, or creates for writing. "Couldn't open
    // file.\n" when it cannot. False: the caller stops.
    bool OpenFxFile(CFile& file, const CString& extension, bool reading, CString& path);
    // Program (true, "fxp") or bank (false, "fxb"). False when nothing was
    // saved (cancel, no chunk, an open or write error, each reported but
    // the cancel).
    bool SaveFxFile(bool program, const CString& path);
    // False when nothing changed: a cancel, a file that cannot be opened,
    // is too short or damaged, holds a chunk the module refuses
    // (CheckChunk, before the name is taken), or belongs to another plug-in
    // (each reported but the cancel).
    bool LoadFxFile(bool program, const CString& path);
    // An empty path asks the file dialog first (a cancel ends silently).
    void LoadBankOrProgram(bool program, const CString& path);
    void SaveBankOrProgram(bool program, const CString& path);
    // Whether a file's fxID may be loaded into this module.
    bool AcceptsFxId(int32_t fx_id) const;

    // Tests and hosts without an application: the services used instead of
    // the application's (none: the application's).
    void SetFileServices(fx_file_services* services) { services_ = services; }

protected:
    // A file name completed as OpenFxFile completes it.
    CString CompleteFxPath(const CString& path, const CString& extension);
    // The services given (SetFileServices), else the application's; none
    // without either.
    fx_file_services* FileServices();

    // The block a container's GetChunk hands out.
    patch_chunk chunk_buffer_;

private:
    fx_file_services* services_ = nullptr; // not owned
    // Dialog answers that come after the module is gone find this expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    void AskForFxFile(bool program, bool reading);
};
