// Check 5: state chunks saved and set back, into the same and into fresh
// instances; damaged chunks; damaged program and bank files.

#include "framework/number_text.h"
#include "framework/random.h"
#include "tools/qvhost/fx_file.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/validate_check.h"

#include <cmath>

namespace qvhost {

namespace {

// What the checks compare: a snapshot read through the effect's own getters, so two snapshots can
// be compared without knowing the chunk's format.
struct effect_state {
    VstInt32 program = 0;
    std::vector<float> values; // of the current program
    std::vector<std::string> names;
};

// Reads without setting anything, so it can be called before and after a step under test. At most
// 1024 program names are read: an effect with 5000 programs gives 1024 names, one with none gives
// an empty list.
effect_state state_of(plugin_instance& p) {
    effect_state s;
    s.program = p.program();
    for (VstInt32 i = 0; i < p.effect()->numParams; ++i) s.values.push_back(p.parameter(i));
    for (VstInt32 i = 0; i < std::min(p.effect()->numPrograms, 1024); ++i)
        s.names.push_back(p.program_name(i));
    return s;
}

// Reports every difference; names only when asked (a preset restores one
// program).
bool same_state(check_context& cx, const effect_state& want, const effect_state& got, const std::string& when,
                bool names = true) {
    // Differences are gathered instead of returning at the first, so one wrong restore reports
    // each parameter and name that is off.
    bool same = true;
    if (names && want.program != got.program) {
        cx.report.fail(when + qv::format_c(": the current program is %d, not %d", got.program, want.program));
        same = false;
    }
    // Only indexes present in both lists are compared, which keeps the reads in range when the two
    // lengths differ.
    for (size_t i = 0; i < want.values.size() && i < got.values.size(); ++i) {
        // The tolerance leaves room for float rounding when a value passes through a chunk: 0.5
        // against 0.5000005 is equal, 0.5 against 0.50001 is reported.
        if (std::fabs(want.values[i] - got.values[i]) > 1e-6f) {
            cx.report.fail(when + qv::format_c(": parameter %zu reads %.7g, not %.7g", i, got.values[i],
                                               want.values[i]));
            same = false;
        }
    }
    if (names)
        for (size_t i = 0; i < want.names.size() && i < got.names.size(); ++i)
            if (want.names[i] != got.names[i]) {
                cx.report.fail(when + qv::format_c(": program %zu is named '", i) + got.names[i] +
                               "', not '" + want.names[i] + "'");
                same = false;
            }
    return same;
}

void same_bytes(check_context& cx, const std::vector<uint8_t>& want, const std::vector<uint8_t>& got,
                const std::string& what) {
    // Vector equality covers length and content, so whatever gets past here has a first difference
    // to find.
    if (want == got) return;
    // Ends at the first differing index, or at the shorter length when one is a prefix of the
    // other: {1, 2, 3} against {1, 2} gives 2.
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    cx.report.fail(what + qv::format_c(" is %zu bytes and differs from the %zu bytes set, first at byte %zu",
                                       got.size(), want.size(), at));
}

// Called before a chunk is set back. Without it the effect would still hold the saved values, and
// a set_chunk that does nothing would pass.
void randomise(check_context& cx, plugin_instance& p) {
    for (VstInt32 i = 0; i < p.effect()->numParams; ++i) p.set_parameter(i, cx.random_unit());
}

// The result has exactly n bytes. The copied start is limited by n, by the prefix and by 16: n = 5
// takes at most 5 bytes of it, n = 4096 with a 300 byte chunk takes 16.
std::vector<uint8_t> random_bytes(size_t n, const std::vector<uint8_t>& prefix) {
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b) x = static_cast<uint8_t>(qv::rand15());
    // Half of them start like a good chunk, to get past a first look.
    if (!prefix.empty() && (qv::rand15() & 1))
        std::copy_n(prefix.begin(), std::min({n, prefix.size(), size_t(16)}), b.begin());
    return b;
}

// Takes a well-formed file that is longer than its header, makes one change per case and expects
// decode_fx to throw host_error for each.
void damaged_files(check_context& cx, const std::vector<uint8_t>& good, bool bank) {
    const char* kind = bank ? "bank file" : "program file";
    const size_t header = bank ? fxb_header_bytes : fxp_header_bytes;
    // Works on a copy, so each case has a single fault. The word is written high byte first, the
    // order of these files: 0x01020304 becomes 01 02 03 04. The four bytes from at must lie inside
    // the file.
    auto with_word = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return b;
    };
    // The data after the header is the chunk, and the header's last word, at header - 4, holds its
    // size. With a 60 byte header and 160 bytes in all that is 100, so the cases write 101 and 99.
    // The byte size at offset 4 leaves out the first 8 bytes, hence size - 8 + 1 for one too many.
    const uint32_t chunk = static_cast<uint32_t>(good.size() - header);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut inside its header",
         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(header) - 1)},
        {"cut to eight bytes", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"with its chunk size raised by one", with_word(header - 4, chunk + 1)},
        {"with its chunk size lowered by one", with_word(header - 4, chunk - 1)},
        {"with a chunk size of 2^31 - 1", with_word(header - 4, 0x7FFFFFFFu)},
        {"with a negative chunk size", with_word(header - 4, 0xFFFFFFF0u)},
        {"with its byte size raised by one", with_word(4, static_cast<uint32_t>(good.size() - 8 + 1))},
    };
    for (const auto& c : cases) {
        // Throwing host_error is the pass, so the catch is empty. Another exception type is not
        // caught here and leaves the check.
        try {
            decode_fx(c.bytes);
            cx.report.fail(std::string("a ") + kind + " " + c.what + " is read as good");
        } catch (const host_error&) {
        }
    }
}

} // namespace

