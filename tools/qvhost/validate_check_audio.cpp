// Checks 3, 4, 6 and 7: processing sweeps, automation, host habits and the
// suspend and resume lifecycle.

#include "framework/number_text.h"
#include "tools/qvhost/validate_check.h"

#include <cmath>
#include <thread>

namespace qvhost {

namespace {

// Changes the rate and block size while the effect is suspended and leaves it resumed. Checks that
// want to change them on a resumed effect must call the setters directly instead.
void set_up(plugin_instance& p, double rate, VstInt32 block) {
    if (p.is_resumed()) p.suspend();
    p.set_sample_rate(rate);
    p.set_block_size(block);
    p.resume();
}

std::string where(double rate, VstInt32 block) {
    return rate_text(rate) + qv::format_c(", block size %d", block);
}

// Sub-blocks of 1 to 32 frames, each after a random parameter change.
std::vector<block_driver::automation_step> automation_plan(check_context& cx, VstInt32 frames,
                                                           VstInt32 params) {
    // The steps add up to exactly the given frames, and no frames give an empty plan. There must
    // be at least one parameter, since the index is drawn from 0 to params - 1.
    std::vector<block_driver::automation_step> plan;
    for (VstInt32 done = 0; done < frames;) {
        // The last step is cut to what is left: for 17 frames, draws of 10 and 20 give steps of 10
        // and 7.
        const VstInt32 n = std::min(frames - done, cx.random(1, 32));
        plan.push_back({n, cx.random(0, params - 1), cx.random_unit()});
        done += n;
    }
    return plan;
}

} // namespace

void check_processing(check_context& cx) {
    loaded_effect fx(cx.settings.library);
    fx.plugin.open();
    block_driver driver(fx.plugin);
    for (double rate : sweep_rates(cx.settings.quick)) {
        for (VstInt32 block : sweep_blocks(cx.settings.quick)) {
            // The same driver and effect go through every combination, so state left over from one
            // rate or block size meets the next.
            cx.report.stage("processing at " + where(rate, block));
            set_up(fx.plugin, rate, block);
            play_note_blocks(cx, driver, block, where(rate, block));
        }
    }
}

void check_automation(check_context& cx) {
    loaded_effect fx(cx.settings.library);
    fx.plugin.open();
    plugin_instance& p = fx.plugin;
    const VstInt32 params = p.effect()->numParams;
    // Without this return the random parameter index would be drawn from an empty range.
    if (params <= 0) {
        cx.report.note("the effect has no parameters to automate");
        return;
    }
    block_driver driver(p);
    int64_t ui_changes = 0;
    for (double rate : sweep_rates(cx.settings.quick)) {
        for (VstInt32 block : sweep_blocks(cx.settings.quick)) {
            cx.report.stage("automation at " + where(rate, block));
            set_up(p, rate, block);
            // Channel and note are drawn once per setting, so that the note-off in block 5 matches
            // the note-on in block 0. Blocks 6 to 9 then render what follows the release.
            const uint8_t channel = static_cast<uint8_t>(cx.random(0, 15));
            const uint8_t note = static_cast<uint8_t>(cx.random(36, 96));
            bool ok = true;
            for (int b = 0; ok && b < 10; ++b) {
                if (b == 0) driver.add_midi(0, 0x90 | channel, note, 100);
                if (b == 5) driver.add_midi(cx.random(0, block - 1), 0x80 | channel, note, 0);
                const auto plan = automation_plan(cx, block, params);
                // start() keeps only a pointer to the plan and returns at once, so the plan must
                // live until finish() below has waited for the block.
                driver.start(block, &plan);
                // The UI thread's stand-in changes and shows parameters
                // while the audio thread renders.
                while (driver.running()) {
                    const VstInt32 i = cx.random(0, params - 1);
                    p.set_parameter(i, cx.random_unit());
                    p.parameter_display(i);
                    ++ui_changes;
                    // Gives the audio thread a chance to run when there are few processors.
                    std::this_thread::yield();
                }
                // A bad block ends this setting's loop through ok; the sweep goes on with the next
                // setting.
                ok = judge(cx, driver.finish(), where(rate, block) + qv::format_c(", block %d", b));
                cx.report.progress();
            }
        }
    }
    // No block is running any more, so these reads see what the changes from both threads left
    // behind.
    for (VstInt32 i = 0; i < params; ++i) {
        const float v = p.parameter(i);
        if (!(std::isfinite(v) && v >= 0.0f && v <= 1.0f))
            cx.report.fail(qv::format_c("after the automation parameter %d reads %g", i, v));
    }
    cx.report.note(qv::format_c("%lld parameter changes from the UI thread while audio ran",
                                static_cast<long long>(ui_changes)));
}

void check_habits(check_context& cx) {
    loaded_effect fx(cx.settings.library);
    plugin_instance& p = fx.plugin;
    const AEffect* e = p.effect();

    cx.report.stage("queries before effOpen");
    // Everything up to p.open() runs on an effect that has been created but not opened, so these
    // calls must stay above it.
    p.set_sample_rate(48000);
    p.set_block_size(256);
    p.category();
    p.vst_version();
    p.effect_name();
    p.vendor();
    p.can_do("receiveVstMidiEvent");
    p.dispatch(effGetNumMidiInputChannels);
    p.dispatch(effGetTailSize);
    if (e->numParams > 0) p.parameter(0);
    if (e->numPrograms > 0) p.program_name(0);
    p.open();
    cx.report.progress();

    cx.report.stage("effMainsChanged(0) with no resume before it");
    p.suspend();
    block_driver driver(p);

    cx.report.stage("sample rate and block size set again after resume");
    // The setters are called directly here, not through set_up(), which would suspend the effect
    // first. The first pair after resume repeats the values in force; the later one, 96000 and
    // 1024, really changes them.
    p.set_sample_rate(44100);
    p.set_block_size(512);
    p.resume();
    p.set_sample_rate(44100);
    p.set_block_size(512);
    play_note_blocks(cx, driver, 512, "after rate and block size were set again while resumed", 4);
    p.set_sample_rate(96000);
    p.set_block_size(1024);
    play_note_blocks(cx, driver, 1024, "after a new rate and block size while resumed", 4);

    cx.report.stage("more frames than the block size set");
    set_up(p, 44100, 512);
    play_note_blocks(cx, driver, 512, "blocks of 512 frames", 2);
    // 8192 is the most frames a block_driver takes, and 16 times the block size the effect was
    // told.
    play_note_blocks(cx, driver, 8192, "a block of 8192 frames after a block size of 512", 2);

    // Hosts flush an effect on their audio thread when they locate or start
    // an export: suspend and resume between two blocks, a note held. What
    // sounded before a flush sounds after it.
    cx.report.stage("effMainsChanged(0) and (1) on the audio thread between blocks");
    for (int k = 0; k < 3; ++k) {
        const uint8_t note = static_cast<uint8_t>(cx.random(36, 96));
        // Plays the note for four blocks of 512 and returns the highest peak. A negative answer
        // means that a block was judged bad, which keeps it apart from 0, a silent but valid
        // result.
        const auto sounding = [&](const char* when) {
            float peak = 0;
            driver.add_midi(0, 0x90, note, 100);
            for (int b = 0; b < 4; ++b) {
                const block_driver::result r = driver.process(512);
                if (!judge(cx, r, qv::format_c("a note %s flush %d on the audio thread", when, k + 1)))
                    return -1.0f;
                peak = std::max(peak, r.peak);
            }
            return peak;
        };
        const float before = sounding("before");
        if (before < 0) break;
        // Capturing p by reference works because the call returns only when the audio thread is
        // done with it. No note-off was sent, so the note is still held.
        driver.call_on_audio_thread([&p] {
            p.suspend();
            p.resume();
        });
        const float after = sounding("after");
        if (after < 0) break;
        // Only a change from sound to silence fails. Peaks of 0.3 before and 0 after are reported,
        // while an effect that was silent before the flush as well passes.
        if (before > 0 && after == 0) {
            cx.report.fail(qv::format_c("silent after flush %d on the audio thread (a peak of %g before it)",
                                        k + 1, before));
            break;
        }
        // The note-off waits for the next process call: the next round's first block or, after the
        // last round, the call with 0 frames.
        driver.add_midi(0, 0x80, note, 64);
    }

    cx.report.stage("a call with no frames");
    judge(cx, driver.process(0), "a process call with 0 frames");
    judge(cx, driver.process(64), "the block after a process call with 0 frames");
    cx.report.progress();

    // The process exits with this one open: its library must take that.
    // (Kept reachable, so leak checkers do not count it.)
    cx.report.stage("a second instance opened and never closed");
    static loaded_effect* second = nullptr;
    // Nothing deletes this object, so no destructor closes the effect before the process ends.
    second = new loaded_effect(cx.settings.library);
    second->open();
    second->plugin.resume();
    {
        // The scope ends the driver, with its audio thread, before the instance is abandoned.
        block_driver d2(second->plugin);
        play_note_blocks(cx, d2, 512, "a second instance", 2);
    }
    second->plugin.abandon();
    p.suspend();
    cx.report.stage("leaving with the second instance still open");
}

void check_lifecycle(check_context& cx) {
    loaded_effect fx(cx.settings.library);
    plugin_instance& p = fx.plugin;
    p.open();
    block_driver driver(p);
    // The full lists are used even in a quick run, which only lowers the number of cycles.
    const auto& rates = sweep_rates(false);
    const auto& blocks = sweep_blocks(false);

    // At level 5 this makes 30 cycles, or 10 in a quick run.
    const int cycles = cx.scaled(cx.settings.quick ? 10 : 30);
    for (int k = 0; k < cycles; ++k) {
        const double rate = rates[static_cast<size_t>(cx.random(0, static_cast<int>(rates.size()) - 1))];
        const VstInt32 block = blocks[static_cast<size_t>(cx.random(0, static_cast<int>(blocks.size()) - 1))];
        cx.report.stage(qv::format_c("suspend and resume %d of %d at ", k + 1, cycles) + where(rate, block));
        // From the second cycle on the effect is still resumed here, so each set_up() is a
        // suspend, a change and a resume.
        set_up(p, rate, block);
        if (!play_note_blocks(cx, driver, block,
                              "after resume " + std::to_string(k + 1) + " at " + where(rate, block), 2))
            break;
    }

    cx.report.stage("resume twice, suspend twice");
    p.suspend();
    p.set_sample_rate(44100);
    p.set_block_size(256);
    p.resume();
    p.resume();
    play_note_blocks(cx, driver, 256, "after two resumes in a row", 2);
    p.suspend();
    p.suspend();
    cx.report.stage("process calls after suspend");
    // The effect is suspended, yet a host may still ask for a block: the outputs must be written
    // and finite all the same.
    for (int i = 0; i < 3; ++i)
        judge(cx, driver.process(256), qv::format_c("process call %d after suspend", i + 1));
    cx.report.progress();

    set_up(p, 44100, 256);
    cx.report.stage("events from several processEvents calls before one block");
    // Each channel's two events form one processEvents call. The three calls carry the frames 0
    // and 5, 10 and 15, and 20 and 25, all for the same block.
    for (uint8_t ch = 0; ch < 3; ++ch) {
        driver.add_midi(ch * 10, 0x90 | ch, 60 + ch, 100);
        driver.add_midi(ch * 10 + 5, 0xB0 | ch, 1, 64);
        driver.queue_events();
    }
    judge(cx, driver.process(256), "a block after three processEvents calls");

    cx.report.stage("note-offs without note-ons on all 16 channels");
    for (uint8_t ch = 0; ch < 16; ++ch)
        driver.add_midi(ch * 8, 0x80 | ch, static_cast<uint8_t>(cx.random(0, 127)), 64);
    judge(cx, driver.process(256), "note-offs without note-ons");
    driver.add_midi(0, 0xB0, 123, 0);
    judge(cx, driver.process(256), "all notes off with no notes on");

    cx.report.stage("MIDI with out-of-range data bytes");
    const uint8_t odd[][3] = {{0x90, 200, 255},  {0x90, 60, 200}, {0xB0, 255, 255}, {0xE0, 0xFF, 0xFF},
                              {0xC0, 0xFF, 0},   {0xD0, 0x90, 0}, {0xA0, 130, 140}, {0x3C, 0x40, 0},
                              {0x00, 0, 0},      {0xF0, 0x7E, 0}, {0xF7, 0, 0},     {0xF8, 0, 0},
                              {0xFF, 0xFF, 0xFF}};
    // Statuses from 0x80 to 0xEF take the channel in their low bits, so 0x90 becomes 0x93 on
    // channel 3; the others are sent as they are. The 13 messages on 16 channels make 208 events,
    // well below the driver's max_events.
    for (uint8_t ch = 0; ch < 16; ++ch)
        for (const auto& m : odd)
            driver.add_midi(cx.random(0, 255), m[0] >= 0x80 && m[0] < 0xF0 ? (m[0] | ch) : m[0], m[1], m[2]);
    judge(cx, driver.process(256), "MIDI with out-of-range data bytes");
    // Two blocks without new MIDI show whether the odd messages left something behind that spoils
    // later output.
    for (int i = 0; i < 2; ++i)
        judge(cx, driver.process(256), "the blocks after MIDI with out-of-range data bytes");
    cx.report.progress();
    p.suspend();
}

} // namespace qvhost
