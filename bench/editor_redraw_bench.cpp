// What a redraw of the editor costs on the headless display: a whole panel
// of 600 x 400 with 40 knobs and 20 labels painted again, and the repaint
// after one knob turned. Reported, never asserted.

#include "framework/gui/CWnd.h"
#include "framework/gui/font_system.h"
#include "framework/gui/headless_backend.h"
#include "framework/gui/window_manager.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyTextLabel.h"
#include "panel/CMyView.h"
#include "panel/CVisualWnd.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/SkinRegistry.h"
#include "panel/panel_bindings.h"
#include "panel/png_images.h"
#include "panel/skin_gamma.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int knob_size = 32, knob_frames = 32;

// A skins folder of one skin with a knob strip: a disc whose pointer turns.
struct bench_skin {
    bench_skin() {
        register_panel_classes();
        folder = std::filesystem::temp_directory_path() / ("qv_redraw_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "bench");
        std::vector<uint32_t> px;
        for (int f = 0; f < knob_frames; ++f)
            for (int y = 0; y < knob_size; ++y)
                for (int x = 0; x < knob_size; ++x) {
                    const double cx = x + 0.5 - knob_size / 2.0, cy = y + 0.5 - knob_size / 2.0;
                    const double r = std::hypot(cx, cy), a = -2.356 + 4.712 * f / (knob_frames - 1);
                    const bool pointer = std::abs(cx * std::cos(a) + cy * std::sin(a)) < 1.5 &&
                                         (cx * std::sin(a) - cy * std::cos(a)) > 3;
                    const uint32_t transparency = r < 14 ? 0 : r < 15 ? 128 : 255;
                    px.push_back(transparency << 24 | (pointer ? 0xF0A030u : 0x505868u));
                }
        png_write_file((folder / "bench" / "knob.png").c_str(), knob_size, knob_size * knob_frames,
                       reinterpret_cast<const uint8_t*>(px.data()), false);
        std::ofstream(folder / "bench" / "knob.txt")
            << "type knob\nframe_size " << knob_size << " " << knob_size << "\nmouse_response vertical\n";
        // The panel view's background comes from the default skin.
        std::filesystem::create_directories(folder / "default");
        const std::vector<uint32_t> grey(16 * 16, 0xFFD8D8D8u);
        png_write_file((folder / "default" / "background.png").c_str(), 16, 16,
                       reinterpret_cast<const uint8_t*>(grey.data()), false);
        registry.SetSkinsFolder((folder.string() + "/").c_str());
        skin = std::make_unique<SkinInfo>(&registry, "bench", 0, std::vector<std::unique_ptr<SkinFontInfo>>());
    }
    ~bench_skin() {
        skin.reset();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    SkinRegistry registry;
    std::unique_ptr<SkinInfo> skin;
};

// The editor's root window with a panel view holding the widgets.
struct bench_root : CVisualWnd {
    explicit bench_root(SkinInfo* s) : skin(s) {}
    ~bench_root() override {
        Close();
        DeleteOwnedChildren();
    }
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children); }
    SkinInfo* GetSkin() override { return skin; }
    SkinInfo* skin;
    visual_ob_list children;
};

struct bench_panel {
    bench_panel() {
        qv::gui::set_fontconfig_file(QV_PINNED_FONTS);
        build_gamma_tables();
        qv::gui::start_headless();
        root = std::make_unique<bench_root>(skin.skin.get());
        root->CreateIn(static_cast<CWnd*>(nullptr), CRect(0, 0, 600, 400), WS_POPUP | WS_VISIBLE);
        auto* view = new CMyView(nullptr);
        root->AdoptChild(view, false);
        view->SetRect(CRect(0, 0, 600, 400));
        for (int i = 0; i < 40; ++i) {
            auto* knob = new CMyBmpCtrl("knob", nullptr);
            view->AdoptChild(knob, false);
            knob->SetRect(CRect(CPoint(20 + (i % 10) * 56, 30 + (i / 10) * 90), CSize(knob_size, knob_size)));
            knobs.push_back(knob);
        }
        for (int i = 0; i < 20; ++i) {
            auto* label = new CMyTextLabel("Cutoff " + CString::Formatted("%d", i + 1), CRect(), true);
            view->AdoptChild(label, false);
            label->SetRect(CRect(CPoint(10 + (i % 10) * 56, 66 + (i / 10) * 180), CSize(54, 14)));
        }
        root->Open();
        qv::gui::pump();
    }
    ~bench_panel() {
        root.reset();
        qv::gui::stop();
    }
    bench_skin skin;
    std::unique_ptr<bench_root> root;
    std::vector<CMyBmpCtrl*> knobs;
};

// Each run builds its own panel and tears it down before it returns: a
// panel kept in a static would be torn down at exit after the window layer
// and font caches it uses.
void BM_EditorFullRepaint(benchmark::State& state) {
    bench_panel p;
    if (!p.knobs.front()->GetImage()) state.SkipWithError("the knobs found no image");
    for (auto _ : state) {
        static_cast<CWnd*>(p.root.get())->Invalidate(false);
        qv::gui::pump();
    }
}
BENCHMARK(BM_EditorFullRepaint)->Unit(benchmark::kMicrosecond);

void BM_EditorKnobTurnRepaint(benchmark::State& state) {
    bench_panel p;
    CMyBmpCtrl* knob = p.knobs[13];
    float position = 0;
    for (auto _ : state) {
        position = position >= 100 ? 0 : position + 7;
        knob->SetPosition(position);
        qv::gui::pump();
    }
}
BENCHMARK(BM_EditorKnobTurnRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