void check_state(check_context& cx) {
    const std::string& path = cx.settings.library;
    loaded_effect fx(path);
    fx.open();
    // This instance is the reference: its chunks and state are taken once, and at the end the
    // program and bank files are made from it.
    plugin_instance& p = fx.plugin;
    if (!(p.effect()->flags & effFlagsProgramChunks)) {
        cx.report.note("the effect keeps no chunks: hosts save its parameters instead");
        return;
    }

    cx.report.stage("getting the bank and program chunks");
    // For get_chunk and set_chunk, false means the whole bank and true the current program.
    const std::vector<uint8_t> bank = p.get_chunk(false);
    const std::vector<uint8_t> preset = p.get_chunk(true);
    if (bank.empty()) cx.report.fail("the effect says its programs are chunks but gives no bank chunk");
    if (preset.empty()) cx.report.fail("the effect says its programs are chunks but gives no program chunk");
    // The later steps need at least one byte: the cuts below use size() - 1, which would wrap
    // round for an empty chunk.
    if (bank.empty() || preset.empty()) return;
    // Nothing is set between the two chunks and this snapshot, so it describes what both of them
    // hold.
    const effect_state saved = state_of(p);
    cx.report.progress();

    cx.report.stage("setting the bank chunk back");
    randomise(cx, p);
    p.set_chunk(bank, false);
    same_state(cx, saved, state_of(p), "after the bank chunk was set back");
    // The snapshot sees only parameters, names and the program number. Comparing bytes also
    // catches other data that a chunk loses on the way.
    same_bytes(cx, bank, p.get_chunk(false), "the bank chunk saved again");

    cx.report.stage("setting the program chunk back");
    randomise(cx, p);
    p.set_chunk(preset, true);
    // Names and program number are left out, since this chunk stands for one program and not for
    // the bank.
    same_state(cx, saved, state_of(p), "after the program chunk was set back", false);
    same_bytes(cx, preset, p.get_chunk(true), "the program chunk saved again");
    cx.report.progress();

    cx.report.stage("the chunks in fresh instances");
    {
        // This instance never held the saved values, so they can only come from the chunk. Each
        // block closes its instance before the next one opens.
        loaded_effect other(path);
        other.open();
        other.plugin.set_chunk(bank, false);
        same_state(cx, saved, state_of(other.plugin), "in a fresh instance given the bank chunk");
        same_bytes(cx, bank, other.plugin.get_chunk(false), "the bank chunk saved from a fresh instance");
    }
    {
        loaded_effect other(path);
        other.open();
        // A program chunk goes into the current program, so the saved one is chosen first.
        other.plugin.set_program(saved.program);
        other.plugin.set_chunk(preset, true);
        same_state(cx, saved, state_of(other.plugin), "in a fresh instance given the program chunk", false);
    }
    {
        // Restored while resumed, between audio calls.
        loaded_effect other(path);
        other.open();
        other.plugin.resume();
        block_driver driver(other.plugin);
        play_note_blocks(cx, driver, 512, "before the bank chunk was set while resumed", 2);
        other.plugin.set_chunk(bank, false);
        same_state(cx, saved, state_of(other.plugin), "in a resumed instance given the bank chunk");
        play_note_blocks(cx, driver, 512, "after the bank chunk was set while resumed", 2);
    }
    cx.report.progress();

    // Damaged chunks into a running instance: afterwards it still plays,
    // still gives a chunk and takes the good one back.
    struct bad_chunk {
        std::string what;
        std::vector<uint8_t> bytes;
        bool preset;
    };
    std::vector<bad_chunk> bad = {{"an empty bank chunk", {}, false}, {"an empty program chunk", {}, true}};
    for (bool is_preset : {false, true}) {
        const std::vector<uint8_t>& good = is_preset ? preset : bank;
        // For a 1000 byte chunk these are 1, 500 and 999 bytes: almost nothing, half, and all but
        // the last byte.
        std::vector<size_t> cuts = {1, good.size() / 2, good.size() - 1};
        // The upper limit of size() - 1 keeps these cuts shorter than the whole chunk; a cut to 0
        // is possible.
        for (int k = 0; k < cx.scaled(3); ++k)
            cuts.push_back(static_cast<size_t>(cx.random(0, static_cast<int>(good.size()) - 1)));
        for (size_t n : cuts)
            bad.push_back({qv::format_c("a %s chunk cut to %zu of %zu bytes", is_preset ? "program" : "bank",
                                        n, good.size()),
                           std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)),
                           is_preset});
        for (int k = 0; k < cx.scaled(2); ++k) {
            const size_t n = static_cast<size_t>(cx.random(1, 4096));
            bad.push_back({qv::format_c("%zu random bytes as a %s chunk", n, is_preset ? "program" : "bank"),
                           random_bytes(n, good), is_preset});
        }
    }
    bad.push_back({"4 MB of random bytes as a bank chunk", random_bytes(size_t(4) << 20, bank), false});

    // One instance takes all the damaged chunks in turn, with the good bank set again after a case
    // that plays, so that each such case leaves a known state for the next.
    loaded_effect victim(path);
    victim.open();
    victim.plugin.resume();
    block_driver driver(victim.plugin);
    victim.plugin.set_chunk(bank, false);
    for (const bad_chunk& b : bad) {
        cx.report.stage("setting " + b.what);
        const effect_state before = state_of(victim.plugin);
        const VstIntPtr answer = victim.plugin.set_chunk(b.bytes, b.preset);
        const effect_state after = state_of(victim.plugin);
        // Compared exactly, since both snapshots come from the same instance with only the damaged
        // chunk between them. A change is a warning and not a failure: an effect may take what it
        // can from a chunk.
        if (after.values != before.values || after.names != before.names || after.program != before.program)
            cx.report.warn(b.what + qv::format_c(" changed the effect's state (it answered %lld)",
                                                 static_cast<long long>(answer)));
        // A false result skips the rest of this case, the good bank included.
        if (!play_note_blocks(cx, driver, 512, "after " + b.what, 2)) continue;
        if (victim.plugin.get_chunk(false).empty())
            cx.report.fail("after " + b.what + " the effect gives no bank chunk");
        victim.plugin.set_chunk(bank, false);
        same_state(cx, saved, state_of(victim.plugin), "after " + b.what + " and the good bank chunk");
        cx.report.progress();
    }

    cx.report.stage("program and bank files");
    // The flag is the other way round from get_chunk: here true means the bank and false the
    // program.
    const std::vector<uint8_t> fxb = encode_fx(fx_from_effect(p, true));
    const std::vector<uint8_t> fxp = encode_fx(fx_from_effect(p, false));
    {
        loaded_effect other(path);
        other.open();
        fx_to_effect(other.plugin, decode_fx(fxb), true);
        same_state(cx, saved, state_of(other.plugin), "in a fresh instance given the bank file");
        // The program file is read into the current program, so that is chosen first; randomise
        // then moves its values away from those the bank file has just restored.
        other.plugin.set_program(saved.program);
        randomise(cx, other.plugin);
        fx_to_effect(other.plugin, decode_fx(fxp), false);
        same_state(cx, saved, state_of(other.plugin), "in an instance given the program file", false);
    }
    damaged_files(cx, fxb, true);
    damaged_files(cx, fxp, false);
}

} // namespace qvhost
