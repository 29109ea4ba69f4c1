// Check 10: the editor opened, idled and closed again and again while the
// audio thread renders: every open is answered, nothing crashes, and the
// audio thread allocates no more than the same blocks do with the editor
// closed. An effect without an editor, or without a display it can show
// one on, skips the check.

#include "framework/number_text.h"
#include "tools/qvhost/alloc_tracker.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/validate_check.h"

#include <algorithm>

namespace qvhost {

namespace {

constexpr int cycles = 20;
constexpr VstInt32 block = 256;

struct editor_run {
    plugin_instance& plugin;
    editor_display& display;
    block_driver& driver;
    check_context& cx;

    // One host block on the audio thread while the UI thread does the work.
    void beside_a_block(const std::function<void()>& work, const std::string& where) {
        driver.start(block);
        work();
        judge(cx, driver.finish(), where);
    }
    void idle_calls(bool editor_open) {
        for (int k = 0; k < 3; ++k) {
            if (editor_open) {
                qv::test_display::input_request move;
                move.x = cx.random(0, display.width() - 1);
                move.y = cx.random(0, display.height() - 1);
                display.input(move);
                display.advance(10);
            }
            plugin.idle();
        }
    }
    // The blocks of every cycle, with the editor opened and closed or not;
    // the audio thread's allocations. False when an open was refused.
    bool cycle(bool with_editor, uint64_t& allocations) {
        alloc_tracker::reset();
        driver.track_allocations = alloc_tracker::available();
        bool ok = true;
        for (int i = 0; i < cycles && ok; ++i) {
            const std::string where = qv::format_c("cycle %d", i + 1);
            beside_a_block(
                [&] {
                    if (with_editor && plugin.dispatch(effEditOpen, 0, 0, display.host_window()) != 1) {
                        cx.report.fail("the editor refused to open, " + where);
                        ok = false;
                    }
                },
                where + ", opening");
            beside_a_block([&] { idle_calls(with_editor && ok); }, where + ", idle calls");
            beside_a_block(
                [&] {
                    if (with_editor) plugin.dispatch(effEditClose);
                },
                where + ", closing");
            cx.report.progress();
        }
        driver.track_allocations = false;
        allocations = alloc_tracker::available() ? alloc_tracker::count() : 0;
        return ok;
    }
};

} // namespace

void check_editor(check_context& cx) {
    loaded_effect fx(cx.settings.library);
    plugin_instance& p = fx.plugin;
    fx.open();
    if (!(p.effect()->flags & effFlagsHasEditor)) {
        cx.report.note("skipped: the effect has no editor");
        return;
    }
    // The display first: some editors crash when asked for their rectangle
    // with no display to show it on.
    editor_display display(p);
    if (!display.start(1, 1, pinned_fonts_file())) {
        cx.report.note("skipped: the effect offers no display of its own to show the editor on");
        return;
    }
    ERect* rect = nullptr;
    p.dispatch(effEditGetRect, 0, 0, &rect);
    const int width = rect ? std::max(1, rect->right - rect->left) : 1;
    const int height = rect ? std::max(1, rect->bottom - rect->top) : 1;
    display.stop();
    if (!display.start(width, height, pinned_fonts_file())) {
        cx.report.fail("the effect's display did not start again at the editor's size");
        return;
    }
    if (alloc_tracker::available()) alloc_tracker::prime();
    cx.report.stage("warming up");
    p.resume();
    block_driver driver(p);
    play_note_blocks(cx, driver, block, "warming up", 8);
    editor_run run{p, display, driver, cx};

    cx.report.stage("blocks with the editor closed");
    uint64_t without = 0, with = 0;
    run.cycle(false, without);
    cx.report.stage("opening, idling and closing the editor while blocks run");
    const bool opened = run.cycle(true, with);
    if (opened && with > without)
        cx.report.fail(qv::format_c("the audio thread allocated or freed %llu times with the editor opening and "
                                    "closing, %llu times in the same blocks without",
                                    static_cast<unsigned long long>(with), static_cast<unsigned long long>(without)));
    display.stop();
    p.suspend();
    if (opened) cx.report.note(qv::format_c("the editor opened and closed %d times while the audio ran", cycles));
}

} // namespace qvhost
