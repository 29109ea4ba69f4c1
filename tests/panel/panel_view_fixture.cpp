/*
 * Builds what the panel view tests look at: container children that report moves and make
 * numbered, logging visuals, and a skins folder written to disk and scanned at once. A child's
 * rect change goes out as a notice, which its open visual can hear.
 */
#include "tests/panel/panel_view_fixture.h"

#include "panel/panel_bindings.h"
#include "panel/png_images.h"
#include "tests/document/plugs_fixture.h"

#include <filesystem>
#include <vector>

namespace panel_view_test {

void face_visual::Open() {
    // Listens while open, as widgets do, so it goes when its object does.
    if (CDocOb* ob = GetDocOb(); ob && !ob->HasListener(this)) ob->AddListener(this);
    dummy::Open();
}

void face_doc::SetRect(int kind, const CRect& r) {
    // An unchanged rect sends no notice, so a listener writing the same rect back cannot start an
    // endless round.
    if (kind != VIEW_PANEL || r == panel) return;
    panel = r;
    Notify(NOTIFY_MOVED, VIEW_PANEL);
}

CVisualOb* face_doc::CreateVisual(int kind) {
    if (no_visual || kind != VIEW_PANEL) return nullptr;
    // Counted before naming, so the first visual of "a" is "a 1".
    ++made;
    if (log) log->push_back("made " + name + " " + std::to_string(made));
    auto* v = new face_visual(name + " " + std::to_string(made), log, this);
    v->SetFlags(VF_OWNED_BY_PARENT, true);
    return v;
}

std::unique_ptr<CContainer> make_container() {
    auto c = std::make_unique<CContainer>(plug_test::type("Container"));
    c->Setup(false);
    return c;
}

// Red follows x and green follows y, so a shifted image shows as wrong colours.
COLORREF background_skin::background_colour(int x, int y) { return RGB(40 + 20 * x, 30 + 25 * y, 200 - 10 * (x + y)); }

background_skin::background_skin(int w, int h, bool tiled) {
    register_panel_classes();
    namespace fs = std::filesystem;
    fs::create_directories(folder.path / "default");
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = background_colour(x, y);
            px.push_back(qv::gui::pixel_from_colour(c));
        }
    png_write_file(CString(folder.file("default/background.png").c_str()), w, h,
                   reinterpret_cast<const uint8_t*>(px.data()), false);
    if (tiled) write_file(folder.file("default/background.txt"), std::vector<uint8_t>{'t', 'i', 'l', 'e', 'd', ' ', 't', '\n'});
    // The files must exist before the scan below.
    reg.SetSkinsFolder(CString(folder.path.string().c_str()) + "/");
    reg.ScanSkinFolder();
}

} // namespace panel_view_test
