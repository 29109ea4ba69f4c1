/*
 * Turns a logical font into a loaded face through a private fontconfig configuration. The
 * configuration and the FreeType library are made on first need and kept in one static state, next
 * to a cache of the faces in use. A request is matched to a font file first, and the cache is then
 * searched by that file, its index, the height and the line styles. Naming another configuration
 * file drops the configuration and the cache, and the next request loads anew.
 */
#include "framework/gui/font_system.h"

#include "framework/gui/CFont.h"
#include "framework/gui/font_library.h"
#include "framework/gui/freetype_face.h"
#include "framework/message_box.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace qv::gui {

namespace {

using face_key = std::tuple<std::string, int, int, bool, bool>;

// The cache holds weak pointers, so a face lives only as long as its users hold it. Dropping the
// configuration forgets the faces without destroying those still held, and leaves the library in
// place.
struct font_state {
    CString file;
    FcConfig* config = nullptr;
    std::shared_ptr<font_library> lib;
    std::map<face_key, std::weak_ptr<freetype_face>> faces;

    ~font_state() { drop_config(); }
    void drop_config() {
        if (config) FcConfigDestroy(config);
        config = nullptr;
        faces.clear();
    }
};

font_state& state() {
    static font_state s;
    return s;
}

// The fonts of the file's <dir> entries are added one by one: building the
// configuration's font list would try to write fontconfig caches.
void add_font_files(FcConfig* config) {
    FcStrList* dirs = FcConfigGetFontDirs(config);
    std::vector<std::string> files;
    while (FcChar8* d = FcStrListNext(dirs)) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(reinterpret_cast<const char*>(d), ec))
            if (e.is_regular_file(ec)) files.push_back(e.path().string());
    }
    FcStrListDone(dirs);
    // Directory order is unspecified; sorting adds the fonts in the same order on each run.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str()));
}

FcConfig* config() {
    font_state& s = state();
    if (s.config) return s.config;
    if (s.file.IsEmpty()) {
        s.config = FcInitLoadConfigAndFonts(); // a configuration of our own from the system's files
    } else {
        s.config = FcConfigCreate();
        std::error_code ec;
        bool readable = std::filesystem::is_regular_file(s.file.c_str(), ec);
        // s.config is already set here, so a failed file is reported once: later calls return the
        // configuration without fonts, and a call made while the message shows does not load
        // again.
        if (s.config && (!readable || !FcConfigParseAndLoad(s.config, reinterpret_cast<const FcChar8*>(s.file.c_str()), FcFalse))) {
            CString text;
            text.Format("Cannot read the font configuration %s: text will not be drawn.", s.file.c_str());
            message_box(text, "Corvalune", MB_OK | MB_ICONWARNING);
        } else if (s.config) {
            add_font_files(s.config);
        }
    }
    return s.config;
}

std::shared_ptr<font_library> library() {
    font_state& s = state();
    if (!s.lib) s.lib = font_library::make();
    return s.lib;
}

// Reads at most 31 characters, so a name that fills its array without a terminator is still
// bounded.
std::string face_name(const LOGFONT& lf) {
    std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, 31));
    return name.empty() ? std::string("sans-serif") : name;
}

} // namespace

void set_fontconfig_file(const CString& path) {
    font_state& s = state();
    // The same path is loaded again only if no configuration exists yet.
    if (s.file == path && s.config) return;
    s.drop_config();
    s.file = path;
}

CString fontconfig_file() { return state().file; }

std::vector<CString> font_families() {
    std::vector<CString> out;
    FcConfig* c = config();
    if (!c) return out;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(c, all, os);
    std::set<std::string> names;
    for (int i = 0; fs && i < fs->nfont; ++i) {
        FcChar8* f = nullptr;
        // A font can carry several family names, often one for each language, so k runs until a
        // lookup fails. The set sorts them and drops repeats.
        for (int k = 0; FcPatternGetString(fs->fonts[i], FC_FAMILY, k, &f) == FcResultMatch; ++k)
            names.insert(reinterpret_cast<const char*>(f));
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(all);
    for (const std::string& n : names) out.emplace_back(n);
    return out;
}

std::shared_ptr<font_face> find_font_face(const LOGFONT& lf) {
    FcConfig* c = config();
    if (!c || lf.lfHeight > max_extent || lf.lfHeight < -max_extent) return nullptr;
    std::string family = face_name(lf);
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, on which 400 becomes 80 and 700 becomes 200. A weight
    // of zero or less counts as 400.
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(lf.lfWeight > 0 ? int(lf.lfWeight) : 400));
    FcPatternAddInteger(p, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: the first applies the configuration's rules,
    // the second fills in what is still unset.
    FcConfigSubstitute(c, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(c, p, &res);
    FcPatternDestroy(p);
    if (!m) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    bool have = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    // file points into the pattern m, so the path is copied before m is destroyed.
    std::string path = have ? reinterpret_cast<const char*>(file) : "";
    FcPatternDestroy(m);
    if (path.empty()) return nullptr;

    // Family, weight and slant act only through the file they led to, so two names that resolve to
    // one file share a face.
    face_key key{path, index, int(lf.lfHeight), lf.lfUnderline != 0, lf.lfStrikeOut != 0};
    font_state& s = state();
    if (auto it = s.faces.find(key); it != s.faces.end())
        if (auto f = it->second.lock()) return f;
    auto f = freetype_face::open(library(), CString(path), index, int(lf.lfHeight), lf.lfUnderline != 0,
                             lf.lfStrikeOut != 0);
    // This also replaces an entry whose face has expired. A failed open is not stored, so the next
    // request tries again.
    if (f) s.faces[key] = f;
    return f;
}

} // namespace qv::gui
