// The editor test plug-in on a real X display (an X server of the test's
// own; skipped where none starts): embedded in a host's window it shows
// what its headless display shows, and a drag on its knob reaches the
// host as automation; also when the host works as some do, with a GUI
// thread of its own and a window on its own connection that it sends to
// the server only after the editor's open returned. The keyboard test
// plug-in's editor takes the keyboard when clicked, so that keys typed
// while the host's window has the keys play its keyboard.
#include "tests/framework/gui/x11/xvfb_fixture.h"
#include "tests/shell/host_gui_thread_fixture.h"
#include "tests/shell/keyboard_notes_fixture.h"

#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <X11/keysym.h>

using namespace qvhost;
using qv::gui::test::x_host;
using qv::gui::test::x_picture;

namespace {

constexpr int width = 320, height = 200;

// Idles the plug-in until the condition holds (a minute at most: a loaded
// machine may be slow to deliver).
bool pump_until(plugin_instance& plugin, const std::function<bool()>& done, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        plugin.idle();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

int differing(const x_picture& shown, const std::vector<uint32_t>& drawn) {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += shown.at(x, y) != drawn[size_t(y) * width + size_t(x)];
    return n;
}

// The editor's picture on its headless display, with the fonts the X
// display will use too.
std::vector<uint32_t> headless_picture(plugin_instance& plugin) {
    editor_display display(plugin);
    if (!display.start(width, height, "")) return {};
    if (plugin.dispatch(effEditOpen, 0, 0, display.host_window()) != 1) return {};
    plugin.idle();
    return display.picture();
}

} // namespace

TEST(EditorX11, EmbeddedInAHostsWindowItShowsItsHeadlessPictureAndTakesADrag) {
    qv::gui::test::xvfb_server server;
    if (!server.start()) GTEST_SKIP() << "no X server (Xvfb) starts here";
    x_host host;
    if (!host.ok()) GTEST_SKIP() << "the X server " << server.display() << " does not answer";

    host_context context;
    plugin_instance plugin(QV_CORVALUNE_EDITOR, context);
    plugin.open();
    const std::vector<uint32_t> headless = headless_picture(plugin);
    ASSERT_EQ(headless.size(), size_t(width * height));

    const unsigned long parent = host.make_window(50, 40, width, height);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent))), 1);
    EXPECT_EQ(host.children_of(parent), 1) << "the editor is a child of the host's window";
    int differ = -1;
    ASSERT_TRUE(pump_until(plugin, [&] {
        host.sync();
        differ = differing(host.read(parent, 0, 0, width, height), headless);
        return differ == 0;
    })) << differ << " pixels differ from the headless picture";

    // The knob's centre (36, 58), up 60 pixels: 5 V to 8.
    host.move(50 + 36, 40 + 58);
    host.button(1, true);
    for (int dy = 10; dy <= 60; dy += 10) host.move(50 + 36, 40 + 58 - dy);
    host.button(1, false);
    ASSERT_TRUE(pump_until(plugin, [&] {
        const auto a = context.automation();
        return !a.empty() && a.back().value > 0.79f;
    })) << "no automation from the drag";
    EXPECT_NEAR(context.automation().back().value, 0.8f, 1e-6f);
    EXPECT_NEAR(plugin.parameter(0), 0.8f, 1e-6f);

    plugin.dispatch(effEditClose);
    EXPECT_EQ(host.children_of(parent), 0);
    host.destroy_window(parent);
}

TEST(EditorX11, OnTheHostsGuiThreadInAWindowSentAfterTheOpenItShowsItsPictureAndTakesADrag) {
    qv::gui::test::xvfb_server server;
    if (!server.start()) GTEST_SKIP() << "no X server (Xvfb) starts here";
    x_host host;
    if (!host.ok()) GTEST_SKIP() << "the X server " << server.display() << " does not answer";

    host_context context;
    plugin_instance plugin(QV_CORVALUNE_EDITOR, context); // the entry point on this thread
    plugin.open();
    const std::vector<uint32_t> headless = headless_picture(plugin);
    ASSERT_EQ(headless.size(), size_t(width * height));

    host_gui_thread gui;
    // Made on the host's connection; the server learns of it only at the
    // host's next flush, after the open.
    const unsigned long parent = host.make_window(50, 40, width, height, 0x404040, false);
    VstIntPtr opened = 0;
    gui.run([&] { opened = plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent))); });
    EXPECT_EQ(opened, 1);
    host.flush();
    gui.keep_idling([&] { plugin.idle(); });

    auto wait_for = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    int differ = -1;
    ASSERT_TRUE(wait_for([&] {
        host.sync();
        differ = differing(host.read(parent, 0, 0, width, height), headless);
        return differ == 0;
    })) << differ << " pixels differ from the headless picture";
    EXPECT_EQ(host.children_of(parent), 1);

    host.move(50 + 36, 40 + 58);
    host.button(1, true);
    for (int dy = 10; dy <= 60; dy += 10) host.move(50 + 36, 40 + 58 - dy);
    host.button(1, false);
    ASSERT_TRUE(wait_for([&] {
        const auto a = context.automation();
        return !a.empty() && a.back().value > 0.79f;
    })) << "no automation from the drag";
    EXPECT_NEAR(context.automation().back().value, 0.8f, 1e-6f);
    EXPECT_NEAR(plugin.parameter(0), 0.8f, 1e-6f);

    gui.keep_idling(nullptr);
    gui.run([&] { plugin.dispatch(effEditClose); });
    host.sync();
    EXPECT_EQ(host.children_of(parent), 0);
    host.destroy_window(parent);
}

TEST(EditorX11, AClickOnTheKeyboardTakesTheKeysTheHostsWindowHadAndTheyPlayIt) {
    qv::gui::test::xvfb_server server;
    if (!server.start()) GTEST_SKIP() << "no X server (Xvfb) starts here";
    x_host host;
    if (!host.ok()) GTEST_SKIP() << "the X server " << server.display() << " does not answer";

    host_context context;
    plugin_instance plugin(QV_CORVALUNE_KEYBOARD, context);
    plugin.open();
    piecewise_player player(plugin);
    player.play(0.02);
    // The host's window is larger than the editor (200 x 60) and has the keys.
    const unsigned long parent = host.make_window(50, 40, 320, 160);
    host.focus(parent);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent))), 1);
    ASSERT_TRUE(pump_until(plugin, [&] {
        host.sync();
        return host.read(parent, 12, 40, 1, 1).at(0, 0) == 0xFFFFFF; // a white key shows
    }));

    // Plays until the effect has sent that many notes.
    auto notes_after = [&](size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sent_notes(context).size() < n && std::chrono::steady_clock::now() < end) player.play(0.01);
        return sent_notes(context);
    };
    host.click(50 + 12, 40 + 40); // note 36
    ASSERT_EQ(notes_after(2), (std::vector<std::string>{"on 36", "off 36"}));

    // The pointer on the host's own part: the keys reach the editor because
    // it took the keyboard, not because the pointer is over it.
    host.move(50 + 280, 40 + 130);
    host.key(XK_q);
    host.key(XK_z);
    host.key(XK_q, true); // with Shift: nothing
    host.key(XK_2);
    host.hold_key(XK_w, 250); // repeats sound once
    notes_after(10);
    player.play(0.05);
    EXPECT_EQ(sent_notes(context), (std::vector<std::string>{"on 36", "off 36", "on 60", "off 60", "on 48", "off 48",
                                                         "on 61", "off 61", "on 62", "off 62"}));

    plugin.dispatch(effEditClose);
    host.destroy_window(parent);
}
