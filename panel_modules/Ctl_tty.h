#pragma once
// The document half of "Monitor" and "MIDI Monitor": a small console that
// shows the last seven lines its engine half sent ("prnt"), drawn in the
// skin's "tty" font, 12 pixels a line. A line "<CLS>" clears it; other
// lines beginning with "<" are commands it does not know and drops. Lines
// are never stored.
//
// UI thread only (the lines arrive in the pump of the engine's messages).

#include "framework/CString.h"
#include "panel_modules/Ctl_SelfDrawing.h"

#include <vector>

class Ctl_tty : public Ctl_SelfDrawing {
    QV_DECLARE_SERIAL(Ctl_tty)

public:
    static constexpr int max_lines = 7;
    static constexpr int line_height = 12;
    // Longer lines are cut to this many bytes (at a character boundary).
    static constexpr int max_line_bytes = 1024;

    explicit Ctl_tty(Module_Info* type = nullptr);

    // "prnt": the text without its line feeds becomes a pending line and
    // is shown at once; a text the stream refuses is dropped whole. Other
    // messages go to the module.
    void on_message(int32_t id, my_input_stream& stream) override;
    // The pending lines, in order, through AddLine; then the widget
    // repaints.
    void Refresh() override;
    void AddLine(const CString& text);
    void Paint(CVisualOb* widget, CDC* dc) override;
    CSize GetSize() override { return {200, 100}; }

    const std::vector<CString>& GetLines() const { return shown_; }

private:
    std::vector<CString> pending_;
    std::vector<CString> shown_; // oldest first
};
