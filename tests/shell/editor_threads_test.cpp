// The editor on the threads hosts use: an effect made on a loader thread
// shows its editor on a GUI thread of the host's own (open, idle, a drag
// heard as automation, close); an effEditClose on one thread waits for the
// idle call in progress on another; idle calls of both kinds on two threads
// while the editor opens and closes never run at once.
#include "tests/framework/effect_call_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/shell/host_gui_thread_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "framework/gui/CBitmap.h"
#include "framework/vst2/test_display_abi.h"
#include "shell/corvalune_main.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using namespace qvhost;
using namespace qv::test_display;

namespace {

constexpr int width = 320, height = 200;

CBitmap as_picture(const std::vector<uint32_t>& pixels) {
    CBitmap b;
    if (pixels.size() != size_t(width) * height || !b.CreateSection(width, height)) return b;
    std::memcpy(b.GetBits(), pixels.data(), pixels.size() * sizeof(uint32_t));
    return b;
}

} // namespace

TEST(EditorThreads, AnEffectMadeOnALoaderThreadShowsItsEditorOnTheHostsGuiThread) {
    host_context context;
    std::unique_ptr<plugin_instance> plugin;
    std::thread loader([&] {
        plugin = std::make_unique<plugin_instance>(QV_CORVALUNE_EDITOR, context);
        plugin->open();
    });
    loader.join();
    ASSERT_TRUE(plugin);

    host_gui_thread gui;
    editor_display display(*plugin);
    CBitmap shown, dragged;
    gui.run([&] {
        ASSERT_TRUE(display.start(width, height, pinned_fonts_file()));
        ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, display.host_window()), 1);
        plugin->idle();
        shown = as_picture(display.picture());
        // The knob's centre (36, 58), up 60 pixels: 5 V to 8.
        input_request drag;
        drag.kind = input_request::drag;
        drag.x = drag.to_x = 36;
        drag.y = 58;
        drag.to_y = -2;
        drag.steps = 6;
        ASSERT_TRUE(display.input(drag));
        plugin->idle();
        dragged = as_picture(display.picture());
        plugin->dispatch(effEditClose);
        display.stop();
    });
    qv::gui::test::expect_golden(shown, "editor_panel");
    int turned = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) turned += dragged.GetPixel(x, y) != shown.GetPixel(x, y);
    EXPECT_GT(turned, 0) << "the knob turned";
    const std::vector<host_context::automation_record> heard = context.automation();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().index, 0);
    EXPECT_NEAR(heard.back().value, 0.8f, 1e-6f);
    EXPECT_NEAR(plugin->parameter(0), 0.8f, 1e-6f);
    plugin.reset(); // closed on neither of those threads
}

namespace {

// A panel with four programs on a selector that follows MIDI program
// changes: the change reaches the UI side in an idle call, and the effect
// tells the host from inside it.
const char* const program_patch = R"({"version": 110000,
 "document": {"unique_id": "QvEt", "programs": 4, "panel": [200, 100]},
 "patch": {"modules": [
  {"id": "top", "type": "Container", "title": "Top",
   "modules": [{"id": "tone", "type": "1 KHz Tone"},
               {"id": "select", "type": "Patch Select"}],
   "wires": [{"from": ["tone", "Signal Out"], "to": ["io", "Out Left"]},
             {"from": ["io", "MIDI In"], "to": ["select", "MIDI In"]}],
   "programs": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}]}]}})";

std::function<void()> g_on_display_update;

VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterUpdateDisplay && g_on_display_update) g_on_display_update();
    return opcode == audioMasterVersion ? 2400 : 0;
}

class EditorThreadsInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(folder.file("Threads.dat"), qv::patch::build_patch(program_patch));
        e = corvalune_main_for(&host_callback, folder.file("Threads.so").c_str());
        ASSERT_NE(e, nullptr);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        call(e, effSetBlockSize, 0, 256);
        call(e, effMainsChanged, 0, 1);
    }
    void TearDown() override {
        g_on_display_update = nullptr;
        if (e) call(e, effClose);
    }
    // On the calling thread: the display and the editor in its window.
    void open_editor() {
        start_request r;
        r.width = 200;
        r.height = 100;
        ASSERT_EQ(call(e, effVendorSpecific, test_display_index, start, &r), 1);
        ASSERT_EQ(call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(r.host_window))), 1);
    }
    void stop_display() { call(e, effVendorSpecific, test_display_index, stop, nullptr); }
    // One block with a MIDI program change at its start.
    void play_program_change(int program) {
        VstMidiEvent change{};
        change.type = kVstMidiType;
        change.byteSize = sizeof change;
        change.midiData[0] = char(0xC0);
        change.midiData[1] = char(program);
        VstEvents events{1, 0, {reinterpret_cast<VstEvent*>(&change), nullptr}};
        call(e, effProcessEvents, 0, 0, &events);
        std::vector<float> left(256);
        float* out[] = {left.data()};
        e->processReplacing(e, nullptr, out, 256);
    }

    scratch_folder folder;
    AEffect* e = nullptr;
};

} // namespace

TEST_F(EditorThreadsInProcess, ACloseOnOneThreadWaitsForTheIdleCallInProgressOnAnother) {
    host_gui_thread gui;
    gui.run([&] { open_editor(); });
    std::atomic<bool> inside{false}, entered{false};
    g_on_display_update = [&] {
        inside = entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        inside = false;
    };
    play_program_change(2);
    gui.post([&] { call(e, effEditIdle); });
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    call(e, effEditClose);
    EXPECT_FALSE(inside) << "the close went on while the idle call was still in the host";
    EXPECT_EQ(call(e, effGetProgram), 2);
    gui.run([&] { stop_display(); });
}

TEST_F(EditorThreadsInProcess, IdleCallsOnTwoThreadsWhileTheEditorOpensAndClosesNeverOverlap) {
    host_gui_thread gui, other;
    std::atomic<int> in_idle{0}, overlaps{0};
    g_on_display_update = [&] {
        if (in_idle.fetch_add(1) > 0) ++overlaps;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --in_idle;
    };
    // The effect's own idle on one thread, the editor's on the other.
    other.keep_idling([&] { call(e, effIdle); }, 0);
    gui.keep_idling([&] { call(e, effEditIdle); }, 0);
    for (int i = 0; i < 30; ++i) {
        gui.run([&] { open_editor(); });
        play_program_change(i % 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        gui.run([&] {
            call(e, effEditClose);
            stop_display();
        });
        play_program_change((i + 1) % 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    other.keep_idling(nullptr);
    gui.keep_idling(nullptr);
    EXPECT_EQ(overlaps, 0);
}
