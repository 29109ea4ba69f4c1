#pragma once
// Where a WAV file's chunks are: the walk over the chunks directly inside a
// RIFF form, as the WAV reader needs it. One function, so that the reader
// does not care how the walk is done.

#include <cstdint>

class CFile;

struct wave_chunks {
    struct chunk {
        bool found = false;
        uint64_t offset = 0; // of the chunk's data in the file
        uint64_t size = 0;   // as the chunk header says
    };
    bool riff = false;  // the file starts with a RIFF header
    uint32_t form = 0;  // the form type, first character in the lowest byte
    chunk fmt, data, smpl; // the first of each inside the form
};

// Reads from the file's start; a chunk header cut off by the end of the
// file or of the form ends the walk. Never throws for a short file.
wave_chunks find_wave_chunks(CFile& file);
