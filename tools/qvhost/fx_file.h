#pragma once
// Program ("fxp") and bank ("fxb") files in their chunk form: a big-endian
// header ("CcnK", byte size, "FPCh" or "FBCh", format version, effect id,
// effect version, program count; a program file then has the program name
// in 28 bytes, a bank file 128 reserved bytes) followed by the chunk's size
// and the chunk the effect gave.
//
// The reader refuses what a damaged file shows: a header cut short, a
// chunk size that does not match the bytes that follow, a byte size that is
// neither 0 (which older writers leave) nor the file's size after its first
// eight bytes. Files in the parameter form ("FxCk", "FxBk") are refused too.

#include "tools/qvhost/plugin_instance.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

struct fx_file {
    bool bank = false;
    VstInt32 fx_id = 0;
    VstInt32 fx_version = 0;
    VstInt32 program_count = 1;
    std::string program_name; // program files only
    std::vector<uint8_t> chunk;
};

constexpr size_t fxp_header_bytes = 60;
constexpr size_t fxb_header_bytes = 160;
constexpr size_t fxp_name_bytes = 28;

// The name is cut to 27 bytes so the field keeps a terminating zero.
std::vector<uint8_t> encode_fx(const fx_file& file);
// Throws host_error (failure) saying what is wrong.
fx_file decode_fx(const std::vector<uint8_t>& bytes);

// The effect's current program (bank false) or all its programs (bank
// true) as a file. Throws host_error (failure) for an effect whose programs
// are not chunks or that gives no chunk.
fx_file fx_from_effect(plugin_instance& plugin, bool bank);
// Hands the file to the effect: the program name, then the chunk. The
// file's effect id must be the effect's, four blanks or "QVdt" (the
// system's own product id, which any effect reads, as does an effect with
// that id any file). Answers the
// effect's setChunk answer; throws host_error (failure) for a file of
// another effect, of the wrong kind, for an effect without chunks, and for
// a chunk the effect did not take (chunk_to_effect), after giving the
// program its old name back.
VstIntPtr fx_to_effect(plugin_instance& plugin, const fx_file& file, bool bank);

// Hands a chunk to the effect and answers its setChunk answer. setChunk
// cannot say no, so a chunk counts as refused when the effect's own chunk is
// the same before and after it though the chunk given differs: that throws
// host_error (failure) rather than let a load that changed nothing pass as
// done.
VstIntPtr chunk_to_effect(plugin_instance& plugin, const std::vector<uint8_t>& chunk, bool preset);

// The effect id as four characters, '?' for those not printable.
std::string fourcc_text(VstInt32 id);

} // namespace qvhost
