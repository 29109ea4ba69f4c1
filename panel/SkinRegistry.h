#pragma once
// Every skin the process knows: those of the skins folder and those the
// loaded patches carry, and the fonts their categories share. One per
// process; hosts open instances on several threads at once, so a lock
// guards the lists. Skins live until ScanSkinFolder or the process's end:
// the application scans once, at start-up, before any patch loads.

#include "framework/CString.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CArchive;
class FontCache;
class SkinFontInfo;
class SkinInfo;

class SkinRegistry {
public:
    // The fonts no category holds that stay cached.
    static constexpr size_t max_cached_fonts = 11;

    static SkinRegistry& Instance();
    SkinRegistry();
    ~SkinRegistry();
    SkinRegistry(const SkinRegistry&) = delete;
    SkinRegistry& operator=(const SkinRegistry&) = delete;

    // The folder with one sub-folder per skin (a document path; a
    // separator is added). Empty: no file is read, only what patches carry.
    void SetSkinsFolder(const CString& folder);
    CString GetSkinsFolder() const;

    // The skin block of a document being read: each stored skin whose name
    // (any case) is not registered yet is added, with the categories of
    // the skins folder's "global.txt" before its own. Nothing is added when
    // the block is damaged (the archive's error propagates).
    void LoadSkins(CArchive& ar);
    // The skins folder's skins afresh: "global" (its images in the folder
    // itself) first, then one per sub-folder by name.
    void ScanSkinFolder();

    // The skin of that name (any case); else the last "default", else the
    // first skin, logging "Can't find skin '...'. Using ..." once per name;
    // on an empty registry a built-in "default" with no images or
    // categories, which is not in the list. Never null.
    SkinInfo* FindSkin(const CString& name);
    // The skin at i, else FindSkin("default").
    SkinInfo* GetSkinByIndex(int i);
    int GetSkinCount() const;
    std::vector<CString> GetSkinNames() const;

    // The font of the category's (family, size), made on a miss; the
    // newest first, the oldest going beyond max_cached_fonts.
    std::shared_ptr<FontCache> GetFontCache(const SkinFontInfo& category);
    int GetCachedFontCount() const;

    // The categories of a skin's "global.txt", else (none of that name) of
    // "default"'s. A file there that is not a regular file, or cannot be
    // read, gives none: said once per file.
    std::vector<std::unique_ptr<SkinFontInfo>> ReadFontFile(const CString& skin_name) const;

private:
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<SkinInfo>> skins_;
    std::vector<std::shared_ptr<FontCache>> fonts_;
    std::set<CString> missing_logged_; // lower case
    mutable std::set<CString> refused_logged_; // font files said
    CString folder_;
    std::unique_ptr<SkinInfo> built_in_;
};
