#pragma once
// Fonts from a logical description: the face is found through the layer's
// fonts and drawn by the system's text engine (font_system.h). A font
// that cannot be made stays empty: a device context with it selected draws
// no text and measures every text as 0.

#include "framework/gui/gdi_objects.h"

#include <memory>

struct LOGFONT {
    LONG lfHeight = 0; // negative: the em size in pixels; positive: ascent + descent
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0; // FW_*; 0 is normal
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[32] = {}; // UTF-8, at most 31 bytes
};

struct TEXTMETRIC {
    LONG tmHeight = 0; // ascent + descent
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
};

namespace qv::gui {
class font_face;
}

class CFont : public CGdiObject {
public:
    CFont() : CGdiObject(kind::font) {}
    CFont(CFont&& o) noexcept : CGdiObject(kind::font), face_(std::move(o.face_)), logical_(o.logical_) {}

    // Fails, leaving the font empty, when no face of the configuration can
    // be loaded or the height is beyond 16384 pixels. An unknown face name
    // gets the configuration's sans-serif face. The face name is cut to 31
    // bytes at a character boundary.
    bool CreateFontIndirect(const LOGFONT* lf);
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision,
                    BYTE quality, BYTE pitch_and_family, const char* face_name);
    bool DeleteObject() override;
    bool IsEmpty() const { return !face_; }
    // Answers the logical font it was made from; false when empty.
    bool GetLogFont(LOGFONT* lf) const;

    const std::shared_ptr<qv::gui::font_face>& face() const { return face_; }

private:
    std::shared_ptr<qv::gui::font_face> face_;
    LOGFONT logical_{};
};
