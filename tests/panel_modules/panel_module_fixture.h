#pragma once
// The kit of the panel modules' face tests: a container whose modules are
// made through the registry (or read from a patch the patch tool built),
// its panel opened in a root window of the headless display with a skin
// the kit makes, and what the tests look at and do there: a module's
// face, the widgets in it, points on the screen, snapshots.

#include "document/CContainer.h"
#include "panel/CPaintObject.h"
#include "tests/document/plugs_fixture.h"
#include "tests/engine/container_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/visual_fixture.h"
#include "tests/panel/widget_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace panel_module_test {

// A module type with inputs of known lists for the faces to drive: "List
// 4" (A..D), "List 12" (the months), "List 13" (one..thirteen), "Long
// List" (range 0,2000000000), "Wave File" (a file name of type "wav") and
// "Text". Registered by the rig; it has no DSP side and no face.
constexpr const char* face_lists_type = "Face Test Lists";

// Every image the faces ask for, plain enough to tell frames apart: a knob
// strip of 11 frames (frame f has f light rows from the top), a rotary
// switch of 72 frames (5 degrees each), buttons and LEDs of two frames
// (off, lit), sliders, arrows, and the panel group's "lines": an 11 x 11
// block of corners (lines_corner), a 3-pixel edge strip below it whose
// first two columns are the closing line end (lines_closing), the last two
// the opening one (lines_opening) and the rest the edge (lines_edge), and
// a vertical strip (lines_side) right of it; line ends 2 long; a bar
// graph "bar_graph1" of 10 segments, 2 pixels each, lit rows from the
// bottom (bar_lit over bar_dark).
// Font categories: "control_label", "control_edit", "selector_text", a
// 10-pixel "switch_label", "panel_group" and a 10-pixel "tty" (tty_colour).
struct face_skin : widget_test::test_skin {
    face_skin();
    static constexpr int knob_frames = 11, rotary_frames = 72, frame_size = 16;
    static constexpr int bar_width = 6, bar_height = 22, bar_segment = 2;
    static constexpr uint32_t bar_lit = 0x0040F060, bar_dark = 0x00404040;
    static constexpr COLORREF tty_colour = RGB(0, 230, 0);
    static constexpr COLORREF switch_label_colour = RGB(200, 40, 40);
    static constexpr int lines_block = 11, lines_thickness = 3, lines_end = 2;
    static constexpr uint32_t lines_corner = 0x203080, lines_edge = 0xC03030, lines_opening = 0x30C030,
                              lines_closing = 0x30C0C0, lines_side = 0x3030C0;
    static constexpr COLORREF panel_group_colour = RGB(10, 10, 10);
    // A "lines" image of that block, thickness and line-end length,
    // coloured as above, written into the kit's skins folder.
    static std::vector<uint32_t> lines_pixels(int block, int thickness, int end);
};

class panel_rig : public qv::gui::test::gui_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A module of that type as the registry makes it, added to the shown
    // container at (x, y) of its panel.
    CUG* add(const char* type, int x = 4, int y = 4);
    template <class T> T* add_as(const char* type, int x = 4, int y = 4) {
        return dynamic_cast<T*>(add(type, x, y));
    }
    // A wire between two modules' plugs, drawn as an edit draws it.
    bool wire(CUG* from, const char* out, CUG* to, const char* in);
    // The patch the patch tool builds from the description, read back as a
    // document of that version; its first container becomes the shown one.
    // The document's load-complete mark is clear while it is set up.
    void load(const std::string& description, int version = 110000);
    void load_patch(const std::vector<uint8_t>& bytes, int version = 110000);
    CUG* module_titled(const char* title) const;

    // The root window of w x h at (50, 50) on the screen, the container's
    // panel view filling it.
    void open_panel(int w = 220, int h = 160);
    // The module's visual on the panel; none without one.
    CPaintObject* face_of(CUG* m);
    // Every descendant of that class under a visual, in tree order.
    template <class T> static std::vector<T*> find(CVisualOb* under) {
        std::vector<T*> found;
        walk(under, [&](CVisualOb* v) {
            if (auto* t = dynamic_cast<T*>(v)) found.push_back(t);
        });
        return found;
    }
    template <class T> T* find_one(CVisualOb* under) {
        std::vector<T*> all = find<T>(under);
        return all.size() == 1 ? all.front() : nullptr;
    }
    // A point of a visual (its own coordinates; default its middle) on
    // the screen.
    static CPoint on_screen(CVisualOb* v);
    static CPoint on_screen(CVisualOb* v, CPoint inside);
    // The visual's rect in the root window's coordinates.
    static CRect in_window(CVisualOb* v);
    void click(CVisualOb* v) { hl->click(on_screen(v)); }
    CBitmap snapshot();

    face_skin skin;
    plug_test::test_doc doc;
    std::unique_ptr<CContainer> root;
    CContainer* box = nullptr; // the container shown
    visual_test::root_window window;

private:
    static void walk(CVisualOb* v, const std::function<void(CVisualOb*)>& visit);
};

// The kit with an engine: modules of the shown container build their
// engine halves into it, it plays, and pump() hands the document halves
// what their engine halves sent, as the application's pump does.
class engine_panel_rig : public panel_rig {
protected:
    void SetUp() override;
    void TearDown() override;

    // The module's engine half in the engine's root (unwired inputs take
    // their plugs' values); none when it makes none.
    ug_base* build(CUG* m);
    // Every engine half built: the engine starts.
    void start() { engine.build(); }
    void run(int samples) { engine.run(samples); }
    void pump();

    container_rig engine{16};
};

} // namespace panel_module_test
