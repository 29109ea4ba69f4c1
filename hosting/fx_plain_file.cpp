/*
 * Turns a plug-in's programs into bank or program files of parameter values, and back. Writing a
 * bank selects each program in turn, since names and values are reached only through the current
 * one, then restores the selection. Reading works in two passes: the headers and sizes are checked
 * and the usable programs noted, and only then are names and values applied to the target. Both
 * directions share the big-endian word helpers, and refusals are shown in a message box.
 */
#include "hosting/fx_plain_file.h"

#include "document/CUG_with_patches.h"
#include "framework/message_box.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t fx_plain_chunk_magic = 0x43636E4B; // "CcnK"
constexpr int fx_plain_header_words = 7;

// Highest byte first, whatever the machine's own order: 0x43636E4B goes out as 43 63 6E 4B.
void fx_plain_put(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t fx_plain_get(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
           static_cast<uint32_t>(in[2]) << 8 | static_cast<uint32_t>(in[3]);
}

int32_t fx_plain_word(const uint8_t* header, int index) {
    return static_cast<int32_t>(fx_plain_get(header + 4 * index));
}

void fx_plain_say(const char* text) {
    qv::message_box(text, "Corvalune", qv::MB_OK);
}

// Appends the current program: its header, then its values.
void fx_plain_write_program(fx_plain_target& target, const CUG_with_patches& fields, std::vector<uint8_t>& out) {
    int32_t words[fx_plain_header_words];
    fields.InitFxHeader(words, static_cast<int>(sizeof words), fx_plain::program_magic);
    const int count = std::max(0, target.GetValueCount());
    // The size leaves out the first two words, the magic and the size itself: three values give 56
    // - 8 + 12 = 60.
    words[1] = fx_plain::program_header_bytes - 8 + 4 * count;
    words[6] = count;
    for (int32_t w : words) fx_plain_put(out, static_cast<uint32_t>(w));
    const CString name = target.GetCurrentProgramName();
    uint8_t field[fx_plain::name_bytes] = {};
    // At most 27 bytes are copied into the zeroed field, so a written name always ends in a zero;
    // a longer one is cut.
    std::memcpy(field, name.c_str(), std::min<size_t>(static_cast<size_t>(name.GetLength()), sizeof field - 1));
    out.insert(out.end(), field, field + sizeof field);
    for (int i = 0; i < count; ++i) fx_plain_put(out, std::bit_cast<uint32_t>(target.GetValue(i)));
}

// One program header found whole in the file.
struct fx_plain_found {
    size_t offset = 0;
    int32_t fx_id = 0;
    int32_t values = 0;
};

// The program header at offset and its values, checked against the bytes
// left; false when it cannot be read.
bool fx_plain_check_program(const uint8_t* data, size_t size, size_t offset, fx_plain_found& found) {
    // The subtraction is unsigned, so offset must not exceed size. The bank walk keeps to this: it
    // starts after a checked bank header and moves only past programs found to fit.
    if (size - offset < static_cast<size_t>(fx_plain::program_header_bytes)) return false;
    const uint8_t* h = data + offset;
    if (fx_plain_word(h, 0) != fx_plain_chunk_magic || fx_plain_word(h, 2) != fx_plain::program_magic) return false;
    const int32_t byte_size = fx_plain_word(h, 1);
    const int32_t values = fx_plain_word(h, 6);
    const size_t after_header = size - offset - fx_plain::program_header_bytes;
    if (byte_size < 0 || static_cast<uint64_t>(byte_size) > size - offset - 8) return false;
    // Widened to 64 bits before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass.
    if (values < 0 || static_cast<uint64_t>(values) * 4 > after_header) return false;
    found = {offset, fx_plain_word(h, 4), values};
    return true;
}

// Writes into the target's current program, so the caller selects it first and must pass a header
// that fx_plain_check_program accepted; no bounds are checked here.
void fx_plain_apply(fx_plain_target& target, const uint8_t* data, const fx_plain_found& p) {
    const auto* name = reinterpret_cast<const char*>(data + p.offset + 28);
    // A name may fill all 28 bytes with no closing zero, so the search for its end stops at the
    // field's edge.
    target.SetCurrentProgramName(CString(name, static_cast<int>(strnlen(name, fx_plain::name_bytes))));
    const uint8_t* v = data + p.offset + fx_plain::program_header_bytes;
    for (int32_t i = 0; i < p.values; ++i) {
        const float x = std::bit_cast<float>(fx_plain_get(v + 4 * static_cast<size_t>(i)));
        // An infinity or a NaN is skipped and the parameter keeps its present value; finite values
        // are brought into range, so 1.5 becomes 1.
        if (std::isfinite(x)) target.SetValue(i, std::clamp(x, 0.0f, 1.0f));
    }
}

// The bank's programs to load, up to the first foreign one (foreign set).
// False when the file is refused.
bool fx_plain_find_bank(fx_plain_target& target, const uint8_t* data, size_t size,
                        std::vector<fx_plain_found>& found, bool& foreign) {
    if (size < static_cast<size_t>(fx_plain::bank_header_bytes)) {
        fx_plain_say("Couldn't read file: it is too short.\n");
        return false;
    }
    const int32_t byte_size = fx_plain_word(data, 1);
    if (fx_plain_word(data, 0) != fx_plain_chunk_magic || fx_plain_word(data, 2) != fx_plain::bank_magic) {
        fx_plain_say("Couldn't read file: it is not a bank of parameter values.\n");
        return false;
    }
    const int32_t count = fx_plain_word(data, 6);
    if (byte_size < 0 || static_cast<uint64_t>(byte_size) > size - 8 || count < 0) {
        fx_plain_say("Couldn't read file: its sizes do not match its length.\n");
        return false;
    }
    if (fx_plain_word(data, 4) != target.GetFxId()) {
        fx_plain_say("This file not compatible\n");
        return false;
    }
    // Programs beyond the plug-in's own count are neither checked nor loaded: a file of 128 read
    // into a plug-in of 16 has 16 looked at.
    const int wanted = std::min(count, std::max(0, target.GetProgramCount()));
    size_t offset = fx_plain::bank_header_bytes;
    for (int p = 0; p < wanted; ++p) {
        fx_plain_found f;
        if (!fx_plain_check_program(data, size, offset, f)) {
            fx_plain_say("Couldn't read file: its sizes do not match its length.\n");
            return false;
        }
        if (f.fx_id != target.GetFxId()) {
            // Still a success, so that read can apply the programs gathered so far. When the very
            // first is foreign, the list stays empty and read answers false after its message.
            foreign = true;
            return true;
        }
        found.push_back(f);
        // The next header follows the last value directly: with three values it lies 56 + 12 = 68
        // bytes on.
        offset += fx_plain::program_header_bytes + 4 * static_cast<size_t>(f.values);
    }
    return true;
}

bool fx_plain_read_program(fx_plain_target& target, const uint8_t* data, size_t size) {
    fx_plain_found f;
    if (size < static_cast<size_t>(fx_plain::program_header_bytes)) {
        fx_plain_say("Couldn't read file: it is too short.\n");
        return false;
    }
    if (!fx_plain_check_program(data, size, 0, f)) {
        fx_plain_say("Couldn't read file: it is not a program of parameter values, or its sizes do not match "
                     "its length.\n");
        return false;
    }
    if (f.fx_id != target.GetFxId()) {
        fx_plain_say("This file not compatible\n");
        return false;
    }
    fx_plain_apply(target, data, f);
    return true;
}

} // namespace

