// The WAV players' reader: chunks, format checks, loop and data bounds over
// a file image, then every data byte read as a refill would.

#include "framework/CFile.h"
#include "modules/files/wave_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wave_file w;
    if (w.load(std::make_unique<CMemFile>(data, size)) != wave_file::result::ok) return 0;
    const uint64_t end = w.data_offset() + w.data_size();
    if (w.data_size() == 0 || end > size || w.data_size() % static_cast<uint64_t>(w.frame_bytes()) != 0)
        __builtin_trap();
    if (w.has_loop() && !(w.loop_start() >= 0 && w.loop_start() < w.loop_end())) __builtin_trap();
    uint32_t sum = 0;
    for (uint64_t i = 0; i < w.data_size(); ++i) sum += w.whole()[i];
    return static_cast<int>(sum & 0);
}
