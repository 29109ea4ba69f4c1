// The Windows text engine's faces: logical fonts the system's GDI makes,
// measures and draws (gdi_text.h). The names panels use are the system's
// own; Wine maps them to the faces it finds ("Arial" to Liberation Sans).

#include "framework/gui/CFont.h"
#include "framework/gui/font_face.h"
#include "framework/gui/font_system.h"
#include "framework/gui/win32/gdi_text.h"

#include <cstring>
#include <map>

namespace qv::gui {

namespace {

class gdi_face : public font_face {
public:
    gdi_face(const gdi::font_request& wanted, const face_metrics& m)
        : font_face(wanted.underline, wanted.strike_out), wanted_(wanted) {
        m_ = m;
    }

    int text_width(std::string_view utf8) override { return gdi::text_width(wanted_, code_points(utf8)); }

    void draw(const text_target& t, int x, int baseline, std::string_view utf8, uint32_t colour,
              int mnemonic) override {
        gdi::draw_text(wanted_, t, x, baseline, code_points(utf8), colour, m_.ascent, m_.descent);
        if (mnemonic < 0 || size_t(mnemonic) >= utf8.size()) return;
        size_t end = size_t(mnemonic);
        next_code_point(utf8, end);
        const int pen = x + text_width(utf8.substr(0, size_t(mnemonic)));
        const int advance = text_width(utf8.substr(size_t(mnemonic), end - size_t(mnemonic)));
        fill_text_rect(
            t, CRect(pen, baseline + m_.underline_offset, pen + advance, baseline + m_.underline_offset + 1),
            colour);
    }

private:
    // Without the control characters, which take no room here.
    static std::u32string code_points(std::string_view utf8) {
        std::u32string out;
        out.reserve(utf8.size());
        for (size_t i = 0; i < utf8.size();) {
            const uint32_t cp = next_code_point(utf8, i);
            if (cp >= 0x20 && cp != 0x7F) out.push_back(char32_t(cp));
        }
        return out;
    }

    gdi::font_request wanted_;
};

std::wstring gdi_face_name(const LOGFONT& lf) {
    std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, 31));
    // The generic names of the Linux configuration, as the system names them.
    if (name.empty() || name == "sans-serif" || name == "sans")
        name = "Arial";
    else if (name == "serif")
        name = "Times New Roman";
    else if (name == "monospace")
        name = "Courier New";
    std::wstring out;
    for (size_t i = 0; i < name.size();) {
        uint32_t cp = next_code_point(name, i);
        out.push_back(wchar_t(cp < 0x10000 ? cp : 0xFFFD));
    }
    return out;
}

CString& gdi_configuration_file() {
    static CString file;
    return file;
}

} // namespace

// Windows has no font configuration file: the name is kept for callers
// that ask it back, and the system's fonts serve.
void set_fontconfig_file(const CString& path) {
    gdi_configuration_file() = path;
}
CString fontconfig_file() {
    return gdi_configuration_file();
}

std::vector<CString> font_families() {
    return gdi::families();
}

std::shared_ptr<font_face> find_font_face(const LOGFONT& lf) {
    if (lf.lfHeight > max_extent || lf.lfHeight < -max_extent) return nullptr;
    gdi::font_request wanted;
    wanted.face = gdi_face_name(lf);
    wanted.height = int(lf.lfHeight);
    wanted.weight = lf.lfWeight > 0 ? int(lf.lfWeight) : 400;
    wanted.italic = lf.lfItalic != 0;
    wanted.underline = lf.lfUnderline != 0;
    wanted.strike_out = lf.lfStrikeOut != 0;
    wanted.charset = lf.lfCharSet;
    wanted.pitch_and_family = lf.lfPitchAndFamily;
    // Shared by equal requests, as the Linux engine's faces are.
    static std::map<gdi::font_request, std::weak_ptr<font_face>> faces;
    if (auto it = faces.find(wanted); it != faces.end())
        if (auto f = it->second.lock()) return f;
    face_metrics m;
    if (!gdi::font_metrics(wanted, m)) return nullptr;
    auto f = std::make_shared<gdi_face>(wanted, m);
    faces[wanted] = f;
    return f;
}

} // namespace qv::gui