namespace fx_plain {

std::vector<uint8_t> write(fx_plain_target& target, bool program, const CUG_with_patches& fields) {
    std::vector<uint8_t> out;
    if (program) {
        fx_plain_write_program(target, fields, out);
        return out;
    }
    // A negative program count is taken as 0, which leaves a file of the bank header alone.
    const int count = std::max(0, target.GetProgramCount());
    int32_t words[bank_header_bytes / 4];
    fields.InitFxHeader(words, static_cast<int>(sizeof words), bank_magic);
    words[6] = count;
    for (int32_t w : words) fx_plain_put(out, static_cast<uint32_t>(w));
    const int remembered = target.GetCurrentProgram();
    for (int p = 0; p < count; ++p) {
        target.SetCurrentProgram(p);
        fx_plain_write_program(target, fields, out);
    }
    target.SetCurrentProgram(remembered);
    // The bank's length is known only once every program is appended, so word 1 (bytes 4 to 7) is
    // overwritten here. It too leaves out the first eight bytes: a bank without programs gets 156
    // - 8 = 148.
    const auto byte_size = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(byte_size >> (24 - 8 * i));
    return out;
}

bool read(fx_plain_target& target, const uint8_t* data, size_t size, bool program) {
    // Null data counts as an empty file, so it meets the "too short" refusal before any byte is
    // read.
    if (!data) size = 0;
    if (program) return fx_plain_read_program(target, data, size);
    std::vector<fx_plain_found> found;
    bool foreign = false;
    if (!fx_plain_find_bank(target, data, size, found, foreign)) return false;
    if (!found.empty()) {
        const int remembered = target.GetCurrentProgram();
        for (size_t p = 0; p < found.size(); ++p) {
            // The programs were gathered in file order from the first, so a position in found is
            // also the program number to fill.
            target.SetCurrentProgram(static_cast<int>(p));
            fx_plain_apply(target, data, found[p]);
        }
        target.SetCurrentProgram(remembered);
    }
    // Said only after the earlier programs are loaded and the selection is restored.
    if (foreign) fx_plain_say("This file not compatible\n");
    return !found.empty();
}

} // namespace fx_plain
