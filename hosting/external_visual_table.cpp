/*
 * Two tables trade pointers for positive numbers, and 0 stands for a null pointer in both. Visual
 * numbers come from a counter that forget leaves alone, while font handles are positions in a
 * vector that only grows.
 */
#include "hosting/external_visual_table.h"

#include <algorithm>

int32_t external_visual_table::id_of(CVisualOb* visual) {
    if (!visual) return 0;
    for (const auto& [id, v] : by_id_)
        if (v == visual) return id;
    by_id_.emplace(++last_, visual);
    return last_;
}

CVisualOb* external_visual_table::find(intptr_t id) const {
    // The range is checked before narrowing: 4294967297 would otherwise become 1 and find the
    // first visual.
    auto it = id > 0 && id <= INT32_MAX ? by_id_.find(static_cast<int32_t>(id)) : by_id_.end();
    return it == by_id_.end() ? nullptr : it->second;
}

void external_visual_table::forget(CVisualOb* visual) {
    std::erase_if(by_id_, [visual](const auto& entry) { return entry.second == visual; });
}

int32_t external_font_table::handle_of(const CString& family, int32_t size, std::shared_ptr<CFont> font) {
    if (!font) return 0;
    auto it = std::find_if(fonts_.begin(), fonts_.end(),
                           [&](const entry& e) { return e.size == size && e.family == family; });
    // Appending leaves earlier handles valid; a font passed for a known face and size is not kept.
    if (it == fonts_.end()) it = fonts_.insert(fonts_.end(), entry{family, size, std::move(font)});
    return static_cast<int32_t>(it - fonts_.begin()) + 1;
}

CFont* external_font_table::find(intptr_t handle) const {
    if (handle <= 0 || handle > static_cast<intptr_t>(fonts_.size())) return nullptr;
    return fonts_[static_cast<size_t>(handle - 1)].font.get();
}
