#pragma once
// The layer's fonts. On Linux its own FreeType library and fontconfig
// configuration, made on first use: it never touches the process's
// fontconfig state or environment, and the configuration comes from the
// file named here or, when none is named, from the system's files loaded
// into a configuration of our own. On Windows the system's GDI fonts
// (win32/gdi_text.h), and the file is only remembered. UI thread only.

#include "framework/CString.h"

#include <memory>
#include <vector>

struct LOGFONT;

namespace qv::gui {

class font_face;

// The configuration for fonts made from now on; empty means the system's.
// Fonts made before keep their faces.
void set_fontconfig_file(const CString& path);
CString fontconfig_file();

// The installed family names, sorted, each once.
std::vector<CString> font_families();

// The face for a logical font, shared by equal requests; null when none loads.
std::shared_ptr<font_face> find_font_face(const LOGFONT& lf);

} // namespace qv::gui
