// The effect's editor in a Windows host's window (Wine's windows on an X
// server of the test's own): the editor test plug-in's headless picture is
// its golden one and the host's window shows exactly that picture, a drag
// on its knob reaches the host as automation and a value typed into its
// edit box sets the knob; an effect of this program refuses a window of
// none or one that is no window with one line, and opening and closing its
// editor fifty times leaks nothing.
#include "framework/gui/CBitmap.h"
#include "framework/gui/win32/win32_display.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "shell/corvalune_main.h"
#include "tests/framework/effect_call_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/win32/win32_host_fixture.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace qvhost;
using qv::gui::test::win32_host;

namespace {

constexpr int panel_width = 320, panel_height = 200;
constexpr int at_x = 50, at_y = 40; // the host window's client area on the screen
constexpr unsigned vk_7 = 0x37, vk_tab = 0x09, vk_end = 0x23, vk_back = 0x08;

// Idles the plug-in and dispatches as a host would, until the condition
// holds (a minute at most: a loaded machine is slow).
bool idle_until(win32_host& host, plugin_instance& plugin, const std::function<bool()>& done,
                int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        host.pump();
        plugin.idle();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void settle(win32_host& host, plugin_instance& plugin) {
    for (int i = 0; i < 3; ++i) {
        host.pump();
        plugin.idle();
    }
}

// The editor's picture on the plug-in's own headless display.
std::vector<uint32_t> headless_editor_picture(plugin_instance& plugin) {
    editor_display display(plugin);
    if (!display.start(panel_width, panel_height, "")) return {};
    if (plugin.dispatch(effEditOpen, 0, 0, display.host_window()) != 1) return {};
    plugin.idle();
    return display.picture();
}

int differing_pixels(const qv::gui::test::win32_picture& shown, const std::vector<uint32_t>& drawn) {
    int n = 0;
    for (int y = 0; y < panel_height; ++y)
        for (int x = 0; x < panel_width; ++x)
            n += shown.at(x, y) != drawn[size_t(y) * panel_width + size_t(x)];
    return n;
}

} // namespace

TEST(EditorWin32, InAHostsWindowItShowsItsHeadlessPictureAndTakesADragAndATypedValue) {
    host_context context;
    plugin_instance plugin(QV_CORVALUNE_EDITOR, context);
    plugin.open();
    const std::vector<uint32_t> headless = headless_editor_picture(plugin);
    ASSERT_EQ(headless.size(), size_t(panel_width * panel_height));
    // Its text drawn by GDI, as Wine's fonts draw it.
    CBitmap picture;
    ASSERT_TRUE(picture.CreateSection(panel_width, panel_height));
    std::copy(headless.begin(), headless.end(), picture.GetBits());
    qv::gui::test::expect_golden(picture, "win32/editor_panel");

    win32_host host;
    const uintptr_t parent = host.make_window(at_x, at_y, panel_width, panel_height);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    EXPECT_EQ(host.children_of(parent), 1) << "the editor is a child of the host's window";
    int differ = -1;
    ASSERT_TRUE(idle_until(host, plugin,
                           [&] {
                               differ = differing_pixels(host.read(parent, 0, 0, panel_width, panel_height),
                                                         headless);
                               return differ == 0;
                           }))
        << differ << " pixels differ from the headless picture";

    // The knob's centre (36, 58), up 60 pixels: 5 V to 8.
    // The moves after the press wait for it to take the pointer, as a hand does.
    host.move(at_x + 36, at_y + 58);
    host.button(1, true);
    settle(host, plugin);
    for (int dy = 10; dy <= 60; dy += 10) {
        host.move(at_x + 36, at_y + 58 - dy);
        settle(host, plugin);
    }
    host.button(1, false);
    ASSERT_TRUE(idle_until(host, plugin, [&] {
        const auto a = context.automation();
        return !a.empty() && a.back().value > 0.79f;
    })) << "no automation from the drag";
    EXPECT_NEAR(context.automation().back().value, 0.8f, 1e-6f);

    // The knob's edit box (76..166, 42..62): a click gives it the keyboard,
    // its text goes, a 7 takes its place and the tab key sends it on.
    host.click(at_x + 100, at_y + 52);
    settle(host, plugin);
    host.key(vk_end);
    for (int i = 0; i < 8; ++i) host.key(vk_back);
    host.key(vk_7);
    host.key(vk_tab);
    ASSERT_TRUE(idle_until(host, plugin, [&] { return std::abs(plugin.parameter(0) - 0.7f) < 1e-6f; }))
        << "the typed value is " << plugin.parameter(0);

    plugin.dispatch(effEditClose);
    EXPECT_EQ(host.children_of(parent), 0);
    host.destroy_window(parent);
}

namespace {

VstIntPtr win32_editor_host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// An effect of this program with a panel of text and a knob.
class EditorWin32Effect : public ::testing::Test {
protected:
    void SetUp() override {
        if (qv::gui::started()) qv::gui::stop();
        write_file(folder.file("Editor.dat"), qv::patch::build_patch(R"({"version": 110000,
         "document": {"unique_id": "QvEw", "programs": 1, "panel": [300, 160]},
         "patch": {"modules": [{"id": "top", "type": "Container", "title": "Top",
          "modules": [{"id": "level", "type": "Slider", "title": "Level", "panel_rect": [10, 10, 110, 110]}]}]}})"));
        e = corvalune_main_for(&win32_editor_host, folder.file("Editor.dll").c_str());
        ASSERT_NE(e, nullptr);
    }
    void TearDown() override {
        if (e) call(e, effClose);
    }
    bool open(uintptr_t parent) { return call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) == 1; }

