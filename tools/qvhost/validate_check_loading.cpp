// Checks 1 and 2: loading the library and what an effect says about itself.

#include "framework/number_text.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/validate_check.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace qvhost {

namespace {

using clock_type = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so the difference is a real
// duration.
double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Judges the record by its fields alone, without calling the effect. Each problem is reported
// separately, so one record can give several failures.
void check_record(check_context& cx, const AEffect* e, const std::string& from) {
    auto fail = [&](const std::string& why) { cx.report.fail("the effect record from " + from + " " + why); };
    if (!e->dispatcher || !e->setParameter || !e->getParameter) fail("lacks a dispatcher or parameter call");
    const bool replacing = (e->flags & effFlagsCanReplacing) != 0;
    // The flag decides which pointer must be there: an effect that says it can replace needs
    // processReplacing, and any other needs process.
    if (replacing && !e->processReplacing) fail("says it can replace but has no processReplacing");
    if (!replacing && !e->process) fail("has neither processReplacing nor process");
    if (!replacing) cx.report.warn("the effect cannot replace: hosts of today call processReplacing only");
    if (e->numPrograms < 0 || e->numPrograms > 100000)
        fail(qv::format_c("has an impossible program count %d", e->numPrograms));
    // A negative or enormous count points to a record that was not filled in properly. The later
    // checks use these counts as loop bounds.
    if (e->numParams < 0 || e->numParams > 100000)
        fail(qv::format_c("has an impossible parameter count %d", e->numParams));
    if (e->numInputs < 0 || e->numInputs > 64 || e->numOutputs < 0 || e->numOutputs > 64)
        fail(qv::format_c("has %d inputs and %d outputs (0 to 64 each)", e->numInputs, e->numOutputs));
    if (e->numOutputs == 0) cx.report.warn("the effect has no audio outputs");
    if (e->uniqueID == 0)
        cx.report.warn("the effect's unique id is 0: hosts tell effects and their files apart by it");
}

// Both effects play a note each, block by block in turn.
bool play_side_by_side(check_context& cx, loaded_effect& a, loaded_effect& b, const std::string& what) {
    block_driver da(a.plugin), db(b.plugin);
    // Both effects are open and resumed before either renders, so they share the process for the
    // whole test.
    for (loaded_effect* fx : {&a, &b}) {
        fx->open();
        fx->plugin.resume();
    }
    // Different notes at different frames, with no note-off, keep both effects sounding through
    // all eight blocks.
    da.add_midi(0, 0x90, 60, 100);
    db.add_midi(5, 0x90, 67, 100);
    // process() returns only when its block is done, so the two effects take turns and never
    // render at the same time.
    for (int i = 0; i < 8; ++i) {
        if (!judge(cx, da.process(512), what + qv::format_c(", first instance, block %d", i))) return false;
        if (!judge(cx, db.process(512), what + qv::format_c(", second instance, block %d", i))) return false;
        cx.report.progress();
    }
    return true;
}

} // namespace

