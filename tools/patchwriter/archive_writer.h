#pragma once
// Writes object archives in the form the framework's CArchive reads:
// primitives and texts through a storing CArchive, and object records with
// the same index space as the reader (classes and objects share indices from
// 1; a new object takes its index before its data is written). Only 16-bit
// tags are written: an archive that would need the 32-bit tag form is
// refused with writer_error.

#include "framework/CArchive.h"
#include "framework/CFile.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::patch {

class writer_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class archive_writer {
public:
    // Indices beyond this one would need the 32-bit tag form.
    static constexpr uint32_t max_index = CArchive::max_short_index;

    archive_writer();

    CArchive& ar() { return ar_; }
    void int32(int32_t v) { ar_ << v; }
    void int16(int16_t v) { ar_ << v; }
    void uint16(uint16_t v) { ar_ << v; }
    void byte(uint8_t v) { ar_ << v; }
    void boolean(bool v) { ar_ << v; }
    void float32(float v) { ar_ << v; }
    void float64(double v) { ar_ << v; }
    void text(const CString& s) { ar_ << s; }
    void bytes(const void* data, size_t n) { ar_.Write(data, n); }
    void rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        ar_ << left << top << right << bottom;
    }
    void count(uint32_t n) { ar_.WriteCount(n); }

    void null_object() { ar_ << uint16_t(0); }
    // Writes the class record on the class's first use (a class reference
    // after that) and gives the new object its index, which is returned. The
    // object's data follows. A class keeps the schema of its first use.
    uint32_t new_object(std::string_view class_name, uint16_t schema);
    // A reference to an object already begun.
    void back_reference(uint32_t object_index);

    // Ends the archive and answers its bytes.
    std::vector<uint8_t> finish();

private:
    uint32_t take_index(bool is_object);

    CMemFile file_;
    CArchive ar_;
    struct class_entry {
        uint32_t index;
        uint16_t schema;
    };
    std::map<std::string, class_entry, std::less<>> classes_;
    std::vector<bool> is_object_; // by index; entry 0 is the null reference
    bool finished_ = false;
};

} // namespace qv::patch
