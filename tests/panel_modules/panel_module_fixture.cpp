/*
 * Builds the world a panel face test runs in and the means to look at it. The skin is drawn pixel
 * by pixel from small functions, so that a test can tell from one colour which frame or slice was
 * painted. The rig's SetUp registers types and factories and makes an empty container; a test then
 * adds modules or loads a patch, which replaces the container, and opens the panel once the
 * content is there. Faces are found through the window's visuals and checked by snapshots. With
 * the engine rig, modules are built first, then the engine starts and runs, and pump() carries its
 * messages back to the document halves.
 */
#include "tests/panel_modules/panel_module_fixture.h"

#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "engine/my_msg_que_stream.h"
#include "engine/ui_msg_target.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/gui/window_manager.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/panel_visuals.h"
#include "panel/panel_widget_factory.h"
#include "panel_modules/panel_module_bindings.h"
#include "tools/patchbuilder/patch_builder.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace panel_module_test {

namespace {

// The only colour here with its high byte set. It fills what lies outside the rotary disc and
// between the quarters of the corner block.
constexpr uint32_t invisible = 0xFF000000;
constexpr uint32_t dark = 0x00303848, light = 0x00E8E070;

// Frame f lights its first f rows.
uint32_t knob_pixel(int frame, int, int y) {
    // Frame 0 is all dark and frame 10 lights rows 0 to 9, so counting light rows gives the frame
    // number.
    return y < frame ? light : dark;
}

// Off and lit.
uint32_t lamp_pixel(int frame, int x, int y) {
    // The border is the same in both frames, so a test has to read a pixel inside it, such as (4,
    // 4), to tell off from lit.
    if (x == 0 || y == 0 || x == 9 || y == 9) return 0x00101010;
    return frame == 0 ? 0x00404040u : 0x0040F060u;
}

// A disc with a marker along the frame's angle, clockwise from three
// o'clock in steps of 5 degrees.
uint32_t rotary_pixel(int frame, int x, int y) {
    // 11.5 is the centre of a 24-pixel frame, midway between pixels 11 and 12.
    const double dx = x - 11.5, dy = y - 11.5;
    if (std::hypot(dx, dy) > 11.5) return invisible;
    const double a = frame * 2.0 * std::numbers::pi / face_skin::rotary_frames;
    // The offset from the centre is turned into the marker's own axes. At frame 18 the angle is 90
    // degrees, so along equals dy, and as y grows downwards the marker points down, a quarter turn
    // clockwise from the right. It starts 2 pixels out and is 3 wide.
    const double along = dx * std::cos(a) + dy * std::sin(a), across = -dx * std::sin(a) + dy * std::cos(a);
    return along > 2 && std::fabs(across) < 1.5 ? light : dark;
}

uint32_t bar_pixel(int frame, int, int) {
    return frame == 0 ? face_skin::bar_lit : face_skin::bar_dark;
}

uint32_t track_or_handle(int frame, int x, int y) {
    if (frame == 0) return (x + y) % 4 == 0 ? 0x00202020u : 0x00909098u;
    // The colour changes with x + y, so a shifted handle shows in the pixels. The sum stays below
    // 60 for the sliders here, too small to carry out of the lowest byte.
    return 0x00C04020u + uint32_t(x + y);
}

const PinDescription list_pins[] = {
    {u"List 4", DR_IN, DT_ENUM, u"0", u"A,B,C,D", 0},
    {u"List 12", DR_IN, DT_ENUM, u"0", u"Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec", 0},
    {u"List 13", DR_IN, DT_ENUM, u"0",
     u"one,two,three,four,five,six,seven,eight,nine,ten,eleven,twelve,thirteen", 0},
    {u"Long List", DR_IN, DT_ENUM, u"0", u"range 0,2000000000", 0},
    {u"Wave File", DR_IN, DT_TEXT, u"", u"wav", IO_FILENAME},
    {u"Text", DR_IN, DT_TEXT, u"", u"", 0},
};

void register_face_lists_type() {
    // SetUp runs for every test while the registry is one instance for the whole process, so the
    // type is registered the first time only.
    static std::once_flag once;
    std::call_once(once, [] {
        ModuleRegistry::Instance().RegisterDescription({0, face_lists_type, 0, 0, nullptr, nullptr,
                                                        MT_STRUCTURE_VIEW, list_pins,
                                                        static_cast<int32_t>(std::size(list_pins))});
    });
}

} // namespace

