/*
 * Keeps one list of skins and a small cache of fonts for callers on several threads. The list is
 * filled by scanning a folder or by reading an archive; both ways build their skins in a local
 * vector and take the lock just to merge or swap, so slow file work holds up no lookup. The mutex
 * is not recursive, so code holding it must not call a method that locks it again. Lookups hand
 * out raw pointers into the list, which stay good until the next scan replaces it.
 */
#include "panel/SkinRegistry.h"

#include "document/document_file_version.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/diagnostic_log.h"
#include "framework/gui/font_system.h"
#include "framework/input_file.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/utf8_path.h"
#include "panel/FontCache.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/skin_font_file.h"

#include <algorithm>
#include <filesystem>

namespace {

// Each skin owns its categories through unique_ptr, so one set read from a file has to be
// duplicated per skin. The fields the constructor does not take are copied by hand.
std::unique_ptr<SkinFontInfo> copy_of(const SkinFontInfo& c) {
    auto n = std::make_unique<SkinFontInfo>(c.name, c.family, c.size, c.colour);
    n->background = c.background;
    n->flags = c.flags;
    return n;
}

CString lower(CString s) {
    s.MakeLower();
    return s;
}

} // namespace

SkinRegistry& SkinRegistry::Instance() {
    static SkinRegistry registry;
    return registry;
}

// built_in_ is the last member declared, so the lists and the mutex already exist when MakeBuiltIn
// receives this.
SkinRegistry::SkinRegistry() : built_in_(SkinInfo::MakeBuiltIn(this)) {}

SkinRegistry::~SkinRegistry() {
    fonts_.clear();
    skins_.clear();
}

void SkinRegistry::SetSkinsFolder(const CString& folder) {
    CString f = folder;
    f.Replace('/', '\\');
    // Callers append names directly: "C:/skins" becomes "C:\skins\". An empty folder stays empty,
    // because that is the sign for reading no files.
    if (!f.IsEmpty() && f[f.GetLength() - 1] != '\\') f += '\\';
    std::lock_guard<std::mutex> g(lock_);
    folder_ = f;
}

CString SkinRegistry::GetSkinsFolder() const {
    std::lock_guard<std::mutex> g(lock_);
    return folder_;
}

std::vector<std::unique_ptr<SkinFontInfo>> SkinRegistry::ReadFontFile(const CString& skin_name) const {
    const CString folder = GetSkinsFolder();
    if (folder.IsEmpty()) return {};
    const auto families = [] { return qv::gui::font_families(); };
    qv::file_refusal why;
    auto categories = read_skin_font_file(folder + skin_name + "\\global.txt", families, &why);
    // Only a missing file leads to the default skin's; one that exists but is refused is reported
    // below instead of being quietly replaced. Both reads share why, so the report concerns the
    // file tried last.
    if (why.why == qv::file_refusal::missing)
        categories = read_skin_font_file(folder + "default\\global.txt", families, &why);
    // A file there that cannot be read gives no categories, said once.
    if (why && why.why != qv::file_refusal::missing) {
        bool first;
        {
            std::lock_guard<std::mutex> g(lock_);
            // The insert succeeds for one caller per path, even when threads race. The lock ends
            // with this block, since the message box may wait for the user.
            first = refused_logged_.insert(why.path).second;
        }
        if (first)
            qv::message_box("Can't read the skin's font settings. (" + why.text() + ")", "Corvalune",
                            qv::MB_OK | qv::MB_ICONWARNING);
    }
    return categories;
}

void SkinRegistry::LoadSkins(CArchive& ar) {
    // Documents up to version 58 store no count and hold exactly one skin.
    int32_t count = 1;
    if (document_file_version() > 58) {
        ar >> count;
        if (count < 1) return;
    }
    // A stored skin takes at least its name, the null reference ending its
    // images and its category count.
    ar.EnsureAvailable(static_cast<uint64_t>(count), 5);
    // Read once for the whole block; every stored skin then gets its own copies.
    const std::vector<std::unique_ptr<SkinFontInfo>> from_file = ReadFontFile("");
    std::vector<std::unique_ptr<SkinInfo>> read;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<std::unique_ptr<SkinFontInfo>> categories;
        for (const auto& c : from_file) categories.push_back(copy_of(*c));
        // The file's categories are in place before Serialize runs, so those from the archive join
        // an already filled skin.
        read.push_back(std::make_unique<SkinInfo>(this, "", 0, std::move(categories)));
        read.back()->Serialize(ar);
    }
    // An error thrown by the archive leaves before this point, so skins_ changes only after the
    // whole block has been read.
    std::lock_guard<std::mutex> g(lock_);
    for (auto& s : read) {
        // The test sees skins added earlier in this loop too: of "Blue" and "blue" in one
        // document, the first is kept.
        const bool known = std::any_of(skins_.begin(), skins_.end(), [&](const std::unique_ptr<SkinInfo>& k) {
            return k->GetName().CompareNoCase(s->GetName()) == 0;
        });
        if (!known) skins_.push_back(std::move(s));
    }
}

