/*
 * Reads and writes one font category and looks its font up in the registry's cache at each
 * request, holding no font itself.
 */
#include "panel/SkinFontInfo.h"

#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "panel/FontCache.h"
#include "panel/SkinRegistry.h"

QV_IMPLEMENT_SERIAL(SkinFontInfo, CObject, 1)

void SkinFontInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << name << family << size << colour << background << flags;
        return;
    }
    ar >> name >> family >> size >> colour;
    // Older archives leave both fields alone, so a new object keeps -1 and 0.
    if (document_file_version() > 95129) ar >> background >> flags;
}

std::shared_ptr<CFont> SkinFontInfo::GetFont() const {
    std::shared_ptr<FontCache> f = SkinRegistry::Instance().GetFontCache(*this);
    // Points at the font but shares ownership of the whole cache entry.
    return std::shared_ptr<CFont>(f, &f->font);
}

CSize SkinFontInfo::GetCharSize() const {
    std::shared_ptr<FontCache> f = SkinRegistry::Instance().GetFontCache(*this);
    return {f->average_width, f->average_height};
}

const SkinFontInfo& SkinFontInfo::Default() {
    static const SkinFontInfo d("", "Arial", 12, 0xFFFFFF);
    return d;
}