face_skin::face_skin() {
    strip("knob_med", frame_size, frame_size, knob_frames, "type knob\nmouse_response vertical\n",
          knob_pixel);
    strip("knob_sm", 12, 12, knob_frames, "type knob\nmouse_response vertical\n", knob_pixel);
    // The handle is the first 8 rows of the second frame, rows 40 to 47 of the image. It travels 0
    // to 32 because a 40-pixel track less an 8-pixel handle leaves 32.
    strip("vslider_med", 12, 40, 2,
          "type slider\norientation vertical\nhandle_rect 0 40 12 48\nhandle_range 0 32\n", track_or_handle);
    // The horizontal handle lies right of its track: it is drawn at its
    // own top.
    std::vector<uint32_t> hslider;
    // Pixels go in row by row, so y is the outer loop. Columns 0 to 39 are the track and 40 to 47
    // the handle.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 48; ++x) hslider.push_back(track_or_handle(x < 40 ? 0 : 1, x, y));
    image(
        "hslider_med", 48, 12, hslider,
        "frame_size 40 12\ntype slider\norientation horizontal\nhandle_rect 40 0 48 12\nhandle_range 0 32\n");
    image("background", 8, 8, std::vector<uint32_t>(64, 0x00D8DCE4), "tiled t\n");
    for (const char* lamp : {"button", "button_sm", "led", "arrow_left", "arrow_right"})
        strip(lamp, 10, 10, 2, "type knob\nmouse_response click\n", lamp_pixel);
    strip("switch_rotary", 24, 24, rotary_frames, "type knob\nmouse_response rotary\n", rotary_pixel);
    strip("bar_graph1", bar_width, bar_height, 2,
          "type bargraph\nsegment_count 10\nsegment 1 " + std::to_string(bar_segment) + "\n", bar_pixel);

    // The image is 14 pixels square but its frame_size is 11, so the edge strips lie outside the
    // frame, below it and to its right.
    image("lines", lines_block + lines_thickness, lines_block + lines_thickness,
          lines_pixels(lines_block, lines_thickness, lines_end),
          "frame_size " + std::to_string(lines_block) + " " + std::to_string(lines_block) + "\nline_end_length " +
              std::to_string(lines_end) + "\n");

    std::vector<std::unique_ptr<SkinFontInfo>> fonts;
    fonts.push_back(std::make_unique<SkinFontInfo>("control_label", "Arial", 11, RGB(20, 20, 90)));
    fonts.push_back(std::make_unique<SkinFontInfo>("control_edit", "Arial", 11, RGB(0, 0, 0)));
    fonts.push_back(std::make_unique<SkinFontInfo>("selector_text", "Arial", 10, RGB(0, 90, 0)));
    fonts.push_back(std::make_unique<SkinFontInfo>("switch_label", "Arial", 10, switch_label_colour));
    fonts.push_back(std::make_unique<SkinFontInfo>("panel_group", "Arial", 11, panel_group_colour));
    fonts.push_back(std::make_unique<SkinFontInfo>("tty", "Courier New", 10, tty_colour));
    skin = std::make_unique<SkinInfo>(&registry, "test", 0, std::move(fonts));
}

