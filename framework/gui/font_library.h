#pragma once
// The layer's FreeType library, kept alive by every face made from it.
// Made without reading the environment's FreeType properties, so text
// renders the same whatever the host process sets.

#include <memory>

namespace qv::gui {

class font_library {
public:
    static std::shared_ptr<font_library> make(); // null when FreeType fails
    ~font_library();
    font_library(const font_library&) = delete;
    font_library& operator=(const font_library&) = delete;
    void* handle() const { return lib_; } // FT_Library

private:
    font_library() = default;
    void* lib_ = nullptr;
    void* memory_ = nullptr; // FT_Memory
};

} // namespace qv::gui
