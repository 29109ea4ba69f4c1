/*
 * Walks a RIFF form without recursion. Open checks the form's header and makes the form level 0;
 * ReadChunks then moves one position through the file, pushing a level for each list, popping it
 * at the list's end, and handing requested chunks to take. File reads go through read_at, which
 * bounds them by the file's length. Requests must be added before the walk, and the walk forgets
 * the file when it ends, so another one needs a new Open.
 */
#include "modules/soundfont/CRiffFile.h"

#include "engine/byte_order.h"
#include "framework/CFile.h"

#include <new>

CRiffFile::riff_match::riff_match(const CString& name_, const char* list_type_, const char* chunk_id_,
                                  uint8_t** destination_, uint32_t* count_, uint32_t element_size_,
                                  uint32_t* offset_)
    : name(name_), list_type(fourcc_le(list_type_)), chunk_id(fourcc_le(chunk_id_)), destination(destination_),
      count(count_), element_size(element_size_ == 0 ? 1 : element_size_), offset(offset_) {}

CRiffFile::~CRiffFile() = default;

bool CRiffFile::read_at(uint64_t position, void* buffer, size_t count) {
    // Comparing with the remainder instead of adding position and count avoids overflow: at
    // position 96 of 100 bytes, a count of 8 exceeds the 4 left.
    if (position > length_ || count > length_ - position) return false;
    try {
        if (file_->Seek(static_cast<int64_t>(position), CFile::begin) != position) return false;
        return file_->Read(buffer, count) == count;
    } catch (const std::exception&) {
        return false;
    }
}

bool CRiffFile::Open(CFile& file, uint32_t& form_type) {
    form_type = 0;
    file_ = nullptr;
    problem_ = CString();
    auto* mem = dynamic_cast<CMemFile*>(&file);
    if (mem ? mem->GetData() == nullptr : !file.IsOpen()) return true;
    file_ = &file;
    try {
        length_ = file.GetLength();
    } catch (const std::exception&) {
        file_ = nullptr;
        return true;
    }
    uint8_t header[12];
    if (!read_at(0, header, sizeof header) || read_le32(header) != fourcc_le("RIFF")) {
        file_ = nullptr;
        return true;
    }
    const uint32_t size = read_le32(header + 4);
    // The 12 bytes just read prove that length_ is at least 12, so the subtraction cannot wrap. A
    // form shorter than the file passes, and the bytes after it are not walked.
    if (size < 4 || size > length_ - 8) {
        problem_ = CString::Formatted("damaged: cut short (its form claims %llu bytes, the file holds %llu)",
                                      static_cast<unsigned long long>(size) + 8,
                                      static_cast<unsigned long long>(length_));
        file_ = nullptr;
        return true;
    }
    depth_ = 0;
    levels_[0] = {read_le32(header + 8), 12, 8ull + size};
    form_type = levels_[0].type;
    return false;
}

namespace {
// A chunk id as text; bytes that print as nothing show as '?'.
CString fourcc_text(uint32_t id) {
    char t[5] = {};
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(id >> (8 * i) & 0xFF);
        t[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    return t;
}
} // namespace

bool CRiffFile::damaged(uint32_t id, const char* why) {
    problem_ = "damaged at chunk '" + fourcc_text(id) + "': " + why;
    return false;
}

bool CRiffFile::take(const riff_match& m, uint32_t id, uint32_t size, uint64_t data) {
    // Count and offset are set before any data is read, so they can be relied on only when the
    // whole walk succeeds.
    if (m.count) *m.count = size / m.element_size;
    if (m.offset) *m.offset = static_cast<uint32_t>(data);
    if (!m.destination) return true;
    read_total_ += size;
    // Checked before allocating, so an oversized chunk costs no memory. Chunks that are only
    // located do not count towards the total.
    if (read_total_ > read_limit_) {
        too_large_ = true;
        problem_ = CString::Formatted("%llu bytes of records, above the limit of %llu bytes",
                                      static_cast<unsigned long long>(read_total_),
                                      static_cast<unsigned long long>(read_limit_));
        return false;
    }
    // An empty chunk still gets a one-byte buffer, so its destination is not null.
    auto* buffer = new (std::nothrow) uint8_t[size == 0 ? 1 : size];
    if (!buffer || !read_at(data, buffer, size)) {
        delete[] buffer;
        return damaged(id, "it cannot be read");
    }
    delete[] *m.destination; // a second chunk of the kind replaces the first
    *m.destination = buffer;
    return true;
}

bool CRiffFile::ReadChunks() {
    if (!file_) return true;
    bool failed = false;
    read_total_ = 0;
    problem_ = CString();
    too_large_ = false;
    uint64_t pos = levels_[0].first;
    for (;;) {
        const level& cur = levels_[depth_];
        // Fewer than 8 bytes cannot hold a chunk header, so such a tail ends the level. The
        // position may be one past the end when an odd last chunk has no pad byte inside its list.
        if (pos > cur.end || cur.end - pos < 8) {
            if (depth_ == 0) break;
            // The list's type takes 4 bytes, so the children's span has the same parity as the
            // list's size: children from 112 to 123 span 11 bytes, and the walk resumes at 124.
            pos = cur.end + ((cur.end - cur.first) & 1); // the pad byte of an odd LIST
            --depth_;
            continue;
        }
        uint8_t header[8];
        if (!read_at(pos, header, sizeof header)) {
            failed = !damaged(cur.type, "a chunk header cannot be read");
            break;
        }
        const uint32_t id = read_le32(header);
        const uint32_t size = read_le32(header + 4);
        const uint64_t data = pos + 8;
        if (size > cur.end - data) {
            failed = !damaged(id, "it runs past the end of its list");
            break;
        }
        if (id == fourcc_le("LIST")) {
            uint8_t type[4];
            if (size < 4 || !read_at(data, type, 4)) {
                failed = !damaged(id, "a list without its type");
                break;
            }
            if (depth_ + 1 >= max_levels) {
                failed = !damaged(read_le32(type), "lists nest too deep");
                break;
            }
            levels_[++depth_] = {read_le32(type), data + 4, data + size};
            pos = data + 4;
            continue;
        }
        // Searched from the back, so of two requests for the same chunk only the later one is
        // served.
        for (auto m = matches_.rbegin(); m != matches_.rend(); ++m) {
            if (m->list_type == cur.type && m->chunk_id == id) {
                if (!take(*m, id, size, data)) failed = true;
                break;
            }
        }
        if (failed) break;
        // Chunks start at even distances: 5 bytes of data at 108 put the next header at 114.
        pos = data + size + (size & 1);
    }
    file_ = nullptr;
    return failed;
}