    scratch_folder folder;
    AEffect* e = nullptr;
    win32_host host;
};

} // namespace

TEST_F(EditorWin32Effect, AWindowOfNoneOrOneThatIsNoWindowGetsOneLineAndTheEditorStaysClosed) {
    qv::scoped_capture boxes;
    EXPECT_FALSE(open(0));
    EXPECT_FALSE(open(0x3ffff0));
    EXPECT_FALSE(qv::gui::started());
    ASSERT_EQ(boxes.sink.count(), 2u);
    EXPECT_EQ(boxes.sink.at(0).text, "The editor cannot open: the host gave no window.");
    EXPECT_EQ(boxes.sink.at(1).text, "The editor cannot open: the host's window 0x3ffff0 is not a window.");
    // The effect works on, and a real window opens it.
    const uintptr_t parent = host.make_window(0, 0, 300, 160);
    EXPECT_TRUE(open(parent));
    EXPECT_EQ(host.children_of(parent), 1);
    call(e, effEditClose);
    EXPECT_EQ(boxes.sink.count(), 2u);
}

TEST_F(EditorWin32Effect, OpeningAndClosingTheEditorFiftyTimesLeavesNoWindowNorGdiObject) {
    const uintptr_t parent = host.make_window(0, 0, 300, 160);
    qv::gui::win32_release_text(); // what earlier tests' text left
    const qv::gui::win32_handle_counts start = qv::gui::win32_live_handles();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(open(parent)) << i;
        for (int k = 0; k < 3; ++k) {
            host.pump();
            call(e, effEditIdle);
        }
        ASSERT_EQ(host.children_of(parent), 1) << i;
        call(e, effEditClose);
    }
    host.pump();
    const qv::gui::win32_handle_counts end = qv::gui::win32_live_handles();
    EXPECT_EQ(end.windows, start.windows);
    EXPECT_EQ(end.gdi_objects, start.gdi_objects);
    EXPECT_EQ(host.children_of(parent), 0);
    int alive = 0;
    for (uintptr_t w : qv::gui::win32_windows_made()) alive += qv::gui::win32_is_window(w);
    for (uintptr_t o : qv::gui::win32_gdi_objects_made()) alive += qv::gui::win32_gdi_object_exists(o);
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(qv::gui::win32_window_class_registered());
}
