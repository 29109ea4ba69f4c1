/*
 * Keeps a logical description together with the face found for it. Both creating methods end in
 * CreateFontIndirect, and face_ alone decides whether the font counts as made.
 */
#include "framework/gui/CFont.h"

#include "framework/gui/font_face.h"
#include "framework/gui/font_system.h"

#include <cstring>

bool CFont::CreateFontIndirect(const LOGFONT* lf) {
    // The old face goes first, so a failed call leaves the font empty, not with its former face.
    face_.reset();
    if (!lf) return false;
    logical_ = *lf;
    // At most 31 bytes, never half a character.
    size_t n = strnlen(lf->lfFaceName, 31);
    while (n > 0 && (uint8_t(lf->lfFaceName[n]) & 0xC0) == 0x80) --n;
    // Clearing the tail ends the name and drops a split character: a two-byte one at bytes 30 and
    // 31 moves n back to 30, so neither byte stays.
    std::memset(logical_.lfFaceName + n, 0, sizeof logical_.lfFaceName - n);
    face_ = qv::gui::find_font_face(logical_);
    return face_ != nullptr;
}

bool CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision,
                       BYTE quality, BYTE pitch_and_family, const char* face_name) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strike_out;
    lf.lfCharSet = char_set;
    lf.lfOutPrecision = out_precision;
    lf.lfClipPrecision = clip_precision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitch_and_family;
    // The name starts all zero and byte 31 is not written, so it stays terminated.
    if (face_name) std::strncpy(lf.lfFaceName, face_name, 31);
    return CreateFontIndirect(&lf);
}

bool CFont::DeleteObject() {
    bool was = face_ != nullptr;
    face_.reset();
    return was;
}

bool CFont::GetLogFont(LOGFONT* lf) const {
    if (!face_ || !lf) return false;
    *lf = logical_;
    return true;
}