void check_loading(check_context& cx) {
    const std::string& path = cx.settings.library;
    cx.report.stage("dlopen with RTLD_NOW | RTLD_LOCAL");
    // This handle stays open while the instances below are made. The cost of loading thus falls
    // into load_ms, and the later time covers creating and opening an effect.
    const auto t0 = clock_type::now();
    // RTLD_NOW resolves every symbol at once, so a missing one fails here with a reason and not at
    // some later call.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        cx.report.fail(std::string("dlopen with RTLD_NOW | RTLD_LOCAL fails: ") +
                       (why ? why : "(no reason)"));
        return;
    }
    const double load_ms = ms_since(t0);
    // Holds the entry points that exist. Both names are required, so a library with only one of
    // them still gets a failure but has its instance tried from that one.
    std::vector<const char*> entries;
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (dlsym(lib, name))
            entries.push_back(name);
        else
            cx.report.fail(std::string("the library has no entry point named ") + name +
                           " (Linux hosts look for either)");
    }

    // An instance from each entry point, timed from the call to effOpen.
    for (const char* name : entries) {
        cx.report.stage(std::string("an instance from ") + name);
        // The try block is inside the loop, so an entry point that gives no effect does not keep
        // the other from being tested.
        try {
            const auto t = clock_type::now();
            loaded_effect fx(path, name);
            fx.plugin.open();
            const double open_ms = ms_since(t);
            check_record(cx, fx.plugin.effect(), name);
            // Comparing pointers is enough, because name is itself an element of entries. Only the
            // first entry point reports its time, since loading was measured once.
            if (name == entries.front()) {
                cx.report.note(qv::format_c("loads in %.1f ms, opens in %.1f ms", load_ms, open_ms));
                // With 1500 ms to load and 700 ms to open, the sum of 2200 ms warns with "2.2 s".
                if (load_ms + open_ms > 2000)
                    cx.report.warn(qv::format_c("opening takes %.1f s", (load_ms + open_ms) / 1000));
            }
        } catch (const host_error& e) {
            cx.report.fail(std::string("the entry point ") + name + " gives no effect: " + e.what());
        }
        cx.report.progress();
    }
    // The steps below build on a library that loads and opens, so any failure so far ends the
    // check, after this function's own handle is given back.
    if (entries.empty() || cx.report.failures() > 0) {
        dlclose(lib);
        return;
    }

    try {
        cx.report.stage("two instances side by side");
        {
            // The inner scope destroys both instances before the next step begins.
            loaded_effect a(path), b(path);
            play_side_by_side(cx, a, b, "two instances side by side");
        }

        cx.report.stage("the library under another file name");
        namespace fs = std::filesystem;
        // The process id keeps runs that go on at the same time from sharing a directory.
        const fs::path dir = fs::temp_directory_path() / ("qvhost-validate-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // A library synth.so is copied to copy-of-synth.so, and a patch synth.dat beside it to
        // copy-of-synth.dat.
        const fs::path copy = dir / ("copy-of-" + fs::path(path).filename().string());
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        // A library that plays the patch named after it takes its patch along.
        const fs::path patch = fs::path(path).replace_extension(".dat");
        if (fs::exists(patch))
            fs::copy_file(patch, fs::path(copy).replace_extension(".dat"), fs::copy_options::overwrite_existing);
        {
            // The loader takes the copy for a different library and maps it separately, so two
            // sets of the same code and globals live in one process.
            loaded_effect a(path), b(copy.string());
            play_side_by_side(cx, a, b, "the library and a copy of it under another name");
        }
        // With an error code, remove_all does not throw, so a directory that cannot be removed
        // does not count as a failure of the library.
        std::error_code ec;
        fs::remove_all(dir, ec);

        // Unloaded completely, then loaded again.
        cx.report.stage("unloading and loading again");
        // The instances above are gone, so this gives back the handle held since the start of the
        // check. As long as it was open, the library could not be unloaded.
        dlclose(lib);
        // Marks the handle as given back, so that the last line of the function does not close it
        // twice.
        lib = nullptr;
        {
            loaded_effect a(path), b(path);
            play_side_by_side(cx, a, b, "after the library was unloaded and loaded again");
        }
    } catch (const std::exception& e) {
        cx.report.fail(std::string("a second instance cannot be made: ") + e.what());
    }
    // The handle is still open here only if an exception left the try block before the unloading
    // step.
    if (lib) dlclose(lib);
}

