#pragma once
// One skin: a named look of the panel, with its images (loaded once per
// name and kind, failures remembered too) and its font categories. Skins
// live in the process-wide registry; their images and categories are
// shared by every instance of the plug-in, so the image cache has a lock.
// The categories never change once the skin is registered.

#include "framework/CObject.h"
#include "framework/CString.h"
#include "panel/SkinBitmapRef.h"

#include <memory>
#include <mutex>
#include <vector>

class CFont;
class SkinFontInfo;
class SkinRegistry;

class SkinInfo : public CObject {
    QV_DECLARE_DYNAMIC(SkinInfo)

public:
    // Reads the skin's "global.txt" (or the default skin's) from the
    // registry's skins folder; nothing without a skins folder.
    SkinInfo(SkinRegistry* registry, const CString& name, int index);
    // A skin with these categories, no file read.
    SkinInfo(SkinRegistry* registry, const CString& name, int index,
             std::vector<std::unique_ptr<SkinFontInfo>> categories);
    ~SkinInfo() override;
    SkinInfo(const SkinInfo&) = delete;
    SkinInfo& operator=(const SkinInfo&) = delete;

    // Loading: the stored skin (name, images up to a null reference, then
    // the font categories), the categories added after those it has.
    void Serialize(CArchive& ar) override;

    // The image of that name (its extension dropped) and kind (0 colour, 1
    // grey): from the images the patch carries, else from the skin's folder
    // in the skins folder, else from "default"'s, else the built-in skin's
    // picture of that name (panel/built_in_pictures.h); empty when it
    // cannot be loaded, which is said once ("Error Loading Image.  Check
    // this file exists: ..."), as is, with why, a file or stored image
    // there that cannot be used (not a regular file, beyond the picture
    // bounds, not decoded: "Error Loading Image.  PATH: why"), even when
    // the built-in picture stands in for it.
    SkinBitmapRef GetBitmap(const CString& name, int kind);

    // The first category of exactly that name, else the default category.
    const SkinFontInfo& GetFontInfo(const CString& name) const;
    // 1..3 "heading 1..3", 4..6 "user 1..3", others "normal".
    const SkinFontInfo& GetFontInfoByNumber(int n) const;
    std::shared_ptr<CFont> GetCategoryFont(const CString& name) const;

    const CString& GetName() const { return name_; }
    int GetIndex() const { return index_; }
    int GetCategoryCount() const { return static_cast<int>(categories_.size()); }
    const SkinFontInfo& GetCategory(int i) const { return *categories_[static_cast<size_t>(i)]; }
    // Images of every name and kind asked for or stored, failed ones too.
    int GetImageCount() const;

    // The skin of an empty registry, "default": the built-in pictures, the
    // text categories of labels, switches, list selectors, panel groups
    // and text modules ("control_label", "switch_label", "selector_text",
    // "panel_group", "normal", "heading 1..3", "user 1..3") in the default
    // category's face and size but dark
    // (built_in_text_colour), no files.
    static std::unique_ptr<SkinInfo> MakeBuiltIn(SkinRegistry* registry);
    static constexpr int32_t built_in_text_colour = 0x281E1A; // RGB(26, 30, 40)

private:
    // Loads a new image from the skins folder; one that cannot be found,
    // or is there but cannot be used, is said, with why.
    void load_image(CAnimBitmap& image, const CString& name) const;
    // "Error Loading Image.  " and what is wrong.
    static void say_unusable(const CString& what);

    CString name_;
    int index_ = 0;
    SkinRegistry* registry_;
    bool built_in_ = false;
    mutable std::mutex images_lock_;
    std::vector<SkinBitmapRef> images_;
    std::vector<std::unique_ptr<SkinFontInfo>> categories_;
};

// The choice list of category numbers: "Normal,Heading 1,Heading 2,Heading
// 3,User 1, User 2, User 3" (item i is number i).
CString GetFontCategoryList();
