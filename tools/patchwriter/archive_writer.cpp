/*
 * Builds an object archive in memory, numbering classes and objects as it writes so that later
 * tags can refer back to them. The size of is_object_ is the next free index, and its flags tell
 * object indices from class indices. Callers begin an object, write its data through the same
 * CArchive, and call finish once at the end.
 */
#include "tools/patchwriter/archive_writer.h"

#include <cstdlib>
#include <memory>

namespace qv::patch {

// Slot 0 is filled here, so real indices start at 1.
archive_writer::archive_writer() : file_(1024), ar_(&file_, CArchive::store) {
    is_object_.push_back(false);
}

uint32_t archive_writer::take_index(bool is_object) {
    uint32_t index = static_cast<uint32_t>(is_object_.size());
    if (index > max_index)
        throw writer_error("the archive would need more than " + std::to_string(max_index) +
                           " classes and objects (the 32-bit tag form), which this writer does not produce");
    is_object_.push_back(is_object);
    return index;
}

// In a fresh archive the first object's class takes index 1 and the object 2; a second object of
// that class writes tag 0x8001 and takes 3.
uint32_t archive_writer::new_object(std::string_view class_name, uint16_t schema) {
    if (class_name.empty() || class_name.size() > 0xFFFF) throw writer_error("bad class name");
    auto it = classes_.find(class_name);
    if (it == classes_.end()) {
        uint32_t ci = take_index(false);
        classes_.emplace(std::string(class_name), class_entry{ci, schema});
        ar_ << uint16_t(0xFFFF) << schema << static_cast<uint16_t>(class_name.size());
        ar_.Write(class_name.data(), class_name.size());
    } else {
        if (it->second.schema != schema)
            throw writer_error("class " + std::string(class_name) + " used with schemas " +
                               std::to_string(it->second.schema) + " and " + std::to_string(schema));
        ar_ << static_cast<uint16_t>(0x8000 | it->second.index);
    }
    return take_index(true);
}

void archive_writer::back_reference(uint32_t object_index) {
    if (object_index == 0 || object_index >= is_object_.size() || !is_object_[object_index])
        throw writer_error("back-reference to index " + std::to_string(object_index) +
                           ", which is no object");
    ar_ << static_cast<uint16_t>(object_index);
}

std::vector<uint8_t> archive_writer::finish() {
    if (finished_) throw writer_error("the archive is already finished");
    finished_ = true;
    // Closing flushes the archive's buffer into file_, so the length must be read after it and
    // before Detach gives the block away.
    ar_.Close();
    size_t n = static_cast<size_t>(file_.GetLength());
    std::unique_ptr<uint8_t, decltype(&std::free)> block(file_.Detach(), &std::free);
    return std::vector<uint8_t>(block.get(), block.get() + n);
}

} // namespace qv::patch