namespace {

struct text_answer {
    std::string text;
    size_t written = 0; // bytes the effect changed, counted to the last one
    VstIntPtr answer = 0;
};

// Asks for a text with a large buffer full of a marker, to see how far the
// effect writes.
text_answer ask_text(plugin_instance& p, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) {
    unsigned char buf[1024];
    memset(buf, 0xA5, sizeof buf);
    text_answer t;
    t.answer = p.dispatch(opcode, index, value, buf);
    size_t n = sizeof buf;
    while (n > 0 && buf[n - 1] == 0xA5) --n;
    // Measured before the terminator is forced in below, which would otherwise count as a byte the
    // effect wrote. The effect's own terminator does count: "Gain" gives 5.
    t.written = n;
    // Keeps the string construction inside the buffer even if the effect wrote no terminator.
    buf[sizeof buf - 1] = 0;
    t.text = reinterpret_cast<const char*>(buf);
    // If "Gain" came without a terminator, written is 4 but the text runs on through the marker
    // bytes, so it is cut to 4. An effect that wrote nothing gives an empty text.
    if (t.text.size() >= t.written) t.text.resize(t.written); // no terminator: what was written
    return t;
}

void check_text_room(check_context& cx, const text_answer& t, size_t room, const std::string& what) {
    // Both numbers include the terminator: with a room of 64, a text of 63 characters passes and
    // one of 64 fails. The quoted text is cut to 48 characters to keep the message short.
    if (t.written > room)
        cx.report.fail(what + qv::format_c(" writes %zu bytes into a buffer of %zu", t.written, room) +
                       " ('" + t.text.substr(0, 48) + "')");
}

// Both ends of the range are allowed; infinities and NaN are not.
bool usable(float v) {
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

} // namespace

void check_info(check_context& cx) {
    loaded_effect fx(cx.settings.library);
    // The effect is opened but never resumed here, so this whole check asks its questions of a
    // suspended effect.
    fx.open();
    plugin_instance& p = fx.plugin;
    const AEffect* e = p.effect();

    cx.report.stage("names");
    check_text_room(cx, ask_text(p, effGetEffectName), kVstMaxEffectNameLen, "the effect name");
    check_text_room(cx, ask_text(p, effGetVendorString), kVstMaxVendorStrLen, "the vendor text");
    check_text_room(cx, ask_text(p, effGetProductString), kVstMaxProductStrLen, "the product text");

    // Parameter texts: the interface names 8 bytes, which no effect keeps
    // to and no host relies on; hosts give 64.
    constexpr size_t param_room = 64;
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        cx.report.stage(qv::format_c("parameter %d", i));
        const std::string what = qv::format_c("parameter %d's ", i);
        check_text_room(cx, ask_text(p, effGetParamName, i), param_room, what + "name");
        check_text_room(cx, ask_text(p, effGetParamLabel, i), param_room, what + "label");
        check_text_room(cx, ask_text(p, effGetParamDisplay, i), param_room, what + "display");
        const std::string name = "parameter " + std::to_string(i) + " (" + p.parameter_name(i) + ")";
        // Kept so that the parameter can be put back after the trial values, before the next one
        // is tested.
        const float original = p.parameter(i);
        if (!usable(original))
            cx.report.fail(name + qv::format_c(" has the value %g, outside 0 to 1", original));

        // A value, its display, and the value read back set again, must
        // give the same value and display: what a host's automation lane
        // and its read-out rely on.
        for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, cx.random_unit()}) {
            p.set_parameter(i, v);
            // The value read may differ from the one set, as with a switch that turns 0.25 into 0.
            // The comparison below is therefore with got and not with v: setting 0 again must read
            // 0 again.
            const float got = p.parameter(i);
            if (!usable(got)) {
                cx.report.fail(name + qv::format_c(" set to %g reads back %g, outside 0 to 1", v, got));
                // A value outside the range is not fed back into the effect; the next trial value
                // follows.
                continue;
            }
            const std::string shown = ask_text(p, effGetParamDisplay, i).text;
            p.set_parameter(i, got);
            const float again = p.parameter(i);
            const std::string shown_again = ask_text(p, effGetParamDisplay, i).text;
            if (std::fabs(again - got) > 1e-6f || shown_again != shown)
                cx.report.fail(name + qv::format_c(" set to %g reads %g ('", v, got) + shown +
                               qv::format_c("'); setting %g again reads %g ('", got, again) + shown_again +
                               "')");
            // The display text back into a value, when the effect reads texts.
            std::vector<char> text(shown.begin(), shown.end());
            // The call takes a writable, terminated buffer, so the display text is copied and a
            // zero is added.
            text.push_back(0);
            // Only an answer of 1 counts as having read the text. The displays are compared and
            // not the values, since a display may show fewer digits than the value has, and a
            // difference only warns.
            if (p.dispatch(effString2Parameter, i, 0, text.data()) == 1) {
                const std::string from_text = ask_text(p, effGetParamDisplay, i).text;
                if (from_text != shown)
                    cx.report.warn(name + "'s display '" + shown + "' read as a text gives '" + from_text +
                                   "'");
            }
        }
        p.set_parameter(i, original);
        cx.report.progress();
    }
    cx.report.stage("parameter indices out of range");
    // With 10 parameters this tries -1, 10 and 1010. The effect has to survive the calls, answer a
    // finite number and keep its texts within the room; the number itself may lie outside 0 to 1.
    for (VstInt32 i : {-1, e->numParams, e->numParams + 1000}) {
        const float v = p.parameter(i);
        if (!std::isfinite(v))
            cx.report.fail(qv::format_c("getParameter(%d), out of range, answers %g", i, v));
        p.set_parameter(i, 0.5f);
        for (VstInt32 op : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            check_text_room(cx, ask_text(p, op, i), param_room,
                            qv::format_c("a text of parameter %d (out of range)", i));
    }

    if (e->numPrograms <= 0) return;
    // The program selected now is the one that the switching test below returns to.
    const VstInt32 first = p.program();
    // At most 1024 programs are visited, which bounds the time for effects with huge banks.
    for (VstInt32 i = 0; i < std::min(e->numPrograms, 1024); ++i) {
        cx.report.stage(qv::format_c("program %d", i));
        // Asked before program i is selected, so the name must come from the index and not from
        // the current program.
        const text_answer indexed = ask_text(p, effGetProgramNameIndexed, i, -1);
        check_text_room(cx, indexed, kVstMaxProgNameLen, qv::format_c("program %d's indexed name", i));
        p.set_program(i);
        if (p.program() != i)
            cx.report.fail(qv::format_c("program %d was selected but the effect says %d", i, p.program()));
        const text_answer current = ask_text(p, effGetProgramName);
        check_text_room(cx, current, kVstMaxProgNameLen, qv::format_c("program %d's name", i));
        // The two names are compared only when the effect answered 1 to the indexed question.
        if (indexed.answer == 1 && indexed.text != current.text)
            cx.report.warn(qv::format_c("program %d is named '", i) + indexed.text + "' by index but '" +
                           current.text + "' when selected");
        cx.report.progress();
    }

    // Random programs and back: the first program keeps its values.
    cx.report.stage("switching to random programs and back");
    p.set_program(first);
    // Read after the return to the first program, so the test compares with its values at this
    // point and not with those from loading.
    std::vector<float> values;
    for (VstInt32 i = 0; i < e->numParams; ++i) values.push_back(p.parameter(i));
    // Level 5 makes 8 switches. Each one also reads every parameter, so that no program visited
    // holds a value outside 0 to 1.
    for (int k = 0; k < cx.scaled(8); ++k) {
        const VstInt32 to = cx.random(0, e->numPrograms - 1);
        p.set_program(to);
        if (p.program() != to)
            cx.report.fail(qv::format_c("program %d was selected but the effect says %d", to, p.program()));
        for (VstInt32 i = 0; i < e->numParams; ++i)
            if (!usable(p.parameter(i)))
                cx.report.fail(qv::format_c("in program %d parameter %d reads %g", to, i, p.parameter(i)));
    }
    p.set_program(first);
    // A tolerance of 1e-6 allows for rounding when the effect stores its values in another form.
    for (VstInt32 i = 0; i < e->numParams; ++i)
        if (std::fabs(p.parameter(i) - values[static_cast<size_t>(i)]) > 1e-6f)
            cx.report.fail(
                qv::format_c("after switching programs and back, parameter %d of program %d reads %g, not %g",
                             i, first, p.parameter(i), values[static_cast<size_t>(i)]));

    cx.report.stage("program numbers out of range");
    // With 128 programs this selects 128, -1 and 1128. The effect may ignore the number or pick
    // another program, as long as it then names one from 0 to 127.
    for (VstInt32 bad : {e->numPrograms, -1, e->numPrograms + 1000}) {
        p.set_program(bad);
        const VstInt32 now = p.program();
        if (now < 0 || now >= e->numPrograms)
            cx.report.fail(qv::format_c("selecting program %d (out of range) leaves the effect at program %d",
                                        bad, now));
    }
}

} // namespace qvhost
