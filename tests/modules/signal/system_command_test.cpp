// "OS Command": which trigger shapes start the command, with what arguments
// and in which folder, and one real start.

#include "../module_rig_fixture.h"
#include "text_source_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "framework/os.h"
#include "framework/process_launcher.h"
#include "modules/signal/ug_system_command.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Records each start; children end at once.
class recording_launcher : public qv::process_launcher {
public:
    // Holds copies of both arguments, so a test can still compare them after the module that
    // passed them is gone.
    struct call {
        std::vector<std::string> argv;
        std::string folder;
    };
    // Returns the number of calls so far as the handle: the first start gives 1, the second 2, so
    // no two starts share one and none is 0. The error text is left untouched because a start here
    // never fails.
    int64_t start(const std::vector<std::string>& argv, const std::string& folder, std::string&) override {
        std::lock_guard<std::mutex> g(lock_);
        calls_.push_back({argv, folder});
        return static_cast<int64_t>(calls_.size());
    }
    bool has_ended(int64_t) override { return true; }
    // Hands out a copy made under the lock, so the caller can walk through it without holding the
    // lock while another thread may still be adding.
    std::vector<call> calls() const {
        std::lock_guard<std::mutex> g(lock_);
        return calls_;
    }

private:
    mutable std::mutex lock_;
    std::vector<call> calls_;
};

// The calls once the module (and with it its runner, which handles what was
// posted before it stops) is gone.
std::vector<recording_launcher::call> run_trigger(const std::function<float(uint32_t)>& trigger, int samples,
                                                  const char* command = "tool.exe -v \"a b\"") {
    // Declared outside the inner block so that it outlives the rig. A start still waiting when the
    // module is destroyed must find a living launcher, and the result is read after that block has
    // closed.
    recording_launcher launcher;
    {
        module_rig rig;
        auto& text = rig.add(new rig_text_source);
        text.text = command;
        auto& m = rig.add(new ug_system_command);
        m.use_launcher(launcher, "/lib/folder/");
        rig.connect(text, 0, m, ug_system_command::pn_command);
        rig.connect(rig.stream(trigger), 0, m, 0);
        rig.run(samples, 50);
    }
    return launcher.calls();
}

// A piecewise-constant trigger: value v[k] from sample 100 k on.
std::function<float(uint32_t)> steps(std::vector<float> volts) {
    // Captures the vector by value, because the returned function is used after the parameter is
    // gone. Signals run at 0.1 per volt, so an entry of 5 comes out as 0.5.
    return [volts](uint32_t t) {
        // The last value holds for the rest of the run: with two entries, t = 250 gives min(2, 1)
        // = 1. The list needs at least one entry, since size() - 1 is unsigned.
        const size_t k = std::min<size_t>(t / 100, volts.size() - 1);
        return 0.1f * volts[k];
    };
}

} // namespace

TEST(SignalSystemCommandThreads, RegisteredWithItsPinsInOrder) {
    Module_Info* type = ModuleRegistry::Instance().LookupModule("OS Command");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->HasDspFactory());
    const InterfaceObjectArray& pins = type->GetPinList();
    // Stops the test on a wrong count, so that the indexing below stays within the list.
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].GetName(), "Trigger in");
    EXPECT_EQ(pins[0].GetDatatype(), DT_AUDIO);
    EXPECT_EQ(pins[1].GetName(), "Command");
    EXPECT_EQ(pins[1].GetDatatype(), DT_TEXT);
}

TEST(SignalSystemCommandThreads, SquareWaveStartsOncePerRisingEdge) {
    // 0 V / 5 V, period 100, rising at 50, 150, 250, 350.
    auto calls = run_trigger([](uint32_t t) { return (t % 100) >= 50 ? 0.5f : 0.0f; }, 400);
    ASSERT_EQ(calls.size(), 4u);
    for (const auto& c : calls) {
        // The quotes group "a b" into one argument and are dropped themselves, so the default
        // command of run_trigger yields three arguments.
        EXPECT_EQ(c.argv, (std::vector<std::string>{"tool.exe", "-v", "a b"}));
        EXPECT_EQ(c.folder, "/lib/folder/");
    }
}

TEST(SignalSystemCommandThreads, HysteresisDecidesWhatCountsAsAnEdge) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows bracket two thresholds. After 3.4 V the trigger counts as high until it falls below
    // 1.67 V: a dip to 2 V keeps it high, so the second 3.4 V starts nothing, while a dip to 1.6 V
    // arms it again. A trigger that is high from the first sample counts as an edge, and the
    // sample values that are not a number add no start of their own.
    struct row {
        const char* what;
        std::vector<float> volts;
        size_t starts;
    } const rows[] = {
        {"up to 3 V and back", {0, 3, 0, 3, 0}, 0},
        {"over 3.33 V, down to 2 V, over again", {0, 3.4f, 2, 3.4f, 0}, 1},
        {"over, down below 1.67 V, over again", {0, 3.4f, 1.6f, 3.4f}, 2},
        {"high from the start", {5}, 1},
        {"not a number between edges", {0, 5, nan, 0, 5}, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // steps() holds a value for 100 samples, so a row of five values needs 500 samples for its
        // last one to be played in full.
        EXPECT_EQ(run_trigger(steps(r.volts), 100 * static_cast<int>(r.volts.size())).size(), r.starts);
    }
}

