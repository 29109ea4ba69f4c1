// The nested plug-in's state as the host's bank chunk carries it, so
// changes made in the plug-in's own editor after the patch was read come
// back with the host's project. Little-endian, as the chunk's stream:
// int32 uniqueID, int32 form (1: the plug-in's bank chunk follows; 0: int32
// program, int32 name length, the name, int32 count, count float bits).
#include "hosting/Ctl_VST_Plugin.h"

#include "engine/byte_order.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t vst_state_values = 0;
constexpr int32_t vst_state_chunk = 1;

void vst_state_put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads the state front to back; every read is checked against the end.
struct vst_state_reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool take(int32_t& v) {
        if (size - at < 4) return false;
        v = static_cast<int32_t>(read_le32(data + at));
        at += 4;
        return true;
    }
    bool take_count(int32_t& n, size_t element_bytes) {
        return take(n) && n >= 0 && static_cast<uint64_t>(n) * element_bytes <= size - at;
    }
};

} // namespace

bool Ctl_VST_Plugin::GetHostedState(std::vector<uint8_t>& state) {
    state.clear();
    if (!wrapper_.IsLoaded()) return false;
    vst_state_put(state, static_cast<uint32_t>(wrapper_.GetEffect()->uniqueID));
    if (ProgramsAreChunks()) {
        const uint8_t* chunk = nullptr;
        const size_t size = GetChunk(&chunk, false);
        vst_state_put(state, vst_state_chunk);
        if (chunk) state.insert(state.end(), chunk, chunk + size);
        return true;
    }
    vst_state_put(state, vst_state_values);
    vst_state_put(state, static_cast<uint32_t>(wrapper_.GetProgram()));
    const CString name = wrapper_.GetCurrentProgramName();
    vst_state_put(state, static_cast<uint32_t>(name.GetLength()));
    state.insert(state.end(), name.c_str(), name.c_str() + name.GetLength());
    const int count = wrapper_.GetNumParams();
    vst_state_put(state, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) vst_state_put(state, std::bit_cast<uint32_t>(GetParameter(i)));
    return true;
}

void Ctl_VST_Plugin::SetHostedState(const uint8_t* data, size_t size) {
    if (!wrapper_.IsLoaded() || !data) return;
    vst_state_reader r{data, size};
    int32_t id = 0, form = 0;
    if (!r.take(id) || !r.take(form) || id != wrapper_.GetEffect()->uniqueID) return;
    if (form != (ProgramsAreChunks() ? vst_state_chunk : vst_state_values)) return;
    if (form == vst_state_chunk) {
        if (size - r.at > 0 && size - r.at <= static_cast<size_t>(INT_MAX)) SetChunk(data + r.at, size - r.at, false);
        OnProgramListChanged();
        return;
    }
    int32_t program = 0, name_length = 0, count = 0;
    if (!r.take(program) || !r.take_count(name_length, 1)) return;
    const CString name(reinterpret_cast<const char*>(data + r.at), name_length);
    r.at += static_cast<size_t>(name_length);
    if (!r.take_count(count, 4) || count != wrapper_.GetNumParams()) return;
    if (program >= 0 && program < wrapper_.GetNumPrograms()) wrapper_.SetProgram(program);
    if (wrapper_.GetCurrentProgramName() != name) wrapper_.SetProgramName(name);
    for (int32_t i = 0; i < count; ++i) {
        const float x = std::bit_cast<float>(read_le32(data + r.at + 4 * static_cast<size_t>(i)));
        if (std::isfinite(x)) SetParameter(i, std::clamp(x, 0.0f, 1.0f));
    }
    OnProgramListChanged();
}
