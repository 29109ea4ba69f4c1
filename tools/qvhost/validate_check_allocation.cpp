// Check 8: no heap allocation and no free in the audio thread's calls once
// the first blocks are done.

#include "framework/number_text.h"
#include "tools/qvhost/alloc_tracker.h"
#include "tools/qvhost/symbolizer.h"
#include "tools/qvhost/validate_check.h"

#include <dlfcn.h>
#include <map>

namespace qvhost {

namespace {

// The file the host's own code was loaded from, as the loader names it.
std::string host_file() {
    // Looking up the address of this very function finds the object file that holds the host's
    // code. The result is empty when the loader cannot tell, and the stack walk below then
    // recognises host frames by the runtime names alone.
    Dl_info info{};
    return dladdr(reinterpret_cast<const void*>(&host_file), &info) && info.dli_fname ? info.dli_fname : "";
}

// Sanitizer runtimes wrap the allocator, so their frames count as the host's side and are left out
// of a finding's stack.
bool runtime_file(const std::string& file) {
    return file.find("libasan") != std::string::npos || file.find("libtsan") != std::string::npos ||
           file.find("libubsan") != std::string::npos;
}

// One group of equal records. An empty allowed_by means that no allow-list entry matched, which
// makes the finding a failure and not a warning.
struct finding {
    const char* call;
    bool is_free;
    size_t size;
    std::vector<std::string> shown; // the frames outside the host
    std::string allowed_by;
    int count = 0;
};

// Names the records' call stacks and groups equal ones.
std::vector<finding> findings_of_records(const std::vector<std::string>& allow_list) {
    const alloc_tracker::record* records = nullptr;
    const int n = alloc_tracker::records(&records);
    symbolizer names;
    const std::string host = host_file();
    std::map<std::string, finding> grouped;
    std::vector<std::string> order;
    for (int i = 0; i < n; ++i) {
        const alloc_tracker::record& r = records[i];
        // The count starts at 0 because the increment after the grouping also counts the first
        // record.
        finding f{r.call ? r.call : "?", r.is_free, r.size, {}, {}, 0};
        // The frames from the allocator's caller down to the host's call.
        bool inside = false;
        // Keeps the one run of frames between two host sides. For a stack of host allocator,
        // effect f, effect g, host call, the first frame is skipped, f and g are kept, and the
        // host call ends the walk.
        for (int k = 0; k < r.frames; ++k) {
            const std::string file = symbolizer::file_of(r.stack[k]);
            const bool host_side = file == host || runtime_file(file);
            if (!inside && host_side) continue;
            if (inside && host_side) break;
            inside = true;
            const symbolizer::frame fr = names.describe(r.stack[k]);
            // The first allowed text found wins, and frames beyond the eight that are shown are
            // searched too. A frame without a function name cannot match.
            for (const std::string& allowed : allow_list)
                if (f.allowed_by.empty() && !fr.function.empty() &&
                    fr.function.find(allowed) != std::string::npos)
                    f.allowed_by = allowed;
            if (f.shown.size() < 8) f.shown.push_back(names.text(r.stack[k]));
        }
        // The size is not part of the key, so equal stacks with different sizes form one group,
        // which shows the size of its first record.
        std::string key = std::string(f.call) + (f.is_free ? " free" : " alloc");
        for (const std::string& s : f.shown) key += "|" + s;
        // The map sorts by key, so order remembers when each group was first seen and the report
        // follows the order of the records.
        auto [it, fresh] = grouped.emplace(key, f);
        if (fresh) order.push_back(key);
        ++it->second.count;
    }
    std::vector<finding> out;
    for (const std::string& k : order) out.push_back(grouped[k]);
    return out;
}

// Gives, for example, "an allocation in X (48 bytes), 3 times, from f < g", with the innermost
// frame first.
std::string describe(const finding& f) {
    std::string s = qv::format_c("%s in %s", f.is_free ? "a free" : "an allocation", f.call);
    if (!f.is_free) s += qv::format_c(" (%zu bytes)", f.size);
    if (f.count > 1) s += qv::format_c(", %d times", f.count);
    s += ", from ";
    if (f.shown.empty()) s += "(no frame outside the host)";
    for (size_t i = 0; i < f.shown.size(); ++i) s += (i ? " < " : "") + f.shown[i];
    return s;
}

} // namespace

void check_allocation(check_context& cx) {
    if (!alloc_tracker::available()) {
        cx.report.note("skipped: this program does not intercept its allocator");
        return;
    }
    alloc_tracker::prime();
    loaded_effect fx(cx.settings.library);
    plugin_instance& p = fx.plugin;
    p.open();
    const VstInt32 params = p.effect()->numParams, programs = p.effect()->numPrograms;
    block_driver driver(p);

    struct setting {
        double rate;
        VstInt32 block;
    };
    const std::vector<setting> settings =
        cx.settings.quick
            ? std::vector<setting>{{44100, 64}, {48000, 512}}
            : std::vector<setting>{{44100, 64}, {44100, 512}, {96000, 1024}, {192000, 4096}, {22050, 17}};
    uint64_t counted = 0;
    for (const setting& s : settings) {
        const std::string where = rate_text(s.rate) + qv::format_c(", block size %d", s.block);
        cx.report.stage("warming up at " + where);
        // The first setting finds the effect not yet resumed, so only later ones suspend before
        // the rate and block size change.
        if (p.is_resumed()) p.suspend();
        p.set_sample_rate(s.rate);
        p.set_block_size(s.block);
        p.resume();
        // Whatever the effect allocates in the first eight blocks after a resume is not held
        // against it.
        driver.track_allocations = false;
        play_note_blocks(cx, driver, s.block, where + " (warming up)", 8);

        cx.report.stage("watching the heap at " + where);
        // Resetting after the warm-up makes the tracker's count belong to this setting alone;
        // counted adds the settings up.
        alloc_tracker::reset();
        driver.track_allocations = true;
        const int blocks = cx.scaled(24);
        for (int b = 0; b < blocks; ++b) {
            // Notes, and changes from both threads between and inside blocks.
            const uint8_t ch = static_cast<uint8_t>(cx.random(0, 15));
            driver.add_midi(cx.random(0, s.block - 1), 0x90 | ch, static_cast<uint8_t>(cx.random(36, 96)),
                            100);
            if (b % 3 == 2) driver.add_midi(0, 0xB0 | ch, 123, 0);
            std::vector<block_driver::automation_step> plan;
            if (params > 0) {
                // This change comes from the UI thread between two blocks, in blocks 1, 5, 9 and
                // so on, while the plan's change is made on the audio thread.
                if (b % 4 == 1) p.set_parameter(cx.random(0, params - 1), cx.random_unit());
                // The sub-block after the change is half the block in whole frames: 8 for a block
                // size of 17.
                plan.push_back({s.block / 2, cx.random(0, params - 1), cx.random_unit()});
            }
            if (programs > 1 && b % 8 == 5) p.set_program(cx.random(0, programs - 1));
            judge(cx, driver.process(s.block, plan.empty() ? nullptr : &plan),
                  where + qv::format_c(", block %d", b));
            cx.report.progress();
        }
        driver.track_allocations = false;
        counted += alloc_tracker::count();
        if (alloc_tracker::count() == 0) continue;

        std::vector<std::string> allow_list = audio_allocation_allow_list();
        allow_list.insert(allow_list.end(), cx.settings.allowed_allocations.begin(),
                          cx.settings.allowed_allocations.end());
        const std::vector<finding> found = findings_of_records(allow_list);
        bool failed = false;
        // Allowed findings only warn and let the sweep go on to the next setting.
        for (const finding& f : found) {
            if (!f.allowed_by.empty()) {
                cx.report.warn(describe(f) + "; " + where + " (a known source: " + f.allowed_by + ")");
            } else {
                cx.report.fail(describe(f) + "; " + where);
                failed = true;
            }
        }
        // The tracker counts on after its record list is full, so the total can exceed what was
        // named.
        if (alloc_tracker::count() > static_cast<uint64_t>(alloc_tracker::max_records))
            cx.report.note(qv::format_c("%llu allocations and frees in all at ",
                                        static_cast<unsigned long long>(alloc_tracker::count())) +
                           where + qv::format_c(" (the first %d named above)", alloc_tracker::max_records));
        // One setting with a failure ends the sweep, and the later settings are not run.
        if (failed) break;
    }
    p.suspend();
    if (counted == 0) cx.report.note("no allocation or free on the audio thread after the first blocks");
}

} // namespace qvhost