std::vector<uint32_t> face_skin::lines_pixels(int block, int thickness, int end) {
    const int size = block + thickness;
    // Everything starts invisible, and what no branch below paints stays so: the middle row and
    // column of the block and the square where the two strips would meet.
    std::vector<uint32_t> pixels(static_cast<size_t>(size * size), invisible);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint32_t& p = pixels[static_cast<size_t>(y * size + x)];
            if (x < block && y < block) {
                // Quarters one pixel apart.
                if (x != block / 2 && y != block / 2) p = lines_corner;
            } else if (y >= block && x < block) {
                // For a block of 11 and ends of 2, columns 0 and 1 are closing, 2 to 8 edge, 9 and
                // 10 opening. Closing is tested first, so with ends of 6 it takes columns 0 to 5,
                // opening takes 6 to 10 and no edge is left.
                p = x < end ? lines_closing : x >= block - end ? lines_opening : lines_edge;
            } else if (x >= block && y < block) {
                p = lines_side;
            }
        }
    return pixels;
}

void panel_rig::SetUp() {
    gui_test::SetUp();
    plug_test::register_test_types();
    register_face_lists_type();
    register_panel_module_classes();
    install_panel_visuals();
    install_panel_widget_factory();
    // The registrations above come first because the container is itself made through the
    // registry.
    root.reset(dynamic_cast<CContainer*>(ModuleRegistry::Instance().CreateDocObject("Container")));
    ASSERT_NE(root, nullptr);
    root->SetDocument(&doc);
    root->Setup(false);
    box = root.get();
    box->SetSkin(skin.skin.get(), "test");
}

void panel_rig::TearDown() {
    // The visuals refer to document objects, so the window and its children go before the
    // container does.
    window.Close();
    window.DeleteOwnedChildren();
    root.reset();
    gui_test::TearDown();
}

CUG* panel_rig::add(const char* type, int x, int y) {
    auto* m = dynamic_cast<CUG*>(ModuleRegistry::Instance().CreateDocObject(type));
    // A type that yields no CUG gives null and adds nothing, so callers check the result. The 10 x
    // 10 rectangle only places the module.
    if (!m) return nullptr;
    m->SetRect(VIEW_PANEL, CRect(x, y, x + 10, y + 10));
    box->AddChild(m);
    m->Setup(false);
    return m;
}

bool panel_rig::wire(CUG* from, const char* out, CUG* to, const char* in) {
    // A null module or an unknown plug name ends in false, so the results of add can be passed in
    // unchecked.
    CPlug2* a = from ? from->FindPlugByName(out) : nullptr;
    CPlug2* b = to ? to->FindPlugByName(in) : nullptr;
    return a && b && a->ConnectTo(b);
}

void panel_rig::load(const std::string& description, int version) {
    // The version only tells the reader what to expect. A description for an older format must
    // carry the same number itself.
    load_patch(qv::patch::build_patch(description), version);
}

void panel_rig::load_patch(const std::vector<uint8_t>& bytes, int version) {
    // The archive only loads, so the bytes are not written to despite the cast.
    CMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    // The scope lasts to the end of the function, so Setup runs under the document's version as
    // well as the reading.
    document_version_scope scope(version);
    CContainer* read = nullptr;
    ar >> read;
    ar.DeleteUnclaimed();
    // This destroys the previous document, so pointers to its modules taken before a load are no
    // longer valid.
    root.reset(read);
    ASSERT_NE(root, nullptr);
    root->SetParentRecursive(nullptr);
    root->SetDocument(&doc);
    doc.loaded = false;
    root->Setup(true);
    doc.loaded = true;
    // The root itself is shown when it has no container among its children.
    box = root.get();
    for (CDocOb* c : root->GetChildren())
        if (auto* top = dynamic_cast<CContainer*>(c)) {
            box = top;
            break;
        }
    box->SetSkin(skin.skin.get(), "test");
}

CUG* panel_rig::module_titled(const char* title) const {
    for (CDocOb* c : box->GetChildren())
        if (auto* m = dynamic_cast<CUG*>(c); m && m->GetTitle() == title) return m;
    return nullptr;
}

