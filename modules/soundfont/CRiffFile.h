#pragma once
// A RIFF reader: walks every chunk of a RIFF form, entering each "LIST", and
// fills in the chunks its caller asked for beforehand (read into a buffer of
// their own, or only located). It reads a disk file or a memory file (an
// embedded file kept in memory) from the start of the file.
//
// The file is untrusted: every chunk must fit inside its parent (the form
// inside the file), a "LIST" must hold its type, and nesting beyond 30
// levels (the form and 29 "LIST" levels) ends the walk; each of these fails
// the walk, and the caller frees what it was given so far.
//
// Any thread, one at a time; it allocates (only for wanted chunks' data).

#include "framework/CString.h"

#include <cstdint>
#include <vector>

class CFile;

class CRiffFile {
public:
    // One wanted chunk.
    struct riff_match {
        // list_type and chunk_id are four-character texts ("pdta", "phdr");
        // element_size 0 counts as 1.
        riff_match(const CString& name, const char* list_type, const char* chunk_id, uint8_t** destination,
                   uint32_t* count, uint32_t element_size, uint32_t* offset);

        CString name;              // shown nowhere; names the entry
        uint32_t list_type = 0;    // form or "LIST" type directly around the chunk, raw bytes
        uint32_t chunk_id = 0;     // raw bytes
        uint8_t** destination;     // given (holding nullptr): a new[] buffer of the chunk's size, the caller's to delete[]
        uint32_t* count;           // given: chunk size / element size
        uint32_t element_size;
        uint32_t* offset;          // given: position of the chunk's data in the file
    };

    static constexpr int max_levels = 30;

    CRiffFile() = default;
    CRiffFile(const CRiffFile&) = delete;
    CRiffFile& operator=(const CRiffFile&) = delete;
    ~CRiffFile();

    void AddMatch(const riff_match& match) { matches_.push_back(match); }

    // True on failure: a file neither open on disk nor a memory file with
    // data, no "RIFF" first, or a form larger than the file. form_type gets
    // the form's type (raw bytes), 0 on failure.
    bool Open(CFile& file, uint32_t& form_type);
    // The most the walk reads into buffers, all wanted chunks together;
    // beyond it the walk fails (ReadTooLarge).
    void SetReadLimit(uint64_t bytes) { read_limit_ = bytes; }
    // The walk; false on success. The caller's file stays open.
    bool ReadChunks();
    // After a failure: where and why, as "damaged at chunk 'pgen': ...",
    // "damaged: cut short (...)" (of Open, empty when the file holds no
    // RIFF form), or for the read limit "N bytes of records, above the
    // limit of M bytes".
    const CString& Problem() const { return problem_; }
    bool ReadTooLarge() const { return too_large_; }

private:
    struct level {
        uint32_t type = 0;    // list or form type its children match against
        uint64_t first = 0;   // position of its first child
        uint64_t end = 0;     // one past its data
    };
    bool read_at(uint64_t position, void* buffer, size_t count);
    bool take(const riff_match& m, uint32_t id, uint32_t size, uint64_t data);
    bool damaged(uint32_t id, const char* why);

    std::vector<riff_match> matches_;
    level levels_[max_levels];
    int depth_ = 0;
    CFile* file_ = nullptr;
    uint64_t length_ = 0;
    uint64_t read_limit_ = UINT64_MAX;
    uint64_t read_total_ = 0;
    CString problem_;
    bool too_large_ = false;
};