void SkinRegistry::ScanSkinFolder() {
    const CString folder = GetSkinsFolder();
    std::vector<std::unique_ptr<SkinInfo>> fresh;
    fresh.push_back(std::make_unique<SkinInfo>(this, "global", 0));
    if (!folder.IsEmpty()) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(qv::utf8_path(qv::native_path(folder)), ec))
            if (e.is_directory(ec)) names.push_back(qv::utf8_text(e.path().filename()));
        if (ec)
            qv::message_box("Error: Can't find the default skin directory.  You may need to re-install Corvalune.  " +
                                folder + "*.*",
                            "Corvalune", qv::MB_ICONWARNING);
        // Directory order is unspecified, so sorting makes the indices repeatable. They start at
        // 1, as "global" holds 0, and match the positions in skins_.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            fresh.push_back(std::make_unique<SkinInfo>(this, CString(n), static_cast<int>(fresh.size())));
    }
    std::lock_guard<std::mutex> g(lock_);
    // The old skins end up in fresh, which was declared before the guard, so they are destroyed
    // after the lock is released. Pointers handed out earlier are dead from then on.
    skins_.swap(fresh);
    // A name the new list lacks is logged again.
    missing_logged_.clear();
}

SkinInfo* SkinRegistry::FindSkin(const CString& name) {
    std::lock_guard<std::mutex> g(lock_);
    SkinInfo* fallback = nullptr;
    for (const auto& s : skins_) {
        // One pass does both jobs: a match returns at once, while each "default" met on the way
        // replaces the fallback.
        if (s->GetName().CompareNoCase(name) == 0) return s.get();
        if (s->GetName().CompareNoCase("default") == 0) fallback = s.get();
    }
    if (!fallback && !skins_.empty()) fallback = skins_.front().get();
    if (!fallback) return built_in_.get();
    // Lower case makes "Blue" and "BLUE" count as one missing name. The built-in skin was returned
    // above, so an empty registry logs nothing.
    if (missing_logged_.insert(lower(name)).second)
        qv::log_line(CString::Formatted("Can't find skin '%s'. Using %s", name.c_str(), fallback->GetName().c_str()));
    return fallback;
}

SkinInfo* SkinRegistry::GetSkinByIndex(int i) {
    {
        // This scope frees the lock before FindSkin takes it again; holding on would deadlock.
        std::lock_guard<std::mutex> g(lock_);
        if (i >= 0 && static_cast<size_t>(i) < skins_.size()) return skins_[static_cast<size_t>(i)].get();
    }
    return FindSkin("default");
}

int SkinRegistry::GetSkinCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(skins_.size());
}

std::vector<CString> SkinRegistry::GetSkinNames() const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<CString> names;
    for (const auto& s : skins_) names.push_back(s->GetName());
    return names;
}

// Colour plays no part in the match, so categories differing only in that share a font. A hit does
// not move the entry forward: eviction goes by age, not by last use.
std::shared_ptr<FontCache> SkinRegistry::GetFontCache(const SkinFontInfo& c) {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& f : fonts_)
        if (f->family == c.family && f->size == c.size) return f;
    // With 11 fonts cached the last is dropped before the new one goes in front. Holders of the
    // dropped font keep it alive through their shared_ptr.
    if (fonts_.size() >= max_cached_fonts) fonts_.pop_back();
    fonts_.insert(fonts_.begin(), std::make_shared<FontCache>(c));
    return fonts_.front();
}

int SkinRegistry::GetCachedFontCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(fonts_.size());
}