void panel_rig::open_panel(int w, int h) {
    // The flag is set before the window is created. The position (50, 50) is also written into
    // in_window, and both must change together.
    window.SetFlags(VF_NO_SCROLLER, true);
    ASSERT_TRUE(
        window.CreateIn(static_cast<CWnd*>(nullptr), CRect(50, 50, 50 + w, 50 + h), WS_POPUP | WS_VISIBLE));
    box->PopulateView(&window);
    // The front() here and in face_of depends on the container's view being the window's one
    // child.
    ASSERT_EQ(window.children.size(), 1u);
    window.children.front()->SetRect(CRect(0, 0, w, h));
    window.Open();
    qv::gui::pump();
}

CPaintObject* panel_rig::face_of(CUG* m) {
    if (window.children.empty()) return nullptr;
    std::unique_ptr<it_visual_ob> it(window.children.front()->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->CurrentItem()->GetDocOb() == m) return dynamic_cast<CPaintObject*>(it->CurrentItem());
    return nullptr;
}

void panel_rig::walk(CVisualOb* v, const std::function<void(CVisualOb*)>& visit) {
    // A null visual has no descendants, so searching the face of a module without one finds
    // nothing instead of failing. Each visual is visited before its own children, and the starting
    // one is not visited.
    if (!v) return;
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        visit(it->CurrentItem());
        walk(it->CurrentItem(), visit);
    }
}

CPoint panel_rig::on_screen(CVisualOb* v) {
    const CRect r = v->GetClientRect();
    return on_screen(v, r.CenterPoint());
}

CPoint panel_rig::on_screen(CVisualOb* v, CPoint inside) {
    return v->ClientToScreen(inside);
}

CRect panel_rig::in_window(CVisualOb* v) {
    // Takes off the window's place on the screen: a visual whose corner is at (70, 70) there is at
    // (20, 20) in a snapshot.
    const CPoint at = v->ClientToScreen(CPoint(0, 0)) - CPoint(50, 50);
    const CRect r = v->GetClientRect();
    return CRect(at, r.Size());
}

CBitmap panel_rig::snapshot() {
    // Pending repaints are handled first, so the picture shows the state after the last change.
    qv::gui::pump();
    return qv::gui::snapshot(window.GetSafeHwnd());
}

void engine_panel_rig::SetUp() {
    panel_rig::SetUp();
    doc.app.engine = &engine.engine;
}

void engine_panel_rig::TearDown() {
    // The engine goes after the documents: they must not reach for it.
    for (CDocOb* c : box ? box->GetChildren() : std::vector<CDocOb*>())
        if (auto* m = dynamic_cast<CUG*>(c)) m->ForgetDspObject();
    panel_rig::TearDown();
}

ug_base* engine_panel_rig::build(CUG* m) {
    // Must run before start(), which builds the engine from what its root holds by then.
    m->BuildDsp(&engine.root, &engine.root);
    return m->GetDspObject();
}

void engine_panel_rig::pump() {
    lock_free_fifo& ring = engine.app.to_ui;
    my_msg_que_input_stream in(ring);
    while (ring.has_unread()) {
        // A message is a handle, an id and then a payload that its target reads. The target has to
        // consume exactly its own payload, or the next handle would be read from the wrong place.
        const auto handle = static_cast<qv::msg_handle>(in.read_int());
        const int32_t id = in.read_int();
        ui_msg_target* target = ui_msg_target_from_handle(handle);
        // Without a target nothing here knows how long the payload is, so the next message cannot
        // be found and the rest of the ring is dropped.
        if (!target || in.failed()) {
            ring.discard_unread();
            return;
        }
        target->on_message(id, in);
        if (in.failed()) {
            ring.discard_unread();
            return;
        }
    }
}

} // namespace panel_module_test
