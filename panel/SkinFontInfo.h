#pragma once
// One font category of a skin: the face, size, colours and style a widget
// draws its text with. Colours are COLORREFs (red in the low byte); a
// background of -1 means none. UI thread.

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/geometry.h"

#include <cstdint>
#include <memory>

class CFont;

class SkinFontInfo : public CObject {
    QV_DECLARE_SERIAL(SkinFontInfo)

public:
    enum : uint32_t {
        flag_centre = 0x08,
        flag_right = 0x10,
        flag_underline = 0x40,
        flag_bold = 0x80,
        flag_light = 0x100,
        flag_italic = 0x200,
    };

    SkinFontInfo() = default;
    SkinFontInfo(const CString& name, const CString& family, int32_t size, int32_t colour)
        : name(name), family(family), size(size), colour(colour) {}

    // Reads name, family, size and colour, and from version 95130 the
    // background and flags; writes all six.
    void Serialize(CArchive& ar) override;

    // The shared font of (family, size) from the registry's font cache; the
    // pointer keeps it alive after the cache lets it go.
    std::shared_ptr<CFont> GetFont() const;
    // The font's average character width and height.
    CSize GetCharSize() const;

    // The category every name a skin does not define gets: Arial 12, white,
    // no background, no flags.
    static const SkinFontInfo& Default();

    CString name;
    CString family = "Arial";
    int32_t size = 12;
    int32_t colour = 0xFFFFFF;
    int32_t background = -1;
    uint32_t flags = 0;
};
