#include "panel/SkinInfo.h"

#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/input_file.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "panel/FontCache.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinRegistry.h"
#include "panel/built_in_pictures.h"
#include "panel/skin_paths.h"

QV_IMPLEMENT_DYNAMIC(SkinInfo, CObject)

SkinInfo::SkinInfo(SkinRegistry* registry, const CString& name, int index)
    : SkinInfo(registry, name, index, registry ? registry->ReadFontFile(name) : decltype(categories_)()) {}

SkinInfo::SkinInfo(SkinRegistry* registry, const CString& name, int index,
                   std::vector<std::unique_ptr<SkinFontInfo>> categories)
    : name_(name), index_(index), registry_(registry), categories_(std::move(categories)) {}

SkinInfo::~SkinInfo() {
    categories_.clear();
    for (SkinBitmapRef& r : images_) r.Release();
}

std::unique_ptr<SkinInfo> SkinInfo::MakeBuiltIn(SkinRegistry* registry) {
    // The face and size of the default category, the text dark: a panel
    // without a background picture is white. "tty" stays white, for the
    // faces that draw it on black.
    decltype(categories_) categories;
    for (const char* name : {"control_label", "switch_label", "selector_text", "panel_group", "normal", "heading 1",
                             "heading 2", "heading 3", "user 1", "user 2", "user 3"}) {
        const SkinFontInfo& d = SkinFontInfo::Default();
        categories.push_back(std::make_unique<SkinFontInfo>(name, d.family, d.size, built_in_text_colour));
    }
    auto s = std::make_unique<SkinInfo>(registry, "default", 0, std::move(categories));
    s->built_in_ = true;
    return s;
}

void SkinInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::writeOnly, "skins are only read");
    ar >> name_;
    std::vector<SkinBitmapRef> read;
    while (CObject* o = ar.ReadObject(CAnimBitmap::ThisClass())) {
        auto* image = dynamic_cast<CAnimBitmap*>(o);
        if (!image) {
            delete o;
            throw CArchiveException(CArchiveException::badClass, "a skin holds an object that is no image");
        }
        read.emplace_back(image);
    }
    const uint32_t n = ar.ReadCount(2);
    std::vector<std::unique_ptr<SkinFontInfo>> categories;
    for (uint32_t i = 0; i < n; ++i) {
        auto* c = static_cast<SkinFontInfo*>(ar.ReadObject(SkinFontInfo::ThisClass()));
        if (c) categories.emplace_back(c);
    }
    std::lock_guard<std::mutex> g(images_lock_);
    for (SkinBitmapRef& r : read) images_.push_back(r);
    for (auto& c : categories) categories_.push_back(std::move(c));
}

int SkinInfo::GetImageCount() const {
    std::lock_guard<std::mutex> g(images_lock_);
    return static_cast<int>(images_.size());
}

SkinBitmapRef SkinInfo::GetBitmap(const CString& name, int kind) {
    const CString key = strip_extension(name);
    std::lock_guard<std::mutex> g(images_lock_);
    for (const SkinBitmapRef& r : images_) {
        if (r->name != key || r->kind != kind) continue;
        r->DecodeStored(); // a picture the patch carries is decoded at its first use
        if (r->HasPixels()) return r;
        // A stored image that gave no pixels is said at its first use.
        if (!r->problem.IsEmpty()) {
            say_unusable(r->name + " (stored in the patch): " + r->problem);
            r->problem = CString();
        }
        return SkinBitmapRef();
    }
    SkinBitmapRef image(new CAnimBitmap(key, kind));
    if (built_in_) load_built_in_picture(*image.get(), key);
    else load_image(*image.get(), name);
    images_.push_back(image);
    return image->HasPixels() ? image : SkinBitmapRef();
}

void SkinInfo::say_unusable(const CString& what) {
    qv::message_box("Error Loading Image.  " + what, "Corvalune", qv::MB_OK);
}

namespace {
// The file of an image name without a usable extension: the ".png" when
// something of that name is there (a FIFO too, so that it is said), else
// the ".bmp".
CString image_file(const CString& file) {
    if (!file_extension(file).IsEmpty() && qv::probe_input(file) != qv::file_refusal::missing) return file;
    const CString base = strip_extension(file);
    return qv::probe_input(base + ".png") != qv::file_refusal::missing ? base + ".png" : base + ".bmp";
}
} // namespace

void SkinInfo::load_image(CAnimBitmap& image, const CString& name) const {
    const CString folder = registry_ ? registry_->GetSkinsFolder() : CString();
    CString relative;
    const bool name_ok = skin_relative_path(name, relative);
    CString tried = name;
    CString skin = name_;
    // A file that is there but cannot be used is said, with why, even when
    // the default skin's stands in for it; a missing one only when nothing
    // was found at all.
    qv::file_refusal refused;
    bool found = false;
    while (true) {
        CString skin_folder;
        const bool skin_ok = skin == "global" || skin_relative_path(skin, skin_folder);
        if (!folder.IsEmpty() && name_ok && !relative.IsEmpty() && skin_ok) {
            CString file = folder;
            if (skin != "global" && !skin_folder.IsEmpty()) file += skin_folder + "\\";
            file += relative;
            file = image_file(file);
            qv::file_refusal why;
            const bool failed = image.LoadWithMetadata(file, &why);
            if (why.why != qv::file_refusal::none && why.why != qv::file_refusal::missing && !refused)
                refused = why;
            if (!failed) {
                found = true;
                break;
            }
            tried = file;
        }
        if (skin == "default") break;
        skin = "default";
    }
    // Last, the built-in skin's picture of that name, when it has one.
    const bool built_in = !found && load_built_in_picture(image, strip_extension(name));
    if (refused)
        say_unusable(refused.text());
    else if (!built_in && !image.HasPixels())
        qv::message_box(CString::Formatted("Error Loading Image.  Check this file exists: %s",
                                           qv::native_path(tried).c_str()),
                        "Corvalune", qv::MB_OK);
}

const SkinFontInfo& SkinInfo::GetFontInfo(const CString& name) const {
    for (const auto& c : categories_)
        if (c->name == name) return *c;
    return SkinFontInfo::Default();
}

const SkinFontInfo& SkinInfo::GetFontInfoByNumber(int n) const {
    static const char* const names[] = {"normal", "heading 1", "heading 2", "heading 3", "user 1", "user 2", "user 3"};
    return GetFontInfo(n >= 1 && n <= 6 ? names[n] : names[0]);
}

std::shared_ptr<CFont> SkinInfo::GetCategoryFont(const CString& name) const {
    SkinRegistry& r = registry_ ? *registry_ : SkinRegistry::Instance();
    std::shared_ptr<FontCache> f = r.GetFontCache(GetFontInfo(name));
    return std::shared_ptr<CFont>(f, &f->font);
}

CString GetFontCategoryList() {
    return "Normal,Heading 1,Heading 2,Heading 3,User 1, User 2, User 3";
}
