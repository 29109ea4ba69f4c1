// Text until the Windows editor brings its engine: no face loads, so text
// draws nothing and measures 0, as a font that cannot load does everywhere.

#include "framework/gui/font_face.h"
#include "framework/gui/font_library.h"
#include "framework/gui/font_system.h"

namespace qv::gui {

namespace {
CString& configuration_file() {
    static CString file;
    return file;
}
} // namespace

std::shared_ptr<font_library> font_library::make() { return nullptr; }
font_library::~font_library() = default;

std::shared_ptr<font_face> font_face::open(std::shared_ptr<font_library>, const CString&, int, int, bool, bool) {
    return nullptr;
}
font_face::~font_face() = default;
bool font_face::load(const CString&, int, int) { return false; }
const glyph_image& font_face::glyph(uint32_t cp) { return glyphs_[cp]; }

void set_fontconfig_file(const CString& path) { configuration_file() = path; }
CString fontconfig_file() { return configuration_file(); }
std::vector<CString> font_families() { return {}; }
std::shared_ptr<font_face> find_font_face(const LOGFONT&) { return nullptr; }

} // namespace qv::gui
