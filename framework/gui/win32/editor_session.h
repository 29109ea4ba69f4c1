#pragma once
// Windows has no display of the layer yet: a session never opens, and the
// plug-ins show no editor (the shell asks available first).

#include "framework/gui/gui_types.h"
#include "framework/message_box.h"

namespace qv::gui {

class editor_session {
public:
    static constexpr bool available = false;

    bool open(native_window) {
        message_box("The editor is not built for Windows yet.", "Corvalune", MB_OK | MB_ICONWARNING);
        return false;
    }
    bool attach() { return false; }
    void close() {}
    bool is_open() const { return false; }
    bool waiting() const { return false; }
};

} // namespace qv::gui
