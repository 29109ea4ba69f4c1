#pragma once
// What an external module's GUI instance may name by number: the visuals
// its faces were given and the fonts it was handed. Numbers count from 1
// and are never reused within the module; 0 names nothing. A library never
// sees an address of ours, so a number it got wrong, or one of another
// kind, finds nothing instead of being taken for a visual. UI thread only.

#include "framework/CString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CFont;
class CVisualOb;

class external_visual_table {
public:
    // The visual's number, given now when it has none.
    int32_t id_of(CVisualOb* visual);
    // None for a number not handed out, or of a visual forgotten since.
    CVisualOb* find(intptr_t id) const;
    void forget(CVisualOb* visual);

private:
    std::map<int32_t, CVisualOb*> by_id_;
    int32_t last_ = 0;
};

// Fonts by face and size (as the skins' font cache shares them): asking
// again for the same face and size answers the same handle, so the table
// grows with the faces a skin has, not with the questions.
class external_font_table {
public:
    // The handle of the face and size, the font kept under it when new.
    // No font: 0.
    int32_t handle_of(const CString& family, int32_t size, std::shared_ptr<CFont> font);
    CFont* find(intptr_t handle) const;

private:
    struct entry {
        CString family;
        int32_t size;
        std::shared_ptr<CFont> font;
    };
    std::vector<entry> fonts_; // handle n is entry n - 1
};
