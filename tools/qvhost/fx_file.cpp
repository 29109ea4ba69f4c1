/*
 * Turns fx_file values into file bytes and back, and carries them to and from a live effect.
 * Saving goes through fx_from_effect and then encode_fx; loading goes through decode_fx and then
 * fx_to_effect, which ends in chunk_to_effect. The byte offsets in encode_fx and decode_fx mirror
 * each other, so the two have to change together. The chunk itself is opaque here: it is copied
 * and compared but not parsed.
 */
#include "tools/qvhost/fx_file.h"
#include "tools/qvhost/host_error.h"

#include <algorithm>
#include <cstring>

namespace qvhost {

namespace {

constexpr VstInt32 chunk_magic = vst_fourcc('C', 'c', 'n', 'K');
constexpr VstInt32 program_magic = vst_fourcc('F', 'P', 'C', 'h');
constexpr VstInt32 bank_magic = vst_fourcc('F', 'B', 'C', 'h');
constexpr VstInt32 blank_id = vst_fourcc(' ', ' ', ' ', ' ');
constexpr VstInt32 own_product_id = vst_fourcc('Q', 'V', 'd', 't');

// Shifts by 24, 16, 8 and 0 put the most significant byte first whatever the machine's own byte
// order, so 62 becomes 00 00 00 3E. The vector must already hold at + 4 bytes; nothing is grown
// here.
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Inverse of put. The caller must have checked that b reaches at + 4, which is why decode_fx tests
// the length before each group of reads.
uint32_t get(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | b[at + i];
    return v;
}

[[noreturn]] void damaged(const std::string& why) {
    throw host_error(exit_code::failure, "not a usable program or bank file: " + why);
}

} // namespace

std::string fourcc_text(VstInt32 id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        // Bytes from 0x80 up become '?' whether char is signed (they are negative, so below 0x20)
        // or unsigned (they are not below 0x7F).
        s += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return s;
}

std::vector<uint8_t> encode_fx(const fx_file& file) {
    const size_t header = file.bank ? fxb_header_bytes : fxp_header_bytes;
    std::vector<uint8_t> b(header + file.chunk.size(), 0);
    put(b, 0, static_cast<uint32_t>(chunk_magic));
    // Counts what follows this field, so the first eight bytes are left out: a program file with a
    // 10-byte chunk is 70 bytes long and stores 62.
    put(b, 4, static_cast<uint32_t>(b.size() - 8));
    put(b, 8, static_cast<uint32_t>(file.bank ? bank_magic : program_magic));
    put(b, 12, 1);
    put(b, 16, static_cast<uint32_t>(file.fx_id));
    put(b, 20, static_cast<uint32_t>(file.fx_version));
    put(b, 24, static_cast<uint32_t>(file.program_count));
    // string::copy writes no terminator; the zero comes from the vector's zero fill, which the
    // length limit leaves untouched.
    if (!file.bank) file.program_name.copy(reinterpret_cast<char*>(&b[28]), fxp_name_bytes - 1);
    // The chunk size is the last field of either header, at offset 56 in a program file and 156 in
    // a bank file.
    put(b, header - 4, static_cast<uint32_t>(file.chunk.size()));
    std::copy(file.chunk.begin(), file.chunk.end(), b.begin() + static_cast<std::ptrdiff_t>(header));
    return b;
}

fx_file decode_fx(const std::vector<uint8_t>& b) {
    // Twelve bytes cover the two magics read next. The full header length can be tested only once
    // the kind, and with it the header size, is known.
    if (b.size() < 12) damaged("it is shorter than a header (" + std::to_string(b.size()) + " bytes)");
    if (static_cast<VstInt32>(get(b, 0)) != chunk_magic) damaged("it does not start with 'CcnK'");
    const VstInt32 magic = static_cast<VstInt32>(get(b, 8));
    fx_file f;
    if (magic == bank_magic)
        f.bank = true;
    else if (magic == vst_fourcc('F', 'x', 'C', 'k') || magic == vst_fourcc('F', 'x', 'B', 'k'))
        throw host_error(exit_code::failure, "the file holds parameters ('" + fourcc_text(magic) +
                                                 "'), not a chunk; only chunk files are read");
    else if (magic != program_magic)
        damaged("its kind '" + fourcc_text(magic) + "' is neither 'FPCh' nor 'FBCh'");
    const size_t header = f.bank ? fxb_header_bytes : fxp_header_bytes;
    if (b.size() < header)
        damaged("its header is cut short (" + std::to_string(b.size()) + " of " + std::to_string(header) +
                " bytes)");
    const uint32_t byte_size = get(b, 4);
    if (byte_size != 0 && byte_size != b.size() - 8)
        damaged("its byte size says " + std::to_string(byte_size) + " but " + std::to_string(b.size() - 8) +
                " bytes follow it");
    // Read as signed, so a size with its top bit set shows up as negative and is refused before
    // the cast to size_t.
    const auto chunk_size = static_cast<int32_t>(get(b, header - 4));
    if (chunk_size < 0 || static_cast<size_t>(chunk_size) != b.size() - header)
        damaged("its chunk size says " + std::to_string(chunk_size) + " but " +
                std::to_string(b.size() - header) + " bytes follow it");
    f.fx_id = static_cast<VstInt32>(get(b, 16));
    f.fx_version = static_cast<VstInt32>(get(b, 20));
    f.program_count = static_cast<VstInt32>(get(b, 24));
    if (!f.bank) {
        const char* name = reinterpret_cast<const char*>(&b[28]);
        // A name from another writer may fill all 28 bytes with no zero, so the search for its end
        // stops at the field's edge.
        f.program_name.assign(name, strnlen(name, fxp_name_bytes));
    }
    f.chunk.assign(b.begin() + static_cast<std::ptrdiff_t>(header), b.end());
    return f;
}

fx_file fx_from_effect(plugin_instance& plugin, bool bank) {
    const AEffect* e = plugin.effect();
    if (!(e->flags & effFlagsProgramChunks))
        throw host_error(exit_code::failure, "the effect keeps no chunks; only chunk files are written");
    fx_file f;
    f.bank = bank;
    f.fx_id = e->uniqueID;
    f.fx_version = e->version;
    f.program_count = bank ? e->numPrograms : 1;
    if (!bank) f.program_name = plugin.program_name(plugin.program());
    // get_chunk's flag asks for a single program, the opposite sense of bank.
    f.chunk = plugin.get_chunk(!bank);
    if (f.chunk.empty())
        throw host_error(exit_code::failure,
                         std::string("the effect gave no ") + (bank ? "bank" : "program") + " chunk");
    return f;
}

VstIntPtr fx_to_effect(plugin_instance& plugin, const fx_file& file, bool bank) {
    const AEffect* e = plugin.effect();
    if (file.bank != bank)
        throw host_error(exit_code::failure, std::string("the file is a ") +
                                                 (file.bank ? "bank" : "program") + " file, not a " +
                                                 (bank ? "bank" : "program") + " file");
    if (file.fx_id != e->uniqueID && file.fx_id != blank_id && file.fx_id != own_product_id &&
        e->uniqueID != own_product_id)
        throw host_error(exit_code::failure, "the file belongs to effect '" + fourcc_text(file.fx_id) +
                                                 "', not to '" + fourcc_text(e->uniqueID) + "'");
    if (!(e->flags & effFlagsProgramChunks))
        throw host_error(exit_code::failure, "the effect keeps no chunks; only chunk files are read");
    if (bank) return chunk_to_effect(plugin, file.chunk, false);
    // The name is set before chunk_to_effect reads the state it compares against. An effect that
    // keeps its name in the chunk therefore does not look changed merely because it was renamed.
    const std::string old_name = plugin.program_name(plugin.program());
    plugin.set_program_name(file.program_name);
    try {
        return chunk_to_effect(plugin, file.chunk, true);
    } catch (const host_error&) {
        plugin.set_program_name(old_name);
        throw;
    }
}

VstIntPtr chunk_to_effect(plugin_instance& plugin, const std::vector<uint8_t>& chunk, bool preset) {
    const std::vector<uint8_t> before = plugin.get_chunk(preset);
    const VstIntPtr answer = plugin.set_chunk(chunk, preset);
    // A chunk equal to the old state passes without a second read. With state A and a different
    // chunk B, only an effect that still returns A is refused; any other state counts as taken,
    // even if it is not B byte for byte.
    if (chunk != before && plugin.get_chunk(preset) == before)
        throw host_error(exit_code::failure, std::string("the effect took nothing from the ") +
                                                 (preset ? "program" : "bank") +
                                                 " chunk: its state is as it was (it answered " +
                                                 std::to_string(answer) + ")");
    return answer;
}

} // namespace qvhost
