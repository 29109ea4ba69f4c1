#include "shell/dialog_units.h"

namespace dialog_units {

bool make_font(CFont& font) {
    return font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

} // namespace dialog_units