// The same hysteresis has to work when the trigger is a constant that changes between runs instead
// of a stream.
TEST(SignalSystemCommandThreads, StaticTriggerChangesAndEmptyCommands) {
    recording_launcher launcher;
    {
        module_rig rig;
        auto& text = rig.add(new rig_text_source);
        text.text = "prog";
        auto& m = rig.add(new ug_system_command);
        m.use_launcher(launcher, "/f/");
        rig.connect(text, 0, m, ug_system_command::pn_command);
        auto& trig = rig.constant(0.0f, m, ug_system_command::pn_trigger_in);
        rig.run(100);
        // In volts: 5 starts the command, 1 arms the trigger again, 5 starts it a second time, and
        // 3 is a fall that starts nothing. That makes the two starts expected below.
        for (float v : {0.5f, 0.1f, 0.5f, 0.3f}) {
            trig.set_value(rig.now(), v);
            rig.run(100);
        }
    }
    EXPECT_EQ(launcher.calls().size(), 2u);

    // The trigger rises at samples 100 and 300, so the missing starts come from the command having
    // no words, not from a missing edge.
    EXPECT_TRUE(run_trigger(steps({0, 5, 0, 5}), 400, "").empty());
    EXPECT_TRUE(run_trigger(steps({0, 5, 0, 5}), 400, "   ").empty());
}

// A text change arrives on another pin while the trigger is streaming. Handling it must not stop
// the scan of the trigger, which would lose the edges that follow.
TEST(SignalSystemCommandThreads, NewCommandTextKeepsAStreamingTriggerScanned) {
    recording_launcher launcher;
    {
        module_rig rig;
        auto& text = rig.add(new rig_text_source);
        text.text = "first";
        auto& m = rig.add(new ug_system_command);
        m.use_launcher(launcher, "/f/");
        rig.connect(text, 0, m, ug_system_command::pn_command);
        rig.connect(rig.stream([](uint32_t t) { return (t % 400) >= 200 ? 0.5f : 0.0f; }), 0, m, 0);
        rig.run(300); // edge at 200
        text.set(rig.now(), "second");
        rig.run(900); // edges at 600 and 1000, long after the text came
    }
    auto calls = launcher.calls();
    // The two runs cover 1200 samples, and the trigger rises at 200, 600 and 1000. Asserted,
    // because calls[2] is read below.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].argv, std::vector<std::string>{"first"});
    EXPECT_EQ(calls[2].argv, std::vector<std::string>{"second"});
}

TEST(SignalSystemCommandThreads, StartsARealProgramInTheLibraryFolder) {
    // mkdtemp overwrites the X's in place, so this has to be a writable array, and the folder path
    // may be built from it only after the call.
    char pattern[] = "/tmp/qv_os_command_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    // Noted before the start, to show at the end that the child was given its folder without this
    // process changing its own.
    const auto cwd = std::filesystem::current_path();
    {
        module_rig rig;
        auto& text = rig.add(new rig_text_source);
        // The quotes keep the spaces inside one file name. The name is relative, so the file
        // appears in whichever folder the child was started in, which is what the test looks for.
        text.text = "touch \"started here.txt\"";
        auto& m = rig.add(new ug_system_command);
        m.use_launcher(qv::os_process_launcher(), (folder.string() + "/").c_str());
        rig.connect(text, 0, m, ug_system_command::pn_command);
        // A constant 5 V needs no rise from 0 V, since a trigger that is high at the first sample
        // counts as an edge.
        rig.constant(0.5f, m, ug_system_command::pn_trigger_in);
        rig.run(64);
    }
    bool seen = false;
    // The child runs at its own pace, so its file is polled for, with a pause of 1 ms between
    // looks, and the loop ends as soon as the file is there.
    for (int i = 0; i < 60000 && !seen; ++i) { // up to a minute on a loaded machine
        seen = std::filesystem::exists(folder / "started here.txt");
        if (!seen) qv::sleep_ms(1);
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(std::filesystem::current_path(), cwd) << "the process's own folder never changes";
    std::filesystem::remove_all(folder);
}

TEST(SignalSystemCommandThreads, LibraryFolderHoldsTheLibrary) {
    const CString folder = ug_system_command::library_folder();
    // Asserted, because an empty string would make the index of the last character below -1.
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(folder[folder.GetLength() - 1], qv::native_separator);
    // Compares the folder with an equally long prefix of the library's path, so the library must
    // lie in or beneath it.
    EXPECT_EQ(qv::library_path().Left(folder.GetLength()), folder);
}
