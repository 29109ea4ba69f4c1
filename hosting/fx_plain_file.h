#pragma once
// Bank ("fxb") and program ("fxp") files in the parameter form: a header of
// big-endian words, then per program a 56-byte header (its name in the last
// 28 bytes) and its values as big-endian floats. A bank's header is 156
// bytes: seven words and 128 zero bytes.
//
// Reading checks the whole file before anything changes: every magic, every
// byteSize and numParams against the bytes left. A refused file is reported
// and changes nothing; only a program of another plug-in stops a bank part
// way (the programs before it keep their new values). UI thread.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CUG_with_patches;

// The plug-in the file is written from or read into.
class fx_plain_target {
public:
    virtual int32_t GetFxId() = 0;
    virtual int GetProgramCount() = 0;
    virtual int GetCurrentProgram() = 0;
    virtual void SetCurrentProgram(int program) = 0;
    virtual CString GetCurrentProgramName() = 0;
    virtual void SetCurrentProgramName(const CString& name) = 0;
    // The values a program file carries.
    virtual int GetValueCount() = 0;
    virtual float GetValue(int index) = 0;
    // Every index a file holds, whatever the plug-in's own count.
    virtual void SetValue(int index, float value) = 0;

protected:
    ~fx_plain_target() = default;
};

namespace fx_plain {

constexpr int bank_header_bytes = 156;
constexpr int program_header_bytes = 56;
constexpr int name_bytes = 28;
constexpr int32_t bank_magic = 0x4678426B;    // "FxBk"
constexpr int32_t program_magic = 0x4678436B; // "FxCk"
// The largest file read whole.
constexpr uint64_t max_file_bytes = 256u << 20;

// The current program (program true) or every program, the current one
// selected again after; the header fields come from fields.InitFxHeader.
std::vector<uint8_t> write(fx_plain_target& target, bool program, const CUG_with_patches& fields);
// Whether anything changed. A bank loads the smaller of its count and the
// plug-in's, up to its first program of another plug-in (reported); a file
// refused whole is reported and changes nothing.
bool read(fx_plain_target& target, const uint8_t* data, size_t size, bool program);

} // namespace fx_plain
